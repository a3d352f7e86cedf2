// Reading and writing the address-book file, numbering new entries, and expanding a
// selection of groups, members and persons.
#include "fax/addrbook.h"

#include <plat/errors.h>
#include <plat/files.h>
#include <plat/strings.h>
#include <plat/system.h>

#include <cstring>
#include <new>

namespace fax {

namespace {

// Closes a file handle on every path out.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != 0; }
  HANDLE Get() const { return h_; }
  bool Close() {
    if (!Valid()) return true;
    BOOL ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok != FALSE;
  }

 private:
  HANDLE h_;
};

bool WindowsDirectory(std::u16string& dir) {
  WCHAR buf[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  dir.assign(buf, n);
  return true;
}

bool WriteAll(HANDLE h, const void* data, DWORD cb) {
  DWORD written = 0;
  if (!WriteFile(h, data, cb, &written, nullptr)) return false;
  if (written != cb) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return true;
}

// Appends the entry of one complete record image.
bool AppendRecord(const BYTE* image, OXObList& list) {
  PGInfo info;
  ReadPGInfoImage(image, kPGInfoImageSize, info);
  auto* entry = new (std::nothrow) PGEntry(info);
  if (!entry || !list.AppendItem(entry)) {
    delete entry;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

}  // namespace

bool IsPlainFileName(const char* name, size_t cap) {
  if (!name || !name[0]) return false;
  size_t n = strnlen(name, cap);
  if (n >= cap) return false;
  if (std::strstr(name, "..")) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '\\' || c == '/' || c == ':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool BookPath(const char* name, std::u16string& path) {
  path.clear();
  if (!IsPlainFileName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::u16string dir;
  if (!WindowsDirectory(dir)) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  path = dir;
  if (path.empty() || (path.back() != u'\\' && path.back() != u'/')) path += u'\\';
  path += plat::AnsiToWide(name);
  return true;
}

bool LoadAddressBook(const char* name, OXObList& list) {
  std::u16string path;
  if (!BookPath(name, path)) return false;

  // Read-only, so that a book we may not write is still read and never replaced.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, 0));
  if (!file.Valid()) {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) {
      SetLastError(err ? err : static_cast<DWORD>(ERROR_CANTOPEN));
      return false;
    }
    // Only an absent book is created, empty.
    FileHandle created(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0));
    return true;
  }

  BYTE header[kBookHeaderSize];
  DWORD got = 0;
  if (!ReadFile(file.Get(), header, kBookHeaderSize, &got, nullptr)) return false;
  if (got < kBookHeaderSize) return true;  // empty or shorter than its header: no entries

  BYTE image[kPGInfoImageSize];
  for (;;) {
    got = 0;
    if (!ReadFile(file.Get(), image, kPGInfoImageSize, &got, nullptr)) return false;
    if (got < kPGInfoImageSize) break;  // end of file; a short last record is dropped
    if (!AppendRecord(image, list)) return false;
  }
  return true;
}

bool ReadAddressBook(const BYTE* data, size_t size, OXObList& list) {
  if (size < kBookHeaderSize) return true;  // empty or shorter than its header: no entries
  for (size_t at = kBookHeaderSize; size - at >= kPGInfoImageSize; at += kPGInfoImageSize)
    if (!AppendRecord(data + at, list)) return false;
  return true;
}

bool SaveAddressBook(const char* name, const OXObList& list) {
  std::u16string path;
  if (!BookPath(name, path)) return false;
  size_t slash = path.find_last_of(u"\\/");
  std::u16string dir = path.substr(0, slash == std::u16string::npos ? 0 : slash);

  WCHAR temp[MAX_PATH];
  if (GetTempFileNameW(dir.c_str(), u"fdb", 0, temp) == 0) return false;

  DWORD err = NO_ERROR;
  {
    FileHandle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
    if (!file.Valid()) {
      err = GetLastError();
    } else {
      bool ok = WriteAll(file.Get(), kBookHeader, kBookHeaderSize);
      BYTE image[kPGInfoImageSize];
      for (POSITION pos = list.FirstPosition(); ok && pos;) {
        const PGEntry* entry = list.Next<PGEntry>(pos);
        if (!entry) continue;
        WritePGInfoImage(entry->info, image);
        ok = WriteAll(file.Get(), image, kPGInfoImageSize);
      }
      if (ok) ok = FlushFileBuffers(file.Get()) != FALSE;
      if (!ok) err = GetLastError();
      if (!file.Close() && ok) {
        ok = false;
        err = GetLastError();
      }
      if (ok && !MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING)) err = GetLastError();
    }
  }
  if (err == NO_ERROR) return true;
  DeleteFileW(temp);
  SetLastError(err ? err : static_cast<DWORD>(ERROR_CANTWRITE));
  return false;
}

DWORD NextEntryId(const OXObList& list) {
  // The largest id in use, not the last entry's: once the book has been edited its
  // entries stand in any order, and a repeated id would merge two entries. Members
  // carry numbers within their group and are passed over.
  DWORD largest = 0;
  for (POSITION pos = list.FirstPosition(); pos;) {
    const PGEntry* e = list.Next<PGEntry>(pos);
    if (!e) continue;
    DWORD id = e->IsGroup() ? e->info.GroupId : e->IsPerson() ? e->info.PersonId : 0;
    if (id > largest) largest = id;
  }
  return largest == 0xFFFFFFFFu ? 0 : largest + 1;
}

bool AddUnique(OXObList& list, PGEntry* entry) {
  if (!entry || list.FindItem(entry)) return false;
  return list.AppendItem(entry) != nullptr;
}

void ExpandEntries(const OXObList& selected, const OXObList& book, OXObList& result, bool keepGroups) {
  for (POSITION pos = selected.FirstPosition(); pos;) {
    PGEntry* e = selected.Next<PGEntry>(pos);
    if (!e) continue;
    if (e->IsGroup()) {
      if (keepGroups) result.AppendItem(e);
      for (POSITION bp = book.FirstPosition(); bp;) {
        PGEntry* m = book.Next<PGEntry>(bp);
        if (m && m->IsGroupedPerson() && m->info.GroupId == e->info.GroupId) AddUnique(result, m);
      }
    } else if (e->IsGroupedPerson()) {
      AddUnique(result, e);
    } else {
      result.AppendItem(e);
    }
  }
}

}  // namespace fax
