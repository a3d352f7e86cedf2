// Option lists, text helpers and numbers of the description reader.
#include <settings/drvlib.h>
#include <settings/memblock.h>
#include <settings/pdd_reader.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Name lookup of a list; for page pixels the key is the pair of entries. Short lists
// are walked: most lists of a description hold a few entries, and an index would cost
// each of them a table and a node per entry.
using NameIndex = std::unordered_map<std::string, PddListEntry*>;
// Append builds the index when the count reaches this number: a list of 15 entries is walked, and
// the 16th entry brings all 16 into the index.
constexpr DWORD kIndexFrom = 16;

// The name as a text field would store it, which is what lookups compare.
std::string StoredName(const char* text) {
  size_t n = 0;
  while (n < PDD_TEXT_SIZE - 1 && text[n] && text[n] != '\r' && text[n] != '\n') n++;
  return std::string(text, n);
}

// The raw bytes of both pointers form the key, so two records match only when they name the very
// same entries. The lengths are passed explicitly because pointer bytes may be zero. Entries must
// therefore keep their address for as long as an index refers to them.
std::string PairKey(const PddListEntry* paper, const PddListEntry* res) {
  std::string key(reinterpret_cast<const char*>(&paper), sizeof paper);
  key.append(reinterpret_cast<const char*>(&res), sizeof res);
  return key;
}

// The key an entry of a list was added under.
std::string KeyOf(const PddListEntry* e) {
  // A page-pixel entry carries a joined name that is only for reading, so its key has to be
  // rebuilt from the record.
  if (e->extraKind == PDD_EXTRA_PAGEPIX && e->extra) {
    const auto* rec = static_cast<const PddPagePixels*>(e->extra);
    return PairKey(rec->paper, rec->res);
  }
  return e->name.text;
}

// With duplicate keys both paths give the earliest entry: the walk stops at the first match, and
// emplace keeps the entry already present. The walk compares names, so it cannot find a PairKey;
// FindPagePixels does its own walk for that reason.
PddListEntry* Lookup(PddList* list, const std::string& key) {
  if (!list->index) {
    // No index (it could not be made): walk the list.
    for (PddListEntry* e = list->head; e; e = e->next)
      if (key == e->name.text) return e;
    return nullptr;
  }
  auto* idx = static_cast<NameIndex*>(list->index);
  auto it = idx->find(key);
  return it == idx->end() ? nullptr : it->second;
}

// Linking comes first and cannot fail; the index is only an aid. Whatever goes wrong while
// indexing, the entry is in the list and counted, and the caller need not check anything.
void Append(PddList* list, PddListEntry* e, const std::string& key) {
  if (list->tail) list->tail->next = e;
  else list->head = e;
  list->tail = e;
  list->count++;
  // The count already includes the new entry. An index that exists is kept up to date here without
  // regard to the count.
  if (!list->index && list->count < kIndexFrom) return;
  try {
    if (auto* idx = static_cast<NameIndex*>(list->index)) {
      idx->emplace(key, e);
    } else {
      auto made = std::make_unique<NameIndex>();
      // The new entry is already linked, so this loop picks it up too, under the key the caller
      // gave.
      for (PddListEntry* x = list->head; x; x = x->next) made->emplace(x == e ? key : KeyOf(x), x);
      list->index = made.release();
    }
  } catch (...) {
    // Lookups fall back to walking the list.
    delete static_cast<NameIndex*>(list->index);
    // With the count at or above kIndexFrom and no index, the next Append tries to build the whole
    // index again.
    list->index = nullptr;
  }
}

// Copies text into a local, writable buffer the helpers may cut.
void CopyText(char* dst, const char* src) {
  // The target must hold PDD_LINE_SIZE bytes; a longer text is cut to fit with its terminator.
  size_t n = strnlen(src, PDD_LINE_SIZE - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Converting a double outside the LONG range is undefined in C++, so both ends are pinned before
// the cast. NaN fails both comparisons and needs its own test; it can arrive here because
// from_chars accepts the text "nan".
LONG Clamp(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(v);
}

}  // namespace

// Memory.

void* PddAlloc(size_t size) {
  // The handle is given back when the lock fails, so a null result leaves nothing to free. Callers
  // keep only the pointer and hand it to PddFree.
  HGLOBAL h = MemAlloc(size);
  if (!h) return nullptr;
  void* p = MemLock(h);
  if (!p) MemFree(h);
  return p;
}

void PddFree(void* p) { FreeLockedBlock(p); }

// Texts.

int txtcpy(PddText* dst, const char* src) {
  // The copy stops at the first line break or at PDD_TEXT_SIZE - 1 characters, the same cut
  // StoredName makes for lookup keys; the two must change together. The rest of the field is
  // zeroed, which also supplies the terminator. A null source gives an empty text.
  size_t n = 0;
  if (src)
    while (n < PDD_TEXT_SIZE - 1 && src[n] && src[n] != '\r' && src[n] != '\n') n++;
  if (n) memcpy(dst->text, src, n);
  memset(dst->text + n, 0, PDD_TEXT_SIZE - n);
  dst->length = static_cast<WORD>(n);
  return static_cast<int>(n);
}

char* trimcrlf(char* s) {
  if (s) s[strcspn(s, "\r\n")] = 0;
  return s;
}

int txtcmp(const char* a, const char* b) { return strcmp(a, b); }

// Keywords and their values are plain ASCII, which is folded here; lstrcmpiA folds
// through the whole case table for every character. Any other character is still
// folded by lstrcmpiA, one at a time, so the order stays the same.
int txtncmpi(const char* a, const char* b, size_t n) {
  // A null text compares as an empty one.
  if (!a) a = "";
  if (!b) b = "";
  for (size_t i = 0; i < n; i++) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) {
      const char one[2] = {a[i], 0}, other[2] = {b[i], 0};
      if (int r = lstrcmpiA(one, other)) return r;
      continue;  // equal, and neither is the end
    }
    // Folding goes to lower case, which decides how letters sort against the characters between
    // the two alphabets: 'A' becomes 0x61 and so comes after '_' (0x5F).
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x < y ? -1 : 1;
    // Both characters are equal at this point, so a zero means that both texts end here.
    if (!x) return 0;
  }
  return 0;
}

// The limit is never reached in practice; the comparison ends at a difference or at the common
// terminator.
int txtcmpi(const char* a, const char* b) { return txtncmpi(a, b, SIZE_MAX); }

char* StripLeadingSpaces(char* s) {
  // Null and empty texts give null, but a text of blanks only gives a pointer to its terminator.
  // StripTrailingSpaces then turns that empty text into null, which is how CleanupArgumentString
  // reports a blank argument.
  if (!s || !*s) return nullptr;
  while (IsSpace(*s)) s++;
  return s;
}

char* StripTrailingSpaces(char* s) {
  if (!s || !*s) return nullptr;
  // The loop stops at the first character, so a text of blanks only would keep one of them.
  // CleanupArgumentString avoids this by stripping the front first.
  char* p = s + strlen(s) - 1;
  while (p > s && IsSpace(*p)) *p-- = 0;
  return s;
}

// Cuts the text in place and returns a pointer into it. Bit 1 of found reports an opening quote
// and bit 2 a closing one: "abc" in both quotes gives abc and 3, while a missing closing quote
// gives abc and 1. Text without an opening quote is returned as it is, even if it ends in one.
char* StripQuotes(char* s, BYTE* found) {
  if (found) *found = 0;
  if (!s) return nullptr;
  if (*s != '"') return s;
  s++;
  if (found) *found |= 1;
  // The matching quote at the end; blanks after it do not count.
  char* p = s + strlen(s);
  while (p > s && IsSpace(p[-1])) p--;
  if (p > s && p[-1] == '"') {
    p[-1] = 0;
    if (found) *found |= 2;
  }
  return s;
}

char* CleanupArgumentString(char* s) {
  s = StripLeadingSpaces(s);
  s = StripTrailingSpaces(s);
  if (!s) return nullptr;
  return StripQuotes(s, nullptr);
}

// Splits at the first slash: A4/"My paper" leaves A4 in text and returns My paper. The cut happens
// even when nothing but blanks follow and the result is null, and the Find functions call it just
// for that cut.
char* TransString(char* text) {
  if (!text) return nullptr;
  char* slash = strchr(text, '/');
  if (!slash) return nullptr;
  *slash = 0;
  return CleanupArgumentString(slash + 1);
}

char* OrientString(char* text) {
  if (!text) return nullptr;
  char* dot = strchr(text, '.');
  if (!dot) return nullptr;
  *dot = 0;
  return dot + 1;
}

// Cuts the suffix off text and reports 0 for no suffix, 1 for portrait and 2 for landscape. Only
// the first four letters count, in either case, so "A4.Landscape" and "A4.LAND" both leave A4 and
// give 2. An unknown suffix returns FALSE without setting orientation.
BOOL OrientValue(char* text, int* orientation) {
  char* suffix = OrientString(text);
  if (!suffix) {
    *orientation = 0;
    return TRUE;
  }
  if (txtncmpi(suffix, "land", 4) == 0) {
    *orientation = 2;
    return TRUE;
  }
  if (txtncmpi(suffix, "port", 4) == 0) {
    *orientation = 1;
    return TRUE;
  }
  return FALSE;
}

// Numbers.

double PddStrToDouble(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
  bool neg = false;
  // The sign is taken off by hand because from_chars accepts no plus sign, and because the "0x"
  // test below has to see the first digit.
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  if (*s == '+' || *s == '-') return 0;  // a second sign is no number
  double v = 0;
  const char* end = s + strlen(s);
  // atof also reads hexadecimal ("0x1.8"); "0x" without digits is the number 0.
  auto format = std::chars_format::general;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // In hex format from_chars expects the digits without their prefix.
    s += 2;
    format = std::chars_format::hex;
  }
  // Unlike atof, from_chars ignores the locale, so the decimal separator is a point on every
  // system.
  auto r = std::from_chars(s, end, v, format);
  if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
  else if (r.ec != std::errc()) return 0;
  return neg ? -v : v;
}

LONG PddAtoi(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    v = v * 10 + (*s - '0');
    // Holding the value at 2147483648 keeps long inputs from overflowing and still allows the
    // lowest LONG: "-3000000000" gives -2147483648, while "3000000000" is brought down to
    // 2147483647 below.
    if (v > 2147483648LL) v = 2147483648LL;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<LONG>(v);
}

// Tenths of the given unit, with the rest dropped toward zero: "8.5" gives 85 and "1.25" gives 12.
LONG PddPoints(const char* s) { return Clamp(PddStrToDouble(s) * 10.0); }

// The difference is formed in 64 bits and pinned to the LONG range, so INT32_MIN less 1 stays
// INT32_MIN.
LONG PddSub(LONG a, LONG b) {
  long long v = static_cast<long long>(a) - b;
  return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Lists.

PddListEntry* FindListEntry(PddList* list, const char* text) {
  if (!list || !text) return nullptr;
  return Lookup(list, StoredName(text));
}

// Names that agree after the StoredName cut share one entry. The first non-empty translation
// stays: a later one is stored only while the entry has none. Null means that the memory for a new
// entry could not be had.
static PddListEntry* AddNamed(PddList* list, const char* name, const char* translation) {
  std::string key = StoredName(name);
  if (PddListEntry* e = Lookup(list, key)) {
    if (translation && e->translation.length == 0) txtcpy(&e->translation, translation);
    return e;
  }
  auto* e = static_cast<PddListEntry*>(PddAlloc(sizeof(PddListEntry)));
  if (!e) return nullptr;
  txtcpy(&e->name, name);
  if (translation) txtcpy(&e->translation, translation);
  Append(list, e, key);
  return e;
}

PddListEntry* GetOrAddListEntry(PddData*, const char* text, PddList* list) {
  if (!text || !list) return nullptr;
  char buf[PDD_LINE_SIZE];
  CopyText(buf, text);
  // This has to run before AddNamed, since it shortens buf to the bare name.
  char* trans = TransString(buf);
  return AddNamed(list, buf, trans);
}

PddListEntry* GetOrAddPaperEntry(PddData* pdd, const char* text, int* orientation) {
  if (!pdd || !text) return nullptr;
  char buf[PDD_LINE_SIZE];
  CopyText(buf, text);
  // The orientation suffix is cut only when the caller asks for it; with a null pointer a dot
  // stays part of the name. An unknown suffix fails before anything is added.
  if (orientation && !OrientValue(buf, orientation)) return nullptr;
  char* trans = TransString(buf);
  return AddNamed(&pdd->papers, buf, trans);
}

PddListEntry* GetOrAddResEntry(PddData* pdd, const char* text) {
  if (!pdd || !text) return nullptr;
  DWORD before = pdd->resolutions.count;
  PddListEntry* e = GetOrAddListEntry(pdd, text, &pdd->resolutions);
  // A changed count means that the entry is new. An entry that already existed keeps its
  // resolution values.
  if (e && pdd->resolutions.count != before) ResFromName(e);
  return e;
}

PddListEntry* GetOrAddEnvironmentEntry(PddData* pdd, const char* text) {
  if (!pdd || !text) return nullptr;
  // Goes straight to AddNamed, so a slash stays part of an environment name.
  return AddNamed(&pdd->environment, text, nullptr);
}

PddListEntry* FindPaperEntry(PddData* pdd, const char* text, int* orientation) {
  if (!pdd || !text) return nullptr;
  char buf[PDD_LINE_SIZE];
  CopyText(buf, text);
  if (orientation && !OrientValue(buf, orientation)) return nullptr;
  TransString(buf);
  return FindListEntry(&pdd->papers, buf);
}

PddListEntry* FindResEntry(PddData* pdd, const char* text) {
  if (!pdd || !text) return nullptr;
  char buf[PDD_LINE_SIZE];
  CopyText(buf, text);
  TransString(buf);
  return FindListEntry(&pdd->resolutions, buf);
}

// Compares entries by address, not by name, and counts from the head; -1 means null or not in this
// list.
int ListIndexOf(const PddList* list, const PddListEntry* entry) {
  if (!entry) return -1;
  int i = 0;
  for (const PddListEntry* e = list->head; e; e = e->next, i++)
    if (e == entry) return i;
  return -1;
}

// Reads the resolution from the name: "600dpi" sets both values to 600, and "1200x600dpi" sets
// 1200 and 600. The 'd' after the number is required, so "600" or "1200x600" leaves the entry
// unchanged.
void ResFromName(PddListEntry* res) {
  const char* s = res->name.text;
  auto number = [&s](LONG* out) {
    if (*s < '0' || *s > '9') return false;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; s++) {
      v = v * 10 + (*s - '0');
      // Pinning inside the loop keeps any number of digits from overflowing.
      if (v > INT32_MAX) v = INT32_MAX;
    }
    *out = static_cast<LONG>(v);
    return true;
  };
  LONG x = 0, y = 0;
  if (!number(&x)) return;
  if (*s == 'd') {
    res->xdpi = res->ydpi = x;
  } else if (*s == 'x') {
    s++;
    if (number(&y) && *s == 'd') {
      res->xdpi = x;
      res->ydpi = y;
    }
  }
}

// Frees the entries and what they own, then leaves an empty list that can be filled again. A
// page-pixel record only borrows its paper and resolution, so those entries are left alone.
void FreeItemList(PddList* list) {
  PddListEntry* e = list->head;
  while (e) {
    PddListEntry* next = e->next;
    // The matrix data is a block of its own, reachable only through extra, so it has to go first.
    if (e->extraKind == PDD_EXTRA_MATRIX && e->extra) PddFree(static_cast<PddDitherMatrix*>(e->extra)->data);
    PddFree(e->extra);
    PddFree(e);
    e = next;
  }
  delete static_cast<NameIndex*>(list->index);
  *list = PddList{};
}

// Page pixels.

PddPagePixels* FindPagePixels(PddData* pdd, const PddListEntry* paper, const PddListEntry* res) {
  if (!pdd || !paper || !res) return nullptr;
  // Lookup would compare the names of an unindexed list with a key of pointer bytes and miss, so
  // the pair is compared directly here.
  if (!pdd->pagePixels.index) {
    for (PddListEntry* e = pdd->pagePixels.head; e; e = e->next) {
      auto* rec = static_cast<PddPagePixels*>(e->extra);
      if (rec && rec->paper == paper && rec->res == res) return rec;
    }
    return nullptr;
  }
  PddListEntry* e = Lookup(&pdd->pagePixels, PairKey(paper, res));
  return e ? static_cast<PddPagePixels*>(e->extra) : nullptr;
}

// Takes res before paper, the reverse of FindPagePixels; both have the same type, so the compiler
// does not catch a swap. A pair that is already known is updated, not added twice.
BOOL AddPagePixels(PddData* pdd, PddListEntry* res, PddListEntry* paper, int kind, LONG first, LONG second) {
  if (!pdd || !res || !paper) return FALSE;
  PddPagePixels* rec = FindPagePixels(pdd, paper, res);
  if (!rec) {
    auto* e = static_cast<PddListEntry*>(PddAlloc(sizeof(PddListEntry)));
    rec = static_cast<PddPagePixels*>(PddAlloc(sizeof(PddPagePixels)));
    // Either block may be missing, and neither is linked yet, so both are released together.
    if (!e || !rec) {
      PddFree(e);
      PddFree(rec);
      return FALSE;
    }
    // The entry keeps the joined names for reading; lookups go by the pair of entries,
    // because joined (and cut) names of different pairs can be equal.
    char name[PDD_TEXT_SIZE * 2];
    snprintf(name, sizeof name, "%s%s", paper->name.text, res->name.text);
    txtcpy(&e->name, name);
    rec->paper = paper;
    rec->res = res;
    e->extra = rec;
    e->extraKind = PDD_EXTRA_PAGEPIX;
    // The record must be complete by now, because a rebuilt index reads the pair back from it
    // through KeyOf.
    Append(&pdd->pagePixels, e, PairKey(paper, res));
  }
  // The values match those of OrientValue. Kind 0 serves both orientations: 4800 and 6400 give
  // portrait 4800 x 6400 and landscape 6400 x 4800. Kinds 1 and 2 set one orientation and keep the
  // other.
  switch (kind) {
    case 0:
      rec->portraitWidth = first;
      rec->portraitHeight = second;
      rec->landscapeWidth = second;
      rec->landscapeHeight = first;
      break;
    case 1:
      rec->portraitWidth = first;
      rec->portraitHeight = second;
      break;
    case 2:
      rec->landscapeWidth = first;
      rec->landscapeHeight = second;
      break;
    default:
      return FALSE;
  }
  return TRUE;
}
