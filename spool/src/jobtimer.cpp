// Job timing: started with the document, shown or logged when the job is closed.
#include "jobtimer.h"

#include <settings/drvdevmode.h>
#include <settings/drvlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kLineBytes = 520;

// "seconds.milliseconds" of the elapsed time that the timer holds after its end.
int FormatElapsed(char* out, size_t cap, DWORD elapsed) {
  return snprintf(out, cap, "%ld.%03ld", long(elapsed / 1000), long(elapsed % 1000));
}

}  // namespace

void JT_SetStartTime(DWORD* timer) {
  if (!timer || timer[0]) return;
  timer[1] = DWORD(GetPCLProfileInt(u"DebugFlags", u"JOBTIME", 0));
  timer[0] = timer[1] ? GetTickCount() : 0;
  // A tick of 0 would read as "not timing".
  if (timer[1] && !timer[0]) timer[0] = 1;
}

void JT_ShowEndTime(DWORD* timer, HGLOBAL docName) {
  if (!timer || !timer[0]) return;
  timer[0] = GetTickCount() - timer[0];
  if (timer[1] & JT_SHOW) PopUpJobTime(timer);
  if (timer[1] & JT_LOG) LogJobTime(timer, docName);
  timer[0] = 0;
}

void PopUpJobTime(const DWORD* timer) {
  char text[32];
  FormatElapsed(text, sizeof text, timer[0]);
  WCHAR wide[32] = {};
  for (size_t i = 0; text[i] && i + 1 < 32; ++i) wide[i] = WCHAR(text[i]);
  MessageBoxW(0, wide, u"Elapsed Job Time", MB_OK);
  MSG msg;
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void LogJobTime(const DWORD* timer, HGLOBAL docName) {
  WCHAR path[MAX_PATH + 16] = {};
  const UINT n = GetWindowsDirectoryW(path, MAX_PATH);
  if (!n || n >= MAX_PATH) return;
  const char16_t kFile[] = u"\\JOBTIME.LOG";
  memcpy(path + n, kFile, sizeof kFile);
  HANDLE f = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (f == INVALID_HANDLE_VALUE || !f) return;
  SetFilePointer(f, 0, nullptr, FILE_END);
  char line[kLineBytes];
  int at = FormatElapsed(line, sizeof line, timer[0]);
  at += snprintf(line + at, sizeof line - size_t(at), " : ");
  // The name in the system code page, cut to leave room for CR LF.
  const DWORD room = DWORD(sizeof line) - DWORD(at) - 3;
  const WCHAR* name = docName ? static_cast<const WCHAR*>(GlobalLock(docName)) : nullptr;
  int written = 0;
  if (name && *name) {
    int chars = int(FieldLen(name, GlobalSize(docName) / sizeof(WCHAR)));
    if (chars > int(room)) chars = int(room);
    written = WideCharToMultiByte(CP_ACP, 0, name, chars, line + at, int(room), nullptr, nullptr);
    if (written < 0) written = 0;
  }
  if (name) GlobalUnlock(docName);
  if (!name || !written) written = snprintf(line + at, room + 1, "(Unknown JobName)");
  at += written;
  line[at++] = '\r';
  line[at++] = '\n';
  DWORD done = 0;
  WriteFile(f, line, DWORD(at), &done, nullptr);
  CloseHandle(f);
}
