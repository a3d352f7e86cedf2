// Printer-data value names and the helpers that write them under the printer's name.
#include <settings/drvlib.h>
#include <settings/memblock.h>
#include <settings/prndata.h>
#include <settings/prnsvc.h>

#include <cstring>

// Stores driver settings as values in the printer's data and looks up the printer's name and its
// driver's data file. Values are named by a row of this table, so an index must stay below
// REGKEY_COUNT and the rows must keep their order. SavePrinterDataToRegistry writes through the
// caller's handle; the other two savers go through SaveByName, which looks up the name, opens a
// second handle and closes it again.
const WCHAR RegKeys[REGKEY_COUNT][REGKEY_SLOT] = {
    u"TTSubstTable", u"DraftMode", u"DLFonts",  u"OldPort",   u"WritePDLComment", u"Bitmap",  u"Text",
    u"Polygon",      u"Polyline",  u"Scan",     u"Rect",      u"Ellipse",         u"Arcs",    u"Realize",
    u"Escapes",      u"Reset",     u"Devmode",  u"Misc",      u"Nocliprect",      u"Page",    u"Font",
    u"Band",         u"Pattern",   u"Entry",    u"Oemcall",   u"Prnprop",         u"Docprop", u"Install",
    u"Devcaps",      u"Fontsub",   u"Query",    u"Funcs",     u"Init",            u"Verbose", u"Verify",
};

// SaveByName fills this shared buffer afresh on each call and opens the printer from it, so a name
// left here lasts only until the next save.
WCHAR PrinterName[PRINTER_NAME_CCH];

namespace {

// Writes one value through a second handle opened by the printer's name with full access.
BOOL SaveByName(HANDLE printer, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD length) {
  // A null data pointer is accepted only together with length 0.
  if (!printer || (!data && length)) return FALSE;
  if (!GetPrinterName(printer, PrinterName, PRINTER_NAME_CCH)) return FALSE;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE writer = 0;
  if (!PrnOpenPrinter(PrinterName, &writer, &defaults)) return FALSE;
  DWORD rc = DRVLIB_SetPrinterData(writer, valueName, type, data, length);
  PrnClosePrinter(writer);
  return rc == ERROR_SUCCESS;
}

}  // namespace

BOOL SavePrinterDataToRegistry(HANDLE printer, const BYTE* data, DWORD length, DWORD index) {
  if (!printer || index >= REGKEY_COUNT || (!data && length)) return FALSE;
  return DRVLIB_SetPrinterData(printer, RegKeys[index], REG_BINARY, data, length) == ERROR_SUCCESS;
}

BOOL GetPrinterName(HANDLE printer, LPWSTR buf, DWORD cch) {
  if (!printer || !buf || !cch) return FALSE;
  LPCWSTR name = nullptr;
  // Level 2 is asked first and level 5 only when that gives nothing; both structures carry the
  // printer name.
  LPBYTE info = DRVLIB_GetPrinter(printer, 2);
  if (info) {
    name = reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName;
  } else if ((info = DRVLIB_GetPrinter(printer, 5)) != nullptr) {
    name = reinterpret_cast<PRINTER_INFO_5W*>(info)->pPrinterName;
  }
  // The name lies inside the info block, so it is copied before the block is freed. A missing,
  // empty or too long name fails and leaves buf empty.
  BOOL ok = name && *name && wcscpy_cap(buf, cch, name);
  if (!ok) buf[0] = 0;
  FreeLockedBlock(info);
  return ok;
}

BOOL GetPrinterDriverDataFile(HANDLE printer, LPWSTR buf, DWORD cch) {
  if (!printer || !buf || !cch) return FALSE;
  buf[0] = 0;
  DWORD needed = 0;
  // This call passes no buffer and is made only to learn the size.
  PrnGetPrinterDriver(printer, 2, nullptr, 0, &needed);
  if (!needed) return FALSE;
  HGLOBAL h = MemAlloc(needed);
  if (!h) return FALSE;
  auto* info = static_cast<LPBYTE>(MemLock(h));
  BOOL ok = FALSE;
  if (info && PrnGetPrinterDriver(printer, 2, info, needed, &needed)) {
    LPCWSTR file = reinterpret_cast<DRIVER_INFO_2W*>(info)->pDataFile;
    ok = file && *file && wcscpy_cap(buf, cch, file);
    if (!ok) buf[0] = 0;
  }
  // The unlock is skipped when the lock failed, but the handle is freed either way.
  if (info) MemUnlock(h);
  MemFree(h);
  return ok;
}

BOOL SaveTrueTypeSubstTable(HANDLE printer, const BYTE* data, DWORD length) {
  return SaveByName(printer, RegKeys[REGKEY_TTSUBSTTABLE], REG_BINARY, data, length);
}

BOOL SaveByteToRegistry(HANDLE printer, BYTE value, DWORD index) {
  // Checked here because SaveByName receives the finished name and cannot tell a bad row.
  if (index >= REGKEY_COUNT) return FALSE;
  return SaveByName(printer, RegKeys[index], REG_BINARY, &value, 1);
}
