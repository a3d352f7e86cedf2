// A test double of a spooler-side library: the seven spooler hooks, which write each
// record's payload (the record without its type byte) to the port with WritePrinter and
// log every call, so a test sees the order the spooler called them in. It can be told
// to fail its k-th hook call.
#include <plat/printjob.h>
#include <plat/spooler.h>
#include <plat/win32.h>

#include <string>
#include <unordered_map>

namespace {

struct Job {
  HANDLE printer;
  bool portFailed = false;
};

std::unordered_map<HANDLE, Job> g_jobs;
HANDLE g_next = 0x7000;
std::string g_log;
long g_failAt = -1;  // the hook call that fails, counted from TestSplFailCall

void Log(const std::string& s) {
  if (!g_log.empty()) g_log += ' ';
  g_log += s;
}

// Counts a hook call: false when it is the one told to fail.
bool Passes() {
  if (g_failAt > 0 && --g_failAt == 0) {
    g_failAt = -1;
    Log("(fails)");
    return false;
  }
  return true;
}

Job* Of(HANDLE job) {
  auto it = g_jobs.find(job);
  return it == g_jobs.end() ? nullptr : &it->second;
}

}  // namespace

DLL_EXPORT HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
  Log("StartDoc(" + std::to_string(jobId) + ")");
  if (!Passes()) return 0;
  HANDLE h = ++g_next;
  g_jobs[h] = Job{printer};
  return h;
}

DLL_EXPORT BOOL DrvSplWritePrinter(HANDLE job, LPVOID buf, DWORD size, LPDWORD written) {
  Job* j = Of(job);
  const BYTE* b = static_cast<const BYTE*>(buf);
  Log("W" + std::to_string(size ? b[0] : 0));
  *written = 0;
  if (!j || !size || !Passes()) return FALSE;
  DWORD n = 0;
  // A port failure is latched as the real library latches it: nothing more is written.
  if (!j->portFailed && size > 1 && !WritePrinter(j->printer, const_cast<BYTE*>(b + 1), size - 1, &n)) {
    j->portFailed = true;
    Log("(port failed)");
  }
  *written = size;
  return TRUE;
}

DLL_EXPORT BOOL DrvSplStartPage(HANDLE job) {
  Log("StartPage");
  return Of(job) && Passes();
}

DLL_EXPORT BOOL DrvSplEndPage(HANDLE job) {
  Log("EndPage");
  return Of(job) && Passes();
}

DLL_EXPORT BOOL DrvSplEndDoc(HANDLE job) {
  Log("EndDoc");
  Job* j = Of(job);
  return j && Passes() && !j->portFailed;
}

DLL_EXPORT BOOL DrvSplAbort(HANDLE job) {
  Log("Abort");
  return Of(job) && Passes();
}

DLL_EXPORT BOOL DrvSplClose(HANDLE job) {
  Log("Close");
  bool known = g_jobs.erase(job) != 0;
  return known && Passes();
}

// The k-th hook call from now on fails (1 = the next; -1 = none).
DLL_EXPORT void TestSplFailCall(long k) { g_failAt = k > 0 ? k : -1; }

// The calls since the last time, space-separated; clears the log.
DLL_EXPORT const char* TestSplLog() {
  static std::string last;
  last = g_log;
  g_log.clear();
  return last.c_str();
}
