// Printer-data helpers shared by the settings library and the spooler-side job: the
// indexed table of printer-data value names, writes under the printer's own name, and
// the printer's name and description file.
#pragma once
#include <plat/win32.h>

constexpr DWORD REGKEY_COUNT = 35;
constexpr DWORD REGKEY_SLOT = 40;  // wide characters per name slot

// Indexes into RegKeys that the package uses; 5 to 34 are debug category names.
enum RegKeyIndex : DWORD {
  REGKEY_TTSUBSTTABLE = 0,
  REGKEY_DRAFTMODE = 1,
  REGKEY_DLFONTS = 2,
  REGKEY_OLDPORT = 3,
  REGKEY_WRITEPDLCOMMENT = 4,
};

extern const WCHAR RegKeys[REGKEY_COUNT][REGKEY_SLOT];

// Receives the printer's name before the printer is opened for writing.
constexpr DWORD PRINTER_NAME_CCH = 200;
extern WCHAR PrinterName[PRINTER_NAME_CCH];

// Writes data as the REG_BINARY value RegKeys[index] (unchanged values are not
// rewritten). TRUE on success.
BOOL SavePrinterDataToRegistry(HANDLE printer, const BYTE* data, DWORD length, DWORD index);
// The printer's name (level 2, else level 5) into buf of cch characters; FALSE when
// neither level can be read or the name does not fit.
BOOL GetPrinterName(HANDLE printer, LPWSTR buf, DWORD cch);
// The printer driver's data file (the printer description) into buf of cch characters;
// FALSE when there is none or it does not fit.
BOOL GetPrinterDriverDataFile(HANDLE printer, LPWSTR buf, DWORD cch);
// Writes "TTSubstTable" through a second handle opened by the printer's name with
// full access. TRUE when the value was written.
BOOL SaveTrueTypeSubstTable(HANDLE printer, const BYTE* data, DWORD length);
// The same with a one-byte value named RegKeys[index].
BOOL SaveByteToRegistry(HANDLE printer, BYTE value, DWORD index);
