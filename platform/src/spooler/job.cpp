// Print jobs: the spool file a job's records go to while it is open, and the despooler
// that runs a finished job through the printer's spooler-side library to its port.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <plat/errors.h>
#include <plat/files.h>
#include <plat/module.h>
#include <plat/printjob.h>
#include <plat/spooler.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/file_internal.h"
#include "spooler/jobs.h"
#include "spooler/port.h"
#include "spooler/spoolfile.h"

namespace plat::jobs {
namespace {

// Spools a job's records to a file and, when the document ends, plays that file through the hooks
// of the printer's library to a port. StartDocPrinterW files a Job under the printer handle,
// PageEvent and SpoolRecord append to it, and EndDocPrinter takes it out of the table and runs
// Despool. Despool opens a printer handle of its own and registers the port under it, so that
// WritePort can route data written to that handle. The port is committed only when the hooks and
// port writes succeeded. One lock guards the tables and each port has its own.
constexpr const char16_t* kSplDriverValue = u"SPLUserModePrinterDriver";
constexpr size_t kMaxModuleName = 255;

struct Job {
  DWORD id = 0;
  std::u16string output;  // the port for this job; empty: the printer's
  std::string path;
  SpoolWriter writer;
  bool inPage = false;
  DWORD error = 0;     // the first failure to spool: the job can only fail
  // RecordAt hands out a pointer to this string, so it holds until the next successful lookup on
  // the handle or the end of the job.
  std::string cached;  // the record last read back
};

// The port of a job being despooled, reached through the printer handle the library got.
struct PortSink {
  std::mutex mu;
  std::unique_ptr<Port> port;
  DWORD error = 0;  // latched by the first failed write: nothing more reaches the port
};

struct State {
  std::mutex mu;
  std::unordered_map<HANDLE, std::unique_ptr<Job>> jobs;
  // Shared, so a WritePort call already under way keeps its sink alive after Despool removes the
  // entry.
  std::unordered_map<HANDLE, std::shared_ptr<PortSink>> ports;
  // Countdown to a forced write failure; -1 means off.
  LONG failPortAt = -1;
};

State& S() {
  // Never deleted, so it outlasts every static object that might still close a printer handle at
  // exit.
  static State* s = new State;
  return *s;
}

std::atomic<DWORD> g_nextJobId{1};
// Spool files created and not yet removed by this process.
std::atomic<DWORD> g_spoolFiles{0};

// FALSE is 0, so functions that return a job id use this too; ids start at 1.
BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

DWORD SpoolError(int err) { return err == ENOSPC || err == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT; }

std::string SpoolFolder() { return plat::RootFolder() + "/windows/system32/spool/PRINTERS"; }

// "Q<pid>-<job>.SPL": the pid of the process whose job it is, or 0 for another name.
pid_t SpoolFilePid(const char* name) {
  if (name[0] != 'Q') return 0;
  char* end = nullptr;
  long pid = strtol(name + 1, &end, 10);
  // Zero and negative values must not pass, since kill gives them the meaning of process groups.
  // Numbers too large for an int are refused as well. "Q123-7.SPL" yields 123.
  if (end == name + 1 || *end != '-' || pid <= 0 || pid > INT_MAX) return 0;
  size_t n = strlen(end);
  return n > 4 && strcmp(end + n - 4, ".SPL") == 0 ? pid_t(pid) : 0;
}

// Spool files of processes that ended without finishing their jobs.
void RemoveStaleSpoolFiles(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  const pid_t self = getpid();
  while (dirent* e = readdir(d)) {
    pid_t pid = SpoolFilePid(e->d_name);
    // Signal 0 only asks whether the process exists. ESRCH alone proves that it is gone; a refusal
    // such as EPERM means it is still running under another user, so its file stays.
    if (pid > 0 && pid != self && kill(pid, 0) != 0 && errno == ESRCH) unlink((folder + "/" + e->d_name).c_str());
  }
  closedir(d);
}

void DropJob(std::unique_ptr<Job> job) {
  if (!job) return;
  job->writer.Close();
  // A file that is already gone counts as removed, while any other unlink failure leaves it in the
  // count.
  if (unlink(job->path.c_str()) == 0 || errno == ENOENT) --g_spoolFiles;
}

bool GetInfo(HANDLE printer, DWORD level, std::vector<BYTE>* buf, bool driver) {
  // The first call has no buffer and only learns the size. The strings of the result lie inside
  // buf, so pointers read from it last only as long as buf does.
  DWORD needed = 0;
  if (driver)
    GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  else
    GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return false;
  buf->assign(needed, 0);
  return driver ? GetPrinterDriverW(printer, nullptr, level, buf->data(), needed, &needed)
                : GetPrinterW(printer, level, buf->data(), needed, &needed);
}

// The spooler-side library named by the printer data value: a bare file name, looked
// for in the printer driver's folder. The value is printer data anyone with the printer
// may set, so a path in it (which could load any file) is refused.
DWORD SplModulePath(HANDLE printer, std::u16string* path) {
  // Room for 255 characters and a terminator, 512 bytes, plus two more that are not offered to the
  // call. Those stay zero, so the text ends even if the stored value has no terminator.
  std::vector<BYTE> value(2 * (kMaxModuleName + 1) + 2, 0);
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(kSplDriverValue), &type, value.data(),
                             DWORD(value.size() - 2), &needed);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (rc != ERROR_SUCCESS || type != REG_SZ) return ERROR_INVALID_DATA;
  std::u16string name(reinterpret_cast<const char16_t*>(value.data()));
  if (name.empty() || name == u"." || name == u".." || name.find_first_of(u"/\\:") != name.npos) return ERROR_INVALID_DATA;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F) return ERROR_INVALID_DATA;
  std::vector<BYTE> info;
  if (!GetInfo(printer, 2, &info, true)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  const auto* d = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
  std::u16string driver = d->pDriverPath ? reinterpret_cast<const char16_t*>(d->pDriverPath) : u"";
  // Keeps the driver path up to its last separator and appends the name: "C:\drv\a.dll" with
  // "b.dll" gives "C:\drv\b.dll".
  size_t sep = driver.find_last_of(u"/\\");
  if (sep == driver.npos) return ERROR_UNKNOWN_PRINTER_DRIVER;
  *path = driver.substr(0, sep + 1) + name;
  return 0;
}

struct SplHooks {
  PFN_DrvSplStartDoc startDoc;
  PFN_DrvSplWritePrinter writePrinter;
  PFN_DrvSplStartPage startPage;
  PFN_DrvSplEndPage endPage;
  PFN_DrvSplEndDoc endDoc;
  PFN_DrvSplAbort abort;
  PFN_DrvSplClose close;
};

template <class F>
F Entry(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

bool BindHooks(HMODULE m, SplHooks* h) {
  h->startDoc = Entry<PFN_DrvSplStartDoc>(m, "DrvSplStartDoc");
  h->writePrinter = Entry<PFN_DrvSplWritePrinter>(m, "DrvSplWritePrinter");
  h->startPage = Entry<PFN_DrvSplStartPage>(m, "DrvSplStartPage");
  h->endPage = Entry<PFN_DrvSplEndPage>(m, "DrvSplEndPage");
  h->endDoc = Entry<PFN_DrvSplEndDoc>(m, "DrvSplEndDoc");
  h->abort = Entry<PFN_DrvSplAbort>(m, "DrvSplAbort");
  h->close = Entry<PFN_DrvSplClose>(m, "DrvSplClose");
  // A library that lacks even one hook is refused before any of them is called.
  return h->startDoc && h->writePrinter && h->startPage && h->endPage && h->endDoc && h->abort && h->close;
}

// What the spooler holds while it despools: the library, the printer handle it gets,
// the port behind that handle; let go of in reverse.
class Despool {
 public:
  ~Despool() {
    if (handle_) {
      {
        // The entry goes before the handle is closed, so a handle value that gets reused cannot
        // lead to this port.
        std::lock_guard<std::mutex> lock(S().mu);
        S().ports.erase(handle_);
      }
      ClosePrinter(handle_);
    }
    if (module_) FreeLibrary(module_);
    // After a finished run the port has been moved out of the sink, so only a job that stopped
    // earlier is discarded here.
    if (sink_ && sink_->port) sink_->port->Discard();
  }

  DWORD Run(HANDLE printer, const Job& job) {
    std::vector<BYTE> info;
    if (!GetInfo(printer, 2, &info, false)) return ERROR_INVALID_HANDLE;
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    std::u16string name = reinterpret_cast<const char16_t*>(p->pPrinterName);
    // An output name given with the document wins over the printer's own port.
    std::u16string portName = !job.output.empty() ? job.output
                              : p->pPortName      ? reinterpret_cast<const char16_t*>(p->pPortName)
                                                  : u"";
    std::u16string modulePath;
    if (DWORD err = SplModulePath(printer, &modulePath)) return err;

    sink_ = std::make_shared<PortSink>();
    DWORD err = 0;
    sink_->port = OpenPort(portName, &err);
    if (!sink_->port) return err;
    if (!OpenPrinterW(name.data(), &handle_, nullptr)) {
      handle_ = 0;
      return GetLastError();
    }
    {
      std::lock_guard<std::mutex> lock(S().mu);
      // Registered before the library is loaded, so its first write already finds the port.
      S().ports[handle_] = sink_;
    }
    module_ = LoadLibraryW(modulePath.c_str());
    if (!module_) return GetLastError() ? GetLastError() : DWORD(ERROR_MOD_NOT_FOUND);
    SplHooks hooks;
    if (!BindHooks(module_, &hooks)) return ERROR_PROC_NOT_FOUND;

    SpoolReader reader;
    if (int e = reader.Open(job.path)) return e == EINVAL ? ERROR_INVALID_DATA : ERROR_READ_FAULT;
    DWORD failure = Play(hooks, job.id, reader);
    if (DWORD portError = PortError()) return portError;  // the cause, whatever the hooks said
    if (failure) return failure;
    std::lock_guard<std::mutex> lock(sink_->mu);
    // Moving the port out makes any later write through this sink fail with ERROR_WRITE_FAULT and
    // leaves the destructor nothing to discard.
    std::unique_ptr<Port> port = std::move(sink_->port);
    return port->Commit();
  }

 private:
  DWORD PortError() {
    std::lock_guard<std::mutex> lock(sink_->mu);
    return sink_->error;
  }

  // The hooks in the order the spooler calls them; 0 when every one succeeded.
  DWORD Play(const SplHooks& h, DWORD jobId, SpoolReader& reader) {
    HANDLE job = h.startDoc(handle_, jobId);
    // Without a job handle there is nothing to abort or close.
    if (!job) return ERROR_PRINT_CANCELLED;
    DWORD failure = 0;
    SpoolEntry kind;
    std::string payload;
    for (;;) {
      int rc = reader.Next(&kind, &payload);
      // Next gives 0 at the end of the file, a negative value for an entry it cannot read and a
      // positive one for an entry.
      if (rc == 0) break;
      bool ok = false;
      if (rc < 0) {
        failure = ERROR_INVALID_DATA;
        break;
      } else if (kind == SpoolEntry::Record) {
        DWORD written = 0;
        ok = h.writePrinter(job, payload.data(), DWORD(payload.size()), &written);
      } else if (kind == SpoolEntry::StartPage) {
        ok = h.startPage(job);
      } else {
        ok = h.endPage(job);
      }
      if (!ok) failure = ERROR_PRINT_CANCELLED;
      // The port is asked after each hook, because a hook may report success although its write
      // failed.
      if (failure || PortError()) break;
    }
    // A started job gets either endDoc or abort, never both, and then close. Run checks the port
    // error again afterwards, which covers writes made during endDoc.
    if (!failure && !PortError()) {
      if (!h.endDoc(job)) failure = ERROR_PRINT_CANCELLED;
    } else {
      h.abort(job);
    }
    h.close(job);
    return failure;
  }

  std::shared_ptr<PortSink> sink_;
  HANDLE handle_ = 0;
  HMODULE module_ = 0;
};

// Moves the job out under the lock, so despooling runs without it. WritePort takes the same lock,
// and holding it while the hooks write would deadlock.
std::unique_ptr<Job> TakeJob(HANDLE printer) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().jobs.find(printer);
  if (it == S().jobs.end()) return nullptr;
  std::unique_ptr<Job> job = std::move(it->second);
  S().jobs.erase(it);
  return job;
}

// A page event of the handle's job.
BOOL PageEvent(HANDLE printer, bool start) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().jobs.find(printer);
  if (it == S().jobs.end()) return Fail(ERROR_SPL_NO_STARTDOC);
  Job& job = *it->second;
  // Refuses a second start within a page and an end without a start.
  if (job.inPage == start) return Fail(ERROR_INVALID_PARAMETER);
  // Updated before the error check, so starts and ends stay paired even after spooling has failed.
  job.inPage = start;
  if (job.error) return Fail(job.error);
  if (int e = job.writer.Add(start ? SpoolEntry::StartPage : SpoolEntry::EndPage, nullptr, 0)) {
    job.error = SpoolError(e);
    return Fail(job.error);
  }
  return TRUE;
}

}  // namespace

bool SpoolRecord(HANDLE printer, const void* data, DWORD size, BOOL* ok) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().jobs.find(printer);
  // False means the handle has no open job, and ok is left untouched. With a job the result is
  // true, and success or failure is told through ok and the last error.
  if (it == S().jobs.end()) return false;
  Job& job = *it->second;
  *ok = FALSE;
  if (job.error) {
    SetLastError(job.error);
    return true;
  }
  // An empty write carries no record (a record begins with its type).
  if (size) {
    if (int e = job.writer.Add(SpoolEntry::Record, data, size)) {
      job.error = SpoolError(e);
      SetLastError(job.error);
      return true;
    }
  }
  *ok = TRUE;
  return true;
}

bool RecordCount(HANDLE printer, DWORD* count) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().jobs.find(printer);
  if (it == S().jobs.end()) return false;
  *count = DWORD(it->second->writer.recordOffsets().size());
  return true;
}

bool RecordAt(HANDLE printer, DWORD index, const std::string** record) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().jobs.find(printer);
  if (it == S().jobs.end()) return false;
  Job& job = *it->second;
  *record = nullptr;
  const auto& offsets = job.writer.recordOffsets();
  // The record may still be in the writer's buffer, so it is flushed before being read back
  // through the file descriptor.
  if (index < offsets.size() && job.writer.Flush() == 0 && ReadRecordAt(job.writer.fd(), offsets[index], &job.cached))
    *record = &job.cached;
  return true;
}

bool WritePort(HANDLE printer, const void* data, DWORD size, DWORD* written, BOOL* ok) {
  std::shared_ptr<PortSink> sink;
  bool fail = false;
  {
    std::lock_guard<std::mutex> lock(S().mu);
    auto it = S().ports.find(printer);
    if (it == S().ports.end()) return false;
    sink = it->second;
    // Counts non-empty writes over all ports. Armed with 3, it goes 2, 1, 0, so the third write
    // fails and the countdown switches itself off.
    if (size && S().failPortAt > 0 && --S().failPortAt == 0) {
      S().failPortAt = -1;
      fail = true;
    }
  }
  // The table lock is released by now, so a slow port holds up only writers to the same sink.
  std::lock_guard<std::mutex> lock(sink->mu);
  *written = 0;
  *ok = FALSE;
  // The forced failure is latched like a real one, so the rest of the job fails too; an earlier
  // error is kept.
  if (!sink->error && fail) sink->error = ERROR_WRITE_FAULT;
  if (!sink->error && size) {
    if (!sink->port)
      sink->error = ERROR_WRITE_FAULT;
    else
      sink->error = sink->port->Write(data, size);
  }
  if (sink->error) {
    SetLastError(sink->error);
    return true;
  }
  *written = size;
  *ok = TRUE;
  return true;
}

// Closing a handle with an unfinished document throws the job away without printing it.
void HandleClosing(HANDLE printer) { DropJob(TakeJob(printer)); }

}  // namespace plat::jobs

using namespace plat::jobs;

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
  DWORD needed = 0;
  // Serves only to check the handle: a valid one fails for want of a buffer, and any other error
  // is left as the last error.
  if (!GetPrinterW(printer, 5, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!docInfo) return Fail(ERROR_INVALID_PARAMETER);
  // Copied out because a byte pointer need not be aligned for the structure.
  DOC_INFO_1W info;
  memcpy(&info, docInfo, sizeof info);
  if (info.pDatatype && plat::WideToUtf8(info.pDatatype) != "RAW") return Fail(ERROR_INVALID_DATATYPE);

  auto job = std::make_unique<Job>();
  if (info.pOutputFile) job->output = reinterpret_cast<const char16_t*>(info.pOutputFile);
  job->id = g_nextJobId++;
  const std::string folder = SpoolFolder();
  // The result is ignored, since the folder usually exists; if it cannot be made, Create reports
  // the failure.
  mkdir(folder.c_str(), 0755);
  RemoveStaleSpoolFiles(folder);
  job->path = folder + "/Q" + std::to_string(getpid()) + "-" + std::to_string(job->id) + ".SPL";
  if (int e = job->writer.Create(job->path)) return Fail(plat::fileint::ErrnoToWin32(e, e == ENOENT));
  ++g_spoolFiles;

  std::lock_guard<std::mutex> lock(S().mu);
  // The test and the insertion share one lock, so two threads cannot both open a job on a handle.
  // The loser's file already exists by then and has to be removed again.
  if (S().jobs.count(printer)) {
    job->writer.Close();
    unlink(job->path.c_str());
    --g_spoolFiles;
    return Fail(ERROR_BUSY);
  }
  DWORD id = job->id;
  S().jobs[printer] = std::move(job);
  return id;
}

BOOL StartPagePrinter(HANDLE printer) { return PageEvent(printer, true); }
BOOL EndPagePrinter(HANDLE printer) { return PageEvent(printer, false); }

BOOL EndDocPrinter(HANDLE printer) {
  std::unique_ptr<Job> job = TakeJob(printer);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  DWORD err = job->error;
  // A page left open ends with the document.
  if (!err && job->inPage) {
    if (int e = job->writer.Add(SpoolEntry::EndPage, nullptr, 0)) err = SpoolError(e);
  }
  // The writer is closed even after an error, and a failure here does not replace an earlier one.
  if (int e = job->writer.Close(); e && !err) err = SpoolError(e);
  // The temporary Despool is destroyed at the end of this statement, so the library and its
  // printer handle are let go before the spool file is removed.
  if (!err) err = Despool().Run(printer, *job);
  DropJob(std::move(job));
  // The error is set last, so the cleanup above cannot overwrite it. The job is gone either way
  // and is not retried.
  if (err) return Fail(err);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL AbortPrinter(HANDLE printer) {
  std::unique_ptr<Job> job = TakeJob(printer);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  // Nothing has reached the port yet, since despooling starts only in EndDocPrinter, so dropping
  // the file is enough.
  DropJob(std::move(job));
  return TRUE;
}

BOOL PlatPrinterInJob(HANDLE printer) {
  std::lock_guard<std::mutex> lock(S().mu);
  // Already false while the job is being despooled, because EndDocPrinter takes it out of the
  // table first.
  return S().jobs.count(printer) ? TRUE : FALSE;
}

DWORD PlatSpoolFilesOutstanding(void) { return g_spoolFiles; }

VOID PlatFailPortWriteAt(LONG k) {
  std::lock_guard<std::mutex> lock(S().mu);
  // The k-th non-empty port write from now fails; zero or a negative k switches this off.
  S().failPortAt = k > 0 ? k : -1;
}
