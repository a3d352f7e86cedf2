// Transfer tables: defaults, allocation and the two stores' readers, and the printer
// data writer the printer interface shares.
#include <settings/xfer.h>
#include <settings/memblock.h>

#include <settings/drvlib.h>
#include <settings/prndata.h>

#include <cstring>

namespace {

// Returns a locked block, or null with nothing left allocated.
BYTE* NewTable() {
  HGLOBAL h = MemAlloc(XFER_TABLE_SIZE);
  if (!h) return nullptr;
  BYTE* p = static_cast<BYTE*>(MemLock(h));
  if (!p) MemFree(h);
  return p;
}

void FreeTable(BYTE** t) {
  FreeLockedBlock(*t);
  *t = nullptr;
}

// Rounded by adding one half and truncating, as the curve writer does.
BYTE Weight(int i, double w) { return static_cast<BYTE>(static_cast<int>(i * w + 0.5)); }

bool IsPrinterDataSystem() { return DRVLIB_UsesPrinterDataStore(DRVLIB_GetWindowsVersion()) != FALSE; }

}  // namespace

BOOL AllocXfers(BYTE** red, BYTE** green, BYTE** blue) {
  if (!red || !green || !blue) return FALSE;
  // Tables from an earlier call are released here, so the three pointers must be null or own a
  // table on entry; an uninitialised pointer would be freed.
  FreeXfers(red, green, blue);
  *red = NewTable();
  *green = NewTable();
  *blue = NewTable();
  if (*red && *green && *blue) return TRUE;
  // The caller gets all three tables or none: any that were made are freed and all pointers are
  // null again.
  FreeXfers(red, green, blue);
  return FALSE;
}

void FreeXfers(BYTE** red, BYTE** green, BYTE** blue) {
  if (red) FreeTable(red);
  if (green) FreeTable(green);
  if (blue) FreeTable(blue);
}

// Gives each colour its share of the grey value. At i = 100 the entries are 30, 59 and 11, which
// add up to 100 again.
void FillDefaultXfers(BYTE* red, BYTE* green, BYTE* blue) {
  for (int i = 0; i < XFER_TABLE_SIZE; ++i) {
    red[i] = Weight(i, 0.3001);
    green[i] = Weight(i, 0.59001);
    blue[i] = Weight(i, 0.11);
  }
}

BOOL DefaultXfers(BYTE** red, BYTE** green, BYTE** blue) {
  if (!AllocXfers(red, green, blue)) return FALSE;
  FillDefaultXfers(*red, *green, *blue);
  return TRUE;
}

BOOL XFER_ReadRegistry(HANDLE printer, BYTE* red, BYTE* green, BYTE* blue) {
  if (!printer || !red || !green || !blue) return FALSE;
  DWORD size = 0;
  LPBYTE value = DRVLIB_GetPrinterData(printer, XFER_VALUE_NAME, nullptr, &size);
  if (!value) return FALSE;
  // A value that is too short is refused as a whole, and the caller's tables keep their content.
  const bool whole = size >= XFER_STORED_SIZE;
  if (whole) {
    XferSplit(value, red, green, blue);
  }
  FreeLockedBlock(value);
  return whole ? TRUE : FALSE;
}

BOOL XFER_WriteRegistry(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue) {
  if (!printer || !red || !green || !blue) return FALSE;
  // The three tables are stored as one value, which XferSplit takes apart again on reading.
  BYTE all[XFER_STORED_SIZE];
  XferJoin(red, green, blue, all);
  return DRVLIB_SetPrinterData(printer, XFER_VALUE_NAME, REG_BINARY, all, sizeof all) == ERROR_SUCCESS ? TRUE
                                                                                                      : FALSE;
}

// Overwrites the last three characters in place, so data.ppd becomes data.xfr. The buffer need not
// grow, but the name must end in a three-letter extension.
BOOL MakeXferTableName(LPWSTR path) {
  if (!path) return FALSE;
  size_t n = wcslen16(path);
  if (n < 3) return FALSE;
  path[n - 3] = u'x';
  path[n - 2] = u'f';
  path[n - 1] = u'r';
  return TRUE;
}

// Once the defaults are allocated, the tables stay valid even when FALSE is returned, and the
// caller has to free them in either case.
BOOL ReadXferFile(LPCWSTR path, BYTE** red, BYTE** green, BYTE** blue) {
  if (!DefaultXfers(red, green, blue)) return FALSE;
  if (!path) return FALSE;
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = TRUE;
  // A short file leaves the rest of the tables at their defaults.
  for (BYTE* t : {*red, *green, *blue}) {
    // Reading goes through a local buffer, so a failed read leaves the current table at its
    // defaults.
    BYTE buf[XFER_TABLE_SIZE];
    DWORD got = 0;
    if (!ReadFile(f, buf, XFER_TABLE_SIZE, &got, nullptr)) {
      ok = FALSE;
      break;
    }
    memcpy(t, buf, got);
    // A short read means the end of the file, so the remaining tables are not tried.
    if (got < XFER_TABLE_SIZE) break;
  }
  CloseHandle(f);
  return ok;
}

BOOL XFER_ReadFile(HANDLE printer, BYTE** red, BYTE** green, BYTE** blue) {
  WCHAR path[XFER_PATH_CCH];
  if (!GetPrinterDriverDataFile(printer, path, XFER_PATH_CCH) || !MakeXferTableName(path)) {
    // The caller gets default tables even though the file name could not be formed.
    DefaultXfers(red, green, blue);
    return FALSE;
  }
  return ReadXferFile(path, red, green, blue);
}

// Chooses the store by system: the file next to the driver data, or the printer data. In the
// second case the defaults are in place before the store is read, so a failure there still leaves
// usable tables.
BOOL ReadXferTable(HANDLE printer, BYTE** red, BYTE** green, BYTE** blue) {
  if (!red || !green || !blue) return FALSE;
  if (!IsPrinterDataSystem()) return XFER_ReadFile(printer, red, green, blue);
  if (!DefaultXfers(red, green, blue)) return FALSE;
  if (XFER_ReadRegistry(printer, *red, *green, *blue)) return TRUE;
  // First read on this printer: the defaults become its stored tables.
  if (!XFER_WriteRegistry(printer, *red, *green, *blue)) return FALSE;
  // Reading back makes the result depend on what the store really holds, not just on the write
  // having succeeded.
  return XFER_ReadRegistry(printer, *red, *green, *blue);
}
