// The keywords of a printer description: the dispatch table, the handlers' legal-value
// tables and the custom threshold-matrix reader.
#pragma once
#include <settings/pdd_reader.h>

// A keyword handler takes the rest of its line from the record's tokenizer and returns
// 0 or the error code it reported.
typedef int (*PddKeyHandler)(PddData* pdd, char* keyword);

struct PddKey {
  int enabled;
  const char* keyword;
  PddKeyHandler handler;
};

// The keyword table, sorted by keyword in byte order.
extern const PddKey PDDKeyTable[];
extern const size_t PDDKeyCount;

// The row of a keyword (exact, case-sensitive), or null.
const PddKey* InterestingKey(const char* keyword);
int KeyCompare(const void* keyword, const void* row);

// Legal-value tables (compared case-insensitively, whole text).
extern const char* const LegalPageStacking[2];
extern const char* const LegalStapleDirection[2];
extern const char* const Internal_InsTypes[14];
extern const char* const LegalFontMappings[6];
extern const char* const LegalDownloadMethods[2];
extern const char* const Internal_HTNames[8];
// Index of text in a table of n names, or -1.
int LegalIndex(const char* const* table, int n, const char* text);

// Page-type code 0-13 of an insertion name (case-insensitive); 14 for any other.
int getInsCodeIndex(const char* name);

// Reads the numbers of a "CustomDriverDither" line (and the lines it runs over).
int ParseCustomDither(PddData* pdd, PddListEntry* dither);
// A hexadecimal number after "0x": 1 to 8 digits. FALSE for anything else.
BOOL hextoi(const char* digits, DWORD* value);
int xlatehex(char c);  // 0-15, or -1

// Limits of a custom threshold matrix.
constexpr DWORD PDD_MAX_MATRIX_SIDE = 4096;
constexpr DWORD PDD_MAX_MATRIX_BYTES = 1u << 20;
