// The print pipeline of `quadrell print`, in the order Windows runs a job.
#include "print_job.h"

#include <plat/printjob.h>
#include <plat/winddi.h>

#include <cstring>
#include <vector>

#include "printer_session.h"

namespace tools {
namespace {

using Devmode = std::vector<BYTE>;

// The length comes from the devmode's own header, public part plus driver-private part: a dmSize
// of 220 with a dmDriverExtra of 1000 copies 1220 bytes. Both fields must therefore be valid
// before the call.
Devmode Snapshot(const DriverDevmode* dm) {
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  return Devmode(p, p + dm->dm.dmSize + dm->dm.dmDriverExtra);
}

// Puts an earlier state of the sheets' devmode back (the same block, the same size).
void Restore(DriverDevmode* dm, const Devmode& bytes) { memcpy(dm, bytes.data(), bytes.size()); }

// Settings go on in list order, so a later entry for the same keyword wins. The first refusal ends
// the run and leaves the earlier entries applied in the session's devmode. The prefix in where
// opens the message, as in "page 2: NAME=VALUE: the value is not an integer".
bool ApplyAll(const PrinterSession& s, const std::vector<DocumentSetting>& settings, const std::string& where,
              std::string* error) {
  for (const DocumentSetting& d : settings) {
    std::string why;
    if (!ApplySetting(s, *d.keyword, d.value, &why)) {
      *error = where + d.keyword->name + "=" + d.value + ": the value " + why;
      return false;
    }
  }
  return true;
}

// Why a job did not reach its port, in words.
std::string JobErrorText(DWORD error) {
  // These texts are worded for the spooler's side of a job, so some codes read differently here
  // than in ErrorText, which takes over for the codes not listed.
  switch (error) {
    case ERROR_UNKNOWN_PORT:
      return "the port is none this spooler writes (a file's absolute path, a character device, socket://HOST:PORT)";
    case ERROR_PATH_NOT_FOUND: return "the port's folder does not exist";
    case ERROR_ACCESS_DENIED: return "the port cannot be written (access denied, or a folder)";
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_WRITE_FAULT: return "writing to the port failed";
    case ERROR_CONNECTION_REFUSED: return "the port's host refused the connection";
    case ERROR_BAD_NET_NAME: return "the port's host is unknown";
    case ERROR_SEM_TIMEOUT: return "the port's host did not answer in time";
    case ERROR_NETNAME_DELETED: return "the port's host closed the connection";
    case ERROR_UNKNOWN_PRINTER_DRIVER: return "the printer names no spooler-side library";
    case ERROR_MOD_NOT_FOUND: return "the printer's spooler-side library cannot be loaded";
    case ERROR_PROC_NOT_FOUND: return "the printer's spooler-side library lacks the spooler hooks";
    case ERROR_PRINT_CANCELLED: return "the spooler-side library failed the job";
    case ERROR_INVALID_DATA: return "the spool file or the printer's spooler-side library name is not valid";
    default: return ErrorText(error);
  }
}

// What the engine failed, with the spooler's reason when it could not keep the job's
// records (the spool file is written as the pages come): its error is then the last.
std::string EngineFailure(const std::string& what) {
  // Reads the thread's last error, so call it straight after the engine call that failed, before
  // another call can replace that error.
  switch (GetLastError()) {
    case ERROR_DISK_FULL: return what + ": the job cannot be spooled (the disk is full)";
    case ERROR_WRITE_FAULT: return what + ": the job cannot be spooled (writing its spool file failed)";
    default: return what;
  }
}

// The device context of the job, deleted with whatever job is still open on it.
class Device {
 public:
  // Undoes what is still open from the inside out: the engine's document, then the spooler's job,
  // then the device both run on. This is how every early return of PrintDocument abandons a
  // started job.
  ~Device() {
    if (inDoc_) PlatEngEndDoc(dc_, ED_ABORTDOC);
    if (inJob_) AbortPrinter(printer_);
    if (dc_) PlatEngDeleteDevice(dc_);
  }
  // The spooler handle is taken from the device and not opened here, so the class never closes it;
  // StartJob, EndJob and the destructor use it to reach the job.
  bool Create(const std::u16string& printer, const Devmode& dm) {
    dc_ = PlatEngCreateDevice(printer.c_str(), reinterpret_cast<const DEVMODEW*>(dm.data()));
    printer_ = dc_ ? PlatEngDevicePrinter(dc_) : 0;
    return dc_ != 0;
  }
  HANDLE dc() const { return dc_; }
  HANDLE printer() const { return printer_; }
  // A null document name marks an unnamed document and a null output leaves the choice of port to
  // the printer. The spooler's structure wants a writable name, hence the non-const docName. A job
  // id of 0 means failure, and then there is no job to abort.
  bool StartJob(std::u16string* docName, bool named, const std::u16string& output, DWORD* id) {
    DOC_INFO_1W info{named ? docName->data() : nullptr, output.empty() ? nullptr : const_cast<LPWSTR>(output.c_str()),
                     nullptr};
    *id = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    inJob_ = *id != 0;
    return inJob_;
  }
  // The id from StartJob ties the engine's document to the spooler's job, so StartJob has to
  // succeed first.
  bool StartDoc(const std::u16string& docName, bool named, DWORD id) {
    inDoc_ = PlatEngStartDoc(dc_, named ? docName.c_str() : nullptr, id);
    return inDoc_;
  }
  // The flag drops before the call, so the destructor does not abort a document whose end was
  // already attempted. If the end fails, inJob_ is still set and the destructor aborts the job
  // itself.
  bool EndDoc() {
    inDoc_ = false;
    return PlatEngEndDoc(dc_, 0);
  }
  // Like EndDoc, clears its flag first. The last error of a failed EndDocPrinter is what
  // PrintDocument turns into words.
  bool EndJob() {
    inJob_ = false;
    return EndDocPrinter(printer_);
  }

 private:
  HANDLE dc_ = 0, printer_ = 0;
  bool inDoc_ = false, inJob_ = false;
};

// One page's drawing, replayed for each band of a banding surface (every band sees the
// same operations, so the last band's outcome is the page's).
struct PageDraw {
  // Borrowed from the document, which must outlive the page's drawing.
  const std::vector<DrawOp>* ops;
  DeviceSpace space;
  DrawHooks hooks;
  PageOutcome outcome;
  std::string error;
};

// Resetting the outcome on each call keeps bands from adding up: 10 operations replayed over 3
// bands count as 10, not 30. The surface is replaced each time because the engine passes the one
// to draw on now, whatever the hooks held before.
BOOL DrawProc(SURFOBJ* surface, void* context) {
  PageDraw* d = static_cast<PageDraw*>(context);
  d->outcome = PageOutcome{};
  d->hooks.surface = surface;
  return DrawPage(*d->ops, d->space, d->hooks, &d->outcome, &d->error);
}

}  // namespace

// All settings are resolved into devmode snapshots before a device or job exists, so a bad value
// on the last page fails before anything is spooled. After that come device, job, document, pages,
// end of document and end of job, each step needing the one before it.
PrintFailure PrintDocument(const PrintRequest& r, std::string* error, PrintCounts* counts) {
  const Document& doc = *r.document;
  PrinterSession session;
  DriverDevmode* dm = nullptr;
  // No lock is taken, because the changes made to this devmode are never stored.
  if (!session.Open(r.printer, error) || !(dm = session.BeginDefaults(false, error))) return PrintFailure::Printer;

  // The job's devmode: the document's settings, then the caller's; a page with settings
  // of its own gets the document's, its own, then the caller's.
  if (!ApplyAll(session, doc.settings, "", error)) return PrintFailure::Setting;
  // Kept without the caller's overrides, since a page's own settings must go between the two. If
  // the document sets a keyword to 1, page 2 to 2 and the caller to 3, page 2 ends with 3; without
  // the override it ends with 2.
  const Devmode documentOnly = Snapshot(dm);
  if (!ApplyAll(session, r.overrides, "", error)) return PrintFailure::Setting;
  const Devmode base = Snapshot(dm);
  // An entry left empty means that the page has no settings of its own and prints with base.
  std::vector<Devmode> pageDevmodes(doc.pages.size());
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    if (doc.pages[i].settings.empty()) continue;
    // Starting again from the document's state keeps one page's settings from leaking into the
    // next page that has its own.
    Restore(dm, documentOnly);
    const std::string where = "page " + std::to_string(i + 1) + ": ";
    if (!ApplyAll(session, doc.pages[i].settings, where, error) || !ApplyAll(session, r.overrides, "", error))
      return PrintFailure::Setting;
    pageDevmodes[i] = Snapshot(dm);
  }
  Restore(dm, base);
  // The sheets' devmode is gone after this; the rest of the function works on the snapshots alone.
  session.EndDefaults(false);  // the printer's stored defaults stay as they are

  Device device;
  std::u16string docName = plat::Utf8ToWide(doc.name);
  DWORD jobId = 0;
  if (!device.Create(session.name(), base)) {
    *error = "its graphics DLL cannot enable a device (" + ErrorText(GetLastError()) + ")";
    return PrintFailure::Printer;
  }
  if (!device.StartJob(&docName, doc.hasName, plat::Utf8ToWide(r.output), &jobId)) {
    *error = "the job cannot be started (" + JobErrorText(GetLastError()) + ")";
    return PrintFailure::Job;
  }
  if (!device.StartDoc(docName, doc.hasName, jobId)) {
    *error = EngineFailure("the graphics DLL refused the document");
    return PrintFailure::Job;
  }
  // Points at the devmode the device currently has. It may refer into pageDevmodes because that
  // vector is not resized any more.
  const Devmode* current = &base;
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const Devmode& wanted = pageDevmodes[i].empty() ? base : pageDevmodes[i];
    // Compares contents, not addresses, so neighbouring pages with equal settings cause no reset.
    // With own settings on page 2 of 3 only, the device is reset before page 2 and again before
    // page 3, to return to base.
    if (wanted != *current) {
      if (!PlatEngResetDevice(device.dc(), reinterpret_cast<const DEVMODEW*>(wanted.data()))) {
        *error = "the graphics DLL refused the settings of page " + std::to_string(i + 1);
        return PrintFailure::Job;
      }
      current = &wanted;
    }
    // Hooks and capabilities are fetched for each page, after a possible reset, so they belong to
    // the device as this page uses it.
    PageDraw draw{&doc.pages[i].ops, {}, DrawHooks::Of(device.dc()), {}, {}};
    const GDIINFO* caps = PlatEngDeviceCaps(device.dc());
    if (caps) draw.space = DeviceSpace::Of(*caps);
    if (!PlatEngPage(device.dc(), caps ? DrawProc : nullptr, &draw)) {
      *error = EngineFailure("the graphics DLL failed page " + std::to_string(i + 1));
      // A message from DrawPage is more specific than the engine's general failure and replaces
      // it.
      if (!draw.error.empty()) *error = "page " + std::to_string(i + 1) + ": " + draw.error;
      return PrintFailure::Job;
    }
    // Counts are added to what the caller passes in, never cleared, and only once the page has
    // succeeded.
    if (counts) {
      counts->drawn += draw.outcome.drawn;
      counts->clipped += draw.outcome.clipped;
      counts->notDrawn += draw.outcome.notDrawn.size();
    }
    if (r.notDrawn)
      for (const NotDrawn& n : draw.outcome.notDrawn) r.notDrawn(i + 1, n);
    if (r.pageDone) r.pageDone(i + 1, doc.pages.size());
  }
  if (!device.EndDoc()) {
    *error = EngineFailure("the graphics DLL failed the end of the document");
    return PrintFailure::Job;
  }
  // Only when this succeeds has the job reached its port; success of all pages alone is not
  // enough.
  if (!device.EndJob()) {
    *error = "the job did not reach the port: " + JobErrorText(GetLastError());
    return PrintFailure::Job;
  }
  return PrintFailure::None;
}

}  // namespace tools
