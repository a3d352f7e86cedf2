// Files as real files under the root folder. Paths may use '\' or '/'. A drive path
// ("C:\WINDOWS\x") lives under the root folder (drive C: is the root itself, another
// drive letter X: is the root's folder "drive-x"); a path starting with '/' is a host
// path used as it stands. Each component of an existing path is found
// case-insensitively, as Windows callers expect.
#pragma once
#include "types.h"
#include <string>

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_SHARE_DELETE 0x4
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_TEMPORARY 0x100
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// OpenFile and the _l* functions.
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000
#define OFS_MAXPATHNAME 128
typedef struct _OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

PLAT_API HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                            DWORD flags, HANDLE templ);
PLAT_API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                            DWORD flags, HANDLE templ);
PLAT_API BOOL ReadFile(HANDLE h, LPVOID buf, DWORD toRead, LPDWORD read, LPVOID overlapped);
PLAT_API BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD toWrite, LPDWORD written, LPVOID overlapped);
PLAT_API BOOL FlushFileBuffers(HANDLE h);
PLAT_API DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method);
PLAT_API BOOL SetEndOfFile(HANDLE h);
PLAT_API DWORD GetFileSize(HANDLE h, LPDWORD high);
PLAT_API BOOL GetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written);
// The creation time cannot be set (the host derives it); the handle must allow writing.
PLAT_API BOOL SetFileTime(HANDLE h, const FILETIME* created, const FILETIME* accessed, const FILETIME* written);
// Closes any kernel-object handle the platform hands out (files; others as they are added).
PLAT_API BOOL CloseHandle(HANDLE h);
PLAT_API BOOL DeleteFileW(LPCWSTR name);
PLAT_API BOOL DeleteFileA(LPCSTR name);
PLAT_API BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
#define MOVEFILE_REPLACE_EXISTING 0x1
// Returns only when the move is on the disk: the file's data before the rename, the
// folder's entry after it (when durable writes are on, see plat/testing.h).
#define MOVEFILE_WRITE_THROUGH 0x8
// Creates an empty temporary file beside target for a new version of it, to be put in
// place with MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
// (or deleted). Its name is the target's followed by ".~PID-N"; the target's temporaries
// left by processes that are gone are removed first. FALSE with the error when the folder
// does not exist, the file cannot be created or the name does not fit into cch.
PLAT_API BOOL PlatCreateReplacementW(LPCWSTR target, LPWSTR temp, DWORD cch);
PLAT_API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
PLAT_API BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES sa);
PLAT_API DWORD GetFileAttributesW(LPCWSTR name);
PLAT_API DWORD GetFileAttributesA(LPCSTR name);
PLAT_API DWORD GetTempPathW(DWORD cch, LPWSTR buf);
PLAT_API DWORD GetTempPathA(DWORD cch, LPSTR buf);
PLAT_API UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out);
PLAT_API UINT GetWindowsDirectoryW(LPWSTR buf, UINT cch);
PLAT_API UINT GetWindowsDirectoryA(LPSTR buf, UINT cch);
PLAT_API UINT GetSystemDirectoryW(LPWSTR buf, UINT cch);
PLAT_API UINT GetDriveTypeA(LPCSTR root);
PLAT_API UINT GetDriveTypeW(LPCWSTR root);
PLAT_API BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                                LPDWORD totalClusters);

PLAT_API HFILE OpenFile(LPCSTR name, LPOFSTRUCT of, UINT style);
PLAT_API HFILE _lopen(LPCSTR name, int mode);
PLAT_API HFILE _lcreat(LPCSTR name, int attributes);
PLAT_API UINT _lread(HFILE f, LPVOID buf, UINT count);
PLAT_API UINT _lwrite(HFILE f, LPCSTR buf, UINT count);
PLAT_API LONG _llseek(HFILE f, LONG offset, int origin);
PLAT_API HFILE _lclose(HFILE f);

// File status as the C library's _stat reports it: size and modification time in seconds.
struct PlatFileStat {
  uint64_t size;
  int64_t mtime;
};
PLAT_API BOOL PlatStatW(LPCWSTR name, PlatFileStat* st);
PLAT_API BOOL PlatStatA(LPCSTR name, PlatFileStat* st);

namespace plat {
// The host path a Windows path names (the existing spelling where one exists).
std::string HostPath(std::string_view windowsPath);
std::string HostPath(const WCHAR* windowsPath);
// The root folder (QUADRELL_ROOT, else $XDG_DATA_HOME/quadrell, else ~/.local/share/quadrell).
const std::string& RootFolder();
}  // namespace plat
