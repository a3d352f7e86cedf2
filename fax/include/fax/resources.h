// The fax plug-in's string table, the language switch and the display form of names.
#pragma once

#include <plat/types.h>

#include <string>

namespace fax {

// String ids.
enum FaxStringId : UINT {
  IDS_NEWPERSON = 2,
  IDS_NEWGROUP = 3,
  IDS_FAX = 5,
  IDS_TO = 6,
  IDS_FROM = 10,
  IDS_FAXNUMBERLABEL = 11,
  IDS_BUSINESSPHONE = 12,
  IDS_HOMEPHONE = 13,
  IDS_DATETIME = 14,
  IDS_MONDAY = 15,  // 15 to 20: Monday to Saturday
  IDS_SUNDAY = 21,
  IDS_JANUARY = 22,  // 22 to 33: January to December
  IDS_COLNAME = 34,
  IDS_COLCOMPANY = 35,
  IDS_COLFAXNUMBER = 36,
  IDS_LIMITMAX = 37,
  IDS_LIMITCURRENT = 38,
  IDS_LIMITNEW = 39,
  IDS_ERROR = 41,
  IDS_CONFIRMATION = 42,
  IDS_CONFIRMDELETE = 43,
  IDS_LIMITNOMORE = 44,
  IDS_LIMITCANADD = 45,
  IDS_COLNOTES = 46,
  IDS_LANGUAGE = 47,
};

struct FaxStringEntry {
  UINT id;
  const char* text;
};

// The shipped string table (ANSI), in id order; count through FaxStringCount.
const FaxStringEntry* FaxStringTable();
size_t FaxStringCount();

// Loads string id of the module (the built-in table while the module is not
// attached) into buf (at most cap - 1 bytes, terminated). Returns the length,
// 0 when the string is missing (buf then holds what it held, so that a caller who put
// the English text there first keeps it).
int LoadFaxString(UINT id, char* buf, int cap);
// The string, or fallback when it is missing.
std::string FaxString(UINT id, const char* fallback = "");
// The string as wide text (for window texts and message boxes).
std::u16string FaxStringW(UINT id, const char* fallback = "");

// True when string 47 reads "Kanji" in any case.
bool IsKanjiMode();

// "%s %s" of first and last name, last name first in Kanji mode.
std::string FormatPersonName(const char* first, const char* last);
// The same into a buffer of cap bytes; returns out.
char* FormatPersonName(char* out, size_t cap, const char* first, const char* last);

}  // namespace fax
