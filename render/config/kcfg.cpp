/*
 * Loads a printer's stored configuration and its red, green and blue transfer tables through the
 * engine, and builds the devmode for a job. A record must be registered and have its data file
 * name before KernelLoadConfig can find it by slot. From there the devmode's version code selects
 * printer data or a file, and both routes end in AdoptImage, which hands a new block to the
 * devmode. The transfer tables follow the same choice, but only the printer data route can fall
 * back to defaults.
 */
#include "config/kcfg.h"

#include <settings/cfg_load.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/xfer.h>
#include <uiconfig/devmode.h>

#include <cstring>

#include "device/pdev.h"

namespace {

constexpr DWORD kMaxRecords = 64;
// Slot n is kept at index n - 1, which leaves 0 free to mean "no record". The pointers are
// borrowed; nothing here frees a record.
PCLPDEV* g_records[kMaxRecords];

// Reads from a mapped file or a value in memory; never past its end.
struct ViewCursor {
  const BYTE* data;
  ULONGLONG size;
  ULONGLONG pos;
};

BOOL ViewRead(void* ctx, void* out, DWORD bytes) {
  auto* c = static_cast<ViewCursor*>(ctx);
  // pos never passes size, so the subtraction cannot wrap. With size 100 and pos 96, 4 bytes are
  // read; 5 are refused and pos stays put.
  if (bytes > c->size - c->pos) return FALSE;
  memcpy(out, c->data + c->pos, bytes);
  c->pos += bytes;
  return TRUE;
}

bool UsesPrinterData(const DriverDevmode* dm) { return DRVLIB_UsesPrinterDataStore(DWORD(dm->winVersionCode)) != FALSE; }

// Reads a configuration image into a new block that becomes the devmode's; FALSE (and
// nothing allocated) when the image is refused.
BOOL AdoptImage(DriverDevmode* dm, const BYTE* image, ULONGLONG size) {
  HGLOBAL h = DDIStartup(0);
  auto* cfg = h ? static_cast<DeviceConfig*>(MemLock(h)) : nullptr;
  if (!cfg) {
    if (h) MemFree(h);
    return FALSE;
  }
  ViewCursor cur{image, size, 0};
  BOOL ok = CfgReadImage(cfg, size, ViewRead, &cur);
  MemUnlock(h);
  if (!ok) {
    MemFree(h);
    return FALSE;
  }
  // Set only once the whole image has been accepted, so a refused one leaves the devmode's handle
  // as it was.
  dm->hCfg = h;
  return TRUE;
}

LPWSTR Mutable(LPCWSTR s) { return const_cast<LPWSTR>(s); }

}  // namespace

DWORD KernelRegisterPdev(PCLPDEV* pdev) {
  for (DWORD i = 0; i < kMaxRecords; ++i) {
    if (!g_records[i]) {
      g_records[i] = pdev;
      return i + 1;
    }
  }
  return 0;
}

void KernelForgetPdev(PCLPDEV* pdev) {
  // Scans the whole table, because a record registered twice holds two slots. A cleared slot is
  // handed out again by the next registration.
  for (PCLPDEV*& r : g_records)
    if (r == pdev) r = nullptr;
}

PCLPDEV* KernelPdevOfSlot(DWORD slot) { return slot && slot <= kMaxRecords ? g_records[slot - 1] : nullptr; }

PCLPDEV* KernelPdevOfPrinter(HANDLE printer) {
  if (!printer) return nullptr;
  // Records that have no data file yet are passed over, so callers can use the name without
  // checking it.
  for (PCLPDEV* r : g_records)
    if (r && r->printer == printer && r->dataFile) return r;
  return nullptr;
}

BOOL KernelLoadConfig(DriverDevmode* dm, DWORD loadArg) {
  if (!dm) return FALSE;
  PCLPDEV* pdev = KernelPdevOfSlot(loadArg ? loadArg : dm->backSlot);
  if (!pdev || !pdev->dataFile) return FALSE;
  return km::LoadCfgInfo(dm, pdev->dataFile);
}

namespace km {

BOOL LoadCfgInfo(DriverDevmode* dm, LPCWSTR dataFile) {
  if (!dm || !dataFile) return FALSE;
  // There is no second try: when the chosen source fails, the other is not consulted.
  return UsesPrinterData(dm) ? LoadRegistryCfgInfo(dm, dataFile) : LoadFileCfgInfo(dm, dataFile);
}

BOOL MAPFILE(LPCWSTR fileName, HANDLE* module, const BYTE** view, ULONG* size) {
  if (!fileName || !module || !view) return FALSE;
  *module = EngLoadModule(Mutable(fileName));
  if (!*module) return FALSE;
  ULONG n = 0;
  *view = static_cast<const BYTE*>(EngMapModule(*module, &n));
  // On failure the module is released here and the handle zeroed, leaving the caller nothing to
  // free. On success the view is good only while the module stays loaded.
  if (!*view) {
    EngFreeModule(*module);
    *module = 0;
    return FALSE;
  }
  if (size) *size = n;
  return TRUE;
}

BOOL LoadFileCfgInfo(DriverDevmode* dm, LPCWSTR dataFile) {
  if (!dm || !dataFile) return FALSE;
  WCHAR bdd[MAX_PATH + 1];
  if (!MakeCfgBinaryName(dataFile, bdd, MAX_PATH + 1, 1)) return FALSE;
  HANDLE module = 0;
  const BYTE* view = nullptr;
  ULONG size = 0;
  if (!MAPFILE(bdd, &module, &view, &size)) return FALSE;
  // ViewRead copies bytes out of the view, so the module can be released right after this call.
  BOOL ok = AdoptImage(dm, view, size);
  EngFreeModule(module);
  return ok;
}

BOOL LoadRegistryCfgInfo(DriverDevmode* dm, LPCWSTR) {
  if (!dm || !dm->hPrinter) return FALSE;
  DWORD type = 0, needed = 0;
  LPWSTR name = Mutable(CFG_REG_DATA);
  // The first call passes no buffer and only asks for the size, so ERROR_MORE_DATA counts as a
  // good answer here.
  DWORD r = EngGetPrinterData(dm->hPrinter, name, &type, nullptr, 0, &needed);
  if ((r != ERROR_MORE_DATA && r != ERROR_SUCCESS) || needed < CFG_IMAGE_HEADER_SIZE) return FALSE;
  auto* value = static_cast<BYTE*>(EngAllocMem(0, needed, kPoolTag));
  if (!value) return FALSE;
  DWORD got = 0;
  // The value may change between the two calls. A grown one fails the query; for a shrunken one,
  // got rather than needed marks where the image ends.
  BOOL ok = EngGetPrinterData(dm->hPrinter, name, &type, value, needed, &got) == ERROR_SUCCESS &&
            type == REG_BINARY && got <= needed && AdoptImage(dm, value, got);
  EngFreeMem(value);
  return ok;
}

// ---- transfer tables ----

BOOL AllocXfers(BYTE** red, BYTE** green, BYTE** blue) {
  if (!red || !green || !blue) return FALSE;
  // Whatever the pointers hold is freed first, so they must be null or pool blocks on entry, never
  // uninitialised.
  FreeXfers(red, green, blue);
  for (BYTE** t : {red, green, blue}) {
    *t = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, XFER_TABLE_SIZE, kPoolTag));
    // If green fails, red is freed and the null entries are skipped, so the caller gets all three
    // tables or none.
    if (!*t) {
      FreeXfers(red, green, blue);
      return FALSE;
    }
  }
  return TRUE;
}

void FreeXfers(BYTE** red, BYTE** green, BYTE** blue) {
  for (BYTE** t : {red, green, blue}) {
    if (t && *t) {
      EngFreeMem(*t);
      *t = nullptr;
    }
  }
}

BOOL XFER_ReadRegistry(HANDLE printer, BYTE* red, BYTE* green, BYTE* blue) {
  if (!printer || !red || !green || !blue) return FALSE;
  BYTE value[XFER_STORED_SIZE];
  DWORD type = 0, got = 0;
  // A longer value fails the query and a shorter one fails the size test; either way the caller's
  // tables are untouched.
  if (EngGetPrinterData(printer, Mutable(XFER_VALUE_NAME), &type, value, sizeof value, &got) != ERROR_SUCCESS ||
      got < XFER_STORED_SIZE)
    return FALSE;
  XferSplit(value, red, green, blue);
  return TRUE;
}

BOOL XFER_WriteRegistry(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue) {
  if (!printer || !red || !green || !blue) return FALSE;
  BYTE value[XFER_STORED_SIZE];
  XferJoin(red, green, blue, value);
  return EngSetPrinterData(printer, Mutable(XFER_VALUE_NAME), REG_BINARY, value, sizeof value) == ERROR_SUCCESS;
}

BOOL MakeXferTableName(const char* name, char* destination, DWORD capacity) {
  if (!name || !destination || !capacity) return FALSE;
  size_t len = strlen(name);
  size_t stem = len;
  // The extension is what follows the last dot of the file name itself.
  for (size_t i = len; i-- > 0;) {
    // Stops at the folder separator so that a dot in a folder name is not taken for the extension:
    // "a.b\cfg" becomes "a.b\cfg.xfr".
    if (name[i] == '\\' || name[i] == '/') break;
    if (name[i] == '.') {
      stem = i;
      break;
    }
  }
  // "printer.bin" has a stem of 7 and needs 12 bytes; a capacity of 11 is refused before anything
  // is written.
  if (stem + 5 > capacity) return FALSE;  // ".xfr" and the terminator
  memcpy(destination, name, stem);
  memcpy(destination + stem, ".xfr", 5);
  return TRUE;
}

BOOL ReadXferFile(LPCWSTR fileName, BYTE* red, BYTE* green, BYTE* blue) {
  if (!fileName || !red || !green || !blue) return FALSE;
  HANDLE module = 0;
  const BYTE* view = nullptr;
  ULONG size = 0;
  if (!MAPFILE(fileName, &module, &view, &size)) return FALSE;
  BOOL ok = size >= XFER_STORED_SIZE;
  if (ok) {
    // The tables are filled before the module is released, since view points into its mapping.
    // Bytes beyond XFER_STORED_SIZE are ignored.
    XferSplit(view, red, green, blue);
  }
  EngFreeModule(module);
  return ok;
}

BOOL XFER_ReadFile(PCLPDEV* pdev, BYTE* red, BYTE* green, BYTE* blue) {
  if (!pdev || !pdev->dataFile) return FALSE;
  constexpr DWORD kCap = MAX_PATH;
  // One byte more than the conversion may fill, which leaves room for the terminator written at
  // narrow[got].
  char narrow[kCap + 1] = {};
  DWORD wideBytes = 0;
  while (pdev->dataFile[wideBytes / 2]) wideBytes += 2;
  if (wideBytes / 2 > kCap) return FALSE;  // a name that does not fit is not cut short
  ULONG got = 0;
  EngUnicodeToMultiByteN(narrow, kCap, &got, pdev->dataFile, wideBytes);
  narrow[got] = 0;
  char xfr[kCap + 1];
  if (!MakeXferTableName(narrow, xfr, sizeof xfr)) return FALSE;
  WCHAR wide[kCap + 1] = {};
  ULONG wgot = 0;
  // Sizes here are in bytes: 12 characters give a wgot of 24, so the terminator goes to wide[12].
  EngMultiByteToUnicodeN(wide, kCap * 2, &wgot, xfr, ULONG(strlen(xfr)));
  wide[wgot / 2] = 0;
  return ReadXferFile(wide, red, green, blue);
}

BOOL ReadXferTable(PCLPDEV* pdev, BYTE* red, BYTE* green, BYTE* blue) {
  const DriverDevmode* dm = pdev ? pdev->ctx.devmode : nullptr;
  if (!dm || !red || !green || !blue) return FALSE;
  if (!UsesPrinterData(dm)) return XFER_ReadFile(pdev, red, green, blue);
  if (XFER_ReadRegistry(pdev->printer, red, green, blue)) return TRUE;
  FillDefaultXfers(red, green, blue);
  // Stores the defaults and reads them back, so TRUE means the printer data now holds them. If
  // storing fails the result is FALSE, although the tables already contain the defaults.
  return XFER_WriteRegistry(pdev->printer, red, green, blue) && XFER_ReadRegistry(pdev->printer, red, green, blue);
}

// ---- the job devmode ----

DriverDevmode* ENV_GetPrinterDefaults(HANDLE printer, DWORD loadSlot, LPCWSTR deviceName) {
  // Without the leading :: the call would resolve to this function itself and recurse without end.
  return ::ENV_GetPrinterDefaults(printer, loadSlot, deviceName);
}

DriverDevmode* ENV_CreateInputDMExt(const DEVMODEW* app, HANDLE printer, LPCWSTR printerName, DWORD kind,
                                    DWORD loadSlot) {
  // This merge is the fallback result: each later check that fails returns it unchanged.
  DriverDevmode* dm = ENV_CreateInputDM(app, printer, printerName, loadSlot);
  if (!dm || kind != 2) return dm;
  // The application's private part only from a whole devmode of this printer, and then
  // value by value through the merge's checks rather than copied as it stands.
  if (app->dmSize != DM_PUBLIC_SIZE) return dm;
  const auto* appDm = reinterpret_cast<const DriverDevmode*>(app);
  char model[DM_MODEL_NAME_CHARS + 1] = {};
  // The extra zero byte ends the string even when the model name fills its whole field.
  memcpy(model, dm->modelName, DM_MODEL_NAME_CHARS);
  // The length comes from the printer's own devmode, not from the application's, and bounds both
  // the validation and the copies below.
  const DWORD total = DM_Total(&dm->dm);
  if (!ENV_ValidDevmode(appDm, model, total)) return dm;
  DriverDevmode* copy = ENV_AllocDevmode(total);
  if (!copy) return dm;
  memcpy(copy, appDm, total);
  // The memcpy also brought in the application's handle values. They are cleared before this
  // side's hCfg and printer are filled in, so the order matters.
  ClearReferences(copy);
  copy->hCfg = dm->hCfg;
  copy->hPrinter = printer;
  MergeEnvironment(dm, copy);
  // The plug-in's custom data is its own; it comes along as it stands.
  if (total > DM_PRIVATE_MARK)
    memcpy(reinterpret_cast<BYTE*>(dm) + DM_PRIVATE_MARK, reinterpret_cast<BYTE*>(copy) + DM_PRIVATE_MARK,
           total - DM_PRIVATE_MARK);
  // The configuration block was only lent to the copy and still belongs to dm, so the handle is
  // dropped before the copy is freed.
  copy->hCfg = 0;
  ENV_FreeDevmode(copy);
  dm->hPrinter = printer;
  return dm;
}

}  // namespace km
