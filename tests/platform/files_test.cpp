// Files under the root folder: path mapping, folder names, handles and their
// dispositions, the HFILE calls, the simulated full disk, drives and the root switch.
#include <gtest/gtest.h>
#include <plat/win32.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/testroot.h"

namespace {

using testsupport::ReadHostFile;
using testsupport::W;
using testsupport::WriteHostFile;

// Asks the platform on each call because tests can switch the root while they run.
std::string Root() { return plat::RootFolder(); }

// Creates a file through the platform and writes `data` into it.
void MakeFile(const char* name, const std::string& data) {
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  // An ASSERT in a helper ends the helper only. The calling test goes on, so a failed setup can
  // show up there as further failures.
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr));
  ASSERT_TRUE(CloseHandle(h));
}

// Drive C is the root folder itself, while any other letter gets a folder of its own: D:\data goes
// to /drive-d/data. A trailing separator is dropped, and a path without a letter is taken as on C.
TEST(PathMapping, DrivesSeparatorsAndDots) {
  struct Case {
    const char* path;
    const char* underRoot;  // expected host path below the root folder
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\x.ini", "/windows/x.ini"},
      {"c:/Windows/SYSTEM32", "/windows/system32"},
      {"C:\\WINDOWS/system32\\spool/DRIVERS\\W32X86", "/windows/system32/spool/drivers/w32x86"},
      {"C:\\TEMP\\", "/temp"},
      {"C:", ""},
      {"C:\\", ""},
      {"C:\\WINDOWS\\..\\TEMP\\.\\f", "/temp/f"},
      {"C:\\..\\..\\x", "/x"},  // never above the drive
      {"C:\\NoDir\\..\\TEMP\\x", "/temp/x"},  // dots are lexical: NoDir need not exist
      {"\\WINDOWS\\a", "/windows/a"},
      {"D:\\data\\f.txt", "/drive-d/data/f.txt"},
      {"z:/", "/drive-z"},
      {"C:\\WINDOWS\\NewDir\\File.TXT", "/windows/NewDir/File.TXT"},  // new parts keep their spelling
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::HostPath(c.path), Root() + c.underRoot);
    // The narrow and the wide overload must agree on each case.
    EXPECT_EQ(plat::HostPath(W(c.path).c_str()), Root() + c.underRoot);
  }
  EXPECT_EQ(plat::HostPath(""), "");
  // Null is treated like an empty path, and neither maps to the root folder.
  EXPECT_EQ(plat::HostPath(static_cast<const WCHAR*>(nullptr)), "");
}

TEST(PathMapping, ExistingSpellingIsFoundIgnoringCaseAndExactWins) {
  WriteHostFile(Root() + "/windows/Quadrell.INI", "a");
  WriteHostFile(Root() + "/windows/Sub Dir/Deep.txt", "b");
  // The two files differ only in case, so this test needs a host file system that tells them
  // apart.
  WriteHostFile(Root() + "/windows/abc", "lower");
  WriteHostFile(Root() + "/windows/ABC", "upper");
  struct Case {
    const char* path;
    const char* underRoot;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\QUADRELL.ini", "/windows/Quadrell.INI"},
      {"c:/windows/quadrell.ini", "/windows/Quadrell.INI"},
      {"C:\\windows\\SUB DIR\\deep.TXT", "/windows/Sub Dir/Deep.txt"},
      {"C:\\windows\\sub dir\\New.txt", "/windows/Sub Dir/New.txt"},
      {"C:\\WINDOWS\\abc", "/windows/abc"},
      {"C:\\WINDOWS\\ABC", "/windows/ABC"},
      // Of several spellings on disk, the lower-case one is taken.
      {"C:\\WINDOWS\\aBc", "/windows/abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::HostPath(c.path), Root() + c.underRoot);
  }
  // Letters outside ASCII fold too.
  WriteHostFile(Root() + "/windows/\u00c4rger.txt", "c");
  EXPECT_EQ(plat::HostPath(W("C:\\WINDOWS\\\u00e4RGER.TXT").c_str()), Root() + "/windows/\u00c4rger.txt");
  // Opening through another spelling reads the existing file.
  HANDLE h = CreateFileW(W("C:\\Windows\\sub dir\\DEEP.TXT").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[4] = {};
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "b");
  CloseHandle(h);
}

// Each lookup asks the disk afresh: a file that appears, is renamed or gains an exact
// spelling after earlier lookups is found as it now stands, in drive and host paths.
TEST(PathMapping, LookupsFollowChangesOnDisk) {
  const std::string dir = Root() + "/windows";
  // A host path through the wrong-cased folders, with a dot-dot in it, must resolve to the same
  // file as the drive path.
  const std::string host = Root() + "/TEMP/../WINDOWS/Book.dat";  // folders mis-cased
  struct Step {
    const char* from;    // renamed to `to` on the host, or removed when `to` is nullptr
    const char* to;      // made on the host below the folder unless renamed
    const char* found;   // what both paths resolve to below the folder
    bool exists;
  };
  // The steps depend on their order, each starting from the files the one before left. After the
  // fourth, book.Dat and Book.dat exist side by side; removing Book.dat in the fifth brings the
  // lookup back to book.Dat.
  const Step steps[] = {
      {nullptr, nullptr, "Book.dat", false},  // new: kept as given by the drive path
      {nullptr, "BOOK.DAT", "BOOK.DAT", true},
      {"BOOK.DAT", "book.Dat", "book.Dat", true},  // renamed
      {nullptr, "Book.dat", "Book.dat", true},     // the exact spelling wins
      {"Book.dat", nullptr, "book.Dat", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.found);
    if (s.from && s.to) {
      // Renames and removals go straight to the host, so the platform is not told of them. A
      // remembered lookup would give the old name here.
      ASSERT_EQ(rename((dir + "/" + s.from).c_str(), (dir + "/" + s.to).c_str()), 0);
    } else if (s.from) {
      ASSERT_EQ(unlink((dir + "/" + s.from).c_str()), 0);
    } else if (s.to) {
      WriteHostFile(dir + "/" + s.to, s.to);
    }
    EXPECT_EQ(plat::HostPath("C:\\WINDOWS\\Book.dat"), dir + "/" + s.found);
    EXPECT_EQ(plat::HostPath(host), dir + "/" + s.found);
    // Asks with a third spelling, so existence too is decided without regard to case.
    EXPECT_EQ(GetFileAttributesA("C:\\windows\\BOOK.dat") != INVALID_FILE_ATTRIBUTES, s.exists);
  }
}

// Links are followed when a file is opened or its attributes read, not when it is
// deleted; a dangling one names no file to open.
TEST(PathMapping, SymbolicLinks) {
  WriteHostFile(Root() + "/temp/target.ini", "t");
  // One link leads to a file, one to a folder and one to nothing; the checks below take them in
  // that order.
  ASSERT_EQ(symlink((Root() + "/temp/target.ini").c_str(), (Root() + "/windows/link.ini").c_str()), 0);
  ASSERT_EQ(symlink((Root() + "/temp").c_str(), (Root() + "/windows/folder").c_str()), 0);
  ASSERT_EQ(symlink((Root() + "/temp/none").c_str(), (Root() + "/windows/dangling").c_str()), 0);

  // A link reports the attributes of what it leads to, so the link to a folder below counts as a
  // directory.
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\LINK.INI"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\Folder"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  HANDLE h = CreateFileA("C:\\WINDOWS\\Link.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char c = 0;
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(c, 't');
  CloseHandle(h);
  EXPECT_EQ(CreateFileA("C:\\WINDOWS\\folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileA("C:\\WINDOWS\\dangling", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(DeleteFileA("C:\\WINDOWS\\LINK.ini"));
  // symlink_status looks at the link itself. A plain exists() follows links and would answer for
  // the target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Root() + "/windows/link.ini")));
  EXPECT_EQ(ReadHostFile(Root() + "/temp/target.ini"), "t");
}

TEST(PathMapping, HostAndRelativePaths) {
  std::string host = Root() + "/temp/host.txt";
  // An absolute host path comes back unchanged even though the file does not exist.
  EXPECT_EQ(plat::HostPath(host), host);
  WriteHostFile(Root() + "/windows/rel.txt", "r");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The working folder belongs to the whole process. Both results are therefore collected first
  // and compared only after it has been put back.
  ASSERT_EQ(chdir((Root() + "/windows").c_str()), 0);
  // Goes down into system32 and out again, then finds the lower-case rel.txt through the
  // upper-case name.
  std::string rel = plat::HostPath("system32\\..\\REL.TXT");
  DWORD attrs = GetFileAttributesA("rel.txt");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(rel, Root() + "/windows/rel.txt");
  EXPECT_EQ(attrs, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
}

TEST(FolderNames, StringsAndBufferSizes) {
  struct Case {
    const char* what;
    const char* text;
    // GetTempPath takes the size before the buffer, the other calls take it after. Wrapping them
    // gives all rows one signature; a null ansi entry skips the narrow checks.
    UINT (*wide)(WCHAR*, UINT);
    UINT (*ansi)(char*, UINT);
  };
  const Case cases[] = {
      {"windows", "C:\\WINDOWS", [](WCHAR* b, UINT n) { return GetWindowsDirectoryW(b, n); },
       [](char* b, UINT n) { return GetWindowsDirectoryA(b, n); }},
      {"system", "C:\\WINDOWS\\system32", [](WCHAR* b, UINT n) { return GetSystemDirectoryW(b, n); }, nullptr},
      {"temp", "C:\\TEMP\\", [](WCHAR* b, UINT n) { return static_cast<UINT>(GetTempPathW(n, b)); },
       [](char* b, UINT n) { return static_cast<UINT>(GetTempPathA(n, b)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UINT len = static_cast<UINT>(strlen(c.text));
    WCHAR w[64];
    // Success returns the length without the terminator, a short buffer the size with it. For
    // C:\WINDOWS, 11 characters of room give 10 and 10 give 11, so a result not below the size
    // passed means failure.
    EXPECT_EQ(c.wide(w, len + 1), len);  // exactly fits
    EXPECT_EQ(plat::WideToUtf8(w), c.text);
    // A marker in the first place shows whether the failing call wrote to the buffer.
    w[0] = u'#';
    EXPECT_EQ(c.wide(w, len), len + 1);  // one short: the size needed, buffer untouched
    EXPECT_EQ(w[0], u'#');
    // No buffer and size 0 is the query for the needed size.
    EXPECT_EQ(c.wide(nullptr, 0), len + 1);
    if (c.ansi) {
      char a[64];
      EXPECT_EQ(c.ansi(a, sizeof a), len);
      EXPECT_STREQ(a, c.text);
      EXPECT_EQ(c.ansi(a, 1), len + 1);
    }
  }
  // The folders exist where the names point.
  EXPECT_EQ(GetFileAttributesW(W("C:\\TEMP\\").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86"),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST(CreateFile, Dispositions) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;    // last error after the call
    long sizeAfter; // -1: no file afterwards
  };
  // Existing files start with the 5 bytes of "hello", so a size of 5 afterwards means untouched
  // and 0 means emptied or new. ERROR_ALREADY_EXISTS goes with a successful open for CREATE_ALWAYS
  // and OPEN_ALWAYS. The values 0 and 6 lie just outside the valid dispositions.
  const Case cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
      {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
      {0, true, false, ERROR_INVALID_PARAMETER, 5},
      {6, false, false, ERROR_INVALID_PARAMETER, -1},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
    // Each case has its own file name, so no case finds a file left by another.
    std::string name = "C:\\TEMP\\disp" + std::to_string(i++) + ".dat";
    if (c.exists) MakeFile(name.c_str(), "hello");
    // The odd value shows that a successful call sets the last error itself: the cases expecting
    // ERROR_SUCCESS would otherwise still read 12345.
    SetLastError(12345);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, 0);
    // Checked right after the call, before closing the handle or reading the size can change the
    // last error.
    EXPECT_LAST_ERROR(c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    PlatFileStat st{};
    if (c.sizeAfter < 0) {
      EXPECT_FALSE(PlatStatA(name.c_str(), &st));
    } else {
      ASSERT_TRUE(PlatStatA(name.c_str(), &st));
      EXPECT_EQ(st.size, static_cast<uint64_t>(c.sizeAfter));
    }
  }
}

TEST(CreateFile, Refusals) {
  MakeFile("C:\\TEMP\\ro.txt", "x");
  // The host's permission bits stand for the read-only attribute, which the last check of this
  // test reads back.
  ASSERT_EQ(chmod((Root() + "/temp/ro.txt").c_str(), 0444), 0);
  struct Case {
    const char* name;
    DWORD access;
    DWORD disposition;
    DWORD error;
  };
  // A missing folder and a missing file give different errors. CREATE_ALWAYS is refused on the
  // read-only file even with read access, since it would empty it. TRUNCATE_EXISTING without write
  // access is a parameter error, although x.txt does not exist either.
  const Case cases[] = {
      {"C:\\NoSuchDir\\f.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\NoSuchDir\\f.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\TEMP\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\WINDOWS", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\TEMP\\ro.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\TEMP\\ro.txt", GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"C:\\TEMP\\x.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CreateFileA(c.name, c.access, 0, nullptr, c.disposition, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(c.error);
  }
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
  // The read-only file still opens for reading.
  HANDLE h = CreateFileA("C:\\TEMP\\ro.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

TEST(FileHandle, ReadWriteSeekAndSize) {
  HANDLE h = CreateFileW(W("C:\\TEMP\\rw.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  // From here the position matters: the seek to 2 and the read of "cd" leave it at 4, one back is
  // 3, and one before the end is 5.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  char buf[8] = {};
  ASSERT_TRUE(ReadFile(h, buf, 2, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "cd");
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 3u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 5u);
  // Cuts the file at the current position, 5, so "abcdef" becomes "abcde".
  EXPECT_TRUE(SetEndOfFile(h));
  // Preset so that the 0 expected below must come from the call.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);

  // A seek before the start fails and leaves the position alone.
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_LAST_ERROR(ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);
  // 64-bit positions through the high part.
  LONG hi = 1;
  // A high part of 1 with a low part of 0 is position 4 GiB. The call returns the low part and
  // puts the high part back into hi.
  EXPECT_EQ(SetFilePointer(h, 0, &hi, FILE_BEGIN), 0u);
  EXPECT_EQ(hi, 1);
  // Moving far past the end did not make the file longer: the end is still at 5.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), 5u);

  // At the end a read succeeds with nothing.
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  FILETIME created{}, written{};
  EXPECT_TRUE(GetFileTime(h, &created, nullptr, &written));
  // After 1 January 2020 in 100 ns steps since 1601.
  uint64_t w = (uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  EXPECT_GT(w, 132223104000000000ULL);
  // A time set through the handle comes back to the 100 ns; one not given stays.
  FILETIME accessed{}, set{0x12345678u, 0x01D00000u};
  // Read before the change, to show below that setting the write time alone does not move the
  // access time.
  ASSERT_TRUE(GetFileTime(h, nullptr, &accessed, nullptr));
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
  FILETIME now{}, still{};
  ASSERT_TRUE(GetFileTime(h, nullptr, &still, &now));
  EXPECT_EQ(now.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(now.dwHighDateTime, set.dwHighDateTime);
  EXPECT_EQ(still.dwLowDateTime, accessed.dwLowDateTime);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadHostFile(Root() + "/temp/rw.bin"), "abcde");

  // A closed or foreign handle is refused.
  for (HANDLE bad : {h, HANDLE(0), INVALID_HANDLE_VALUE, HANDLE(0x1234)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ReadFile(bad, buf, 1, &n, nullptr));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(bad, buf, 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_FALSE(CloseHandle(bad));
  }
}

TEST(FileHandle, AccessIsEnforcedAndDeleteOnClose) {
  HANDLE w = CreateFileA("C:\\TEMP\\acc.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  char c = 0;
  DWORD n = 0;
  // GENERIC_WRITE alone does not include reading, and the read-only handle below may neither
  // write, cut the file nor set its times.
  EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
  EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
  CloseHandle(w);
  HANDLE r = CreateFileA("C:\\TEMP\\acc.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(r));
  FILETIME t1{};
  EXPECT_FALSE(SetFileTime(r, nullptr, nullptr, &t1));
  EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
  CloseHandle(r);

  // The file is visible while the handle is open and disappears when it is closed, without a
  // DeleteFile call.
  HANDLE t = CreateFileA("C:\\TEMP\\gone.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, 0);
  ASSERT_NE(t, INVALID_HANDLE_VALUE);
  EXPECT_NE(GetFileAttributesA("C:\\TEMP\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
  CloseHandle(t);
  EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
}

TEST(DiskFull, WritesStopWhereTheSpaceEnds) {
  HANDLE h = CreateFileA("C:\\TEMP\\full.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  PlatSetDiskSpace(10);
  struct Step {
    DWORD ask;
    BOOL ok;
    DWORD written;
  };
  // With 10 bytes of space, the first write takes 6 and the empty one costs nothing. The next asks
  // for 6, stores the remaining 4 and fails, and the last stores none. The file ends up as
  // "012345" followed by "0123".
  const Step steps[] = {{6, TRUE, 6}, {0, TRUE, 0}, {6, FALSE, 4}, {1, FALSE, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ask);
    // Preset so that a count of 0 must have been stored by the call, also when it fails.
    DWORD n = 99;
    EXPECT_EQ(WriteFile(h, "0123456789", s.ask, &n, nullptr), s.ok);
    EXPECT_EQ(n, s.written);
    if (!s.ok) {
      EXPECT_LAST_ERROR(ERROR_DISK_FULL);
    }
  }
  CloseHandle(h);
  EXPECT_EQ(ReadHostFile(Root() + "/temp/full.bin"), "0123450123");

  // _lwrite shares the space and fails the Windows way on a short write.
  HFILE f = _lcreat("C:\\TEMP\\full2.bin", 0);
  ASSERT_NE(f, HFILE_ERROR);
  // Three bytes: "ab" leaves one, so of "cd" just the "c" is stored. That is why the file reads
  // "abcef" at the end.
  PlatSetDiskSpace(3);
  EXPECT_EQ(_lwrite(f, "ab", 2), 2u);
  // Unlike WriteFile, this call has no separate count, so a partly stored block is reported as an
  // error.
  EXPECT_EQ(_lwrite(f, "cd", 2), static_cast<UINT>(HFILE_ERROR));
  EXPECT_LAST_ERROR(ERROR_DISK_FULL);
  DWORD spc = 0, bps = 0, freeClusters = 9, total = 0;
  EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeClusters, &total));
  EXPECT_EQ(freeClusters, 0u);
  // A negative value lifts the limit, and the same handle can write again.
  PlatSetDiskSpace(-1);
  EXPECT_EQ(_lwrite(f, "ef", 2), 2u);
  _lclose(f);
  EXPECT_EQ(ReadHostFile(Root() + "/temp/full2.bin"), "abcef");

  // A new root forgets the limit.
  PlatSetDiskSpace(0);
  testsupport::MakeFreshRoot();
  f = _lcreat("C:\\TEMP\\after.bin", 0);
  EXPECT_EQ(_lwrite(f, "ok", 2), 2u);
  _lclose(f);
}

TEST(Hfile, OpenFileLopenLcreat) {
  HFILE f = _lcreat("C:\\WINDOWS\\book.fdb", 0);
  ASSERT_NE(f, HFILE_ERROR);
  // The 8 bytes contain a zero in the middle, so the length must decide what is written. Offset 5
  // is the first byte after that zero.
  EXPECT_EQ(_lwrite(f, "1.00\0xyz", 8), 8u);
  EXPECT_EQ(_llseek(f, 5, FILE_BEGIN), 5);
  char buf[8] = {};
  // Asking for 8 bytes with 3 left returns 3, which is not an error.
  EXPECT_EQ(_lread(f, buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "xyz");
  EXPECT_EQ(_llseek(f, 0, FILE_END), 8);
  // From position 8, nine back would be before the start.
  EXPECT_EQ(_llseek(f, -9, FILE_CURRENT), HFILE_ERROR);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);

  struct Case {
    const char* name;
    int mode;
    bool opens;
    DWORD error;
  };
  // The sharing bits may be added to the access mode without harm, but 3 is not one of the access
  // modes.
  const Case cases[] = {
      {"c:\\windows\\BOOK.FDB", OF_READ, true, 0},
      {"C:\\WINDOWS\\book.fdb", OF_READWRITE | OF_SHARE_DENY_WRITE, true, 0},
      {"C:\\WINDOWS\\none.fdb", OF_READWRITE, false, ERROR_FILE_NOT_FOUND},
      {"C:\\WINDOWS\\book.fdb", 3, false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HFILE g = _lopen(c.name, c.mode);
    EXPECT_EQ(g != HFILE_ERROR, c.opens);
    if (g != HFILE_ERROR) {
      EXPECT_EQ(_lread(g, buf, 4), 4u);
      _lclose(g);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // A read-only handle cannot write.
  f = _lopen("C:\\WINDOWS\\book.fdb", OF_READ);
  EXPECT_EQ(_lwrite(f, "x", 1), static_cast<UINT>(HFILE_ERROR));
  _lclose(f);

  // OpenFile: OF_EXIST only asks; OF_CREATE truncates; failures fill nErrCode.
  OFSTRUCT of;
  HFILE e = OpenFile("C:\\WINDOWS\\book.fdb", &of, OF_EXIST);
  // The value returned for OF_EXIST tells that the file exists; it must not be used as a handle.
  EXPECT_NE(e, HFILE_ERROR);
  EXPECT_FALSE(CloseHandle(static_cast<HANDLE>(e)));  // already closed
  EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
  // The path is stored in the form the caller gave, not as the host path.
  EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\book.fdb");
  EXPECT_EQ(OpenFile("C:\\WINDOWS\\nothing.bdd", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenFile("C:\\NoDir\\x.bdd", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_PATH_NOT_FOUND);
  HFILE c = OpenFile("C:\\WINDOWS\\book.fdb", &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(c, HFILE_ERROR);
  EXPECT_EQ(_lwrite(c, "new", 3), 3u);
  _lclose(c);
  // The file held 8 bytes before; just "new" remains, so OF_CREATE emptied it.
  EXPECT_EQ(ReadHostFile(Root() + "/windows/book.fdb"), "new");
  HFILE r = OpenFile("C:\\WINDOWS\\book.fdb", &of, OF_READ);
  EXPECT_EQ(_lread(r, buf, sizeof buf), 3u);
  _lclose(r);

  // A long name is cut in the structure, not overrun.
  std::string longName = "C:\\TEMP\\" + std::string(200, 'n');
  EXPECT_EQ(OpenFile(longName.c_str(), &of, OF_EXIST), HFILE_ERROR);
  // The path is 8 + 200 = 208 characters, more than the field holds. The stored text stops one
  // short of the field's size to leave room for the terminator.
  EXPECT_EQ(strlen(of.szPathName), static_cast<size_t>(OFS_MAXPATHNAME - 1));

  // _lcreat with the read-only attribute gives a writable handle to a read-only file.
  HFILE ro = _lcreat("C:\\TEMP\\ro.fdb", 1);
  EXPECT_EQ(_lwrite(ro, "r", 1), 1u);
  _lclose(ro);
  EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\ro.fdb"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(_lopen("C:\\TEMP\\ro.fdb", OF_WRITE), HFILE_ERROR);
  EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
}

TEST(FileOps, DeleteMoveCopyAndFolders) {
  MakeFile("C:\\TEMP\\a.txt", "A");
  MakeFile("C:\\TEMP\\b.txt", "B");

  // B.TXT finds the existing b.txt, so without the replace flag the move is refused although the
  // spelling differs.
  EXPECT_FALSE(MoveFileExW(W("C:\\TEMP\\a.txt").c_str(), W("C:\\TEMP\\B.TXT").c_str(), 0));
  EXPECT_LAST_ERROR(ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(W("C:\\TEMP\\a.txt").c_str(), W("C:\\TEMP\\B.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
  // The replaced file keeps its own spelling, b.txt, and takes over the content of a.txt.
  EXPECT_EQ(ReadHostFile(Root() + "/temp/b.txt"), "A");
  EXPECT_FALSE(std::filesystem::exists(Root() + "/temp/a.txt"));
  // A change of spelling only.
  EXPECT_TRUE(MoveFileExW(W("C:\\TEMP\\b.txt").c_str(), W("C:\\TEMP\\Bee.TXT").c_str(), 0));
  // The new name resolves to the very file being moved. It must not be refused as already
  // existing, even without the replace flag.
  EXPECT_TRUE(MoveFileExW(W("C:\\TEMP\\bee.txt").c_str(), W("C:\\TEMP\\BEE.txt").c_str(), 0));
  EXPECT_TRUE(std::filesystem::exists(Root() + "/temp/BEE.txt"));
  EXPECT_FALSE(MoveFileExW(W("C:\\TEMP\\none").c_str(), W("C:\\TEMP\\x").c_str(), 0));
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileExW(W("C:\\TEMP\\BEE.txt").c_str(), W("C:\\NoDir\\x").c_str(), 0));
  EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);

  // CopyFile keeps the bytes and the modification time.
  std::string src = Root() + "/temp/BEE.txt";
  // A time far in the past, since a copy that took the current time could not match it by chance.
  timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
  // The last argument TRUE means do not overwrite. The same call is refused further down, once the
  // copy exists under another spelling.
  EXPECT_TRUE(CopyFileW(W("C:\\TEMP\\bee.txt").c_str(), W("C:\\WINDOWS\\copy.txt").c_str(), TRUE));
  PlatFileStat st{};
  ASSERT_TRUE(PlatStatA("C:\\WINDOWS\\copy.txt", &st));
  EXPECT_EQ(st.size, 1u);
  EXPECT_EQ(st.mtime, 1000000000);
  EXPECT_FALSE(CopyFileW(W("C:\\TEMP\\bee.txt").c_str(), W("C:\\WINDOWS\\COPY.TXT").c_str(), TRUE));
  EXPECT_LAST_ERROR(ERROR_FILE_EXISTS);
  MakeFile("C:\\TEMP\\c.txt", "CCC");
  EXPECT_TRUE(CopyFileW(W("C:\\TEMP\\c.txt").c_str(), W("C:\\WINDOWS\\COPY.TXT").c_str(), FALSE));
  // Overwriting through COPY.TXT went into the existing copy.txt and made no second file.
  EXPECT_EQ(ReadHostFile(Root() + "/windows/copy.txt"), "CCC");
  EXPECT_FALSE(CopyFileW(W("C:\\TEMP\\missing").c_str(), W("C:\\TEMP\\y").c_str(), FALSE));
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);

  struct DeleteCase {
    const char* name;
    BOOL ok;
    DWORD error;
  };
  // The order counts: the first row deletes the copy, so the second finds no file under the same
  // name.
  const DeleteCase deletes[] = {
      {"C:\\WINDOWS\\Copy.Txt", TRUE, 0},
      {"C:\\WINDOWS\\copy.txt", FALSE, ERROR_FILE_NOT_FOUND},
      {"C:\\NoDir\\copy.txt", FALSE, ERROR_PATH_NOT_FOUND},
      {"C:\\TEMP", FALSE, ERROR_ACCESS_DENIED},
  };
  for (const DeleteCase& d : deletes) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(DeleteFileA(d.name), d.ok);
    if (!d.ok) {
      EXPECT_EQ(GetLastError(), d.error);
    }
  }
  EXPECT_TRUE(DeleteFileW(W("c:/temp/C.TXT").c_str()));

  EXPECT_TRUE(CreateDirectoryW(W("C:\\TEMP\\Sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(W("C:\\temp\\sub").c_str(), nullptr));
  EXPECT_LAST_ERROR(ERROR_ALREADY_EXISTS);
  // Only the last part is created; a missing parent folder is an error.
  EXPECT_FALSE(CreateDirectoryW(W("C:\\TEMP\\a\\b").c_str(), nullptr));
  EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(W("C:\\TEMP\\SUB").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // A missing parent folder gives a different error from a missing file here as well.
  EXPECT_EQ(GetFileAttributesW(W("C:\\TEMP\\a\\b").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);
}

TEST(TempFileName, CreatesUniqueFilesOrFormatsTheGivenNumber) {
  WCHAR a[MAX_PATH], b[MAX_PATH];
  // The folder is given once with a trailing separator and once without; both must work, and the
  // two names must differ.
  UINT na = GetTempFileNameW(W("C:\\TEMP\\").c_str(), W("OXXD").c_str(), 0, a);
  UINT nb = GetTempFileNameW(W("C:\\TEMP").c_str(), W("OXXD").c_str(), 0, b);
  ASSERT_NE(na, 0u);
  ASSERT_NE(nb, 0u);
  EXPECT_NE(na, nb);
  std::string sa = plat::WideToUtf8(a);
  // The prefix is cut to three letters, so OXXD becomes OXX, followed by four hex digits and .TMP.
  // The digits therefore sit at positions 11 to 14 of the path.
  ASSERT_EQ(sa.size(), strlen("C:\\TEMP\\OXX1234.TMP"));
  EXPECT_EQ(sa.substr(0, 11), "C:\\TEMP\\OXX");
  EXPECT_EQ(sa.substr(15), ".TMP");
  // The returned number is the one in the file name, read back as hex.
  EXPECT_EQ(std::stoul(sa.substr(11, 4), nullptr, 16), na);
  EXPECT_NE(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(b), INVALID_FILE_ATTRIBUTES);

  // The name uses the low 16 bits, 234A, while the return value is the whole number 0x1234A.
  EXPECT_EQ(GetTempFileNameW(W("C:\\TEMP").c_str(), W("~x").c_str(), 0x1234A, a), 0x1234Au);
  EXPECT_EQ(plat::WideToUtf8(a), "C:\\TEMP\\~x234A.TMP");
  EXPECT_EQ(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing

  EXPECT_EQ(GetTempFileNameW(W("C:\\NoDir").c_str(), W("t").c_str(), 0, a), 0u);
  EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);
  // The folder name alone exceeds MAX_PATH, so the result could not fit the caller's buffer and
  // the call returns 0.
  std::u16string longDir = W("C:\\") + std::u16string(MAX_PATH, u'd');
  EXPECT_EQ(GetTempFileNameW(longDir.c_str(), W("t").c_str(), 5, a), 0u);
}

TEST(Drives, TypesAndFreeSpaceFollowTheSettings) {
  struct Case {
    const char* root;
    UINT type;
    BOOL freeOk;
    DWORD error;
  };
  // Compares the type and the free-space answer for one root, through the narrow and the wide type
  // call. A null root stands for the current drive and is tried with the narrow call only.
  auto check = [](const Case& c) {
    SCOPED_TRACE(c.root ? c.root : "(null)");
    EXPECT_EQ(GetDriveTypeA(c.root), c.type);
    if (c.root) {
      EXPECT_EQ(GetDriveTypeW(W(c.root).c_str()), c.type);
    }
    DWORD spc = 0, bps = 0, fc = 0, tc = 0;
    EXPECT_EQ(GetDiskFreeSpaceA(c.root, &spc, &bps, &fc, &tc), c.freeOk);
    if (c.freeOk) {
      // Sectors per cluster times bytes per sector must give clusters of 4096 bytes.
      EXPECT_EQ(spc * bps, 4096u);
      EXPECT_GT(tc, 0u);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
    }
  };
  // With no settings made, drive C alone exists. A root that starts with a digit is treated like a
  // missing drive.
  const Case defaults[] = {
      {"C:\\", DRIVE_FIXED, TRUE, 0},
      {"c:", DRIVE_FIXED, TRUE, 0},
      {nullptr, DRIVE_FIXED, TRUE, 0},
      {"D:\\", DRIVE_NO_ROOT_DIR, FALSE, ERROR_PATH_NOT_FOUND},
      {"1:\\", DRIVE_NO_ROOT_DIR, FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : defaults) check(c);

  // The last argument says whether the drive is ready. Unready drives keep their type but fail the
  // free-space call with ERROR_NOT_READY, and the letter may be given in either case.
  PlatSetDriveType('D', DRIVE_CDROM, FALSE);
  PlatSetDriveType('e', DRIVE_REMOVABLE, TRUE);
  PlatSetDriveType('C', DRIVE_FIXED, FALSE);
  const Case set[] = {
      {"D:\\", DRIVE_CDROM, FALSE, ERROR_NOT_READY},
      {"E:\\", DRIVE_REMOVABLE, TRUE, 0},
      {"C:\\", DRIVE_FIXED, FALSE, ERROR_NOT_READY},
  };
  for (const Case& c : set) check(c);
  // A drive that exists can hold files.
  MakeFile("E:\\data.bin", "e");
  EXPECT_EQ(ReadHostFile(Root() + "/drive-e/data.bin"), "e");

  // A new root also forgets the drive settings, so the defaults must hold again.
  testsupport::MakeFreshRoot();
  for (const Case& c : defaults) check(c);
}

TEST(Root, SwitchCreatesTheLayoutAndKeepsOpenHandles) {
  HANDLE h = CreateFileA("C:\\TEMP\\kept.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string oldRoot = Root();
  // Neither folder of this path exists yet, so the switch has to create the parent as well.
  std::string fresh = oldRoot + "-second/nested";
  ASSERT_TRUE(PlatSetRoot(fresh.c_str()));
  EXPECT_EQ(Root(), fresh);
  for (const char* sub : {"/windows", "/windows/system32/spool/drivers/w32x86", "/temp"}) {
    EXPECT_TRUE(std::filesystem::is_directory(fresh + sub)) << sub;
  }
  EXPECT_EQ(plat::HostPath("C:\\TEMP\\kept.txt"), fresh + "/temp/kept.txt");
  DWORD n = 0;
  // The handle stays tied to the file it opened: the text goes into the old root, although the
  // same path now maps into the new one.
  EXPECT_TRUE(WriteFile(h, "still", 5, &n, nullptr));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadHostFile(oldRoot + "/temp/kept.txt"), "still");
  EXPECT_FALSE(PlatSetRoot(""));
  EXPECT_FALSE(PlatSetRoot(nullptr));
  // A refused switch leaves the current root as it was.
  EXPECT_EQ(Root(), fresh);
  // The old root must be back in force before the second one is deleted, or the platform would be
  // left pointing at a removed folder.
  ASSERT_TRUE(PlatSetRoot(oldRoot.c_str()));
  std::filesystem::remove_all(oldRoot + "-second");
}

TEST(Stat, SizeAndModificationTime) {
  MakeFile("C:\\TEMP\\st.txt", "12345");
  std::string host = Root() + "/temp/st.txt";
  // The first entry is the access time and the second the modification time. They differ in the
  // fraction only, and st.mtime is expected in whole seconds.
  timespec times[2] = {{1234567890, 0}, {1234567890, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  PlatFileStat st{};
  // The wide call is asked with another spelling of the path and must find the same file.
  ASSERT_TRUE(PlatStatW(W("c:\\temp\\ST.TXT").c_str(), &st));
  EXPECT_EQ(st.size, 5u);
  EXPECT_EQ(st.mtime, 1234567890);
  EXPECT_FALSE(PlatStatA("C:\\TEMP\\none.txt", &st));
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
  // The file exists, so the failure here is due to the missing result structure.
  EXPECT_FALSE(PlatStatA("C:\\TEMP\\st.txt", nullptr));
}

}  // namespace
