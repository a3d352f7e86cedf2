// The configured Windows version, last error, critical sections, atoms, ticks and time.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include "support/testroot.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"
#include "support/testroot.h"

namespace plat::internal {
// Exercises the services that hold state outside any one object: the reported Windows version, the
// last error, locks, the atom table and the clock. The version comes from a setting made by call,
// then from the QUADRELL_WINVER variable, then from a built-in NT 4.0, and its fixture puts both
// sources back after each test. Atoms are kept in the root folder's store, so their tests switch
// the root and the boot identity and start child processes to act as other programs of the
// session. The reset declared here is called directly by one test, without changing the root.
void ResetSystem();
}

namespace {

// The variable and the setting belong to the whole process and would leak into later tests. Set-up
// clears the variable as well, since the process may have inherited one from its environment.
class Version : public testing::Test {
 protected:
  void SetUp() override { unsetenv("QUADRELL_WINVER"); }
  void TearDown() override {
    unsetenv("QUADRELL_WINVER");
    // Platform -1 means no setting, so the version is again taken from the environment or the
    // default.
    PlatSetWindowsVersion(-1, 0, 0, FALSE);
  }
  static bool Read(OSVERSIONINFOA* v) {
    // Filled with a pattern so that the fields compared later must have been written by the call.
    // The size goes in afterwards, because the call refuses a structure with a wrong size.
    memset(v, 0x5A, sizeof *v);
    v->dwOSVersionInfoSize = sizeof *v;
    return GetVersionExA(v) != FALSE;
  }
};

TEST_F(Version, SettingThenEnvironmentThenNt4) {
  struct Case {
    const char* env;  // QUADRELL_WINVER, or null
    LONG platform;    // PlatSetWindowsVersion platform, -1 = none
    DWORD major, minor;
    DWORD wantPlatform, wantMajor, wantMinor, wantBuild;
  };
  // The variable reads platform.major.minor, and all three numbers are required. On the Windows 95
  // line the build number also packs the version: 0x040A07CE is major 4, minor 0x0A = 10 and build
  // 0x07CE = 1998. A version without a known build, such as 6.0, reports build 0.
  const Case cases[] = {
      {nullptr, -1, 0, 0, VER_PLATFORM_WIN32_NT, 4, 0, 1381},
      {"2.5.0", -1, 0, 0, VER_PLATFORM_WIN32_NT, 5, 0, 2195},
      {"2.5.1", -1, 0, 0, VER_PLATFORM_WIN32_NT, 5, 1, 2600},
      {"2.3.51", -1, 0, 0, VER_PLATFORM_WIN32_NT, 3, 51, 1057},
      {"1.4.10", -1, 0, 0, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A07CE},
      {"0.3.10", -1, 0, 0, VER_PLATFORM_WIN32s, 3, 10, 0},
      {"2.5", -1, 0, 0, VER_PLATFORM_WIN32_NT, 4, 0, 1381},    // malformed: the default
      {"2.5.0x", -1, 0, 0, VER_PLATFORM_WIN32_NT, 4, 0, 1381},
      {"", -1, 0, 0, VER_PLATFORM_WIN32_NT, 4, 0, 1381},
      {"2.5.0", VER_PLATFORM_WIN32_WINDOWS, 4, 0, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x040003B6},  // setting wins
      {nullptr, VER_PLATFORM_WIN32_NT, 6, 0, VER_PLATFORM_WIN32_NT, 6, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.env ? c.env : "(none)") << " / " << c.platform);
    if (c.env)
      setenv("QUADRELL_WINVER", c.env, 1);
    else
      unsetenv("QUADRELL_WINVER");
    PlatSetWindowsVersion(c.platform, c.major, c.minor, FALSE);
    OSVERSIONINFOA v;
    ASSERT_TRUE(Read(&v));
    EXPECT_EQ(v.dwPlatformId, c.wantPlatform);
    EXPECT_EQ(v.dwMajorVersion, c.wantMajor);
    EXPECT_EQ(v.dwMinorVersion, c.wantMinor);
    EXPECT_EQ(v.dwBuildNumber, c.wantBuild);
    EXPECT_EQ(v.szCSDVersion[0], 0);
  }
}

TEST_F(Version, WrongStructureSizeAndFailureRequest) {
  OSVERSIONINFOA v{};
  // The ANSI structure has 148 bytes: 147 is one short, 156 is the size of the extended ANSI
  // structure and 276 that of the wide one. Larger sizes are refused like smaller ones.
  for (DWORD size : {0u, 147u, 156u, 276u}) {
    v.dwOSVersionInfoSize = size;
    EXPECT_FALSE(GetVersionExA(&v)) << size;
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
  }
  EXPECT_FALSE(GetVersionExA(nullptr));

  // The last argument asks for failure: the version given with it is not reported, and the size
  // that Read fills in is right, so the request alone makes the call fail.
  PlatSetWindowsVersion(VER_PLATFORM_WIN32_NT, 5, 0, TRUE);
  EXPECT_FALSE(Read(&v));
  EXPECT_FALSE(Read(&v));  // stays failing until changed
  PlatSetWindowsVersion(-1, 0, 0, FALSE);
  ASSERT_TRUE(Read(&v));
  EXPECT_EQ(v.dwMajorVersion, 4u);
}

// A new root forgets the version setting, the last error and a pending allocation
// fault (the atoms are in the root's store).
TEST_F(Version, ResetRestoresTheDefaults) {
  PlatSetWindowsVersion(VER_PLATFORM_WIN32_NT, 5, 0, FALSE);
  SetLastError(5);
  // Leaves an allocation fault pending. The GlobalAlloc at the end succeeds only if the reset has
  // removed it.
  PlatGlobalFailAfter(0);
  plat::internal::ResetSystem();
  // Checked first, before another call can change the last error.
  EXPECT_EQ(GetLastError(), 0u);

  OSVERSIONINFOA v;
  ASSERT_TRUE(Read(&v));
  EXPECT_EQ(v.dwMajorVersion, 4u);
  HGLOBAL h = GlobalAlloc(GHND, 4);
  EXPECT_NE(h, 0u);
  GlobalFree(h);
}

TEST(LastError, IsPerThreadAndSharedWithTheEngineCall) {
  SetLastError(5);
  EXPECT_EQ(GetLastError(), 5u);
  EngSetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  // A value no step sets, so the 0 expected below must come from the thread: a new thread starts
  // without an error.
  DWORD seen = 99;
  // Joined at once, so seen can be read without a race, and the 7 set inside must not show up in
  // this thread.
  std::thread([&] {
    seen = GetLastError();
    SetLastError(7);
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    // Entering twice would hang with a lock that is not recursive, and each entry needs its own
    // leave. The counter is read and written in separate statements, so threads that overlapped
    // would lose increments and miss 4 * 2000 = 8000.
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; i++) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        long v = counter;
        counter = v + 1;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 8000);
  DeleteCriticalSection(&cs);
  EXPECT_EQ(cs.impl, nullptr);
}

TEST(Network, NoDriveIsConnected) {
  WCHAR remote[64];
  DWORD cch = 64;
  EXPECT_EQ(WNetGetConnectionW(u"Z:", remote, &cch), static_cast<DWORD>(ERROR_NOT_CONNECTED));
}

TEST(Atoms, CaseInsensitiveAndReferenceCounted) {
  ATOM a = GlobalAddAtomW(u"QuadrellFax");
  // Named atoms are numbered from 0xC000 up, which keeps them apart from integer atoms.
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtomW(u"QUADRELLFAX"), a);
  EXPECT_EQ(GlobalFindAtomW(u"quadrellfax"), a);
  ATOM b = GlobalAddAtomW(u"Other");
  EXPECT_NE(b, a);

  // The two adds above made two references, and looking the atom up adds none, so the first delete
  // leaves one.
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomW(u"QuadrellFax"), a);  // one reference left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomW(u"QuadrellFax"), 0);
  EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GlobalDeleteAtom(a), a);  // gone: the failure returns the atom

  // Integer atoms stand for themselves.
  EXPECT_EQ(GlobalAddAtomW(u"#123"), 123);
  EXPECT_EQ(GlobalFindAtomW(u"#123"), 123);
  EXPECT_EQ(GlobalDeleteAtom(123), 0);
  // 49152 is 0xC000, the first number of the named range.
  EXPECT_EQ(GlobalAddAtomW(u"#49152"), 0);  // above the integer range
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
  EXPECT_EQ(GlobalAddAtomW(nullptr), 0);
  // 255 characters is the longest name accepted: 256 fail, and the same text less one character
  // succeeds.
  std::u16string tooLong(256, u'a');
  EXPECT_EQ(GlobalAddAtomW(tooLong.c_str()), 0);
  EXPECT_NE(GlobalAddAtomW(tooLong.substr(1).c_str()), 0);
}

// The table is the user's login session's: it outlives the process that added an
// atom (it is in the root's store), and a new boot starts empty and ends the old one.
TEST(Atoms, LastForTheLoginSession) {
  const std::string root = plat::RootFolder();
  ATOM mark = GlobalAddAtomW(u"Session Mark");
  ASSERT_NE(mark, 0);
  ASSERT_TRUE(PlatSetRoot(root.c_str()));  // as a new program of the session sees it
  EXPECT_EQ(GlobalFindAtomW(u"session mark"), mark);

  PlatSetBootId("the next boot");
  // The same root under another boot identity shows an empty table.
  EXPECT_EQ(GlobalFindAtomW(u"Session Mark"), 0);
  // Getting the number of mark again shows that numbering restarts with the session, so an atom
  // value must not be kept across a boot.
  EXPECT_EQ(GlobalAddAtomW(u"Other"), mark) << "numbers are per session";
  // Null goes back to the system's own boot identity, but the table of that first session has
  // already been ended and does not return.
  PlatSetBootId(nullptr);
  EXPECT_EQ(GlobalFindAtomW(u"Session Mark"), 0) << "a later boot ended the session";

  PlatSetBootId("the next boot");
  ASSERT_TRUE(PlatSetRoot(root.c_str()));  // and the root's reset restores the system's boot
  EXPECT_EQ(GlobalFindAtomW(u"Other"), 0);
}

// Reference counts are the session's: two processes' references keep one atom.
TEST(Atoms, ReferencesOfOtherProcessesCount) {
  const std::string child = testsupport::BinDir() + "/store_child", root = plat::RootFolder();
  // The child adds the name twice and exits, leaving 2 references. The add below makes 3, the
  // delete here 2, the child's delete 1, and the last delete here removes the atom.
  ASSERT_EQ(testsupport::RunProcesses({{child, root, "atom-add:Shared", "atom-add:Shared"}}), std::vector<int>{0});
  ATOM shared = GlobalFindAtomW(u"Shared");
  ASSERT_NE(shared, 0);
  EXPECT_EQ(GlobalAddAtomW(u"SHARED"), shared);
  EXPECT_EQ(GlobalDeleteAtom(shared), 0);
  EXPECT_EQ(testsupport::RunProcesses({{child, root, "atom-delete:Shared"}}), std::vector<int>{0});
  EXPECT_EQ(GlobalFindAtomW(u"Shared"), shared) << "one reference is left";
  EXPECT_EQ(GlobalDeleteAtom(shared), 0);
  EXPECT_EQ(GlobalFindAtomW(u"Shared"), 0);
  // Exit code 10 is the child's answer when the atom is no longer there.
  EXPECT_EQ(testsupport::RunProcesses({{child, root, "atom-delete:Shared"}}), std::vector<int>{10});
}

TEST(Clock, TicksAdvanceAndTimeIsSane) {
  DWORD t0 = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  DWORD t1 = GetTickCount();
  // Asks for 25 of the 30 ms slept, which leaves room for a coarse tick. The unsigned difference
  // stays right even if the counter wraps to 0 between the two reads.
  EXPECT_GE(t1 - t0, 25u);

  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  // Only ranges are checked, because the two times were read one after the other and may differ by
  // a time zone.
  for (const SYSTEMTIME& st : {local, utc}) {
    EXPECT_GE(st.wYear, 2020);
    EXPECT_TRUE(st.wMonth >= 1 && st.wMonth <= 12);
    EXPECT_TRUE(st.wDay >= 1 && st.wDay <= 31);
    EXPECT_LE(st.wDayOfWeek, 6);
    EXPECT_LE(st.wHour, 23);
    EXPECT_LE(st.wMinute, 59);
    EXPECT_LE(st.wSecond, 59);
    EXPECT_LE(st.wMilliseconds, 999);
  }
}

}  // namespace
