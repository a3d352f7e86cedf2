// The OEM plug-in binding: function tables, sessions and the OEM* exports. Tables live in
// locked movable blocks and are referred to by their block's handle wherever they are
// kept (the devmode's 4-byte slot, the kept property-sheet tables, OEMEnable's caller).
#include <settings/oembind.h>
#include <settings/memblock.h>
#include <settings/wpath.h>

#include <settings/cfg.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <settings/drvlib.h>
#include <settings/oldhooks.h>
#include <settings/prndata.h>
#include <settings/prnsvc.h>

#include <cstring>
#include <vector>

namespace {

HMODULE g_uiapi = 0;
HGLOBAL g_docSheetsTable = 0;  // kept from INIT to DESTROY of the document sheets
HGLOBAL g_devSheetsTable = 0;  // the same for the device sheets

template <class F>
F As(FARPROC p) {
  // Through void*: entry points are looked up by name and called with their own types.
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// Systems that keep the driver's data as printer data have no use for the HPV list.
bool KeepsPrinterData() { return DRVLIB_UsesPrinterDataStore(DRVLIB_GetWindowsVersion()) != FALSE; }

// The printer's DRIVER_INFO_2 in an owned buffer.
bool DriverInfo(HANDLE printer, std::vector<BYTE>* buf) {
  DWORD needed = 0;
  PrnGetPrinterDriver(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W) || needed > (1u << 20)) return false;
  buf->assign(needed, 0);
  return PrnGetPrinterDriver(printer, 2, buf->data(), needed, &needed) != FALSE;
}

// A printer opened by a name from outside must be driven by this driver's own DLLs.
bool IsOwnDriver(const DRIVER_INFO_2W* di) {
  return (di->pDriverPath && wcsicmp16(PathFileName(di->pDriverPath), DRIVER_RENDER_DLL) == 0) ||
         (di->pConfigFile && wcsicmp16(PathFileName(di->pConfigFile), DRIVER_UI_DLL) == 0);
}

// The description's path through a printer handle; a printer opened by a name from
// outside must also be one of this driver's.
bool DataFileThrough(HANDLE printer, bool requireOwnDriver, WCHAR* buf, DWORD cap) {
  if (requireOwnDriver) {
    std::vector<BYTE> info;
    if (!DriverInfo(printer, &info) || !IsOwnDriver(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())))
      return false;
  }
  return GetPrinterDriverDataFile(printer, buf, cap) != FALSE;
}

HMODULE LoadPlugin(const WCHAR* path) {
  if (HMODULE m = ModLoadLibraryW(path)) return m;
  // Not beside the description: the same file name in the printer-driver folder.
  return LoadDriverFolderLibrary(PathFileName(path));
}

FTAB* NewTable(LPCWSTR printerName) {
  HGLOBAL h = MemAlloc(sizeof(FTAB));
  if (!h) return nullptr;
  auto* t = static_cast<FTAB*>(MemLock(h));
  if (!t) {
    MemFree(h);
    return nullptr;
  }
  t->size = sizeof(FTAB);
  t->version = FTAB_VERSION;
  t->hName = AllocAndCopyString(printerName);
  if (!t->hName) {
    MemUnlock(h);
    MemFree(h);
    return nullptr;
  }
  return t;
}

void DeleteTable(FTAB* t) {
  HGLOBAL h = MemHandle(t);
  if (t->hName) MemFree(t->hName);
  t->hName = 0;
  t->size = 0;
  MemUnlock(h);
  MemFree(h);
}

// Sessions. saved: where the session that the new one replaces is kept until the
// operation ends (null: it is overwritten). Each operation keeps its own, so that one
// saving inside another (custom data read during a document) cannot lose it.
bool BeginSession(const FTAB* t, DriverDevmode* dm, HMODULE module, LPCWSTR name, DWORD reason, DWORD* saved) {
  if (saved) *saved = dm->oemSession;
  if (!t->BeginSession) return true;
  DWORD s = As<PFN_OEM_BeginSession>(t->BeginSession)(dm, module, name, 0, reason);
  if (!s) {
    if (saved) dm->oemSession = *saved;
    return false;
  }
  dm->oemSession = s;
  return true;
}

// Ends the session when the plug-in can; the saved one comes back only then.
void EndSession(const FTAB* t, DriverDevmode* dm, const DWORD* saved) {
  if (!t->EndSession) return;
  As<PFN_OEM_Devmode>(t->EndSession)(dm);
  if (saved) dm->oemSession = *saved;
}

// The table kept in the devmode serves its property pages and its current document:
// each use holds one reference of its own, so that neither ends the other's.
FTAB* KeptTable(DriverDevmode* dm) {
  FTAB* t = FTAB_FromHandle(dm->hKeptTable);
  if (FTAB_Valid(t)) return t;
  dm->hKeptTable = 0;
  return nullptr;
}

// One reference for a use of the devmode's table: the kept one when it is this
// printer's, else a new binding.
FTAB* BindForUse(DriverDevmode* dm) {
  WCHAR name[MAX_PATH] = {};
  DM_PrinterName(dm, name, MAX_PATH);
  FTAB* kept = KeptTable(dm);
  return FillFunctionTableEx(dm, nullptr, kept && FTAB_ThisDevice(kept, name) ? kept : nullptr);
}

// Ends one use of the devmode's kept table; the devmode lets go of it with its last use.
void EndUse(DriverDevmode* dm, FTAB* t, DWORD use) {
  if (!(t->keptFor & use)) return;
  t->keptFor &= ~use;
  const bool last = t->keptFor == 0;
  const HGLOBAL h = FTAB_Handle(t);
  FreeFunctionTable(t, FALSE);
  if (last && dm->hKeptTable == h) dm->hKeptTable = 0;
}

// Keeps t, with the reference this call took, in the devmode for the use. A use that
// has its reference already keeps that one.
void KeepForUse(DriverDevmode* dm, FTAB* t, DWORD use) {
  FTAB* kept = KeptTable(dm);
  if (kept && kept != t) EndUse(dm, kept, use);  // the use moves from another printer's table
  if (t->keptFor & use)
    FreeFunctionTable(t, FALSE);
  else
    t->keptFor |= use;
  dm->hKeptTable = FTAB_Handle(t);
}

// Custom data read or written in a session of its own.
DWORD CustDataCall(DriverDevmode* dm, DWORD reason, bool write) {
  if (!DM_IsDriverDevmode(dm)) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  FARPROC entry = write ? t->WriteCustData : t->ReadCustData;
  DWORD r = 1;
  if (entry) {
    WCHAR name[MAX_PATH] = {};
    DM_PrinterName(dm, name, MAX_PATH);
    DWORD saved = 0;
    if (!BeginSession(t, dm, g_uiapi, name, reason, &saved)) {
      FreeFunctionTable(t, FALSE);
      return 0;
    }
    r = As<PFN_OEM_Devmode>(entry)(dm);
    EndSession(t, dm, &saved);
  }
  FreeFunctionTable(t, FALSE);
  return r;
}

// A header hook: the newer entry writes for itself, the older one is pulled.
DWORD HeaderHook(DriverDevmode* dm, FARPROC FTAB::*newer, FARPROC FTAB::*older) {
  if (!dm) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  DWORD r = 0;
  if (t->*newer)
    r = As<PFN_OEM_HeaderHook>(t->*newer)(dm, dm->hookValue, DM_CustomData(dm));
  else if (t->*older)
    r = OldHookWrite(dm, As<PFN_OEM_PullHook>(t->*older));
  FreeFunctionTable(t, FALSE);
  return r;
}

// The printer name a property-sheet call is about.
LPCWSTR SheetPrinterName(PROPSHEETUI_INFO* info, LPARAM param) {
  auto* hdr = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info ? info->lParamInit : param);
  if (!hdr || hdr->cbSize < sizeof(DEVICEPROPERTYHEADER)) return nullptr;
  return hdr->pszPrinterName && *hdr->pszPrinterName ? hdr->pszPrinterName : nullptr;
}

LONG ForwardSheets(PROPSHEETUI_INFO* info, LPARAM param, HGLOBAL* kept, FARPROC FTAB::*entry) {
  LPCWSTR name = SheetPrinterName(info, param);
  if (!name) return -1;
  FTAB* keptTable = FTAB_FromHandle(*kept);
  if (!FTAB_Valid(keptTable)) {
    keptTable = nullptr;
    *kept = 0;
  }
  // Decided before binding: a released table's memory may come back as the new one.
  const bool reused = keptTable && FTAB_ThisDevice(keptTable, name);
  FTAB* t = FillFunctionTableEx(nullptr, name, keptTable);
  if (keptTable && !reused) *kept = 0;  // it belonged to another printer and was let go
  if (!t) return -1;
  if (!(t->*entry)) {
    FreeFunctionTable(t, FALSE);
    return -1;
  }
  LONG r = As<PFN_DrvPropertySheets>(t->*entry)(info, param);
  if (info && info->Reason == PROPSHEETUI_REASON_INIT) {
    // This call's reference becomes the kept one; an earlier kept reference goes.
    if (reused)
      FreeFunctionTable(t, FALSE);
    *kept = FTAB_Handle(t);
    return r;
  }
  FreeFunctionTable(t, FALSE);
  if (info && info->Reason == PROPSHEETUI_REASON_DESTROY && *kept) {
    if (FTAB* k = FTAB_FromHandle(*kept)) FreeFunctionTable(k, FALSE);
    *kept = 0;
  }
  return r;
}

// End of a document: the kept table's last word, session end and the document's
// reference released (the property pages may still hold the table).
WORD FinishDoc(DriverDevmode* dm, bool abort) {
  if (!dm) return 0;
  FTAB* t = KeptTable(dm);
  if (!t || !(t->keptFor & FTAB_KEPT_FOR_DOC)) return 0;
  WORD r = 1;
  FARPROC entry = abort ? t->AbortDoc : t->EndDoc;
  if (entry) r = static_cast<WORD>(As<PFN_OEM_Devmode>(entry)(dm));
  if (t->EndSession) {
    As<PFN_OEM_Devmode>(t->EndSession)(dm);
    dm->oemSession = PopSession(dm);
  }
  EndUse(dm, t, FTAB_KEPT_FOR_DOC);
  return r;
}

}  // namespace

// ---- tables ----

HGLOBAL FTAB_Handle(const FTAB* table) { return table ? MemHandle(table) : 0; }

FTAB* FTAB_FromHandle(HGLOBAL h) {
  if (!h || (MemFlags(h) & GMEM_INVALID_HANDLE) || MemSize(h) < sizeof(FTAB)) return nullptr;
  auto* t = static_cast<FTAB*>(MemLock(h));
  if (t) MemUnlock(h);  // tables stay locked for their whole life
  return t;
}

BOOL FTAB_Valid(const FTAB* table) {
  if (!table) return FALSE;
  HGLOBAL h = MemHandle(table);
  if (!h || MemSize(h) < sizeof(FTAB)) return FALSE;
  return table->size == sizeof(FTAB) && table->version == FTAB_VERSION && table->module != 0;
}

BOOL FTAB_ThisDevice(const FTAB* table, LPCWSTR printerName) {
  if (!table || !table->hName || !printerName) return FALSE;
  auto* name = static_cast<const WCHAR*>(MemLock(table->hName));
  if (!name) return FALSE;
  BOOL same = wcscmp16(name, printerName) == 0;
  MemUnlock(table->hName);
  return same;
}

HGLOBAL AllocAndCopyString(LPCWSTR text) {
  if (!text || !*text) return 0;
  size_t n = wcslen16(text);
  HGLOBAL h = MemAlloc((n + 1) * sizeof(WCHAR));
  auto* p = h ? static_cast<WCHAR*>(MemLock(h)) : nullptr;
  if (!p) {
    if (h) MemFree(h);
    return 0;
  }
  memcpy(p, text, n * sizeof(WCHAR));
  MemUnlock(h);
  return h;
}

BOOL DM_PrinterName(const DriverDevmode* dm, WCHAR* buf, DWORD cap) {
  if (!dm || !buf || cap == 0) return FALSE;
  buf[0] = 0;
  if (dm->hLongName) {
    auto* name = static_cast<const WCHAR*>(MemLock(dm->hLongName));
    if (!name) return FALSE;
    size_t chars = MemSize(dm->hLongName) / sizeof(WCHAR), n = 0;
    while (n < chars && name[n]) ++n;
    bool fits = n < cap;
    if (fits) {
      memcpy(buf, name, n * sizeof(WCHAR));
      buf[n] = 0;
    }
    MemUnlock(dm->hLongName);
    return fits && n > 0;
  }
  DWORD n = 0;
  while (n < CCHDEVICENAME && dm->dm.dmDeviceName[n]) ++n;
  if (n >= cap) return FALSE;
  memcpy(buf, dm->dm.dmDeviceName, n * sizeof(WCHAR));
  buf[n] = 0;
  return n > 0;
}

BOOL ReplaceExtension(LPCWSTR path, LPCWSTR ext, WCHAR* buf, DWORD cap) {
  if (!path || !ext || !buf || cap == 0) return FALSE;
  buf[0] = 0;
  const WCHAR* name = PathFileName(path);
  const WCHAR* dot = wcsrchr16(name, u'.');
  if (!dot || dot == name) return FALSE;
  size_t stem = size_t(dot - path) + 1;
  if (stem + wcslen16(ext) >= cap) return FALSE;
  memcpy(buf, path, stem * sizeof(WCHAR));
  buf[stem] = 0;
  return wcscat_cap(buf, cap, ext);
}

BOOL GetOEMDLLName(HANDLE printer, LPCWSTR printerName, WCHAR* buf, DWORD cap) {
  if (!buf || cap == 0) return FALSE;
  WCHAR data[MAX_PATH + 1] = {};
  bool found = printer && DataFileThrough(printer, false, data, MAX_PATH);
  if (!found && printerName && *printerName) {
    HANDLE opened = 0;
    if (PrnOpenPrinter(printerName, &opened, nullptr)) {
      found = DataFileThrough(opened, true, data, MAX_PATH);
      PrnClosePrinter(opened);
    }
  }
  return found && ReplaceExtension(data, u"DLL", buf, cap);
}

BOOL FillOEMFuncPtrs(FTAB* t, HMODULE m) {
  if (!t || !m) return FALSE;
  auto get = [m](const char* name) { return ModGetProcAddress(m, name); };
  auto either = [&](const char* newer, const char* older) {
    FARPROC p = get(newer);
    return p ? p : get(older);
  };
  t->AbortDoc = get("OEM_AbortDoc");
  t->BeginSession = get("OEM_BeginSession");
  t->DevCaps = either("OEM_DevCaps", "OEMDevCaps");
  t->DevInstall = get("OEM_DevInstall");
  t->EndDoc = get("OEM_EndDoc");
  t->EndSession = get("OEM_EndSession");
  t->GetCustDataSize = either("OEM_GetCustDataSize", "OEMGetCustDataSize");
  t->GetCustDataSizeEx = either("OEM_GetCustDataSizeEx", "OEMGetCustDataSizeEx");
  t->GetPropertyPages = get("OEM_GetPropertyPages");
  t->DocumentPropertySheets = get("DrvDocumentPropertySheets");
  t->DevicePropertySheets = get("DrvDevicePropertySheets");
  t->OldDriverDialog = get("OEMDriverDialog");
  t->OldPropSheet = get("OEMPropSheet");
  t->InitCustData = get("OEM_InitCustData");
  t->InitCustDataEx = get("OEM_InitCustDataEx");
  if (!t->InitCustData && !t->InitCustDataEx) t->InitCustData = get("OEMInitCustData");
  t->PDLCustJobHeader = get("OEM_PDLCustJobHeader");
  t->PDLCustPageHeader = get("OEM_PDLCustPageHeader");
  t->PJLCustJobFooter = get("OEM_PJLCustJobFooter");
  t->PJLCustJobHeader = get("OEM_PJLCustJobHeader");
  t->PullPCLJobHeader = get("OEMPCLCustJobHeader");
  t->PullPCLPageHeader = get("OEMPCLCustPageHeader");
  t->PullPJLJobFooter = get("OEMPJLCustJobFooter");
  t->PullPJLJobHeader = get("OEMPJLCustJobHeader");
  t->ReadCustData = either("OEM_ReadCustData", "OEMReadCustData");
  t->StartDoc = get("OEM_StartDoc");
  t->WriteCustData = either("OEM_WriteCustData", "OEMWriteCustData");
  t->UpdateCustData = either("OEM_UpdateCustData", "OEMUpdateCustData");
  t->GetWmarkParams = get("OEM_GetWmarkParams");
  t->GetWmarkParamsEx = get("OEM_GetWmarkParamsEx");
  t->GetIPPInfo = get("OEM_GetIPPInfo");
  t->GetDiskFontList = get("OEM_GetDiskFontList");
  t->BidiGetPrinterData = get("OEM_BidiGetPrinterData");
  t->DriverDialog = get("OEM_DriverDialog");
  t->GetConfig = get("OEM_GetConfig");
  t->InitUIData = get("OEM_InitUIData");
  t->SetHPVList = KeepsPrinterData() ? nullptr : get("OEM_SetHPVList");
  return TRUE;
}

FTAB* FillFunctionTableEx(DriverDevmode* dm, LPCWSTR printerName, FTAB* existing) {
  WCHAR own[MAX_PATH] = {};
  if (!printerName || !*printerName) {
    if (!DM_PrinterName(dm, own, MAX_PATH)) return nullptr;
    printerName = own;
  }
  if (existing && FTAB_Valid(existing)) {
    if (FTAB_ThisDevice(existing, printerName)) {
      ++existing->refs;
      return existing;
    }
    // Another printer's table may still be held elsewhere (pages of its DLL may be
    // live), so only this holder's reference goes.
    FreeFunctionTable(existing, FALSE);
  }
  FTAB* t = NewTable(printerName);
  if (!t) return nullptr;
  WCHAR path[MAX_PATH + 1] = {};
  HMODULE m = 0;
  if (GetOEMDLLName(dm ? dm->hPrinter : 0, printerName, path, MAX_PATH)) m = LoadPlugin(path);
  if (!m) {
    DeleteTable(t);
    return nullptr;
  }
  t->module = m;
  FillOEMFuncPtrs(t, m);
  t->refs = 1;
  return t;
}

FTAB* FillFunctionTable(DriverDevmode* dm, LPCWSTR printerName) { return FillFunctionTableEx(dm, printerName, nullptr); }

void FreeFunctionTable(FTAB* table, BOOL force) {
  if (!table || !FTAB_Valid(table)) return;
  if (table->refs) --table->refs;
  if (table->refs && !force) return;
  ModFreeLibrary(table->module);
  table->module = 0;
  DeleteTable(table);
}

void PushSession(DriverDevmode* dm, DWORD session) {
  if (dm) dm->savedSession = session;
}

DWORD PopSession(DriverDevmode* dm) {
  if (!dm) return 0;
  DWORD s = dm->savedSession;
  dm->savedSession = 0;
  return s;
}

// The devmode's configuration handle is set whenever its configuration is loaded, so
// there is nothing to hand over here.
DWORD OpenDevConfig(DriverDevmode*) { return 1; }

void OEM_SetUIAPIModule(HMODULE module) { g_uiapi = module; }

void OEM_ReleaseKeptTables() {
  for (HGLOBAL* kept : {&g_docSheetsTable, &g_devSheetsTable}) {
    if (FTAB* t = FTAB_FromHandle(*kept)) FreeFunctionTable(t, TRUE);
    *kept = 0;
  }
}

// ---- configuration ----

DWORD OEMGetConfig(DriverDevmode* dm, DWORD value) {
  if (!dm) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  WCHAR name[MAX_PATH] = {};
  DM_PrinterName(dm, name, MAX_PATH);
  dm->hCfg = PDDGetConfig(dm->hPrinter, name, &dm->storeMark, dm);
  DWORD r = t->GetConfig ? As<PFN_OEM_DevmodeValue>(t->GetConfig)(dm, value) : (dm->hCfg ? 1 : 0);
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMGetConfigEx(DWORD, DWORD) { return 0; }

// ---- custom data ----

DWORD OEMGetCustDataSize(LPCWSTR printerName) {
  FTAB* t = FillFunctionTable(nullptr, printerName);
  if (!t) return 0;
  DWORD r = t->GetCustDataSize ? As<PFN_OEM_GetCustDataSize>(t->GetCustDataSize)() : 0;
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMGetCustDataSizeEx(LPCWSTR printerName, DWORD value) {
  FTAB* t = FillFunctionTable(nullptr, printerName);
  if (!t) return 0;
  DWORD r = t->GetCustDataSizeEx ? As<PFN_OEM_GetCustDataSizeEx>(t->GetCustDataSizeEx)(printerName, value) : 0;
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMInitCustData(DriverDevmode* dm) {
  if (!DM_IsDriverDevmode(dm)) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  OpenDevConfig(dm);
  DWORD r = 1;
  if (t->InitCustDataEx)
    r = As<PFN_OEM_InitCustDataEx>(t->InitCustDataEx)(dm, g_uiapi);
  else if (t->InitCustData)
    r = As<PFN_OEM_Devmode>(t->InitCustData)(dm);
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMReadCustData(DriverDevmode* dm) { return CustDataCall(dm, OEM_SESSION_READ_CUSTDATA, false); }

DWORD OEMWriteCustData(DriverDevmode* dm) { return CustDataCall(dm, OEM_SESSION_WRITE_CUSTDATA, true); }

DWORD OEMUpdateCustData(DriverDevmode* dm, DriverDevmode* other) {
  if (!dm) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  DWORD r = 0;
  if (t->UpdateCustData) {
    WCHAR name[MAX_PATH] = {};
    DM_PrinterName(dm, name, MAX_PATH);
    if (BeginSession(t, dm, g_uiapi, name, OEM_SESSION_READ_CUSTDATA, nullptr)) {
      r = As<PFN_OEM_UpdateCustData>(t->UpdateCustData)(dm, other);
      EndSession(t, dm, nullptr);
    }
  }
  FreeFunctionTable(t, FALSE);
  return r;
}

// ---- capabilities and installation ----

LONG OEMDevCaps(LPCWSTR printerName, DWORD value, DWORD capability, void* output, DriverDevmode* dm,
                BOOL* handled) {
  if (!dm || !handled) return -1;
  *handled = FALSE;
  FTAB* t = FillFunctionTable(dm, printerName);
  if (!t) return -1;
  LONG r = -1;
  if (t->DevCaps)
    r = As<PFN_OEM_DevCaps>(t->DevCaps)(printerName, value, static_cast<WORD>(capability), output, dm, handled);
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMDevInstall(DriverDevmode* dm, LPCWSTR printerName, DWORD, HMODULE module) {
  if (!dm) return 0;
  FTAB* t = FillFunctionTable(dm, printerName);
  if (!t) return 0;
  DWORD r = 1;
  if (t->DevInstall) {
    if (BeginSession(t, dm, module, printerName, OEM_SESSION_DEV_INSTALL, nullptr)) {
      As<PFN_OEM_DevInstall>(t->DevInstall)(dm, 0, printerName, 0, 0, 0);
      EndSession(t, dm, nullptr);
    } else {
      r = 0;
    }
  }
  FreeFunctionTable(t, FALSE);
  return r;
}

// ---- property pages ----

LONG OEMGetPropertyPages(DriverDevmode* dm, LPCWSTR printerName, HMODULE module, DWORD reason, void* pageArray,
                         DWORD* pageCount) {
  if (!dm) return 0;
  FTAB* t = BindForUse(dm);
  if (!t) return 0;
  if (!BeginSession(t, dm, module, printerName, reason, nullptr)) {
    FreeFunctionTable(t, FALSE);
    return 0;
  }
  if (t->InitUIData) As<PFN_OEM_Devmode>(t->InitUIData)(dm);
  LONG r = 0;
  if (t->GetPropertyPages) r = As<PFN_OEM_GetPropertyPages>(t->GetPropertyPages)(dm, pageArray, pageCount);
  if (r == 0 || !pageCount || *pageCount == 0) {
    // No pages: nothing will end this session or release the table later.
    EndSession(t, dm, nullptr);
    FreeFunctionTable(t, FALSE);
    return 0;
  }
  KeepForUse(dm, t, FTAB_KEPT_FOR_PAGES);
  return r;
}

void OEMEndSession(DriverDevmode* dm) {
  if (!dm) return;
  if (FTAB* t = FillFunctionTable(dm, nullptr)) {
    if (t->EndSession) As<PFN_OEM_Devmode>(t->EndSession)(dm);
    dm->oemSession = 0;
    FreeFunctionTable(t, FALSE);
  }
  // Only the pages' reference goes: a document of the devmode may still use the table.
  if (FTAB* kept = KeptTable(dm)) EndUse(dm, kept, FTAB_KEPT_FOR_PAGES);
}

BOOL OEMKelvaroUI(LPCWSTR printerName) {
  FTAB* t = FillFunctionTable(nullptr, printerName);
  if (!t) return FALSE;
  BOOL r = t->GetPropertyPages != nullptr;
  FreeFunctionTable(t, FALSE);
  return r;
}

LONG OEMDocPropSheets(PROPSHEETUI_INFO* info, LPARAM param) {
  return ForwardSheets(info, param, &g_docSheetsTable, &FTAB::DocumentPropertySheets);
}

LONG OEMDevPropSheets(PROPSHEETUI_INFO* info, LPARAM param) {
  return ForwardSheets(info, param, &g_devSheetsTable, &FTAB::DevicePropertySheets);
}

// ---- documents ----

WORD OEMStartDoc(DriverDevmode* dm, LPCWSTR jobName) {
  if (!dm) return 0;
  FTAB* t = BindForUse(dm);
  if (!t) return 0;
  WCHAR name[MAX_PATH] = {};
  DM_PrinterName(dm, name, MAX_PATH);
  // A document started again before it ended: its own session ends, and the session
  // saved at its first start stays saved for its end.
  const bool restart = (t->keptFor & FTAB_KEPT_FOR_DOC) != 0;
  if (restart && t->EndSession) As<PFN_OEM_Devmode>(t->EndSession)(dm);
  DWORD saved = 0;
  if (!BeginSession(t, dm, g_uiapi, name, OEM_SESSION_START_DOC, restart ? nullptr : &saved)) {
    if (restart) {
      dm->oemSession = PopSession(dm);
      EndUse(dm, t, FTAB_KEPT_FOR_DOC);
    }
    FreeFunctionTable(t, FALSE);
    return 0;
  }
  if (!restart) PushSession(dm, saved);
  KeepForUse(dm, t, FTAB_KEPT_FOR_DOC);
  return t->StartDoc ? static_cast<WORD>(As<PFN_OEM_StartDoc>(t->StartDoc)(dm, jobName)) : 1;
}

WORD OEMEndDoc(DriverDevmode* dm) { return FinishDoc(dm, false); }

void OEMAbortDoc(DriverDevmode* dm) { FinishDoc(dm, true); }

// ---- header hooks ----

DWORD OEMPJLCustJobHeader(DriverDevmode* dm) {
  return HeaderHook(dm, &FTAB::PJLCustJobHeader, &FTAB::PullPJLJobHeader);
}

DWORD OEMPDLCustJobHeader(DriverDevmode* dm) {
  return HeaderHook(dm, &FTAB::PDLCustJobHeader, &FTAB::PullPCLJobHeader);
}

DWORD OEMPDLCustPageHeader(DriverDevmode* dm) {
  return HeaderHook(dm, &FTAB::PDLCustPageHeader, &FTAB::PullPCLPageHeader);
}

DWORD OEMPJLCustJobFooter(DriverDevmode* dm) {
  return HeaderHook(dm, &FTAB::PJLCustJobFooter, &FTAB::PullPJLJobFooter);
}

// ---- watermarks, IPP, bidi ----

DWORD OEMGetWmarkParams(DriverDevmode* dm, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7, void* a8,
                        void* a9, void* a10, void* a11, void* a12, void* a13, void* a14) {
  if (!dm || !a2) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  DWORD r = 0;
  if (t->GetWmarkParamsEx) {
    r = As<PFN_OEM_GetWmarkParamsEx>(t->GetWmarkParamsEx)(dm, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12,
                                                          a13, a14);
  } else if (t->GetWmarkParams) {
    r = As<PFN_OEM_GetWmarkParams>(t->GetWmarkParams)(dm, a2, a3, a4, a5, a7, a8, a9, a10, a11, a12, a13, a14);
    if (a6) *static_cast<LONG*>(a6) = -1;
  }
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMGetIPPInfo(DriverDevmode* dm, void* a2, void* a3, void* a4, void* a5, void* a6) {
  if (!dm) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  DWORD r = t->GetIPPInfo ? As<PFN_OEM_GetIPPInfo>(t->GetIPPInfo)(dm, a2, a3, a4, a5, a6) : 0;
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMBidiGetPrinterData(DriverDevmode* dm, DWORD value) {
  if (!dm) return 0;
  FTAB* t = FillFunctionTable(dm, nullptr);
  if (!t) return 0;
  DWORD r = t->BidiGetPrinterData ? As<PFN_OEM_DevmodeValue>(t->BidiGetPrinterData)(dm, value) : 0;
  FreeFunctionTable(t, FALSE);
  return r;
}

DWORD OEMGetDiskFontList(DWORD, DWORD, DWORD, DWORD) { return 0; }

// ---- tables handed out ----

DWORD OEMEnable(LPCWSTR printerName, HGLOBAL* table) {
  if (!table) return 0;
  FTAB* t = FillFunctionTableEx(nullptr, printerName, nullptr);
  *table = FTAB_Handle(t);
  return t ? 1 : 0;
}

DWORD OEMDisable(HGLOBAL* table) {
  if (!table || !*table) return 0;
  if (FTAB* t = FTAB_FromHandle(*table)) FreeFunctionTable(t, TRUE);
  *table = 0;
  return 1;
}

LONG OEMReadFontSubs(DWORD, DWORD, DWORD) { return -1; }

LONG OEMWriteFontSubs(DWORD, DWORD, DWORD, DWORD) { return -1; }

DWORD OEMSetHPVList(DWORD, DWORD) { return 1; }
