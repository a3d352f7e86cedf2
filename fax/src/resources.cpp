// The shipped English string table and its lookup.
#include "fax/resources.h"

#include <plat/resource.h>
#include <plat/strings.h>

#include <cstring>

#include "fax/module.h"

namespace fax {

namespace {

// Supplies the plug-in's texts, from the module's string resources while an instance is set and
// from this table otherwise. Module loading registers the same table as those resources, so an id
// has to be listed here to be found either way. The byte and wide lookups add a caller's fallback
// for missing ids. Name formatting depends on the lookup too, since the language entry decides the
// order of first and last name.
constexpr FaxStringEntry kStrings[] = {
    {IDS_NEWPERSON, "New Person"},
    {IDS_NEWGROUP, "New Group"},
    {IDS_FAX, "FAX"},
    {IDS_TO, "To:"},
    {IDS_FROM, "From:"},
    {IDS_FAXNUMBERLABEL, "Fax Number:"},
    {IDS_BUSINESSPHONE, "Business Phone:"},
    {IDS_HOMEPHONE, "Home Phone:"},
    {IDS_DATETIME, "Date & Time:"},
    {15, "Mon"},
    {16, "Tue"},
    {17, "Wed"},
    {18, "Thu"},
    {19, "Fri"},
    {20, "Sat"},
    {IDS_SUNDAY, "Sun"},
    {22, "Jan"},
    {23, "Feb"},
    {24, "Mar"},
    {25, "Apr"},
    {26, "May"},
    {27, "Jun"},
    {28, "Jul"},
    {29, "Aug"},
    {30, "Sep"},
    {31, "Oct"},
    {32, "Nov"},
    {33, "Dec"},
    {IDS_COLNAME, "Name"},
    {IDS_COLCOMPANY, "Company"},
    {IDS_COLFAXNUMBER, "Fax Number"},
    {IDS_LIMITMAX, "Maximum number of recipients that can be selected is %s."},
    {IDS_LIMITCURRENT, "Current number of recipients is %s."},
    {IDS_LIMITNEW, "Number of new recipients selected is %s."},
    {IDS_ERROR, "Error"},
    {IDS_CONFIRMATION, "Confirmation"},
    {IDS_CONFIRMDELETE, "Are you sure you want to delete selected persons/groups ?"},
    {IDS_LIMITNOMORE, "Cannot add any more."},
    {IDS_LIMITCANADD, "Number of new recipients that can be added is %s."},
    {IDS_COLNOTES, "Notes"},
    {IDS_LANGUAGE, "English"},
};

const char* BuiltinString(UINT id) {
  for (const auto& e : kStrings)
    if (e.id == id) return e.text;
  return nullptr;
}

}  // namespace

const FaxStringEntry* FaxStringTable() { return kStrings; }
size_t FaxStringCount() { return sizeof kStrings / sizeof kStrings[0]; }

// Returns the number of bytes copied, without the terminator. Longer texts are cut to fit: with
// cap 4, the built-in "Error" is stored as "Err" and 3 is returned.
int LoadFaxString(UINT id, char* buf, int cap) {
  if (!buf || cap <= 0) return 0;
  if (HINSTANCE instance = FaxInstance()) {
    // Into a scratch buffer first: a missing string must leave buf as it is.
    std::string tmp(static_cast<size_t>(cap), '\0');
    int n = LoadStringA(instance, id, tmp.data(), cap);
    if (n <= 0) return 0;
    if (n > cap - 1) n = cap - 1;
    std::memcpy(buf, tmp.data(), static_cast<size_t>(n));
    buf[n] = '\0';
    return n;
  }
  const char* s = BuiltinString(id);
  if (!s) return 0;
  size_t n = strnlen(s, static_cast<size_t>(cap) - 1);
  std::memcpy(buf, s, n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

// The fallback goes into the buffer first and survives when the lookup finds nothing. Either text
// is cut to 126 bytes plus the terminator.
std::string FaxString(UINT id, const char* fallback) {
  char buf[127];  // labels are loaded with a limit of 127 bytes
  std::strncpy(buf, fallback ? fallback : "", sizeof buf - 1);
  buf[sizeof buf - 1] = '\0';
  LoadFaxString(id, buf, sizeof buf);
  return buf;
}

// With an instance, a missing id goes straight to the fallback, not to the built-in table. Without
// one, the text passes through FaxString and its shorter limit applies.
std::u16string FaxStringW(UINT id, const char* fallback) {
  if (HINSTANCE instance = FaxInstance()) {
    WCHAR buf[256];
    int n = LoadStringW(instance, id, buf, 256);
    if (n > 0) return std::u16string(buf, static_cast<size_t>(n));
    return plat::AnsiToWide(fallback ? fallback : "");
  }
  return plat::AnsiToWide(FaxString(id, fallback));
}

bool IsKanjiMode() {
  char buf[32] = "";
  if (LoadFaxString(IDS_LANGUAGE, buf, sizeof buf) <= 0) return false;
  return lstrcmpiA(buf, "Kanji") == 0;
}

// Cuts the name to cap - 1 bytes and always terminates it when there is room for a byte: with cap
// 6, "Ann Lee" becomes "Ann L".
char* FormatPersonName(char* out, size_t cap, const char* first, const char* last) {
  if (!out || cap == 0) return out;
  std::string s = FormatPersonName(first, last);
  size_t n = s.size() < cap ? s.size() : cap - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
  return out;
}

// Ann and Lee give "Lee Ann" in Kanji mode and "Ann Lee" otherwise. A null part counts as empty,
// but the space stays.
std::string FormatPersonName(const char* first, const char* last) {
  std::string a = first ? first : "", b = last ? last : "";
  return IsKanjiMode() ? b + " " + a : a + " " + b;
}

}  // namespace fax
