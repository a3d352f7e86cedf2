// Printers, printer data, drivers and forms in the store.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <plat/win32.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"
#include "support/testroot.h"

using testsupport::W;

namespace {

// These tests drive the printer, printer data, driver and form calls against a real store under
// the test root and read the results back through the same calls. Each fixture test begins with
// "Laser One" installed and one open handle in h_, whose port is a host file below the root. Info
// and Forms wrap the two-step protocol of asking for the size and then fetching, and both work
// through h_. A test has to close the other handles it opens, because TearDown closes h_ and then
// expects the count of outstanding handles to be zero. The later tests bring in other processes, a
// fork and threads to check that the store can be shared.
class SpoolerTest : public testing::Test {
 protected:
  // The order matters: Install reads wport_, and the open needs the installed printer. If an
  // assertion here fails, the test body is skipped but TearDown still runs, which is why it checks
  // h_ first.
  void SetUp() override {
    port_ = plat::RootFolder() + "/port.prn";
    wport_ = W(port_.c_str());
    ASSERT_TRUE(Install(u"Laser One"));
    ASSERT_TRUE(OpenPrinterW(name_.data(), &h_, nullptr));
  }
  void TearDown() override {
    if (h_) ClosePrinter(h_);
    EXPECT_EQ(PlatPrinterHandlesOutstanding(), 0u);
  }

  // Printers made here differ in name alone; driver and port are the same for each. The result is
  // returned rather than asserted so that tests can also expect a refusal. The spec just points at
  // its strings, and wport_ is a member, so its text outlives the call.
  BOOL Install(const char16_t* name) {
    PlatPrinterSpec spec{name, u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\LASER.PDD",
                         u"C:\\DRV\\UICONFIG.DLL", wport_.c_str()};
    return PlatAddPrinter(&spec);
  }

  // GetPrinterW into a buffer of exactly the size it asks for.
  std::vector<BYTE> Info(DWORD level) {
    // The structure at the start of the buffer holds pointers to text and a devmode further on in
    // the same buffer. The caller must therefore keep the returned vector alive while it uses
    // them. Returning or moving the vector keeps its heap block and so these pointers; a copy
    // would still point into the old block.
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h_, level, nullptr, 0, &needed));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(h_, level, buf.data(), needed, &needed));
    return buf;
  }

  // The returned entries are copies, but their pName pointers lead into storage. They stay good
  // until storage is destroyed or passed to Forms again.
  std::vector<FORM_INFO_1W> Forms(std::vector<BYTE>* storage) {
    // The count starts at 7, so finding 0 after the refused call proves that the call wrote it.
    DWORD needed = 0, returned = 7;
    EXPECT_FALSE(EnumFormsW(h_, 1, nullptr, 0, &needed, &returned));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    storage->assign(needed, 0);
    EXPECT_TRUE(EnumFormsW(h_, 1, storage->data(), needed, &needed, &returned));
    auto* first = reinterpret_cast<FORM_INFO_1W*>(storage->data());
    return std::vector<FORM_INFO_1W>(first, first + returned);
  }

  std::u16string name_ = u"Laser One";
  std::string port_;
  std::u16string wport_;
  HANDLE h_ = 0;
};

TEST_F(SpoolerTest, OpenAndCloseHandles) {
  std::u16string upper = u"LASER ONE", missing = u"Laser Two";
  // A recognisable junk value shows that a failed open clears the handle instead of leaving it
  // alone.
  HANDLE h = 0xdead;
  EXPECT_FALSE(OpenPrinterW(missing.data(), &h, nullptr));
  EXPECT_EQ(h, 0u);
  EXPECT_LAST_ERROR(ERROR_INVALID_PRINTER_NAME);

  // Printer names match without regard to case, and a second open of the same printer gives a
  // handle of its own. The count is then 2: h_ and h.
  ASSERT_TRUE(OpenPrinterW(upper.data(), &h, nullptr));
  EXPECT_NE(h, h_);
  EXPECT_EQ(PlatPrinterHandlesOutstanding(), 2u);
  EXPECT_TRUE(ClosePrinter(h));
  // Closing twice fails and must not lower the count a second time; the 1 expected below is h_.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ClosePrinter(0));
  EXPECT_EQ(PlatPrinterHandlesOutstanding(), 1u);

  // A closed handle is refused everywhere, not only by ClosePrinter.
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
  std::u16string value = u"X";
  // The printer data calls return their error code directly, whereas the BOOL calls return FALSE
  // and leave the code in GetLastError.
  EXPECT_EQ(GetPrinterDataW(h, value.data(), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolerTest, AddPrinterRefusesDuplicatesAndBadNames) {
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"laser one", ERROR_PRINTER_ALREADY_EXISTS},
      {u"", ERROR_INVALID_PRINTER_NAME},
      {u"Back\\slash", ERROR_INVALID_PRINTER_NAME},
      {u"Com,ma", ERROR_INVALID_PRINTER_NAME},
  };
  // The first name differs from the installed one in case alone, so this also shows that the
  // duplicate check ignores case.
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.name));
    EXPECT_FALSE(Install(c.name));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The longest accepted name has 220 characters, and 221 is one too many. The long printer is
  // installed but never opened, so it adds nothing to the handle count.
  EXPECT_TRUE(Install(std::u16string(220, u'n').c_str()));
  EXPECT_FALSE(Install(std::u16string(221, u'n').c_str()));
}

TEST_F(SpoolerTest, GetPrinterLevelsAndSizes) {
  struct Case {
    DWORD level;
    DWORD error;  // 0: the level is answered
    // Least number of bytes a level may ask for. The strings and the devmode follow the structure,
    // so the real need can be larger.
    size_t fixed;
  } cases[] = {
      {0, ERROR_INVALID_LEVEL, 0},
      {1, 0, sizeof(PRINTER_INFO_1W)},
      {2, 0, sizeof(PRINTER_INFO_2W)},
      {3, ERROR_INVALID_LEVEL, 0},
      {4, ERROR_INVALID_LEVEL, 0},
      {5, 0, sizeof(PRINTER_INFO_5W)},
      {6, ERROR_INVALID_LEVEL, 0},
      {7, ERROR_INVALID_LEVEL, 0},
      {8, 0, sizeof(PRINTER_INFO_8W)},
      {9, 0, sizeof(PRINTER_INFO_9W)},
      {10, ERROR_INVALID_LEVEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    DWORD needed = 0;
    // For a level that is not supported, the level error has to win over the complaint about the
    // buffer size.
    EXPECT_FALSE(GetPrinterW(h_, c.level, nullptr, 0, &needed));
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GE(needed, c.fixed);
    // A size-0 ask with a dummy address must not touch it.
    DWORD again = 0;
    EXPECT_FALSE(GetPrinterW(h_, c.level, reinterpret_cast<LPBYTE>(1), 0, &again));
    EXPECT_EQ(again, needed);
    // Sixteen guard bytes follow the requested size. With one byte too few, the call must leave
    // even the first byte at 0xCC; with the exact size, it must leave the guard bytes at 0xCC.
    std::vector<BYTE> buf(needed + 16, 0xCC);
    EXPECT_FALSE(GetPrinterW(h_, c.level, buf.data(), needed - 1, &again));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buf[0], 0xCC);
    EXPECT_TRUE(GetPrinterW(h_, c.level, buf.data(), needed, &again));
    for (size_t i = needed; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xCC) << "wrote past the size it asked for";
  }

  // The three buffers get names because i1, i2 and i5 point into them and would dangle if Info's
  // result were a temporary.
  std::vector<BYTE> b1 = Info(1), b2 = Info(2), b5 = Info(5);
  auto* i1 = reinterpret_cast<PRINTER_INFO_1W*>(b1.data());
  auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(b2.data());
  auto* i5 = reinterpret_cast<PRINTER_INFO_5W*>(b5.data());
  EXPECT_EQ(std::u16string(i1->pName), name_);
  EXPECT_EQ(std::u16string(i2->pPrinterName), name_);
  EXPECT_EQ(std::u16string(i2->pDriverName), u"Quadrell PCL");
  EXPECT_EQ(std::u16string(i2->pPortName), wport_);
  // SetUp stores no devmode, so a new printer reports none.
  EXPECT_EQ(i2->pDevMode, nullptr);
  EXPECT_TRUE(i2->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  EXPECT_EQ(std::u16string(i5->pPrinterName), name_);
  EXPECT_EQ(std::u16string(i5->pPortName), wport_);
  // Every text lies inside the caller's buffer.
  for (const WCHAR* s : {i2->pPrinterName, i2->pPortName, i2->pDriverName, i2->pComment})
    EXPECT_TRUE(reinterpret_cast<const BYTE*>(s) > b2.data() && reinterpret_cast<const BYTE*>(s) < b2.data() + b2.size());
}

TEST_F(SpoolerTest, DefaultDevmodeRoundTripsThroughLevel2) {
  // The devmode is followed by 40 bytes of driver data. The store has to keep both parts, dmSize +
  // dmDriverExtra bytes together.
  std::vector<BYTE> dm(sizeof(DEVMODEW) + 40);
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  // Nine characters and the terminator at two bytes each make 20 bytes.
  memcpy(d->dmDeviceName, u"Laser One", 20);
  d->dmSpecVersion = DM_SPECVERSION;
  d->dmDriverVersion = 0x410;
  d->dmSize = sizeof(DEVMODEW);
  d->dmDriverExtra = 40;
  d->dmPaperSize = 9;
  // Bytes that change with their position make a shifted or cut-off tail show up in the memcmp
  // below.
  for (size_t i = sizeof(DEVMODEW); i < dm.size(); ++i) dm[i] = static_cast<BYTE>(i * 7);

  // Read, point at the new devmode, write back: the way the defaults get stored.
  std::vector<BYTE> before = Info(2);
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(before.data());
  // The other pointers still lead into the buffer from Info, so the write hands back the same port
  // and names. That buffer must live until SetPrinterW returns.
  pi->pDevMode = d;
  ASSERT_TRUE(SetPrinterW(h_, 2, before.data(), 0));

  std::vector<BYTE> after = Info(2);
  auto* got = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
  ASSERT_NE(got->pDevMode, nullptr);
  EXPECT_EQ(got->pDevMode->dmSize + got->pDevMode->dmDriverExtra, dm.size());
  EXPECT_EQ(memcmp(got->pDevMode, dm.data(), dm.size()), 0);
  EXPECT_EQ(std::u16string(got->pPortName), wport_);
  // Levels 8 and 9 both consist of a single devmode pointer, so one structure type can read
  // either.
  for (DWORD level : {8u, 9u}) {
    std::vector<BYTE> b = Info(level);
    auto* i8 = reinterpret_cast<PRINTER_INFO_8W*>(b.data());
    ASSERT_NE(i8->pDevMode, nullptr);
    EXPECT_EQ(memcmp(i8->pDevMode, dm.data(), dm.size()), 0);
  }

  // A null devmode leaves it; port and comment change.
  std::u16string port = u"C:\\other.prn", comment = u"second floor";
  // Starting from zeros leaves the devmode and the driver name null, and the call accepts that. A
  // null member means "not changed" for the devmode, not "clear it".
  PRINTER_INFO_2W change{};
  change.pPortName = port.data();
  change.pComment = comment.data();
  ASSERT_TRUE(SetPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&change), 0));
  after = Info(2);
  got = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
  ASSERT_NE(got->pDevMode, nullptr);
  EXPECT_EQ(memcmp(got->pDevMode, dm.data(), dm.size()), 0);
  EXPECT_EQ(std::u16string(got->pPortName), port);
  EXPECT_EQ(std::u16string(got->pComment), comment);

  // Refused: other levels, commands and devmodes whose size cannot be right.
  EXPECT_FALSE(SetPrinterW(h_, 5, reinterpret_cast<LPBYTE>(&change), 0));
  EXPECT_LAST_ERROR(ERROR_INVALID_LEVEL);
  EXPECT_FALSE(SetPrinterW(h_, 2, nullptr, 0));
  // The sizes tried are zero, one that ends inside the structure, and one two bytes larger than
  // it. The loop alters d in place, so the good devmode is gone after this point.
  for (WORD size : {WORD{0}, WORD{20}, WORD{sizeof(DEVMODEW) + 2}}) {
    d->dmSize = size;
    change.pDevMode = d;
    EXPECT_FALSE(SetPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&change), 0)) << size;
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  }
}

// Runs SQL on the store's database file from outside, as a damaged or foreign writer would.
void TamperWithStore(const char* sql) {
  using OpenFn = int (*)(const char*, sqlite3**);
  using ExecFn = int (*)(sqlite3*, const char*, void*, void*, char**);
  using CloseFn = int (*)(sqlite3*);
  // The platform library brought SQLite into the process.
  auto open = reinterpret_cast<OpenFn>(dlsym(RTLD_DEFAULT, "sqlite3_open"));
  // dlsym returns an untyped address, so the signatures above must match SQLite's own. The
  // callback of ExecFn is declared void* because null is what gets passed for it.
  auto exec = reinterpret_cast<ExecFn>(dlsym(RTLD_DEFAULT, "sqlite3_exec"));
  auto close = reinterpret_cast<CloseFn>(dlsym(RTLD_DEFAULT, "sqlite3_close"));
  // A failed assertion in this helper leaves just the helper; the calling test goes on with its
  // next statement.
  ASSERT_TRUE(open && exec && close);
  sqlite3* db = nullptr;
  // This is a second connection, separate from the one the platform library holds. The tests rely
  // on the library seeing the change on its next read.
  ASSERT_EQ(open((plat::RootFolder() + "/quadrell.db").c_str(), &db), 0);
  EXPECT_EQ(exec(db, sql, nullptr, nullptr, nullptr), 0);
  close(db);
}

TEST_F(SpoolerTest, StoredDevmodeWithWrongSizesIsNotHandedOut) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  PRINTER_INFO_2W change{};
  change.pDevMode = &dm;
  ASSERT_TRUE(SetPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&change), 0));
  // The positive control: with correct sizes the devmode is handed out, so the null at the end
  // comes from the altered sizes. The temporary buffer lives until the end of this statement, long
  // enough for the comparison.
  ASSERT_NE(reinterpret_cast<PRINTER_INFO_2W*>(Info(2).data())->pDevMode, nullptr);
  // A stored devmode whose dmDriverExtra claims 100 bytes that the blob does not have.
  dm.dmDriverExtra = 100;
  std::string sql = "UPDATE printers SET devmode = x'";
  for (size_t i = 0; i < sizeof dm; ++i) {
    char hex[3];
    // Two digits and the terminator fill the three characters. The finished blob has sizeof dm
    // bytes, while its own fields now claim sizeof dm + 100.
    snprintf(hex, sizeof hex, "%02x", reinterpret_cast<const BYTE*>(&dm)[i]);
    sql += hex;
  }
  TamperWithStore((sql + "'").c_str());
  std::vector<BYTE> info = Info(2);
  // The bad devmode is dropped on reading but the printer is still answered, since Info has
  // already checked that the call succeeded.
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode, nullptr);
}

TEST_F(SpoolerTest, PrinterDataResults) {
  std::u16string name = u"BDD_Time", other = u"bdd_time", missing = u"BDD_Data";
  DWORD stamp = 0x12345678;
  // The counter is compared with a starting value, so the test doesn't depend on writes made
  // before it.
  DWORD writes = PlatPrinterDataWrites();
  ASSERT_EQ(SetPrinterDataW(h_, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&stamp), 4), 0u);
  EXPECT_EQ(PlatPrinterDataWrites(), writes + 1);

  // The stored value has 4 bytes. A smaller buffer gives ERROR_MORE_DATA, not the
  // ERROR_INSUFFICIENT_BUFFER of GetPrinterW, and receives no partial bytes. Size and type are
  // reported in either case, and a 100-byte buffer still reports 4.
  struct Case {
    DWORD size;
    bool nullBuffer;
    DWORD result;
  } cases[] = {
      {0, true, ERROR_MORE_DATA},
      {3, false, ERROR_MORE_DATA},
      {4, false, ERROR_SUCCESS},
      {100, false, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    BYTE buf[100] = {};
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(h_, other.data(), &type, c.nullBuffer ? nullptr : buf, c.size, &needed), c.result);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    if (c.result == ERROR_SUCCESS) {
      EXPECT_EQ(memcmp(buf, &stamp, 4), 0);
    } else {
      EXPECT_EQ(buf[0], 0);
    }
  }
  DWORD needed = 99;
  EXPECT_EQ(GetPrinterDataW(h_, missing.data(), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Every accepted write counts, also one with the same bytes (skipping is the caller's).
  EXPECT_EQ(SetPrinterDataW(h_, other.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&stamp), 4), 0u);
  EXPECT_EQ(PlatPrinterDataWrites(), writes + 2);
  // Replacing keeps one value under the first spelling; a zero-length value reads with no buffer.
  EXPECT_EQ(SetPrinterDataW(h_, name.data(), REG_BINARY, nullptr, 0), 0u);
  DWORD type = 0;
  EXPECT_EQ(GetPrinterDataW(h_, name.data(), &type, nullptr, 0, &needed), 0u);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // A null pointer is fine for zero bytes, as just above, but not when the size says that there
  // are 4 bytes to read.
  EXPECT_EQ(SetPrinterDataW(h_, name.data(), REG_BINARY, nullptr, 4), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Deleting under one spelling has to remove the value for the other as well. Had the two
  // spellings been stored apart, the second delete would succeed.
  EXPECT_EQ(DeletePrinterDataW(h_, other.data()), 0u);
  EXPECT_EQ(DeletePrinterDataW(h_, name.data()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrinterDataW(h_, name.data(), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SpoolerTest, PrinterDataBelongsToItsPrinter) {
  ASSERT_TRUE(Install(u"Laser Two"));
  std::u16string two = u"Laser Two", value = u"Forms";
  HANDLE h2 = 0;
  ASSERT_TRUE(OpenPrinterW(two.data(), &h2, nullptr));
  DWORD mark = 2, needed = 0;
  ASSERT_EQ(SetPrinterDataW(h2, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&mark), 4), 0u);
  // The value was set on the second printer alone. Both printers share driver and port, so this
  // shows that data is kept by printer and not by either of those.
  EXPECT_EQ(GetPrinterDataW(h_, value.data(), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Deleting a printer takes its data along and leaves its handles refused.
  ASSERT_TRUE(PlatDeletePrinter(u"LASER TWO"));
  EXPECT_EQ(GetPrinterDataW(h2, value.data(), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(PlatDeletePrinter(u"Laser Two"));
  EXPECT_LAST_ERROR(ERROR_INVALID_PRINTER_NAME);
  // The handle of a deleted printer is refused for data but still has to be closed, and closing it
  // succeeds. Until then it counts as outstanding.
  EXPECT_TRUE(ClosePrinter(h2));
  ASSERT_TRUE(Install(u"Laser Two"));
  ASSERT_TRUE(OpenPrinterW(two.data(), &h2, nullptr));
  // A printer installed again under an old name starts empty; data of its predecessor must not
  // come back.
  EXPECT_EQ(GetPrinterDataW(h2, value.data(), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(ClosePrinter(h2));
}

TEST_F(SpoolerTest, DriverInfoAndDirectory) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h_, nullptr, 1, nullptr, 0, &needed));
  EXPECT_LAST_ERROR(ERROR_INVALID_LEVEL);
  std::u16string win95 = u"Windows 4.0";
  // A foreign environment is refused. Null and "Windows NT x86" are both accepted below.
  EXPECT_FALSE(GetPrinterDriverW(h_, win95.data(), 2, nullptr, 0, &needed));

  EXPECT_FALSE(GetPrinterDriverW(h_, nullptr, 2, nullptr, 0, &needed));
  EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  // The refused call must put the full size back into needed, because the next call uses it as the
  // buffer size.
  EXPECT_FALSE(GetPrinterDriverW(h_, nullptr, 2, buf.data(), needed - 1, &needed));
  std::u16string env = u"Windows NT x86";
  ASSERT_TRUE(GetPrinterDriverW(h_, env.data(), 2, buf.data(), needed, &needed));
  auto* di = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
  EXPECT_EQ(di->cVersion, 2u);
  EXPECT_EQ(std::u16string(di->pName), u"Quadrell PCL");
  EXPECT_EQ(std::u16string(di->pEnvironment), env);
  EXPECT_EQ(std::u16string(di->pDriverPath), u"C:\\DRV\\KMRENDER.DLL");
  EXPECT_EQ(std::u16string(di->pDataFile), u"C:\\DRV\\LASER.PDD");
  EXPECT_EQ(std::u16string(di->pConfigFile), u"C:\\DRV\\UICONFIG.DLL");

  const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
  // The size is in bytes and includes the terminator: the path has 40 characters, so (40 + 1) * 2
  // = 82. The A version below needs 41.
  EXPECT_EQ(needed, (dir.size() + 1) * 2);
  std::vector<WCHAR> wdir(needed / 2);
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(wdir.data()), needed - 1, &needed));
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(wdir.data()), needed, &needed));
  EXPECT_EQ(std::u16string(wdir.data()), dir);
  // The directory must exist on disk; returning its name is not enough.
  EXPECT_EQ(GetFileAttributesW(wdir.data()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(needed, dir.size() + 1);
  std::string adir(needed, 'x');
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(adir.data()), needed, &needed));
  EXPECT_EQ(std::string(adir.c_str()), plat::WideToUtf8(dir));
  EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 2, reinterpret_cast<LPBYTE>(adir.data()), needed, &needed));
  EXPECT_LAST_ERROR(ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerTest, BuiltinFormsInPaperIdOrder) {
  std::vector<BYTE> storage;
  std::vector<FORM_INFO_1W> forms = Forms(&storage);
  // The largest id in the table is 41, read at index 40, so a shorter list must stop the test
  // before the lookups.
  ASSERT_GE(forms.size(), 41u);
  struct Case {
    size_t id;
    const char16_t* name;
    LONG cx, cy;
  } cases[] = {
      {1, u"Letter", 215900, 279400},  {5, u"Legal", 215900, 355600},         {8, u"A3", 297000, 420000},
      {9, u"A4", 210000, 297000},      {11, u"A5", 148000, 210000},           {12, u"B4 (JIS)", 257000, 364000},
      {20, u"Envelope #10", 104775, 241300}, {27, u"Envelope DL", 110000, 220000},
      {37, u"Envelope Monarch", 98425, 190500}, {41, u"German Legal Fanfold", 215900, 330200},
  };
  for (const Case& c : cases) {
    // The position in the list is the paper id less one: A4 has id 9 and sits at index 8. Sizes
    // are in thousandths of a millimetre, so its 210000 by 297000 means 210 by 297 mm.
    const FORM_INFO_1W& f = forms[c.id - 1];
    SCOPED_TRACE(plat::WideToUtf8(c.name));
    EXPECT_EQ(std::u16string(f.pName), c.name);
    EXPECT_EQ(f.Flags, static_cast<DWORD>(FORM_BUILTIN));
    EXPECT_EQ(f.Size.cx, c.cx);
    EXPECT_EQ(f.Size.cy, c.cy);
    EXPECT_EQ(f.ImageableArea.left, 0);
    EXPECT_EQ(f.ImageableArea.right, c.cx);
    EXPECT_EQ(f.ImageableArea.bottom, c.cy);
  }
  for (const FORM_INFO_1W& f : forms) EXPECT_EQ(f.Flags, static_cast<DWORD>(FORM_BUILTIN));
}

TEST_F(SpoolerTest, AddedFormsFollowInOrderAndNamesAreUnique) {
  std::vector<BYTE> storage;
  // The number of built-in forms is also the index at which the first added form must appear.
  size_t builtins = Forms(&storage).size();
  std::u16string a = u"Quadrell Banner", b = u"Quadrell Card", dupUser = u"QUADRELL BANNER", dupBuiltin = u"a4";
  FORM_INFO_1W fa{FORM_PRINTER, a.data(), {100000, 900000}, {4000, 5000, 96000, 895000}};
  FORM_INFO_1W fb{FORM_USER, b.data(), {85000, 54000}, {0, 0, 85000, 54000}};
  ASSERT_TRUE(AddFormW(h_, 1, reinterpret_cast<LPBYTE>(&fa)));
  ASSERT_TRUE(AddFormW(h_, 1, reinterpret_cast<LPBYTE>(&fb)));

  // Each row breaks one rule. The rows using b.data() + 1 pass "uadrell Card", a name not in the
  // list, so that the refusal can't come from a duplicate name.
  struct Case {
    FORM_INFO_1W form;
    DWORD level;
    DWORD error;
  } refused[] = {
      {{FORM_USER, dupUser.data(), {1000, 1000}, {0, 0, 1000, 1000}}, 1, ERROR_FILE_EXISTS},
      {{FORM_USER, dupBuiltin.data(), {1000, 1000}, {0, 0, 1000, 1000}}, 1, ERROR_FILE_EXISTS},
      {{FORM_USER, nullptr, {1000, 1000}, {0, 0, 1000, 1000}}, 1, ERROR_INVALID_FORM_NAME},
      {{FORM_USER, b.data() + 1, {0, 1000}, {0, 0, 0, 1000}}, 1, ERROR_INVALID_FORM_SIZE},
      {{FORM_BUILTIN, b.data() + 1, {1000, 1000}, {0, 0, 1000, 1000}}, 1, ERROR_INVALID_PARAMETER},
      {{FORM_USER, b.data() + 1, {1000, 1000}, {0, 0, 1000, 1000}}, 2, ERROR_INVALID_LEVEL},
  };
  for (Case& c : refused) {
    EXPECT_FALSE(AddFormW(h_, c.level, reinterpret_cast<LPBYTE>(&c.form)));
    EXPECT_EQ(GetLastError(), c.error);
  }

  // Forms belong to the server: another printer's handle sees them too.
  ASSERT_TRUE(Install(u"Laser Two"));
  std::u16string two = u"Laser Two";
  // Forms reads through h_, so the other printer's handle takes its place for a moment. The
  // original has to be put back, or TearDown would close the wrong handle and leave this one
  // outstanding.
  HANDLE mine = h_;
  ASSERT_TRUE(OpenPrinterW(two.data(), &h_, nullptr));
  std::vector<FORM_INFO_1W> forms = Forms(&storage);
  EXPECT_TRUE(ClosePrinter(h_));
  h_ = mine;
  // Exactly two more than the built-in ones: the two accepted forms were kept, and the refused
  // ones left nothing behind.
  ASSERT_EQ(forms.size(), builtins + 2);
  const FORM_INFO_1W& ga = forms[builtins];
  EXPECT_EQ(std::u16string(ga.pName), a);
  EXPECT_EQ(ga.Flags, static_cast<DWORD>(FORM_PRINTER));
  EXPECT_EQ(ga.Size.cy, 900000);
  EXPECT_EQ(ga.ImageableArea.left, 4000);
  EXPECT_EQ(ga.ImageableArea.bottom, 895000);
  EXPECT_EQ(std::u16string(forms[builtins + 1].pName), b);
  EXPECT_EQ(forms[builtins + 1].Flags, static_cast<DWORD>(FORM_USER));

  // So does the print server's handle, which reaches nothing of a printer.
  HANDLE server = 0;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  // The server handle is swapped in for Forms and out again. This call refills storage, so the
  // names in the earlier list must not be read after it.
  std::swap(server, h_);
  EXPECT_EQ(Forms(&storage).size(), builtins + 2);
  std::swap(server, h_);
  DWORD type = 0, needed = 0, returned = 0;
  std::u16string value = u"Value";
  EXPECT_EQ(GetPrinterDataW(server, value.data(), &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetPrinterW(server, 2, nullptr, 0, &needed));
  EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ClosePrinter(server));

  EXPECT_FALSE(EnumFormsW(h_, 2, nullptr, 0, &needed, &returned));
  EXPECT_LAST_ERROR(ERROR_INVALID_LEVEL);
  // No form was added since storage was last filled, so its size is still exact and one byte less
  // has to fail. The call then reports no entries and the full size needed.
  EXPECT_FALSE(EnumFormsW(h_, 1, storage.data(), static_cast<DWORD>(storage.size() - 1), &needed, &returned));
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(needed, storage.size());
}

TEST_F(SpoolerTest, WritePrinterAppendsToThePort) {
  DWORD written = 0;
  // The literal is split because E is a hex digit: written together, "\x1bE" would be read as one
  // longer escape.
  ASSERT_TRUE(WritePrinter(h_, const_cast<char*>("\x1b" "E"), 2, &written));
  EXPECT_EQ(written, 2u);
  HANDLE other = 0;
  ASSERT_TRUE(OpenPrinterW(name_.data(), &other, nullptr));
  ASSERT_TRUE(WritePrinter(other, const_cast<char*>("page"), 4, &written));
  ASSERT_TRUE(WritePrinter(h_, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(ClosePrinter(other));
  // Writes through two handles of the same printer land in one file in call order. The text is
  // readable while h_ is still open, so nothing waits for ClosePrinter.
  EXPECT_EQ(testsupport::ReadHostFile(port_), "\x1b" "Epage");
  EXPECT_FALSE(WritePrinter(h_, nullptr, 3, &written));
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);

  // A drive path names a file under the root; a missing folder fails the write.
  std::u16string drive = u"C:\\port2.prn", nowhere = u"C:\\no\\such\\folder\\port.prn";
  PRINTER_INFO_2W change{};
  change.pPortName = drive.data();
  ASSERT_TRUE(SetPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&change), 0));
  ASSERT_TRUE(WritePrinter(h_, const_cast<char*>("xy"), 2, &written));
  EXPECT_EQ(testsupport::ReadHostFile(plat::RootFolder() + "/port2.prn"), "xy");
  change.pPortName = nowhere.data();
  // Setting a port does not check that it can be opened; the error comes with the write.
  ASSERT_TRUE(SetPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&change), 0));
  EXPECT_FALSE(WritePrinter(h_, const_cast<char*>("xy"), 2, &written));
  // The earlier write left 2 here, so the failed one must have reset it.
  EXPECT_EQ(written, 0u);
}

// Path of the helper program the tests start. Its first argument is the root; the rest are
// commands with fields split by colons. "write:P:v:5" leaves the values v0 to v4 on printer P,
// each holding its own number.
std::string StoreChild() { return testsupport::BinDir() + "/store_child"; }

TEST_F(SpoolerTest, StoreIsSharedAcrossConnectionsAndProcesses) {
  std::u16string value = u"SPLUserModePrinterDriver", form = u"Shared Form";
  const char16_t lib[] = u"spoolside.DLL";
  // sizeof counts the terminator too, so the string comes back already terminated.
  ASSERT_EQ(SetPrinterDataW(h_, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(lib)), sizeof lib), 0u);

  // Another process installs, writes data and adds a form.
  EXPECT_EQ(testsupport::RunProcesses({{StoreChild(), plat::RootFolder(), "install:Child Printer",
                                        "write:Child Printer:Written:2", "form:Child Printer:Shared Form"}}),
            std::vector<int>{0});

  // Closing this connection and opening it again finds both processes' data.
  ASSERT_TRUE(PlatSetRoot(plat::RootFolder().c_str()));
  std::u16string child = u"child printer", written = u"written1";
  HANDLE h = 0;
  ASSERT_TRUE(OpenPrinterW(child.data(), &h, nullptr));
  DWORD got = 0, needed = 0, type = 0;
  // The child wrote two values, Written0 and Written1; the second holds 1. It is read here under
  // another spelling, so the match without case also holds for data written by another process.
  EXPECT_EQ(GetPrinterDataW(h, written.data(), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed), 0u);
  EXPECT_EQ(got, 1u);
  EXPECT_TRUE(ClosePrinter(h));
  WCHAR buf[32] = {};
  // h_ was opened before the store was closed and opened again, and it must still work.
  EXPECT_EQ(GetPrinterDataW(h_, value.data(), &type, reinterpret_cast<LPBYTE>(buf), sizeof buf, &needed), 0u);
  EXPECT_EQ(std::u16string(buf), lib);
  std::vector<BYTE> storage;
  // Added forms come after the built-in ones, so the child's form is the last entry.
  EXPECT_EQ(std::u16string(Forms(&storage).back().pName), form);
}

TEST_F(SpoolerTest, WritersInTwoProcessesWaitForEachOther) {
  // Both sides write this many values at the same time. A writer that finds the store locked has
  // to wait, because a single failed write fails the test.
  constexpr DWORD kEach = 100;
  pid_t child = testsupport::SpawnProcess(
      {StoreChild(), plat::RootFolder(), "write:" + plat::WideToUtf8(name_) + ":child:" + std::to_string(kEach)});
  ASSERT_GT(child, 0);
  bool parentOk = true;
  for (DWORD i = 0; i < kEach && parentOk; ++i) {
    std::u16string name = W(("parent" + std::to_string(i)).c_str());
    parentOk = SetPrinterDataW(h_, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&i), 4) == 0;
  }
  // The parent's result is checked without leaving the test, so the child is still waited for if a
  // write failed.
  EXPECT_TRUE(parentOk);
  ASSERT_EQ(testsupport::WaitProcess(child), 0);
  // Each of the 200 values must be there with its own number, so neither writer has overwritten or
  // lost the other's.
  for (const char* prefix : {"child", "parent"}) {
    for (DWORD i = 0; i < kEach; ++i) {
      std::u16string name = W((prefix + std::to_string(i)).c_str());
      DWORD got = 0, needed = 0;
      ASSERT_EQ(GetPrinterDataW(h_, name.data(), nullptr, reinterpret_cast<LPBYTE>(&got), 4, &needed), 0u) << prefix << i;
      EXPECT_EQ(got, i);
    }
  }
}

// Processes that start together on a root without a store all create and use it: the
// first open's switch to the WAL journal is contended by every one of them.
TEST(StoreProcesses, FirstOpenOfAFreshStoreByManyProcesses) {
  constexpr int kProcesses = 8, kRounds = 3, kValues = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Each round takes a new root, since a store can be opened for the first time just once.
    const std::string root = testsupport::MakeFreshRoot() + "/fresh";
    std::vector<std::vector<std::string>> argvs;
    for (int i = 0; i < kProcesses; ++i) {
      const std::string printer = "P" + std::to_string(i);
      // The gate path lies beside the root, not inside it, and differs by round. The process count
      // is passed so that the eight can start together.
      argvs.push_back({StoreChild(), root, "gate:" + root + "-gate:" + std::to_string(kProcesses),
                       "install:" + printer, "write:" + printer + ":v:" + std::to_string(kValues)});
    }
    // One exit code per process, and each must be zero: a process that gave up on a contended open
    // would show here.
    EXPECT_EQ(testsupport::RunProcesses(argvs), std::vector<int>(kProcesses, 0));

    ASSERT_TRUE(PlatSetRoot(root.c_str()));
    for (int i = 0; i < kProcesses; ++i) {
      std::u16string printer = W(("P" + std::to_string(i)).c_str());
      // With five values the last is v4, holding 4.
      std::u16string last = W(("v" + std::to_string(kValues - 1)).c_str());
      HANDLE h = 0;
      ASSERT_TRUE(OpenPrinterW(printer.data(), &h, nullptr)) << i;
      DWORD got = 0, needed = 0;
      EXPECT_EQ(GetPrinterDataW(h, last.data(), nullptr, reinterpret_cast<LPBYTE>(&got), 4, &needed), 0u) << i;
      EXPECT_EQ(got, static_cast<DWORD>(kValues - 1));
      ClosePrinter(h);
    }
  }
}

// A forked child shares the parent's connection but not its locks: every store call
// there fails without touching the connection, and the parent's store stays whole.
TEST_F(SpoolerTest, ForkedChildIsRefusedTheInheritedStore) {
  std::u16string before = u"Before", fromChild = u"FromChild", after = u"After";
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(h_, before.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4), 0u);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // No test macros here: the exit code tells the parent which refusal did not happen.
    DWORD got = 0, needed = 0;
    HANDLE other = 0;
    HKEY key = 0;
    int code = 0;
    // The checks form one chain, so the exit code names the first that went wrong and 0 means that
    // each call was refused. Data calls are checked by return value, the open by its last error.
    if (SetPrinterDataW(h_, fromChild.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4) != ERROR_CANTOPEN)
      code = 1;
    else if (GetPrinterDataW(h_, before.data(), nullptr, reinterpret_cast<LPBYTE>(&got), 4, &needed) != ERROR_CANTOPEN)
      code = 2;
    else if (OpenPrinterW(name_.data(), &other, nullptr) || GetLastError() != ERROR_CANTOPEN)
      code = 3;
    else if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
             ERROR_CANTOPEN)
      code = 4;
    else if (GlobalAddAtomW(u"Child") != 0)
      code = 5;
    // Pointing at the root again does not close the connection (that would checkpoint
    // and remove the parent's journal) and does not make it usable.
    else if (!PlatSetRoot(plat::RootFolder().c_str()) ||
             SetPrinterDataW(h_, fromChild.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4) == ERROR_SUCCESS)
      code = 6;
    // _exit skips exit handlers and static destructors, so the child neither runs the test
    // framework's shutdown nor closes the inherited connection on its way out.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The parent's own connection must still take writes after the child's attempts.
  EXPECT_EQ(SetPrinterDataW(h_, after.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4), 0u);
  // Opening the store again makes the reads below come from what was really saved. Before and
  // After must be there, FromChild must not.
  ASSERT_TRUE(PlatSetRoot(plat::RootFolder().c_str()));
  HANDLE h = 0;
  ASSERT_TRUE(OpenPrinterW(name_.data(), &h, nullptr));
  for (std::u16string* name : {&before, &after}) {
    DWORD got = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, name->data(), nullptr, reinterpret_cast<LPBYTE>(&got), 4, &needed), 0u);
    EXPECT_EQ(got, 1u);
  }
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, fromChild.data(), nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

// A port write that waits for a slow device holds up no other store call, and a port
// change meanwhile does not pull the port from under it.
TEST_F(SpoolerTest, SlowPortWriteLeavesTheStoreFree) {
  const std::string fifo = plat::RootFolder() + "/slow.port";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The read end is opened first and without blocking. That open succeeds with no writer present,
  // and once a reader exists, the printer's open for writing doesn't wait either.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::u16string wfifo = W(fifo.c_str()), moved = W((plat::RootFolder() + "/moved.prn").c_str());
  PRINTER_INFO_2W change{};
  change.pPortName = wfifo.data();
  ASSERT_TRUE(SetPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&change), 0));

  // Larger than the pipe holds: the write waits until the test reads.
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  // Four times the pipe's capacity can't fit, so the write stays blocked until something is read.
  // A capacity of 65536 bytes gives a job of 262144.
  std::string job(static_cast<size_t>(capacity) * 4, '\0');
  for (size_t i = 0; i < job.size(); ++i) job[i] = static_cast<char>('a' + i % 26);
  DWORD written = 0;
  BOOL wrote = FALSE;
  // This flag is read while the writer runs, so it is atomic. The plain variables wrote and
  // written are read after join, which orders the accesses.
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    wrote = WritePrinter(h_, job.data(), static_cast<DWORD>(job.size()), &written);
    writing = false;
  });
  // The loop below ends when the pipe is full, which shows that the writer is inside its write. It
  // also ends if the writer finishes early, so it can't spin forever.
  int queued = 0;
  while (queued < capacity && writing && ioctl(reader, FIONREAD, &queued) == 0) std::this_thread::yield();
  EXPECT_TRUE(writing) << "the write ended before the pipe was full";

  // The writer is inside the port write now. Store calls of other threads go on; a
  // watchdog drains the pipe should one wait for the writer, so the test fails
  // instead of hanging.
  std::string drained;
  auto drain = [&] {
    char buf[4096];
    for (;;) {
      // The flag must be read before the pipe. Read afterwards, a writer that added bytes and
      // finished after an empty read would look done, and those bytes would be lost.
      const bool last = !writing;  // once the writer is done, what is queued is all
      ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0)
        drained.append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EAGAIN || last)
        break;
      else
        std::this_thread::yield();
    }
  };
  // The second call changes the port while the first port is still being written to. The main
  // thread leaves change alone until this task has ended.
  std::future<bool> call = std::async(std::launch::async, [&] {
    std::u16string value = u"WhileWriting";
    DWORD one = 1;
    change.pPortName = moved.data();
    return SetPrinterDataW(h_, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4) == 0 &&
           SetPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&change), 0);
  });
  // The pipe is not drained until this wait is over, so a call that finishes in time did so with
  // the writer still blocked.
  const bool finished = call.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // These checks must not leave the test early: destroying a thread that has not been joined ends
  // the whole process.
  EXPECT_TRUE(finished) << "a store call waited for the port write";
  drain();
  writer.join();
  // This comes after the drain on purpose. Had the call been waiting for the writer, the drain
  // would have released it, and get returns instead of hanging.
  EXPECT_TRUE(call.get());
  close(reader);

  EXPECT_TRUE(wrote);
  EXPECT_EQ(written, job.size());
  // The whole job went to the port that was set when the write began, although the port changed
  // halfway.
  EXPECT_EQ(drained, job);
  // The next write goes to the new port.
  ASSERT_TRUE(WritePrinter(h_, const_cast<char*>("next"), 4, &written));
  EXPECT_EQ(testsupport::ReadHostFile(plat::RootFolder() + "/moved.prn"), "next");
}

TEST_F(SpoolerTest, SeveralValuesAreSetAllOrNone) {
  std::u16string data = u"BDD_Data", time = u"BDD_Time";
  const char image[] = "image";
  DWORD stamp = 7;
  // The entries point at image and stamp instead of holding copies, so changing stamp below
  // changes what the next call writes.
  PlatPrinterValue values[] = {{data.c_str(), REG_BINARY, reinterpret_cast<const BYTE*>(image), sizeof image},
                               {time.c_str(), REG_DWORD, reinterpret_cast<const BYTE*>(&stamp), 4}};
  DWORD writes = PlatPrinterDataWrites();
  ASSERT_EQ(PlatSetPrinterDataValues(h_, values, 2), 0u);
  EXPECT_EQ(PlatPrinterDataWrites(), writes + 2);
  // Returns the value's raw bytes, or "-" if it can't be read. Sixteen bytes are enough for the 6
  // of the image and the 4 of the time.
  auto read = [this](std::u16string& name) {
    std::string out(16, '\0');
    DWORD needed = 0;
    if (GetPrinterDataW(h_, name.data(), nullptr, reinterpret_cast<LPBYTE>(out.data()), 16, &needed) != 0)
      return std::string("-");
    out.resize(needed);
    return out;
  };
  EXPECT_EQ(read(data), std::string(image, sizeof image));
  // The number 7 is stored low byte first. The length is given because the text would otherwise
  // end at the first zero byte.
  EXPECT_EQ(read(time), std::string("\x07\0\0\0", 4));

  // An unchanged value is left as it is; only the new time is written.
  stamp = 8;
  ASSERT_EQ(PlatSetPrinterDataValues(h_, values, 2), 0u);
  // One write is added, not two, since the image is unchanged. SetPrinterDataW differs: it counts
  // a write even when the bytes are the same.
  EXPECT_EQ(PlatPrinterDataWrites(), writes + 3);
  EXPECT_EQ(read(time), std::string("\x08\0\0\0", 4));

  // A bad value anywhere writes none of them.
  stamp = 9;
  // The good entry comes first, so a call that wrote as it went would already have stored 9 before
  // it met the bad one. The time must still read 8.
  PlatPrinterValue bad[] = {values[1], {data.c_str(), REG_BINARY, nullptr, 4}};
  EXPECT_EQ(PlatSetPrinterDataValues(h_, bad, 2), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(read(time), std::string("\x08\0\0\0", 4));
  EXPECT_EQ(PlatSetPrinterDataValues(0, values, 2), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // An empty list succeeds even with a null pointer, and neither it nor the refused calls move the
  // counter.
  EXPECT_EQ(PlatSetPrinterDataValues(h_, nullptr, 0), 0u);
  EXPECT_EQ(PlatPrinterDataWrites(), writes + 3);
}

}  // namespace
