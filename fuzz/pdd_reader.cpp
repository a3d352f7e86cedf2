// Arbitrary bytes as a printer description file (includes refused), compiled into a
// configuration and freed again: nothing may be overrun, and nothing may stay allocated.
//
// Besides byte mutations (with the keywords and legal values of pdd_reader.dict), the
// mutator edits whole lines: a line copied, dropped or moved, a keyword line made from
// the keyword table with an option and value taken from another line, a line's keyword
// or value exchanged, one line's bytes changed.
#include <plat/win32.h>
#include <settings/cfg_store.h>
#include <settings/pdd.h>
#include <settings/pdd_keywords.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_root.h"
#include "mutate.h"

namespace {

std::u16string g_widePath;
fuzzroot::InputFile* g_input = nullptr;

// A keyword line cut into its parts: "*Keyword Option: value" (the option and the
// colon may be missing); offsets into the line.
struct KeywordLine {
  std::string_view keyword, option, value;
};

KeywordLine Split(std::string_view line) {
  KeywordLine k;
  if (line.empty() || line[0] != '*') return k;
  size_t end = line.find_first_of(" \t\r\n", 1);
  if (end == std::string_view::npos) end = line.size();
  k.keyword = line.substr(1, end - 1);
  const size_t colon = line.find(':', end);
  if (colon == std::string_view::npos) return k;
  k.option = line.substr(end, colon - end);
  k.value = line.substr(colon + 1);
  return k;
}

class LineMutator {
 public:
  LineMutator(const uint8_t* data, size_t size, fuzzmutate::Chooser& choose) : choose_(choose) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\n', at);
      end = end == std::string_view::npos ? all.size() : end + 1;
      lines_.emplace_back(all.substr(at, end - at));
      at = end;
    }
  }

  unsigned Pick(size_t n) { return choose_.Pick(n); }

  // One line-level change; false when there was nothing to change.
  bool Apply(size_t maxSize) {
    const size_t n = lines_.size();
    switch (Pick(7)) {
      case 0:
      case 1:
      case 2:
        return fuzzmutate::CopyDropOrMove(lines_, choose_);
      case 3: {  // a keyword line from the table, its option and value from other lines
        const PddKey& key = PDDKeyTable[Pick(PDDKeyCount)];
        std::string line = std::string("*") + key.keyword;
        const size_t len = strlen(key.keyword);
        if (len && key.keyword[len - 1] != ':') {
          const KeywordLine other = Split(n ? lines_[Pick(n)] : std::string_view());
          line += other.option.empty() ? std::string(" Opt") : std::string(other.option);
          line += ':';
        }
        const KeywordLine other = Split(n ? lines_[Pick(n)] : std::string_view());
        line += other.value.empty() ? std::string(" 1\r\n") : std::string(other.value);
        lines_.insert(lines_.begin() + Pick(n + 1), std::move(line));
        return true;
      }
      case 4: {  // a line's keyword exchanged for one of the table
        if (!n) return false;
        std::string& line = lines_[Pick(n)];
        const KeywordLine k = Split(line);
        if (k.keyword.empty()) return false;
        line.replace(static_cast<size_t>(k.keyword.data() - line.data()), k.keyword.size(),
                     PDDKeyTable[Pick(PDDKeyCount)].keyword);
        return true;
      }
      case 5: {  // a line's value exchanged for another line's
        if (!n) return false;
        std::string& line = lines_[Pick(n)];
        const KeywordLine k = Split(line), other = Split(lines_[Pick(n)]);
        if (k.value.empty() || other.value.empty()) return false;
        const std::string value(other.value);
        line.replace(static_cast<size_t>(k.value.data() - line.data()), k.value.size(), value);
        return true;
      }
      default: {  // one line's bytes
        if (!n) return false;
        std::string& line = lines_[Pick(n)];
        const size_t size = line.size(), room = std::min<size_t>(size + 64, maxSize);
        if (size == 0 || room < size) return false;
        line.resize(room);
        line.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(line.data()), size, room));
        return true;
      }
    }
  }

  size_t Store(uint8_t* out, size_t cap) const {
    size_t total = 0;
    for (const std::string& l : lines_) total += l.size();
    if (total > cap) return 0;
    for (const std::string& l : lines_) out = std::copy(l.begin(), l.end(), out);
    return total;
  }

 private:
  std::vector<std::string> lines_;
  fuzzmutate::Chooser& choose_;
};

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  // Half the changes are byte mutations, which also insert the dictionary's words.
  fuzzmutate::Chooser choose(seed);
  LineMutator m(data, size, choose);
  return fuzzmutate::Mutate(
      data, size, maxSize, choose, 2, [&] { return m.Apply(maxSize); },
      [&](uint8_t* out, size_t cap) { return m.Store(out, cap); });
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string path = fuzzroot::Make("pdd") + "/fuzz.pdd";
  g_widePath = plat::Utf8ToWide(path);
  g_input = new fuzzroot::InputFile(path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_input->Write(data, size);

  const SIZE_T before = PlatGlobalOutstanding();
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DeviceConfig));
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
  if (!cfg) std::abort();
  PddCompileOptions opts{nullptr, nullptr, TRUE};
  if (PDD_CompileFile(0, h, cfg, g_widePath.c_str(), &opts)) {
    // Every section the builder sized holds exactly its entries.
    for (DWORD s = 0; s < CFG_SECTION_COUNT; s++) {
      const SectionInfo& si = cfg->sect[s];
      if (si.pointer) std::abort();
      if (s == SECT_PAGEPIX ? si.total != 2ull * si.count * si.entrySize
                            : s != SECT_MONODITHER_DATA && si.total != static_cast<uint64_t>(si.count) * si.entrySize)
        std::abort();
      if (si.total && GlobalSize(si.handle) < si.total) std::abort();
    }
  }
  GlobalUnlock(h);
  FreeDeviceConfig(h);
  if (PlatGlobalOutstanding() != before) std::abort();
  return 0;
}
