// The printer interface's own questions to the compiled configuration of a devmode's
// printer model: feature flags, defaults for a new devmode, and the paper, tray and
// resolution lists that the capability queries and the devmode rebuild need. Every query
// first makes the devmode's configuration current; without a devmode or a configuration
// each answers 0 (lists: count 0, nothing written). Sizes are in 1/720 inch.
#pragma once
#include <plat/win32.h>
#include <settings/cfg.h>
#include <settings/drvdevmode.h>

// Wide characters per name slot of the paper and tray lists.
constexpr DWORD PAPER_NAME_SLOT_CHARS = 64;
constexpr DWORD TRAY_NAME_SLOT_CHARS = 24;

// TRUE when any bit of mask is set in the configuration's CfgFlags; FALSE for 0.
BOOL IsCfgFlagSet(DriverDevmode* dm, DWORD mask);
// which: 0 applications, 1 the Printers folder.
BOOL GetApplyButtonVisibility(DriverDevmode* dm, DWORD which);
BOOL GetHideROMFontFlag(DriverDevmode* dm);
BOOL GetMonoDitherDefault(DriverDevmode* dm);
BOOL GetDuplexSupport(DriverDevmode* dm);
BOOL GetCollateSupport(DriverDevmode* dm);
BOOL GetDefaultTextClip(DriverDevmode* dm);
BOOL GetLandscapeReversal(DriverDevmode* dm);
// Paper locks 0-4: booklet, zoom, fit to size, binding margins, N-up.
BOOL GetPaperLockingDefault(DriverDevmode* dm, DWORD lock);
BOOL GetDeviceScaling(DriverDevmode* dm);
BOOL GetDeviceTranslation(DriverDevmode* dm);
BOOL GetDriver_FillTraps(DriverDevmode* dm);
BOOL GetDriver_RasterRotation(DriverDevmode* dm);
BOOL GetDriver_StrokeTraps(DriverDevmode* dm);
BOOL GetDriver_LoadBalance(DriverDevmode* dm);

// Non-zero when the configuration's language level has the colour bit.
BOOL IsColorDevice(DriverDevmode* dm);
// The language level, with EMU_ADS added when the configuration names an ADS renderer.
WORD GetDefaultEmulation(DriverDevmode* dm);
BYTE GetDefaultFontSize(DriverDevmode* dm);
// Copies the product text into the devmode's model name (at most 32 characters,
// zero-padded); returns its length.
DWORD GetModelName(DriverDevmode* dm);
// The font mapping id of the default entry; without font mappings 1 (ForceHost) for a
// GDI emulation, else 0.
BYTE GetDefaultFontMapping(DriverDevmode* dm);
// The download method id of the default entry; 0 without download methods.
BYTE GetDefaultDownloadMethod(DriverDevmode* dm);
// The custom paper's limits and default size (each output optional); all 0 when the
// configuration has no custom paper.
BOOL GetCustPaperLimits(DriverDevmode* dm, LONG* minWidth, LONG* minLength, LONG* maxWidth, LONG* maxLength,
                        LONG* defWidth, LONG* defLength);

// Lists. Each output is optional; the caller sizes it by the count a call without
// outputs returns. The default is the index the description marks, kept inside the list.
// Papers: ids, (width, length) pairs -- the devmode's custom size for the custom paper
// and its alias -- and names in PAPER_NAME_SLOT_CHARS slots.
DWORD GetPaperList(DriverDevmode* dm, WORD* ids, LONG* sizes, WCHAR* names, DWORD* dflt);
// Trays: Windows bin ids and names in TRAY_NAME_SLOT_CHARS slots.
DWORD GetBinList(DriverDevmode* dm, WORD* ids, WCHAR* names, DWORD* dflt);
// Resolutions: (x, y) dots-per-inch pairs, and the name section as it stands when it fits
// namesBytes.
DWORD GetResList(DriverDevmode* dm, LONG* dpi, BYTE* names, DWORD namesBytes, DWORD* dflt);
// The feed word of a paper's geometry record; 0 for an index that names no paper.
LONG GetFeed(DriverDevmode* dm, DWORD paperIndex);

// The value of a description "Environment" key (ANSI, case-sensitive) in a new locked
// block, or null. FreeEnvironmentEntry releases it.
char* GetEnvironmentEntry(DriverDevmode* dm, const char* key);
void FreeEnvironmentEntry(DriverDevmode* dm, char* value);

// Over a locked configuration.
// Index of the paper whose display name equals the form's name exactly; -1 when none.
LONG FormSupportedOnPrinter(const DeviceConfig* cfg, const FORM_INFO_1W* form);
// A section's whole data, when it fits capacity bytes.
BOOL CopySectionToBuf(const DeviceConfig* cfg, DWORD section, void* buf, DWORD capacity);
// Each entry into a zero-filled slot of slotBytes (cut to the slot); the buffer holds
// count x slotBytes.
BOOL CopySectionToFixedSzBuf(const DeviceConfig* cfg, DWORD section, void* buf, DWORD slotBytes);
void CopyHandleToBuf(void* buf, const void* data, DWORD length);
