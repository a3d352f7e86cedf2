// The document and device property sheets. Every page comes from the OEM plug-in; the
// driver owns the working devmode from INIT to DESTROY (in the sheet's UserData), copies
// it back to the caller after OK and stores it as the printer's defaults where the
// sheet's kind asks for it.
#include <settings/ddi.h>
#include <settings/drvlib.h>
#include <settings/oembind.h>
#include <settings/prndata.h>
#include <uiconfig/cfgquery.h>
#include <uiconfig/devmode.h>
#include <uiconfig/entry_points.h>
#include <uiconfig/install.h>
#include <uiconfig/xfer_curve.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Room for every printer name the spooler keeps (220 characters).
constexpr DWORD kNameChars = MAX_PATH + 1;
// The printer's full name for the plug-in and the sheet's title. One buffer per kind of
// sheet and thread: a sheet opened on another thread never renames this one's printer.
thread_local WCHAR g_docName[kNameChars];
thread_local WCHAR g_devName[kNameChars];

constexpr const char16_t* kExplorer = u"Explorer.exe";
constexpr WORD kInfoHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;

// Points the header's printer name at the driver's buffer for one call and puts the
// caller's pointer back on every return.
class NameLoan {
 public:
  NameLoan(DOCUMENTPROPERTYHEADER* h, LPWSTR name) : h_(h), saved_(h->pszPrinterName) { h->pszPrinterName = name; }
  ~NameLoan() { h_->pszPrinterName = saved_; }
  NameLoan(const NameLoan&) = delete;
  NameLoan& operator=(const NameLoan&) = delete;

 private:
  DOCUMENTPROPERTYHEADER* h_;
  LPWSTR saved_;
};

// The file name of the running program (after the last slash or backslash).
std::u16string ProgramFileName() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::u16string w = plat::Utf8ToWide(std::string_view(path, size_t(n)));
  size_t cut = w.find_last_of(u"\\/");
  return cut == w.npos ? w : w.substr(cut + 1);
}

// The bytes ConvertDevmodeOut writes into an output for this input.
DWORD CopyOutSize(const DriverDevmode* working, const DEVMODEW* input) {
  if (!input) return DM_Total(&working->dm);
  return DWORD(std::min(input->dmSize, working->dm.dmSize)) +
         std::min(input->dmDriverExtra, working->dm.dmDriverExtra);
}

// The working devmode into the caller's output, in the input's sizes where smaller, when
// the output's size (cbOut) says it holds what is written.
bool CopyOut(const DriverDevmode* working, const DOCUMENTPROPERTYHEADER* h) {
  if (!h->pdmOut || h->cbOut < CopyOutSize(working, h->pdmIn)) return false;
  return ConvertDevmodeOut(working, h->pdmIn, h->pdmOut) != FALSE;
}

// On the systems whose plug-in commits through DDISetDialogResult, the output is attached
// as a block of the output's own capacity, which the commit fills. Attached only when
// cbOut holds the whole working devmode.
void AttachOutput(DriverDevmode* dm, const DOCUMENTPROPERTYHEADER* h) {
  dm->outDevmodeSlot = 0;
  if (!h->pdmOut || h->cbOut < DM_Total(&dm->dm)) return;
  dm->outDevmodeSlot = GlobalAlloc(GHND, h->cbOut);
}

// Copies what the plug-in committed into the attached block (if anything) to the
// caller's output and frees the block. TRUE when a devmode was copied.
bool DeliverAttachedOutput(DriverDevmode* dm, const DOCUMENTPROPERTYHEADER* h, bool wanted) {
  HGLOBAL staged = dm->outDevmodeSlot;
  dm->outDevmodeSlot = 0;
  if (!staged) return false;
  bool copied = false;
  if (wanted && h->pdmOut) {
    const auto* committed = static_cast<const DriverDevmode*>(GlobalLock(staged));
    const SIZE_T capacity = GlobalSize(staged);
    if (committed && DM_IsDriverDevmode(committed) && DM_Total(&committed->dm) <= capacity &&
        DM_Total(&committed->dm) <= h->cbOut) {
      memcpy(h->pdmOut, committed, DM_Total(&committed->dm));
      ClearReferences(reinterpret_cast<DriverDevmode*>(h->pdmOut));
      copied = true;
    }
    if (committed) GlobalUnlock(staged);
  }
  GlobalFree(staged);
  return copied;
}

// The working devmode is built from the stored defaults: they are made current (and
// stored, when they were missing or stale) before it is.
void EnsureCurrentDefaults(HANDLE printer) { ENV_FreeDevmode(ENV_GetCurrentDefaults(printer, 0, nullptr)); }

void FillInfoHeader(LPARAM param, LPCWSTR title) {
  auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
  if (!header) return;
  header->Flags = kInfoHeaderFlags;
  header->pTitle = title;
  header->hInst = UI_Module();
}

// The plug-in's pages for a session of the reason, each handed to add, the array freed.
template <class Add>
void TakePages(DriverDevmode* dm, LPCWSTR printerName, DWORD reason, Add add) {
  OEM_PAGE_ARRAY pages = 0;
  DWORD count = 0;
  OEMGetPropertyPages(dm, printerName, UI_Module(), reason, &pages, &count);
  if (!pages) return;
  if (auto* p = static_cast<PROPSHEETPAGEW*>(GlobalLock(pages))) {
    const DWORD held = DWORD(GlobalSize(pages) / sizeof(PROPSHEETPAGEW));
    for (DWORD i = 0; i < std::min(count, held); ++i) add(&p[i]);
    GlobalUnlock(pages);
  }
  GlobalFree(pages);
}

void DestroyDocumentSheet(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* h, DriverDevmode* dm) {
  OEMEndSession(dm);
  const bool accepted = (dm->dialogResult & DLGRES_ACCEPTED) != 0;
  const bool wanted = (h->fMode & (DM_COPY | DM_MODIFY)) && h->pdmOut && accepted;
  info->Result = CPSUI_CANCEL;
  if (UI_CommitsOnDialogResult()) {
    if (DeliverAttachedOutput(dm, h, wanted)) info->Result = CPSUI_OK;
  } else if (wanted && CopyOut(dm, h)) {
    info->Result = CPSUI_OK;
  }
  if (info->pfnComPropSheet)
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, info->hComPropSheet, info->Result);
  info->UserData = 0;
  if (!IsColorDevice(dm)) UpdateXferArrays(dm);
  if (accepted) {
    if (UI_CommitsOnDialogResult()) {
      DriverDevmode* stored = ENV_GetCurrentDefaults(h->hPrinter, 0, g_docName);
      if (stored && stored->commitCount != dm->commitCount) {
        OEMWriteCustData(dm);
        Reg_CreateUMPDKey(h->hPrinter, dm, TRUE);
      }
      ENV_FreeDevmode(stored);
    } else if (GetEntryType(h->fMode) == ENTRY_USER_DEFAULT) {
      ENV_SetPrinterDefaults(h->hPrinter, dm);
    }
  }
  ENV_FreeDevmode(dm);
}

}  // namespace

DWORD GetEntryType(DWORD fMode) {
  if (fMode & DM_USER_DEFAULT) return ENTRY_USER_DEFAULT;
  if (UI_CommitsOnDialogResult() && wcsicmp16(ProgramFileName().c_str(), kExplorer) == 0) return ENTRY_USER_DEFAULT;
  return ENTRY_DOCUMENT;
}

BOOL AddPropertyPages(DriverDevmode* dm, LPCWSTR printerName, HANDLE sheet, PFNCOMPROPSHEET callback,
                      DWORD entryType) {
  TakePages(dm, printerName, entryType, [&](PROPSHEETPAGEW* page) {
    callback(sheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(page), 0);
  });
  return TRUE;
}

BOOL AddDevicePropertyPages(DriverDevmode* dm, LPCWSTR printerName, HANDLE sheet, PFNCOMPROPSHEET callback) {
  TakePages(dm, printerName, OEM_SESSION_DEV_PROPERTIES, [&](PROPSHEETPAGEW* page) {
    INSERTPSUIPAGE_INFO insert{sizeof(INSERTPSUIPAGE_INFO), PSUIPAGEINSERT_PROPSHEETPAGE,
                               INSPSUIPAGE_MODE_LAST_CHILD, reinterpret_cast<ULONG_PTR>(page), 0, 0};
    callback(sheet, CPSFUNC_INSERT_PSUIPAGEW, static_cast<LPARAM>(sheet), reinterpret_cast<LPARAM>(&insert));
  });
  return TRUE;
}

LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* h) {
  if (h->fMode && h->pdmOut) {
    DriverDevmode* working = GetDM(h->hPrinter, h->pdmIn, h->pszPrinterName);
    if (!working) return -1;
    bool ok = !(h->fMode & (DM_UPDATE | DM_COPY)) || CopyOut(working, h);
    ENV_FreeDevmode(working);
    return ok ? 1 : -1;
  }
  h->cbOut = DOC_DEVMODE_SIZE + OEMGetCustDataSize(h->pszPrinterName) +
             OEMGetCustDataSizeEx(h->pszPrinterName, h->hPrinter);
  return LONG(h->cbOut);
}

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : param);
  if (!h) return -1;
  if (!GetPrinterName(h->hPrinter, g_docName, kNameChars)) return -1;
  NameLoan loan(h, g_docName);
  const DWORD entryType = GetEntryType(h->fMode);
  if (!info) {
    EnsureCurrentDefaults(h->hPrinter);
    return SimpleDocumentProperties(h);
  }
  if (!OEMKelvaroUI(g_docName)) return OEMDocPropSheets(info, param);

  DriverDevmode* dm = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    EnsureCurrentDefaults(h->hPrinter);
    dm = GetDM(h->hPrinter, h->pdmIn, g_docName);
  } else {
    dm = reinterpret_cast<DriverDevmode*>(info->UserData);
  }
  if (!dm) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      if (UI_CommitsOnDialogResult()) AttachOutput(dm, h);
      Reg_CreateUMPDKey(h->hPrinter, dm, FALSE);
      AddPropertyPages(dm, g_docName, info->hComPropSheet, info->pfnComPropSheet, entryType);
      if (entryType == ENTRY_USER_DEFAULT) dm->dialogResult |= DLGRES_USER_DEFAULT;
      info->UserData = reinterpret_cast<ULONG_PTR>(dm);
      info->Result = 0;
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      FillInfoHeader(param, g_docName);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      DestroyDocumentSheet(info, h, dm);
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* r = reinterpret_cast<const SETRESULT_INFO*>(param);
      if (!r) return -1;
      if (r->Result == CPSUI_OK && (h->fMode & (DM_UPDATE | DM_COPY))) CopyOut(dm, h);
      info->Result = r->Result;
      return 1;
    }
    default:
      return -1;
  }
}

LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  const auto* h = info ? reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit) : nullptr;
  if (!h) return -1;
  g_devName[0] = 0;
  if (!GetPrinterName(h->hPrinter, g_devName, kNameChars) || !g_devName[0]) return -1;
  if (!OEMKelvaroUI(g_devName)) return OEMDevPropSheets(info, param);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      DriverDevmode* dm = ENV_GetCurrentDefaults(h->hPrinter, 0, g_devName);
      if (!dm) return -1;
      Reg_CreateUMPDKey(h->hPrinter, dm, FALSE);
      DM_SetCustDataSlot(dm);
      info->UserData = reinterpret_cast<ULONG_PTR>(dm);
      AddDevicePropertyPages(dm, g_devName, info->hComPropSheet, info->pfnComPropSheet);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      FillInfoHeader(param, g_devName);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      if (auto* dm = reinterpret_cast<DriverDevmode*>(info->UserData)) {
        OEMEndSession(dm);
        if (dm->dialogResult == DLGRES_ACCEPTED) {
          ENV_SetPrinterDefaults(h->hPrinter, dm);
          // The printer's transfer tables follow its default gamma and lightness.
          if (!IsColorDevice(dm)) UpdateXferArrays(dm);
        }
        RegSavePortName(h->hPrinter);
        info->UserData = 0;
        ENV_FreeDevmode(dm);
      }
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* r = reinterpret_cast<const SETRESULT_INFO*>(param);
      if (!r) return -1;
      info->Result = r->Result;
      return 1;
    }
    default:
      return -1;
  }
}
