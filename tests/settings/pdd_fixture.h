// Helpers of the description compiler's tests: write a description into the test's
// root folder, parse it into a record or compile it into a configuration, and collect
// the errors it reports.
#pragma once
#include <gtest/gtest.h>
#include <settings/pdd.h>
#include <settings/pdd_keywords.h>
#include <settings/pdd_reader.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/testroot.h"

namespace pddtest {

inline const char kHeader[] = "*PDD-OXN: 1.0\n";

struct Reported {
  int code;
  DWORD line;
  std::string file;
  std::string message;
  std::string module;
  int why;  // errno as the callback saw it
};

inline void Collect(const char* message, int code, LPCWSTR file, DWORD line, const char* module, int,
                    void* context) {
  const int why = errno;
  static_cast<std::vector<Reported>*>(context)->push_back({code, line, file ? plat::WideToUtf8(file) : std::string(),
                                                           message ? message : "", module ? module : "", why});
}

// A file in the test's root folder; returns its host path.
inline std::string WriteFile(const std::string& name, const std::string& text) {
  std::string path = plat::RootFolder() + "/" + name;
  testsupport::WriteHostFile(path, text);
  return path;
}

inline std::vector<int> Codes(const std::vector<Reported>& r) {
  std::vector<int> c;
  for (const Reported& e : r) c.push_back(e.code);
  return c;
}

// A parse record of one description, locked while the test looks at it. failAfter,
// when not -1, is the number of global allocations of the parse that succeed.
class Parsed {
 public:
  explicit Parsed(const std::string& path, bool includes = true, LONG failAfter = -1) {
    h_ = PDD_Startup(0);
    auto* p = static_cast<PddData*>(GlobalLock(h_));
    p->errorCallback = Collect;
    p->errorContext = &errors;
    p->noIncludes = !includes;
    GlobalUnlock(h_);
    std::u16string w = plat::Utf8ToWide(path);
    PlatGlobalFailAfter(failAfter);
    result = PDD_ParseFile(h_, w.c_str());
    PlatGlobalFailAfter(-1);
    pdd = static_cast<PddData*>(GlobalLock(h_));
  }
  ~Parsed() {
    GlobalUnlock(h_);
    PDD_Shutdown(h_);
  }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  PddData* pdd = nullptr;
  int result = -1;
  std::vector<Reported> errors;

 private:
  HGLOBAL h_ = 0;
};

// Parses a description made of the header and body.
inline std::unique_ptr<Parsed> Parse(const std::string& body, const std::string& header = kHeader) {
  return std::make_unique<Parsed>(WriteFile("t.pdd", header + body));
}

inline PddListEntry* Nth(const PddList& l, int n) {
  PddListEntry* e = l.head;
  while (e && n--) e = e->next;
  return e;
}

// A compiled configuration; frees its sections and block at the end.
class Compiled {
 public:
  explicit Compiled(const std::string& path, HANDLE printer = 0) {
    h_ = GlobalAlloc(GHND, sizeof(DeviceConfig));
    cfg = static_cast<DeviceConfig*>(GlobalLock(h_));
    PddCompileOptions opts{Collect, &errors, FALSE, &result};
    std::u16string w = plat::Utf8ToWide(path);
    ok = PDD_CompileFile(printer, h_, cfg, w.c_str(), &opts);
    LockSectionHandles(cfg->sect, CFG_SECTION_COUNT);
  }
  ~Compiled() {
    UnlockSectionHandles(cfg->sect, CFG_SECTION_COUNT);
    FreeSectionHandles(cfg->sect, CFG_SECTION_COUNT);
    GlobalUnlock(h_);
    GlobalFree(h_);
  }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  const SectionInfo& Sect(DWORD s) const { return cfg->sect[s]; }
  // A wide slot's text as UTF-8.
  std::string Wide(DWORD s, DWORD i) const {
    const SectionInfo& si = cfg->sect[s];
    if (i >= si.count || !si.pointer) return "<none>";
    return plat::WideToUtf8(reinterpret_cast<const WCHAR*>(static_cast<const BYTE*>(si.pointer) + i * si.entrySize));
  }
  std::string Ansi(DWORD s, DWORD i) const {
    const SectionInfo& si = cfg->sect[s];
    if (i >= si.count || !si.pointer) return "<none>";
    return reinterpret_cast<const char*>(static_cast<const BYTE*>(si.pointer) + i * si.entrySize);
  }
  WORD Word(DWORD s, DWORD i) const {
    const SectionInfo& si = cfg->sect[s];
    if (i >= si.count || !si.pointer) return 0xFFFF;
    WORD w;
    memcpy(&w, static_cast<const BYTE*>(si.pointer) + i * si.entrySize, 2);
    return w;
  }
  // The n-th 32-bit value of entry i.
  LONG Long(DWORD s, DWORD i, DWORD n) const {
    const SectionInfo& si = cfg->sect[s];
    LONG v;
    memcpy(&v, static_cast<const BYTE*>(si.pointer) + i * si.entrySize + 4 * n, 4);
    return v;
  }

  // Field n of 28-byte paper record r (portrait records first, then landscape).
  LONG Dim(DWORD r, DWORD n) const {
    LONG v;
    memcpy(&v, static_cast<const BYTE*>(cfg->sect[SECT_PAPER_DIMS].pointer) + r * 28 + 4 * n, 4);
    return v;
  }

  DeviceConfig* cfg = nullptr;
  BOOL ok = FALSE;
  PddBuildResult result = PDD_BUILD_OK;
  std::vector<Reported> errors;

 private:
  HGLOBAL h_ = 0;
};

// The smallest body that compiles: one resolution, one paper and one tray.
inline const char kMinimal[] =
    "*Product: \"Test\"\n"
    "*Resolution 300dpi: \"R300\"\n"
    "*PageSize Letter: \"2\"\n"
    "*PaperDimension Letter: \"612 792\"\n"
    "*ImageableArea Letter: \"12 12 600 780\"\n"
    "*InputSlot Upper: 1\n";

inline std::unique_ptr<Compiled> Compile(const std::string& body, HANDLE printer = 0) {
  return std::make_unique<Compiled>(WriteFile("t.pdd", std::string(kHeader) + body), printer);
}

}  // namespace pddtest
