// Transfer tables: three 256-entry tables (red, green, blue) whose entries add up to the
// gray level of a colour on monochrome output. Stored as 768 bytes (red, green, blue)
// in the printer data value "XFerArrays" on the systems that keep printer data, else in
// the "xfr" file beside the description.
#pragma once
#include <plat/win32.h>

#define XFER_TABLE_SIZE 256
#define XFER_STORED_SIZE (3 * XFER_TABLE_SIZE)
#define XFER_PATH_CCH 520
#define XFER_VALUE_NAME u"XFerArrays"

// The stored form (red, green, blue, 256 bytes each) into three tables and back.
inline void XferSplit(const BYTE* stored, BYTE* red, BYTE* green, BYTE* blue) {
  for (int i = 0; i < XFER_TABLE_SIZE; ++i) {
    red[i] = stored[i];
    green[i] = stored[XFER_TABLE_SIZE + i];
    blue[i] = stored[2 * XFER_TABLE_SIZE + i];
  }
}
inline void XferJoin(const BYTE* red, const BYTE* green, const BYTE* blue, BYTE* stored) {
  for (int i = 0; i < XFER_TABLE_SIZE; ++i) {
    stored[i] = red[i];
    stored[XFER_TABLE_SIZE + i] = green[i];
    stored[2 * XFER_TABLE_SIZE + i] = blue[i];
  }
}

// Each table is its own locked, zeroed movable block of 256 bytes; the owner keeps the
// three pointers and frees them with FreeXfers.
// Frees what the variables hold, then allocates three zeroed tables. On failure nothing
// is left allocated and the variables are cleared.
BOOL AllocXfers(BYTE** red, BYTE** green, BYTE** blue);
// Frees each table that is set and clears the variables.
void FreeXfers(BYTE** red, BYTE** green, BYTE** blue);
// Allocates the tables and fills them with the default weights.
BOOL DefaultXfers(BYTE** red, BYTE** green, BYTE** blue);
// The default weights into existing tables.
void FillDefaultXfers(BYTE* red, BYTE* green, BYTE* blue);

// The printer's tables in newly allocated blocks. TRUE when they came from its store;
// the tables are allocated (defaults where the store had nothing) unless memory ran out.
BOOL ReadXferTable(HANDLE printer, BYTE** red, BYTE** green, BYTE** blue);
// "XFerArrays" into three existing tables; FALSE when it is missing or short.
BOOL XFER_ReadRegistry(HANDLE printer, BYTE* red, BYTE* green, BYTE* blue);
// Writes the tables as "XFerArrays" (an unchanged value is not rewritten).
BOOL XFER_WriteRegistry(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue);
// The "xfr" file of the printer's description into new default tables.
BOOL XFER_ReadFile(HANDLE printer, BYTE** red, BYTE** green, BYTE** blue);
// Default tables overlaid with the file's bytes (a short file keeps the defaults for
// the rest). FALSE when it cannot be opened or read; the tables stay allocated.
BOOL ReadXferFile(LPCWSTR path, BYTE** red, BYTE** green, BYTE** blue);
// Replaces the last three characters of path, in place, with "xfr". FALSE (path
// unchanged) when the path has fewer than three characters.
BOOL MakeXferTableName(LPWSTR path);
