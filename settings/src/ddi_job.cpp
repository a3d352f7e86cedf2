// The settings API's job, printer and name getters, the end of the plug-in's dialog,
// the custom-data address and the members that answer a constant.
#include <settings/cfg_store.h>
#include <settings/memblock.h>
#include <settings/drvlib.h>
#include <settings/jobctx.h>
#include <settings/oembind.h>

#include <string>

#include "ddi_internal.h"

using namespace ddi;

namespace {

// Hook through which job contexts are read. It is null until DDISetJobContextReader installs one,
// and until then the job getters fall back to their answers for no job.
PFN_DDIJobContextReader g_jobReader = nullptr;

// Excludes the terminator, so path buffers are declared one character larger; kNameChars below
// includes it.
constexpr DWORD kPathChars = MAX_PATH;
constexpr DWORD kNameChars = MAX_PATH;

// DialogResult.
constexpr DWORD kAccepted = 0x1;
constexpr DWORD kApplied = 0x2;
// Read when the dialog ends with result 2 and no output devmode is attached; each result that
// succeeds drops it.
constexpr DWORD kUserDefault = 0x8000;

// The text of a movable block holding WCHARs, bounded by the block.
std::u16string BlockText(HGLOBAL h) {
  std::u16string text;
  if (!h) return text;
  auto* p = static_cast<const WCHAR*>(MemLock(h));
  if (!p) return text;
  // The block size is in bytes, so a 20-byte block yields at most 10 characters even when it has
  // no terminator. The text is copied so that the block can be unlocked before returning.
  text.assign(p, FieldLen(p, MemSize(h) / sizeof(WCHAR)));
  MemUnlock(h);
  return text;
}

// The counts of the callers are 32-bit; the copy helpers take them signed.
LONG ToCount(DWORD count) { return count > 0x7FFFFFFFu ? 0x7FFFFFFF : LONG(count); }

// The port name of the devmode's printer; empty when it cannot be read.
std::u16string PortName(const DriverDevmode* dm) {
  std::u16string port;
  if (!dm || !dm->hPrinter) return port;
  LPBYTE info = DRVLIB_GetPrinter(dm->hPrinter, 5);
  if (!info) return port;
  // The port name points into the block returned by the printer query, so it must be copied before
  // that block is freed. A null name leaves the result empty.
  if (LPCWSTR p = reinterpret_cast<const PRINTER_INFO_5W*>(info)->pPortName) port = p;
  FreeLockedBlock(info);
  return port;
}

// The description file's path, at most kPathChars characters; empty on failure.
std::u16string DescriptionPath(DriverDevmode* dm) {
  WCHAR path[kPathChars + 1] = {};
  if (!dm || !GetCfgFileName(dm->hPrinter, &dm->dm, path, kPathChars + 1)) return {};
  return path;
}

// A path getter's answer: its length without terminator when it fits with one.
LONG PathAnswer(const std::u16string& text, LPWSTR buffer, LONG count) {
  // A query without a buffer gets a fixed size that callers can allocate, not the length of the
  // actual path.
  if (!buffer) return DDI_PATH_QUERY_CHARS;
  // Room for the terminator is required although it is not counted in the answer: 8 characters
  // need a count of 9 and return 8. Nothing is cut; a text that does not fit answers 0.
  if (text.empty() || count < 0 || text.size() + 1 > size_t(count)) return 0;
  memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return LONG(text.size());
}

// The job context of the devmode's back slot, when it names one.
bool JobContext(const DriverDevmode* dm, DDIJobContextView* view) {
  // The tests run in this order so that a null devmode or an empty slot never reaches the reader.
  // The view may be used only when the result is true.
  return dm && dm->backSlot && DDIReadJobContext(dm->backSlot, view);
}

// Copies the working devmode into the output devmode block attached to it; FALSE (and
// nothing changed) when the block cannot take the whole devmode.
bool CommitToOutput(DriverDevmode* dm) {
  HGLOBAL out = dm->outDevmodeSlot;
  size_t size = size_t(dm->dm.dmSize) + dm->dm.dmDriverExtra;
  // The size is the public part plus the driver's extra bytes. It must cover a whole
  // DriverDevmode, because commitCount and the private part of the target are accessed below, and
  // the output block must hold all of it.
  if (size < sizeof(DriverDevmode) || MemSize(out) < size) return false;
  auto* target = static_cast<DriverDevmode*>(MemLock(out));
  if (!target) return false;
  // Saved before the copy, which would overwrite the target's counter with the one of the working
  // devmode.
  WORD commits = target->commitCount;
  memmove(target, dm, size);
  // A copy out: the working devmode goes on owning its run-time slots (the long name
  // block, the session, the kept table, the output devmode itself).
  DM_ClearRunTimeSlots(reinterpret_cast<BYTE*>(target) + DM_PUBLIC_SIZE, DM_PRIVATE_SIZE);
  // The target keeps its own count across commits, so 4 becomes 5 whatever dm holds; after 65535
  // it wraps to 0.
  target->commitCount = WORD(commits + 1);
  MemUnlock(out);
  return true;
}

}  // namespace

// ---- Job context ----

PFN_DDIJobContextReader DDISetJobContextReader(PFN_DDIJobContextReader reader) {
  // The previous reader is returned so that a caller can put it back later.
  PFN_DDIJobContextReader old = g_jobReader;
  g_jobReader = reader;
  return old;
}

BOOL DDIReadJobContext(DWORD backSlot, DDIJobContextView* view) {
  // Also the place where a missing reader turns into an ordinary failure.
  if (!backSlot || !view || !g_jobReader) return FALSE;
  return g_jobReader(backSlot, view);
}

LONG DDIGetJobStatus(DriverDevmode* dm) { return dm ? dm->jobStatus : 0; }

LONG DDIGetCurrentPage(DriverDevmode* dm) {
  DDIJobContextView job;
  // Without a readable job the current page is taken to be the first.
  return JobContext(dm, &job) ? job.currentPage : 1;
}

LONG DDIGetJobOrient(DriverDevmode* dm) {
  DDIJobContextView job;
  if (!JobContext(dm, &job)) return -1;
  // A negative state means the job's sheet values are not used; the answer then comes from the
  // devmode's own setting.
  if (job.subPageState < 0) return DM2DDI_Orient(dm);
  // The sheet orientation and the rotation combine: orientation 1 counts as landscape when not
  // rotated, any other orientation when rotated.
  bool landscape = job.sheetOrientation == 1 ? job.rotated == 0 : job.rotated != 0;
  // Bit 0 is landscape and bit 1 the orientation variant, so landscape with variant bit 1 gives 3.
  return (landscape ? 1 : 0) + 2 * (dm->orientVariant & 0x1);
}

LONG DDIGetJobDuplex(DriverDevmode* dm) {
  DDIJobContextView job;
  if (!JobContext(dm, &job)) return -1;
  // Same rule as in DDIGetJobOrient: a negative state falls back to the devmode, otherwise the
  // sheet's own duplex value is translated.
  if (job.subPageState < 0) return DDIGetDuplexMode(dm);
  return DM2DDI_Duplex(dm, SHORT(job.sheetDuplex));
}

// ---- Printer and names ----

HANDLE DDIGetPrinterHandle(DriverDevmode* dm) { return dm ? dm->hPrinter : 0; }

LONG DDIGetDeviceName(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  if (!dm) return 0;
  // The long name takes precedence because dmDeviceName holds at most CCHDEVICENAME characters.
  // Once the block exists there is no fallback: an empty one makes the call fail.
  if (dm->hLongName) {
    std::u16string name = BlockText(dm->hLongName);
    return CopyRule(name.c_str(), name.size(), false, buffer, count);
  }
  return GetStringN(dm->dm.dmDeviceName, CCHDEVICENAME, buffer, count);
}

LONG DDIGetModelName(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  return dm ? GetStringA2WN(dm->modelName, DM_MODEL_NAME_CHARS, buffer, count) : 0;
}

LONG DDIGetCfgModelName(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  // Taken from entry 0 of the configuration's product section, whereas DDIGetModelName reads the
  // copy kept in the devmode.
  return SECTINFO_GetStringA2W(dm, buffer, count, 0, SECT_PRODUCT, 0);
}

LONG DDIGetPlugInName(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  return SECTINFO_GetString(dm, buffer, count, 0, SECT_PLUGIN, 0);
}

LONG DDIGetJobName(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  if (!dm || !dm->hJobName) return 0;
  std::u16string name = BlockText(dm->hJobName);
  return CopyRule(name.c_str(), name.size(), false, buffer, count);
}

// The answer 0 counts as a failure in the string protocol, so the caller-name keyword yields no
// text.
LONG DDIGetCallerName(DriverDevmode*, LPWSTR, LONG) { return 0; }

LONG DDIGetDevicePort(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  std::u16string port = PortName(dm);
  return port.empty() ? 0 : CopyWhole(port.c_str(), port.size(), buffer, count);
}

LONG DDIGetUNCName(DriverDevmode* dm, LPWSTR buffer, DWORD count) {
  std::u16string port = PortName(dm);
  if (port.empty() || port.size() >= kNameChars) return 0;
  std::u16string unc;
  // A port that already starts with two backslashes is a network name and is used as it stands;
  // anything else is looked up as a redirected local device.
  if (port.size() >= 2 && port[0] == u'\\' && port[1] == u'\\') {
    unc = port;
  } else {
    WCHAR remote[kNameChars] = {};
    DWORD cch = kNameChars;
    // A local port without a network connection ends here, so it has no network name and answers
    // 0.
    if (WNetGetConnectionW(port.c_str(), remote, &cch) != NO_ERROR) return 0;
    unc = std::u16string(remote, FieldLen(remote, kNameChars));
  }
  if (unc.empty()) return 0;
  // A count of 0 asks for the size even when a buffer is passed: 12 characters answer 13, the
  // terminator included.
  if (count == 0) return LONG(unc.size()) + 1;
  return CopyWhole(unc.c_str(), unc.size(), buffer, ToCount(count));
}

LONG DDIGetPDDPath(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  if (!dm) return 0;
  // The path is not looked up for a size query, so such a query succeeds even if the file name
  // cannot be found.
  return PathAnswer(buffer ? DescriptionPath(dm) : std::u16string(), buffer, count);
}

LONG DDIGetPDDName(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  if (!dm) return 0;
  if (!buffer) return DDI_PATH_QUERY_CHARS;
  std::u16string path = DescriptionPath(dm);
  // Either slash ends the directory part, and a path without one is used whole. A file name of 7
  // characters needs a count of 8 and answers 7.
  size_t cut = path.find_last_of(u"\\/");
  return PathAnswer(cut == std::u16string::npos ? path : path.substr(cut + 1), buffer, count);
}

LONG FillVersionString(DriverDevmode* dm, LPWSTR buffer, LONG count) {
  if (!dm) return 0;
  WCHAR text[32];
  // The build is padded to four digits: 1, 2 and 34 give "1.2.0034", for which CopyWhole answers
  // 9.
  int n = wsprintfW(text, u"%d.%d.%04d", dm->verMajor, dm->verMinor, dm->verBuild);
  return n > 0 ? CopyWhole(text, size_t(n), buffer, count) : 0;
}

// ---- Exports ----

void DDIGetCustDataPtr(DriverDevmode* dm, void** custData) {
  if (custData) *custData = DM_CustomData(dm);
}

LONG DDISetDialogResult(DriverDevmode* dm, LONG result) {
  if (!dm) return 0;
  switch (result) {
    case 0:
      // Cancelling keeps the fact that settings were applied earlier and drops the accepted and
      // user-default bits.
      dm->dialogResult = (dm->dialogResult & kApplied) ? kApplied : 0;
      return 1;
    case 1:
      // The commit comes before the result is recorded, so a failed copy leaves dialogResult
      // unchanged.
      if (dm->outDevmodeSlot && !CommitToOutput(dm)) return 0;
      dm->dialogResult = kAccepted;
      return 1;
    case 2:
      // With an output devmode, result 2 acts like 1. Without one there is nothing to copy, and
      // the user-default bit decides whether the result also counts as applied: 0x8000 becomes
      // 0x3, and a later cancel leaves 0x2.
      if (dm->outDevmodeSlot) {
        if (!CommitToOutput(dm)) return 0;
        dm->dialogResult = kAccepted;
      } else {
        dm->dialogResult = (dm->dialogResult & kUserDefault) ? kAccepted | kApplied : kAccepted;
      }
      return 1;
    default:
      return 0;
  }
}

// ---- Constant members ----

#define DDI_CONSTANT_GET(Name, value) \
  LONG Name(DriverDevmode*) { return value; }
// The generated functions ignore their arguments, so nothing is stored and a null devmode gets the
// same answer.
#define DDI_CONSTANT_SET(Name, value) \
  LONG Name(DriverDevmode*, LONG) { return value; }

// The getters report 0 whatever was set before. A setter answering 1 accepts the value without
// keeping it, while the two ICM setters answer 0 and so refuse it.
DDI_CONSTANT_GET(DDIGetControlDAfter, 0)
DDI_CONSTANT_GET(DDIGetControlDBefore, 0)
DDI_CONSTANT_GET(DDIGetEPSOutput, 0)
DDI_CONSTANT_GET(DDIGetInvert, 0)
DDI_CONSTANT_GET(DDIGetMirrorImage, 0)
DDI_CONSTANT_GET(DDIGetNoCompression, 0)
DDI_CONSTANT_GET(DDIGetNoErrorPage, 0)
DDI_CONSTANT_GET(DDIGetNoPassThru, 0)
DDI_CONSTANT_GET(DDIShutdown, 0)
DDI_CONSTANT_GET(DDIGetICMMode, 0)
DDI_CONSTANT_GET(DDIGetICMIntent, 0)
DDI_CONSTANT_SET(DDISetControlDAfter, 1)
DDI_CONSTANT_SET(DDISetControlDBefore, 1)
DDI_CONSTANT_SET(DDISetEPSOutput, 1)
DDI_CONSTANT_SET(DDISetInvert, 1)
DDI_CONSTANT_SET(DDISetMirrorImage, 1)
DDI_CONSTANT_SET(DDISetNoCompression, 1)
DDI_CONSTANT_SET(DDISetNoErrorPage, 1)
DDI_CONSTANT_SET(DDISetNoPassThru, 1)
DDI_CONSTANT_SET(DDISetICMMode, 0)
DDI_CONSTANT_SET(DDISetICMIntent, 0)
DDI_CONSTANT_SET(PDLSetWatermarkInfo, 1)
DDI_CONSTANT_SET(SetPrinterEnviron, 1)
#undef DDI_CONSTANT_GET
#undef DDI_CONSTANT_SET
