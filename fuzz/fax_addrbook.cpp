// The fax address book from its bytes: read, given a new id, expanded as a dialog's
// selection is, saved to its file and loaded again, then a group's members removed.
// Every step must keep what the book promises (ids in use are never handed out, a
// member is expanded once and only into its own group), and the load must give the
// same entries. The input is read from memory (the file reader shares its record
// code and is exercised by the load after the save).
//
// Inputs are book files. Besides byte mutations, the mutator edits them as the book's
// own records: ids taken from other records (so that members find their groups), text
// fields and fax-number slots filled, emptied or left unterminated, records added,
// copied, dropped or moved, the header and a short last record changed.
#include <plat/win32.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fax/addrbook.h"

#include "fuzz_root.h"
#include "mutate.h"

namespace {

using fax::kPGInfoImageSize;
using fax::OXObList;
using fax::PGEntry;
using fax::POSITION;
namespace offset = fax::pginfo_offset;

// ---- checks ----

void SameEntries(const OXObList& a, const OXObList& b) {
  if (a.GetCount() != b.GetCount()) std::abort();
  POSITION p = a.FirstPosition(), q = b.FirstPosition();
  while (p && q) {
    const auto* x = a.Next<PGEntry>(p);
    const auto* y = b.Next<PGEntry>(q);
    BYTE ix[kPGInfoImageSize], iy[kPGInfoImageSize];
    fax::WritePGInfoImage(x->info, ix);
    fax::WritePGInfoImage(y->info, iy);
    if (std::memcmp(ix, iy, sizeof ix) != 0 || x->m_iNumFax != y->m_iNumFax) std::abort();
  }
}

// Texts of a loaded entry are terminated in their fields; its fax-number count is the
// number of leading numbers a person has.
void CheckEntry(const PGEntry& e) {
  const fax::PGInfo& i = e.info;
  for (const char* field : {i.FirstName, i.LastName, i.Company, i.Department})
    if (strnlen(field, fax::kNameSize) == fax::kNameSize) std::abort();
  if (strnlen(i.Comments, fax::kCommentsSize) == fax::kCommentsSize) std::abort();
  int leading = 0;
  while (leading < fax::kMaxFaxNumbers && i.FaxNumber[leading][0]) ++leading;
  if (e.m_iNumFax != (i.PersonId ? leading : 0)) std::abort();
}

// The next id is used by no group or person and above all of theirs; 0 only when the
// largest possible id is taken.
void CheckNextId(const OXObList& book) {
  const DWORD next = fax::NextEntryId(book);
  bool full = false;
  for (POSITION p = book.FirstPosition(); p;) {
    const PGEntry* e = book.Next<PGEntry>(p);
    const DWORD id = e->IsGroup() ? e->info.GroupId : e->IsPerson() ? e->info.PersonId : 0;
    if (id == 0xFFFFFFFFu) full = true;
    if (next && id >= next) std::abort();
  }
  if ((next == 0) != full) std::abort();
}

size_t Occurrences(const OXObList& list, const PGEntry* e) {
  size_t n = 0;
  for (POSITION p = list.FirstPosition(); p;)
    if (list.NextItem(p) == e) ++n;
  return n;
}

// A group expands into itself (when kept) and each of its members once.
void CheckGroupExpansion(const OXObList& book, PGEntry* group, bool keepGroups) {
  OXObList selected(4), result(4);
  if (!selected.AppendItem(group)) std::abort();
  fax::ExpandEntries(selected, book, result, keepGroups);
  size_t members = 0;
  for (POSITION p = book.FirstPosition(); p;) {
    const PGEntry* m = book.Next<PGEntry>(p);
    if (m->IsGroupedPerson() && m->info.GroupId == group->info.GroupId) {
      if (Occurrences(result, m) != 1) std::abort();
      ++members;
    }
  }
  if (static_cast<size_t>(result.GetCount()) != members + (keepGroups ? 1 : 0)) std::abort();
  if (keepGroups && result.ItemAt(result.FirstPosition()) != group) std::abort();
  selected.ForgetAll();
  result.ForgetAll();
}

// The whole book selected: every entry once, groups only when kept (a member selected
// and also reached through its group still counts once).
void CheckBookExpansion(const OXObList& book, bool keepGroups) {
  OXObList result(16);
  fax::ExpandEntries(book, book, result, keepGroups);
  for (POSITION p = book.FirstPosition(); p;) {
    const PGEntry* e = book.Next<PGEntry>(p);
    if (Occurrences(result, e) != (e->IsGroup() && !keepGroups ? 0u : 1u)) std::abort();
  }
  // A grouped person already expanded is not added twice.
  for (POSITION p = result.FirstPosition(); p;) {
    auto* e = result.Next<PGEntry>(p);
    if (e->IsGroupedPerson() && fax::AddUnique(result, e)) std::abort();
  }
  result.ForgetAll();
}

// Removes the first group's members from the book, as deleting the group does: the
// others stay in their order.
void DropFirstGroupsMembers(OXObList& book) {
  const PGEntry* group = nullptr;
  for (POSITION p = book.FirstPosition(); p && !group;) {
    const PGEntry* e = book.Next<PGEntry>(p);
    if (e->IsGroup()) group = e;
  }
  if (!group) return;
  const DWORD id = group->info.GroupId;
  std::vector<const PGEntry*> kept;
  for (POSITION p = book.FirstPosition(); p;) {
    POSITION at = p;
    PGEntry* e = book.Next<PGEntry>(p);
    if (e->IsGroupedPerson() && e->info.GroupId == id) {
      book.RemoveItemAt(at);
      delete e;
    } else {
      kept.push_back(e);
    }
  }
  if (static_cast<size_t>(book.GetCount()) != kept.size()) std::abort();
  POSITION p = book.FirstPosition();
  for (const PGEntry* e : kept)
    if (book.NextItem(p) != e) std::abort();
  if (p) std::abort();
}

// ---- the book's records, for the mutator ----

struct Field {
  size_t at, size;
};
constexpr Field kTexts[] = {
    {offset::FirstName, fax::kNameSize},      {offset::LastName, fax::kNameSize},
    {offset::Company, fax::kNameSize},        {offset::Department, fax::kNameSize},
    {offset::Comments, fax::kCommentsSize},   {offset::FaxNumber, fax::kFaxNumberSize},
    {offset::Notes, fax::kFaxNumberSize},
};
constexpr size_t kFaxSlots = 2;  // the last two rows repeat for each fax slot

using Record = std::array<uint8_t, kPGInfoImageSize>;

struct Book {
  std::string header;  // the bytes before the first record (the header, or less)
  std::vector<Record> records;
  std::string tail;  // a last record too short to count

  static Book Parse(const uint8_t* data, size_t size) {
    Book b;
    const size_t head = std::min(size, fax::kBookHeaderSize);
    b.header.assign(reinterpret_cast<const char*>(data), head);
    size_t at = head;
    for (; size - at >= kPGInfoImageSize; at += kPGInfoImageSize) {
      Record r;
      std::memcpy(r.data(), data + at, r.size());
      b.records.push_back(r);
    }
    b.tail.assign(reinterpret_cast<const char*>(data) + at, size - at);
    return b;
  }

  size_t Size() const { return header.size() + records.size() * kPGInfoImageSize + tail.size(); }

  // Writes the book into out when it fits; its size, or 0 when it does not.
  size_t Store(uint8_t* out, size_t cap) const {
    const size_t n = Size();
    if (n > cap) return 0;
    uint8_t* p = out;
    p = std::copy(header.begin(), header.end(), p);
    for (const Record& r : records) p = std::copy(r.begin(), r.end(), p);
    std::copy(tail.begin(), tail.end(), p);
    return n;
  }
};

DWORD GetId(const Record& r, size_t at) {
  DWORD v;
  std::memcpy(&v, r.data() + at, sizeof v);
  return v;
}

void PutId(Record& r, size_t at, DWORD v) { std::memcpy(r.data() + at, &v, sizeof v); }

void PutText(Record& r, Field f, const std::string& text) {
  std::memset(r.data() + f.at, 0, f.size);
  std::memcpy(r.data() + f.at, text.data(), std::min(text.size(), f.size));
}

class Mutator {
 public:
  Mutator(Book& book, fuzzmutate::Chooser& choose) : book_(book), choose_(choose) {}

  unsigned Pick(size_t n) { return choose_.Pick(n); }

  // An id worth trying: one another record uses, a small one, the edges, any.
  DWORD SomeId() {
    if (!book_.records.empty() && Pick(2)) {
      const Record& r = book_.records[Pick(book_.records.size())];
      return GetId(r, Pick(2) ? offset::GroupId : offset::PersonId);
    }
    static const DWORD kIds[] = {0, 1, 2, 3, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    return Pick(4) ? kIds[Pick(std::size(kIds))] : choose_.Any();
  }

  std::string SomeText(size_t size) {
    switch (Pick(4)) {
      case 0: return "";
      case 1: return std::string(size, static_cast<char>('0' + Pick(10)));  // fills the field, no terminator
      case 2: return std::to_string(choose_.Any() % 1000000);
      default: return std::string(1 + Pick(size), static_cast<char>(0x20 + Pick(0x60)));
    }
  }

  Record NewRecord() {
    Record r{};
    switch (Pick(3)) {
      case 0: PutId(r, offset::GroupId, SomeId() | 1); break;  // a group
      case 1: PutId(r, offset::PersonId, SomeId() | 1); break;  // a person
      default:  // a member of some group
        PutId(r, offset::GroupId, SomeId() | 1);
        PutId(r, offset::PersonId, SomeId() | 1);
    }
    PutText(r, kTexts[0], "Entry" + std::to_string(Pick(100)));
    for (unsigned i = 0, n = Pick(fax::kMaxFaxNumbers + 1); i < n; ++i)
      PutText(r, Field{offset::FaxNumber + i * fax::kFaxNumberSize, fax::kFaxNumberSize}, std::to_string(555000 + i));
    return r;
  }

  // One record-level change; false when there was nothing to change.
  bool Apply() {
    auto& recs = book_.records;
    const unsigned n = static_cast<unsigned>(recs.size());
    switch (Pick(8)) {
      case 0: {  // an id
        if (!n) return false;
        PutId(recs[Pick(n)], Pick(2) ? offset::GroupId : offset::PersonId, SomeId());
        return true;
      }
      case 1: {  // a text field, a fax number or a note
        if (!n) return false;
        Record& r = recs[Pick(n)];
        const unsigned which = Pick(std::size(kTexts));
        Field f = kTexts[which];
        if (which >= std::size(kTexts) - kFaxSlots) f.at += Pick(fax::kMaxFaxNumbers) * fax::kFaxNumberSize;
        uint8_t* p = r.data() + f.at;
        const size_t len = strnlen(reinterpret_cast<char*>(p), f.size);
        if (len == 0 || Pick(2)) {
          PutText(r, f, SomeText(f.size));
        } else {
          const size_t m = LLVMFuzzerMutate(p, len, f.size);
          std::memset(p + m, 0, f.size - m);
        }
        return true;
      }
      case 2: {  // how many fax numbers, or a gap among them
        if (!n) return false;
        Record& r = recs[Pick(n)];
        const unsigned keep = Pick(fax::kMaxFaxNumbers + 1);
        const bool gap = Pick(2);
        for (unsigned i = 0; i < fax::kMaxFaxNumbers; ++i) {
          const Field f{offset::FaxNumber + i * fax::kFaxNumberSize, fax::kFaxNumberSize};
          if (gap ? i == keep : i >= keep) PutText(r, f, "");
          else if (!r[f.at]) PutText(r, f, std::to_string(555100 + i));
        }
        return true;
      }
      case 3:  // a new record
        recs.insert(recs.begin() + Pick(n + 1), NewRecord());
        return true;
      case 4:
      case 5:
        return fuzzmutate::CopyDropOrMove(recs, choose_);
      case 6:  // the header: right, cut short, changed
        if (Pick(2)) {
          book_.header.assign(fax::kBookHeader, fax::kBookHeaderSize);
        } else if (Pick(2) || book_.header.empty()) {
          book_.header.resize(Pick(fax::kBookHeaderSize + 1));
        } else {
          book_.header[Pick(book_.header.size())] = static_cast<char>(choose_.Any());
        }
        return true;
      default:  // a short last record, or none
        book_.tail.assign(Pick(2) ? Pick(kPGInfoImageSize) : 0, static_cast<char>(choose_.Any()));
        return true;
    }
  }

 private:
  Book& book_;
  fuzzmutate::Chooser& choose_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzroot::Make("addrbook");
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  // A quarter of the changes are byte mutations, the rest record edits.
  Book book = Book::Parse(data, size);
  fuzzmutate::Chooser choose(seed);
  Mutator m(book, choose);
  return fuzzmutate::Mutate(
      data, size, maxSize, choose, 4, [&] { return m.Apply(); },
      [&](uint8_t* out, size_t cap) { return book.Store(out, cap); });
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize,
                                            uint8_t* out, size_t maxOut, unsigned seed) {
  // The header and first records of one book, the last records of the other.
  Book x = Book::Parse(a, aSize), y = Book::Parse(b, bSize);
  fuzzmutate::Chooser choose(seed);
  x.records.resize(choose.Pick(x.records.size() + 1));
  const size_t from = choose.Pick(y.records.size());
  x.records.insert(x.records.end(), y.records.begin() + static_cast<std::ptrdiff_t>(from), y.records.end());
  x.tail = y.tail;
  return x.Store(out, maxOut);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SIZE_T before = PlatGlobalOutstanding();
  OXObList book(10);
  if (fax::ReadAddressBook(data, size, book)) {
    for (POSITION p = book.FirstPosition(); p;) CheckEntry(*book.Next<PGEntry>(p));
    CheckNextId(book);
    CheckBookExpansion(book, true);
    CheckBookExpansion(book, false);
    int groups = 0;
    for (POSITION p = book.FirstPosition(); p && groups < 8;) {
      PGEntry* e = book.Next<PGEntry>(p);
      if (!e->IsGroup()) continue;
      CheckGroupExpansion(book, e, groups % 2 == 0);
      ++groups;
    }
    if (fax::SaveAddressBook(fax::kDefaultBookName, book)) {
      OXObList again(10);
      if (!fax::LoadAddressBook(fax::kDefaultBookName, again)) std::abort();
      SameEntries(book, again);
      again.DeleteItems();
    }
    DropFirstGroupsMembers(book);
    CheckNextId(book);
  }
  book.DeleteItems();
  if (PlatGlobalOutstanding() != before) std::abort();
  return 0;
}
