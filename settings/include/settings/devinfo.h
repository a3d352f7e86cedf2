// The process-wide device-info cache (one compiled configuration, of one model and
// description, at a time) and the section readers that look papers, trays, resolutions, bins, media,
// dithers, insertion codes and a few texts up in it. Every call takes the devmode as
// its handle; paper sizes and margins are in 1/720 inch.
#pragma once
#include <settings/cfg.h>
#include <settings/drvdevmode.h>

// Cache.
// TRUE when the devmode's configuration handle refers to a loaded configuration of its
// model, loading it (through the plug-in binding) when needed. The second argument is
// not used.
BOOL RetrieveDeviceInfo(DriverDevmode* dm, DWORD unused);
// TRUE when a model is cached and equals the devmode's model field (at most its 32
// characters are compared), and the cached configuration came from the description of
// the devmode's printer.
BOOL ValidCfgModel(const DriverDevmode* dm);
// Keeps a copy of the locked configuration's product text as the cached model; FALSE
// when the configuration has none.
BOOL SetCfgModel(const DeviceConfig* cfg);
// Frees the cached configuration and clears the devmode's handle. With a null devmode
// (process detach) the cached model text is freed as well. A configuration that is still
// locked (a section held, a reader running) is freed when its last lock is released.
void DiscardDeviceInfo(DriverDevmode* dm);
// Makes a configuration that the caller loaded itself (a tool reading a description or a
// store without a printer) the cached one, and the devmode one of its model (and of its
// printer's description, when it has a printer). The cache
// owns the block from then on; FALSE (and the block freed) when it has no product text.
BOOL AdoptDeviceInfo(DriverDevmode* dm, HGLOBAL hCfg);
// The cached configuration's handle (0 when none).
HGLOBAL CachedCfgHandle();

// Section access. Every lock is released through the same devmode, and each release
// finds the configuration its lock was taken on, even when the devmode has been given
// another one since.
SectionInfo* GetAndLockSection(DriverDevmode* dm, DWORD section);
void ReleaseSectionLock(DriverDevmode* dm);
// Address of entry index of the section, the section locked until ReleaseSectionData;
// null when the section is empty or the index is outside it.
void* GetAndHoldSectionData(DriverDevmode* dm, DWORD index, DWORD section);
void ReleaseSectionData(DriverDevmode* dm, DWORD section);

// Holds the devmode's configuration locked for the duration of one reader call, and
// gives bounded views of its sections.
class CfgLock {
 public:
  explicit CfgLock(DriverDevmode* dm);
  ~CfgLock();
  CfgLock(const CfgLock&) = delete;
  CfgLock& operator=(const CfgLock&) = delete;
  explicit operator bool() const { return cfg_ != nullptr; }
  DeviceConfig* cfg() const { return cfg_; }

 private:
  HGLOBAL h_ = 0;
  DeviceConfig* cfg_ = nullptr;
};

// One section's bytes, locked while the view lives. size is the section's total, cut to
// what its memory block holds; data is null for an empty section.
class SectionView {
 public:
  SectionView(const DeviceConfig* cfg, DWORD section);
  ~SectionView();
  SectionView(const SectionView&) = delete;
  SectionView& operator=(const SectionView&) = delete;
  const BYTE* data() const { return data_; }
  DWORD size() const { return size_; }
  DWORD count() const { return si_ ? si_->count : 0; }
  DWORD entrySize() const { return si_ ? si_->entrySize : 0; }
  DWORD dflt() const { return si_ ? si_->dflt : 0; }
  // Entry index at the descriptor's entry size; null when it is not wholly inside.
  const BYTE* Entry(DWORD index) const { return Record(index, entrySize()); }
  // Record index at a stride of its own (sections whose records are not entries).
  const BYTE* Record(DWORD index, DWORD stride) const;

 private:
  HGLOBAL h_ = 0;
  const SectionInfo* si_ = nullptr;
  const BYTE* data_ = nullptr;
  DWORD size_ = 0;
};

// Readers. Indexes are 0-based; a reader fails (0, FALSE or -1) without a configuration.
WORD GetPaperIndex(DriverDevmode* dm, WORD paperId);
WORD GetPaperID(DriverDevmode* dm, DWORD paperIndex);
WORD GetTrayIndex(DriverDevmode* dm, WORD binId);
// Select code of a paper; with a buffer also its value text in ANSI, at most cap
// characters and a terminator (the buffer holds cap + 1 bytes).
DWORD GetPaperSelect(DriverDevmode* dm, DWORD paperIndex, char* buf, DWORD cap);
DWORD GetTraySelect(DriverDevmode* dm, DWORD trayIndex);
DWORD GetDstTraySelect(DriverDevmode* dm, DWORD binIndex);
DWORD GetDstTrayStackOrder(DriverDevmode* dm, DWORD binIndex);
DWORD GetDstTrayStapleDir(DriverDevmode* dm, DWORD binIndex);
BOOL IsCustomPaperID(WORD paperId);
BOOL IsCustomPaperIndex(DriverDevmode* dm, LONG paperIndex);
BOOL GetCustPaperMargins(DriverDevmode* dm, LONG* left, LONG* top, LONG* right, LONG* bottom);
BOOL GetPaperDimensions(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* length, LONG* imgWidth,
                        LONG* imgLength, LONG* left, LONG* top);
BOOL GetPaperDimensionsEx(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* length, LONG* imgWidth,
                          LONG* imgLength, LONG* left, LONG* top, SHORT orientation);
// The same over a configuration the caller holds locked, with the feed value of the
// paper's record (its portrait record for the custom paper).
BOOL CfgPaperDimensions(const DriverDevmode* dm, const DeviceConfig* cfg, LONG paperIndex, SHORT orientation,
                        LONG* width, LONG* length, LONG* imgWidth, LONG* imgLength, LONG* left, LONG* top,
                        LONG* feed);
// Width and length of a paper's portrait record.
BOOL CfgPaperRecordSize(const DeviceConfig* cfg, LONG paperIndex, LONG* width, LONG* length);
BOOL GetPaperPixels(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* height, SHORT orientation);
BOOL CalcApproxPaperPixels(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* height, SHORT orientation);
// The first paper whose size (0.1 mm, for the devmode's orientation) lies within the
// tolerance of the two sides; -1 when none.
LONG GetPaperIndexFromLengthAndWidthEx(DriverDevmode* dm, LONG shortSide, LONG longSide, LONG tolerance);
// File name of the spooler-side library (buffer of at least 33 characters).
DWORD GetPlugInName(DriverDevmode* dm, WCHAR* buf);
DWORD GetDefaultPlugInName(WCHAR* buf, DWORD cap);
// Description version text (buffer of at least 41 bytes); 40 when a text was copied.
DWORD GetPDDVersionString(DriverDevmode* dm, char* buf);
// Orientation text for the devmode's orientation, at most cap - 1 bytes and a
// terminator; its length, 0 when there is none or it does not fit.
DWORD GetPJLOrientString(DriverDevmode* dm, char* buf, DWORD cap);
BOOL GetInsertionKey(DriverDevmode* dm, char* buf, DWORD size);
BOOL GetInsertionCode(DriverDevmode* dm, DWORD pageType, char* buf, DWORD size);

// Name of the default spooler-side library.
constexpr const WCHAR* DEFAULT_PLUGIN_NAME = u"spoolside.DLL";
constexpr DWORD PLUGIN_NAME_CHARS = 32;
constexpr DWORD PDD_VERSION_CHARS = 40;
