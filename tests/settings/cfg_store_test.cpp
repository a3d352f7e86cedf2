// Compiled-configuration stores: the image round trip, the freshness rule and the store
// mark, refusal of corrupt stores, checked writes, section memory.
#include <gtest/gtest.h>
#include <settings/cfg_store.h>
#include <settings/drvlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;

// A configuration block that frees itself with its sections.
class Config {
 public:
  Config() : h_(GlobalAlloc(GHND, sizeof(DeviceConfig))) {}
  ~Config() { FreeDeviceConfig(h_); }
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;
  HGLOBAL handle() const { return h_; }
  DeviceConfig* Lock() { return static_cast<DeviceConfig*>(GlobalLock(h_)); }
  void Unlock() { GlobalUnlock(h_); }

  // A copy of a section's bytes.
  std::string Section(DWORD i) {
    DeviceConfig* cfg = Lock();
    std::string out;
    if (cfg->sect[i].total) {
      auto* p = static_cast<const char*>(GlobalLock(cfg->sect[i].handle));
      out.assign(p, cfg->sect[i].total);
      GlobalUnlock(cfg->sect[i].handle);
    }
    Unlock();
    return out;
  }

 private:
  HGLOBAL h_;
};

// Fills cfg through the header and section interfaces: texts, fixed entries, the
// one-entry dither data and the doubled page-pixel block.
void Build(DeviceConfig* cfg, bool pagePixels = true) {
  cfg->hdr.hPddData = 0x1234;
  cfg->hdr.version = CFG_FORMAT_VERSION;
  cfg->hdr.printerLanguage = 1;
  cfg->hdr.languageLevel = 0x8002;
  cfg->hdr.languageId = 9;
  cfg->hdr.customMinWidth = 720;
  cfg->hdr.customBottomMargin = 36;
  cfg->hdr.customPaperIndex = 1;
  cfg->hdr.customAliasIndex = -1;
  cfg->hdr.defaultPitch = 12;
  cfg->hdr.flags = CFG_DUPLEX | CFG_RESTRICT_CLIENT;
  cfg->hdr.throughput = 6;
  SectionInfo* si = cfg->sect;
  InitSectionInfo(si, CFG_SECTION_COUNT);
  si[SECT_PAPER_NAME].entrySize = 6;  // longest text, terminated, wide
  si[SECT_PAPER_ID].entrySize = 1;
  si[SECT_PRODUCT].entrySize = 9;
  const SizeRow rows[] = {{SECT_PAPER_NAME, 2, 1}, {SECT_PAPER_ID, 2, 0}};
  SetSizeInfo(si, rows, 2, 2);
  const SizeRow product[] = {{SECT_PRODUCT, 1, 1}};
  SetSizeInfo(si, product, 1, 1);
  si[SECT_PAPER_NAME].dflt = 1;
  si[SECT_MONODITHER_DATA] = {1, 4, 4, 0, 0, nullptr};
  if (pagePixels) si[SECT_PAGEPIX] = {2, 8, 32, 0, 0, nullptr};
  ASSERT_TRUE(AllocSectionHandles(si, CFG_SECTION_COUNT));
  ASSERT_TRUE(LockSectionHandles(si, CFG_SECTION_COUNT));
  memcpy(si[SECT_PAPER_NAME].pointer, u"A4\0\0\0\0\0Letter", 28);
  memcpy(si[SECT_PAPER_ID].pointer, "\x09\x00\x01\x00", 4);
  memcpy(si[SECT_PRODUCT].pointer, "Model 42", 9);
  memcpy(si[SECT_MONODITHER_DATA].pointer, "\x10\x30\x50\x70", 4);
  if (pagePixels)
    for (DWORD b = 0; b < 32; b++) static_cast<BYTE*>(si[SECT_PAGEPIX].pointer)[b] = static_cast<BYTE>(b + 1);
  UnlockSectionHandles(si, CFG_SECTION_COUNT);
}

ULONGLONG SumOfTotals(const DeviceConfig* cfg) {
  ULONGLONG sum = 0;
  for (const SectionInfo& s : cfg->sect) sum += s.total;
  return sum;
}

void SetMtime(const std::string& host, time_t secs) {
  struct timespec t[2];
  t[0].tv_sec = t[1].tv_sec = secs;
  t[0].tv_nsec = t[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), t, 0), 0) << host;
}

// A printer whose description is the small fixture, in a given system version.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    UseVersion(2, 4, 0);  // Windows NT 4.0: printer data store
    pddHost_ = plat::RootFolder() + "/DRV/SMALL.PDD";
    bddHost_ = plat::RootFolder() + "/DRV/SMALL.bdd";
    testsupport::WriteHostFile(pddHost_,
                               testsupport::ReadHostFile(testsupport::SourceDir() + "/tests/data/store/small.pdd"));
    SetMtime(pddHost_, pddTime_);
    PlatPrinterSpec spec{u"Store Printer", u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\SMALL.PDD",
                         u"C:\\DRV\\UICONFIG.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Store Printer"), &printer_, nullptr));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    PlatSetWindowsVersion(-1, 0, 0, FALSE);
    DRVLIB_ResetPrinterLevels();
    PlatSetDiskSpace(-1);
    EXPECT_EQ(PlatPrinterHandlesOutstanding(), 0u);
  }

  static void UseVersion(LONG platform, DWORD major, DWORD minor) {
    PlatSetWindowsVersion(platform, major, minor, FALSE);
    DRVLIB_ResetPrinterLevels();
  }

  // Loads through the load flow; returns the configuration's throughput (the fixture
  // says 9; a planted store says otherwise) or -1 when nothing was loaded.
  long Load(BYTE* mark) {
    Config c;
    DDIReadCfgFile(c.handle(), printer_, nullptr, mark);
    DeviceConfig* cfg = c.Lock();
    long result = cfg->sect[SECT_PRODUCT].total ? static_cast<long>(cfg->hdr.throughput) : -1;
    c.Unlock();
    return result;
  }

  // A store that is valid but distinguishable from the compiled description.
  void PlantRegistry(DWORD storedTime) {
    Config c;
    DeviceConfig* cfg = c.Lock();
    Build(cfg);
    cfg->hdr.throughput = 4242;
    ASSERT_TRUE(WriteRegBinary(printer_, cfg));
    c.Unlock();
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_TIME), REG_DWORD, reinterpret_cast<LPBYTE>(&storedTime),
                              4),
              0u);
  }
  void PlantFile(time_t when) {
    Config c;
    DeviceConfig* cfg = c.Lock();
    Build(cfg);
    cfg->hdr.throughput = 4242;
    ASSERT_TRUE(WriteCfgBinary(cfg, "C:\\DRV\\SMALL.bdd"));
    c.Unlock();
    SetMtime(bddHost_, when);
  }

  // The throughput held by a store, or -1 when it cannot be read.
  long Stored(bool printerData) {
    Config c;
    DeviceConfig* cfg = c.Lock();
    BOOL ok = printerData ? ReadCfgRegistry(printer_, cfg) : ReadCfgBinary(cfg, u"C:\\DRV\\SMALL.bdd");
    long result = ok ? static_cast<long>(cfg->hdr.throughput) : -1;
    c.Unlock();
    return result;
  }

  // Writes the built configuration as C:\DRV\GOOD.bdd and returns its bytes.
  std::string WriteGoodStore() {
    Config c;
    DeviceConfig* cfg = c.Lock();
    Build(cfg);
    EXPECT_TRUE(WriteCfgBinary(cfg, "C:\\DRV\\GOOD.bdd"));
    c.Unlock();
    return testsupport::ReadHostFile(plat::RootFolder() + "/DRV/GOOD.bdd");
  }

  bool HasRegistryStore() {
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_DATA), &type, nullptr, 0, &needed) ==
               ERROR_MORE_DATA &&
           needed > CFG_IMAGE_HEADER_SIZE;
  }

  HANDLE printer_ = 0;
  std::string pddHost_, bddHost_;
  const time_t pddTime_ = time(nullptr) - 3600;
};

// ---- the image ----

TEST_F(StoreTest, BothStoresRoundTripHeaderAndSections) {
  for (bool pagePixels : {true, false}) {
    SCOPED_TRACE(pagePixels ? "with page pixels" : "without page pixels");
    Config src;
    DeviceConfig* s = src.Lock();
    Build(s, pagePixels);
    ASSERT_TRUE(WriteCfgBinary(s, "C:\\DRV\\RT.bdd"));
    ASSERT_TRUE(WriteRegBinary(printer_, s));

    // The file: header with the first field 0, handle and pointer slots 0, sections packed.
    std::string image = testsupport::ReadHostFile(plat::RootFolder() + "/DRV/RT.bdd");
    ASSERT_EQ(image.size(), CFG_IMAGE_HEADER_SIZE + SumOfTotals(s));
    EXPECT_EQ(image.substr(0, 4), std::string(4, '\0'));
    EXPECT_EQ(image.substr(4, 2), std::string("\x21\x00", 2));
    for (DWORD i = 0; i < CFG_SECTION_COUNT; i++)
      EXPECT_EQ(image.substr(sizeof(CfgHeader) + 24 * i + 16, 8), std::string(8, '\0')) << "descriptor " << i;

    for (int store = 0; store < 2; store++) {
      SCOPED_TRACE(store ? "printer data" : "file");
      Config dst;
      DeviceConfig* d = dst.Lock();
      ASSERT_TRUE(store ? ReadCfgRegistry(printer_, d) : ReadCfgBinary(d, u"C:\\DRV\\RT.bdd"));
      EXPECT_EQ(d->hdr.hPddData, 0u);
      EXPECT_EQ(memcmp(reinterpret_cast<BYTE*>(&d->hdr) + 4, reinterpret_cast<BYTE*>(&s->hdr) + 4,
                       sizeof(CfgHeader) - 4),
                0);
      for (DWORD i = 0; i < CFG_SECTION_COUNT; i++) {
        const SectionInfo &a = s->sect[i], &b = d->sect[i];
        EXPECT_EQ(b.count, a.count) << i;
        EXPECT_EQ(b.entrySize, a.entrySize) << i;
        EXPECT_EQ(b.total, a.total) << i;
        EXPECT_EQ(b.dflt, a.dflt) << i;
        EXPECT_EQ(b.pointer, nullptr) << i;
        EXPECT_EQ(b.handle != 0, a.total != 0) << i;
        EXPECT_NE(b.handle != 0 ? b.handle : 1, a.handle) << i;
      }
      dst.Unlock();
      for (DWORD i = 0; i < CFG_SECTION_COUNT; i++) EXPECT_EQ(dst.Section(i), src.Section(i)) << i;
    }
    src.Unlock();
  }
}

TEST_F(StoreTest, EmptyConfigurationIsNotStoredAsPrinterData) {
  Config c;
  DeviceConfig* cfg = c.Lock();
  cfg->hdr.version = CFG_FORMAT_VERSION;
  DWORD writes = PlatPrinterDataWrites();
  EXPECT_FALSE(WriteRegBinary(printer_, cfg));
  EXPECT_EQ(PlatPrinterDataWrites(), writes);
  c.Unlock();
}

TEST_F(StoreTest, UnchangedPrinterDataStoreIsNotRewritten) {
  Config c;
  DeviceConfig* cfg = c.Lock();
  Build(cfg);
  ASSERT_TRUE(WriteRegBinary(printer_, cfg));
  // An old time makes sure that the second write has a new time to store.
  DWORD old = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_TIME), REG_DWORD, reinterpret_cast<LPBYTE>(&old), 4),
            0u);
  DWORD writes = PlatPrinterDataWrites();
  ASSERT_TRUE(WriteRegBinary(printer_, cfg));
  // "BDD_Data" holds the same bytes: only the time is written.
  EXPECT_EQ(PlatPrinterDataWrites(), writes + 1);
  DWORD stored = 0, type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_TIME), &type, reinterpret_cast<LPBYTE>(&stored), 4,
                            &needed),
            0u);
  EXPECT_GT(stored, old);
  c.Unlock();
}

// Corrupt, short and foreign stores: refused by both readers, nothing allocated, the
// configuration untouched.
TEST_F(StoreTest, CorruptStoresAreRefused) {
  const std::string good = WriteGoodStore();
  auto desc = [](DWORD section, DWORD field) { return sizeof(CfgHeader) + 24 * section + 4 * field; };
  auto put32 = [](std::string& s, size_t at, DWORD v) { memcpy(&s[at], &v, 4); };

  struct Case {
    const char* name;
    std::function<void(std::string&)> mutate;
  };
  const Case cases[] = {
      {"empty", [](std::string& s) { s.clear(); }},
      {"header cut short", [](std::string& s) { s.resize(CFG_IMAGE_HEADER_SIZE - 1); }},
      {"last section one byte short", [](std::string& s) { s.pop_back(); }},
      {"older format version", [](std::string& s) { s[4] = 0x20; }},
      {"foreign bytes", [](std::string& s) { s.assign(s.size(), '\x5A'); }},
      {"total above count x entry size",
       [&](std::string& s) { put32(s, desc(SECT_PAPER_NAME, 2), 30); }},
      {"count x entry size wraps 32 bits",
       [&](std::string& s) {
         put32(s, desc(SECT_PAPER_NAME, 0), 0x10000);
         put32(s, desc(SECT_PAPER_NAME, 1), 0x10000);
         put32(s, desc(SECT_PAPER_NAME, 2), 0);
       }},
      {"dither data entry size is not its total", [&](std::string& s) { put32(s, desc(SECT_MONODITHER_DATA, 1), 3); }},
      {"page pixels total is not twice", [&](std::string& s) { put32(s, desc(SECT_PAGEPIX, 2), 16); }},
      {"paper id entries not 16-bit",
       [&](std::string& s) {
         put32(s, desc(SECT_PAPER_ID, 0), 1);
         put32(s, desc(SECT_PAPER_ID, 1), 4);
       }},
      {"paper geometry counted without entries",
       [&](std::string& s) {
         put32(s, desc(SECT_PAPER_DIMS, 0), 0x7FFF);
         put32(s, desc(SECT_PAPER_DIMS, 1), 0);
         put32(s, desc(SECT_PAPER_DIMS, 2), 0);
       }},
      {"totals beyond the bytes present",
       [&](std::string& s) {
         put32(s, desc(SECT_ENV_KEY, 0), 0xFFFF);
         put32(s, desc(SECT_ENV_KEY, 1), 0xFFFF);
         put32(s, desc(SECT_ENV_KEY, 2), 0xFFFE0001);
       }},
      {"totals that wrap when summed in 32 bits",
       [&](std::string& s) {
         for (DWORD sect : {SECT_ENV_KEY, SECT_ENV_VALUE}) {
           put32(s, desc(sect, 0), 1);
           put32(s, desc(sect, 1), 0x80000000u);
           put32(s, desc(sect, 2), 0x80000000u);
         }
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string bad = good;
    k.mutate(bad);
    testsupport::WriteHostFile(plat::RootFolder() + "/DRV/BAD.bdd", bad);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_DATA), REG_BINARY,
                              reinterpret_cast<LPBYTE>(bad.data()), static_cast<DWORD>(bad.size())),
              0u);
    const SIZE_T before = PlatGlobalOutstanding();
    for (int store = 0; store < 2; store++) {
      Config dst;
      DeviceConfig* d = dst.Lock();
      EXPECT_FALSE(store ? ReadCfgRegistry(printer_, d) : ReadCfgBinary(d, u"C:\\DRV\\BAD.bdd")) << store;
      DeviceConfig zero{};
      EXPECT_EQ(memcmp(d, &zero, sizeof zero), 0) << store;
      dst.Unlock();
    }
    EXPECT_EQ(PlatGlobalOutstanding(), before);
  }
}

// A store that is not a file of its own (a pipe, a device, a folder) is refused without
// waiting: opening a pipe for reading would wait for a writer that never comes.
TEST_F(StoreTest, StoreThatIsNoFileIsRefusedWithoutWaiting) {
  const std::string fifo = plat::RootFolder() + "/DRV/PIPE.bdd";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(plat::RootFolder() + "/DRV/FOLDER.bdd");
  for (const char16_t* path : {u"C:\\DRV\\PIPE.bdd", u"C:\\DRV\\FOLDER.bdd"}) {
    SCOPED_TRACE(plat::WideToUtf8(path));
    std::future<BOOL> read = std::async(std::launch::async, [path] {
      Config dst;
      BOOL ok = ReadCfgBinary(dst.Lock(), path);
      dst.Unlock();
      return ok;
    });
    const bool finished = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the read waited for a writer";
    if (!finished) close(open(fifo.c_str(), O_WRONLY));  // lets it go, so the test ends
    EXPECT_FALSE(read.get());
  }
}

TEST_F(StoreTest, PrinterDataOfAnotherTypeIsRefused) {
  std::string good = WriteGoodStore();
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_DATA), REG_SZ, reinterpret_cast<LPBYTE>(good.data()),
                            static_cast<DWORD>(good.size())),
            0u);
  Config dst;
  EXPECT_FALSE(ReadCfgRegistry(printer_, dst.Lock()));
  dst.Unlock();
}

TEST_F(StoreTest, FileWriteFailuresLeaveTheCurrentStoreInPlace) {
  Config c;
  DeviceConfig* cfg = c.Lock();
  Build(cfg);
  ASSERT_TRUE(WriteCfgBinary(cfg, "C:\\DRV\\SMALL.bdd"));
  const std::string before = testsupport::ReadHostFile(bddHost_);
  cfg->hdr.throughput = 77;

  PlatSetDiskSpace(CFG_IMAGE_HEADER_SIZE + 3);  // the disk fills up inside the sections
  EXPECT_FALSE(WriteCfgBinary(cfg, "C:\\DRV\\SMALL.bdd"));
  PlatSetDiskSpace(-1);
  EXPECT_EQ(testsupport::ReadHostFile(bddHost_), before);
  EXPECT_FALSE(WriteCfgBinary(cfg, "C:\\NOWHERE\\SMALL.bdd"));
  c.Unlock();

  // No temporary file is left beside the store.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(plat::RootFolder() + "/DRV")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SMALL.PDD", "SMALL.bdd"}));
}

// The store is renamed into place durably (the file before the rename, the folder
// after it) unless durable writes are off; a temporary left by a process that is gone
// is removed by the next write, one of a running process is left alone.
TEST_F(StoreTest, FileStoreIsReplacedDurablyAndCleansUpAfterACrash) {
  const std::string folder = plat::RootFolder() + "/DRV/";
  // Above the largest pid Linux hands out: that process is certainly gone.
  const std::string stale = folder + "SMALL.bdd.~4194305-7", running = folder + "small.BDD.~1-3";
  testsupport::WriteHostFile(stale, "half a store");
  testsupport::WriteHostFile(running, "being written");
  Config c;
  DeviceConfig* cfg = c.Lock();
  Build(cfg);
  for (BOOL durable : {TRUE, FALSE}) {
    SCOPED_TRACE(durable ? "durable" : "not durable");
    PlatSetDurableWrites(durable);
    const ULONG syncs = PlatDurableSyncs();
    EXPECT_TRUE(WriteCfgBinary(cfg, "C:\\DRV\\SMALL.bdd"));
    EXPECT_EQ(PlatDurableSyncs() - syncs, durable ? 2u : 0u);
  }
  PlatSetDurableWrites(TRUE);
  c.Unlock();
  EXPECT_EQ(Stored(false), 6);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running));
}

// ---- names ----

TEST(CfgNames, BinaryNameReplacesTheExtensionOfTheFileName) {
  struct Case {
    const char16_t* path;
    DWORD cch;
    DWORD type;
    const char16_t* expect;  // null: fails
  } cases[] = {
      {u"C:\\DRV\\LASER.PDD", 260, 1, u"C:\\DRV\\LASER.bdd"},
      {u"C:\\DRV\\LASER.PDDX", 260, 1, u"C:\\DRV\\LASER.bdd"},
      {u"C:\\DRV.D\\LASER", 260, 1, u"C:\\DRV.D\\LASER.bdd"},
      {u"C:/drv/a.b.pdd", 260, 1, u"C:/drv/a.b.bdd"},
      {u"LASER.", 260, 1, u"LASER.bdd"},
      {u"X.PDD", 6, 1, u"X.bdd"},  // exactly fits
      {u"X.PDD", 5, 1, nullptr},   // one short
      {u"X.PDD", 0, 1, nullptr},
      {u"X.PDD", 260, 0, nullptr},
      {u"X.PDD", 260, 2, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(plat::WideToUtf8(k.path) + " cch " + std::to_string(k.cch));
    std::vector<WCHAR> out(k.cch + 1, u'#');
    BOOL ok = MakeCfgBinaryName(k.path, out.data(), k.cch, k.type);
    EXPECT_EQ(ok, k.expect != nullptr);
    if (k.expect) {
      EXPECT_EQ(std::u16string(out.data()), k.expect);
    }
    EXPECT_EQ(out[k.cch], u'#');  // nothing past the capacity
  }
}

TEST_F(StoreTest, DescriptionPathNeedsPrinterAndBuffer) {
  WCHAR buf[MAX_PATH];
  EXPECT_TRUE(GetCfgFileName(printer_, nullptr, buf, MAX_PATH));
  EXPECT_EQ(std::u16string(buf), u"C:\\DRV\\SMALL.PDD");
  EXPECT_FALSE(GetCfgFileName(0, nullptr, buf, MAX_PATH));
  EXPECT_FALSE(GetCfgFileName(printer_, nullptr, nullptr, MAX_PATH));
  EXPECT_FALSE(GetCfgFileName(printer_, nullptr, buf, 0));
  EXPECT_FALSE(GetCfgFileName(printer_, nullptr, buf, 10));  // truncation fails
}

// ---- freshness and the load flow ----

TEST_F(StoreTest, StoreIsChosenByVersionCode) {
  struct Case {
    LONG platform;
    DWORD major, minor;
    bool printerData;
  } cases[] = {
      {2, 4, 0, true},    // NT 4.0
      {2, 5, 0, true},    // 2000
      {2, 5, 1, true},    // XP
      {2, 3, 51, false},  // NT 3.51
      {1, 4, 0, false},   // 95
      {1, 4, 90, false},  // Me
      {2, 6, 0, false},   // any other
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.platform) + "." + std::to_string(k.major) + "." + std::to_string(k.minor));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_DATA));
    fs::remove(bddHost_);
    UseVersion(k.platform, k.major, k.minor);
    BYTE mark = 0;
    EXPECT_EQ(Load(&mark), 9);
    EXPECT_EQ(mark, CFG_STORE_MARK);
    EXPECT_EQ(HasRegistryStore(), k.printerData);
    EXPECT_EQ(fs::exists(bddHost_), !k.printerData);
  }
}

TEST_F(StoreTest, CompiledStoreIsReadBackByTheNextLoad) {
  for (bool printerData : {true, false}) {
    SCOPED_TRACE(printerData ? "printer data" : "file");
    UseVersion(printerData ? 2 : 1, 4, 0);
    BYTE mark = 0;
    ASSERT_EQ(Load(&mark), 9);
    if (!printerData) SetMtime(bddHost_, pddTime_ + 10);
    // Another process with the marked devmode reads the store instead of compiling:
    // a description that no longer compiles proves it.
    testsupport::WriteHostFile(pddHost_, "*PDD-OXN: 1.0\n");
    SetMtime(pddHost_, pddTime_);
    EXPECT_EQ(Load(&mark), 9);
    testsupport::WriteHostFile(pddHost_,
                               testsupport::ReadHostFile(testsupport::SourceDir() + "/tests/data/store/small.pdd"));
    SetMtime(pddHost_, pddTime_);
  }
}

// A description path outside the ANSI code page: both stores still serve it, so the
// second load reads the store instead of compiling again.
TEST_F(StoreTest, StoresServeAPathTheAnsiCodePageCannotSpell) {
  const std::string pdd = plat::RootFolder() + "/DRV/\xe6\xbc\xa2\xe5\xad\x97.PDD";  // two CJK characters
  const std::string bdd = plat::RootFolder() + "/DRV/\xe6\xbc\xa2\xe5\xad\x97.bdd";
  PlatPrinterSpec spec{u"Kanji Printer", u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\\u6f22\u5b57.PDD",
                       u"C:\\DRV\\UICONFIG.DLL", u"C:\\port.prn"};
  ASSERT_TRUE(PlatAddPrinter(&spec));
  ClosePrinter(printer_);
  printer_ = 0;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Kanji Printer"), &printer_, nullptr));
  for (bool printerData : {false, true}) {
    SCOPED_TRACE(printerData ? "printer data" : "file");
    if (printerData)
      UseVersion(2, 4, 0);
    else
      UseVersion(1, 4, 0);
    testsupport::WriteHostFile(pdd, testsupport::ReadHostFile(pddHost_));
    SetMtime(pdd, pddTime_);
    BYTE mark = 0;
    ASSERT_EQ(Load(&mark), 9);
    if (!printerData) {
      ASSERT_TRUE(fs::exists(bdd));
      SetMtime(bdd, pddTime_ + 10);
    }
    testsupport::WriteHostFile(pdd, "*PDD-OXN: 1.0\n");  // no longer compiles
    SetMtime(pdd, pddTime_);
    EXPECT_EQ(Load(&mark), 9);
  }
}

TEST_F(StoreTest, PrinterDataFreshness) {
  struct Case {
    const char* name;
    DWORD storedTime;
    BYTE mark;
    long expect;  // 4242 read from the store, 9 compiled
  } cases[] = {
      {"newer store, marked", static_cast<DWORD>(pddTime_ + 1), CFG_STORE_MARK, 4242},
      {"equal times recompile", static_cast<DWORD>(pddTime_), CFG_STORE_MARK, 9},
      {"older store", static_cast<DWORD>(pddTime_ - 1), CFG_STORE_MARK, 9},
      {"clear mark always compiles", static_cast<DWORD>(pddTime_ + 1), 0, 9},
      {"time above 2^31 is newer", 0x90000000u, CFG_STORE_MARK, 4242},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlantRegistry(k.storedTime);
    BYTE mark = k.mark;
    EXPECT_EQ(Load(&mark), k.expect);
    EXPECT_EQ(mark, CFG_STORE_MARK);
    EXPECT_EQ(Stored(true), k.expect);  // a compilation replaced the store
  }
  // A short "BDD_Time" is no time at all.
  PlantRegistry(static_cast<DWORD>(pddTime_ + 1));
  BYTE three[3] = {0xFF, 0xFF, 0xFF};
  SetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_TIME), REG_DWORD, three, 3);
  BYTE mark = CFG_STORE_MARK;
  EXPECT_EQ(Load(&mark), 9);
}

TEST_F(StoreTest, FileFreshness) {
  UseVersion(1, 4, 0);
  struct Case {
    const char* name;
    time_t storeTime;
    BYTE mark;
    long expect;
  } cases[] = {
      {"newer store, marked", pddTime_ + 1, CFG_STORE_MARK, 4242},
      {"equal times recompile", pddTime_, CFG_STORE_MARK, 9},
      {"clear mark always compiles", pddTime_ + 1, 0, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlantFile(k.storeTime);
    BYTE mark = k.mark;
    EXPECT_EQ(Load(&mark), k.expect);
    EXPECT_EQ(mark, CFG_STORE_MARK);
    EXPECT_EQ(Stored(false), k.expect);  // a compilation replaced the store
  }
  // A 0-byte store is ignored and rewritten.
  testsupport::WriteHostFile(bddHost_, "");
  SetMtime(bddHost_, pddTime_ + 100);
  BYTE mark = CFG_STORE_MARK;
  EXPECT_EQ(Load(&mark), 9);
  EXPECT_GT(fs::file_size(bddHost_), CFG_IMAGE_HEADER_SIZE);
  // A corrupt current store is compiled again, not read.
  std::string bad = testsupport::ReadHostFile(bddHost_);
  bad[4] = 0x22;
  testsupport::WriteHostFile(bddHost_, bad);
  SetMtime(bddHost_, pddTime_ + 100);
  EXPECT_EQ(Load(&mark), 9);
}

// Runs a function between a load's compilation and its store write.
class CompileHook {
 public:
  explicit CompileHook(std::function<void()> f) : f_(std::move(f)) { CfgSetCompileHook(Run, this); }
  ~CompileHook() { CfgSetCompileHook(nullptr, nullptr); }
  CompileHook(const CompileHook&) = delete;
  CompileHook& operator=(const CompileHook&) = delete;

 private:
  static void Run(void* self) { static_cast<CompileHook*>(self)->f_(); }
  std::function<void()> f_;
};

// The description is replaced while it is compiled, by a copy that keeps the old file's
// time: the configuration of the old one must not be stored as current.
TEST_F(StoreTest, DescriptionChangedWhileCompilingIsNotStored) {
  std::string changed = testsupport::ReadHostFile(pddHost_);
  changed.replace(changed.find("*Throughput: 9"), 14, "*Throughput: 77");
  for (bool printerData : {true, false}) {
    SCOPED_TRACE(printerData ? "printer data" : "file");
    UseVersion(printerData ? 2 : 1, 4, 0);
    const std::string original = testsupport::ReadHostFile(pddHost_);
    {
      CompileHook replace([&] {
        testsupport::WriteHostFile(pddHost_, changed);
        SetMtime(pddHost_, pddTime_);
      });
      BYTE mark = 0;
      EXPECT_EQ(Load(&mark), 9);  // what was compiled
      EXPECT_EQ(mark, CFG_STORE_MARK);
    }
    EXPECT_FALSE(HasRegistryStore());
    EXPECT_FALSE(fs::exists(bddHost_));
    BYTE mark = CFG_STORE_MARK;
    EXPECT_EQ(Load(&mark), 77);  // compiled again from the new description
    EXPECT_EQ(Stored(printerData), 77);
    testsupport::WriteHostFile(pddHost_, original);
    SetMtime(pddHost_, pddTime_);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_DATA));
    fs::remove(bddHost_);
  }
}

// Either store is stamped with the time the compilation began ("BDD_Time", the file's
// modification time): a description saved while a slow compilation ran, even after the
// check that it had not changed, is newer than (or as new as) the stamp, so the store
// is stale.
TEST_F(StoreTest, StoresAreStampedWithTheTimeTheCompileBegan) {
  for (bool printerData : {true, false}) {
    SCOPED_TRACE(printerData ? "printer data" : "file");
    UseVersion(printerData ? 2 : 1, 4, 0);
    time_t compiled = 0;
    {
      CompileHook slow([&] {
        compiled = time(nullptr);
        // The write comes at least a second after the compilation.
        while (time(nullptr) <= compiled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      });
      BYTE mark = 0;
      ASSERT_EQ(Load(&mark), 9);
    }
    time_t stamp = 0;
    if (printerData) {
      DWORD stored = 0, needed = 0;
      ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(CFG_REG_TIME), nullptr,
                                reinterpret_cast<LPBYTE>(&stored), 4, &needed),
                0u);
      stamp = static_cast<time_t>(stored);
    } else {
      struct stat st;
      ASSERT_EQ(stat(bddHost_.c_str(), &st), 0);
      stamp = st.st_mtime;
    }
    EXPECT_LE(stamp, compiled);
    EXPECT_GT(stamp, pddTime_);
    // A description saved while the compilation ran (after the check that it had not
    // changed) is compiled again by the next load, not served the old store.
    const std::string original = testsupport::ReadHostFile(pddHost_);
    std::string saved = original;
    saved.replace(saved.find("*Throughput: 9"), 14, "*Throughput: 8");
    testsupport::WriteHostFile(pddHost_, saved);
    SetMtime(pddHost_, compiled);
    BYTE mark = CFG_STORE_MARK;
    EXPECT_EQ(Load(&mark), 8);
    testsupport::WriteHostFile(pddHost_, original);
    SetMtime(pddHost_, pddTime_);
  }
}

TEST_F(StoreTest, FailedCompileLeavesMarkClearAndWritesNoStore) {
  for (bool printerData : {true, false}) {
    SCOPED_TRACE(printerData ? "printer data" : "file");
    UseVersion(printerData ? 2 : 1, 4, 0);
    testsupport::WriteHostFile(pddHost_, "*PDD-OXN: 1.0\n*Product: \"No papers\"\n");
    SetMtime(pddHost_, pddTime_);
    DWORD writes = PlatPrinterDataWrites();
    BYTE mark = 0;
    EXPECT_EQ(Load(&mark), -1);
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(PlatPrinterDataWrites(), writes);
    if (!printerData) {
      EXPECT_FALSE(fs::exists(bddHost_));
    }
    // A stale store with a description that is gone: the same, and the store stays.
    if (printerData)
      PlantRegistry(static_cast<DWORD>(pddTime_ - 1));
    else
      PlantFile(pddTime_ - 1);
    fs::remove(pddHost_);
    mark = 0;
    EXPECT_EQ(Load(&mark), -1);
    EXPECT_EQ(mark, 0);
  }
}

TEST_F(StoreTest, FailedStoreWriteStillLoadsAndMarks) {
  UseVersion(1, 4, 0);
  PlantFile(pddTime_ - 1);
  const std::string stale = testsupport::ReadHostFile(bddHost_);
  PlatSetDiskSpace(0);
  BYTE mark = CFG_STORE_MARK;
  EXPECT_EQ(Load(&mark), 9);
  PlatSetDiskSpace(-1);
  EXPECT_EQ(mark, CFG_STORE_MARK);
  EXPECT_EQ(testsupport::ReadHostFile(bddHost_), stale);  // the old store is intact, still stale
  EXPECT_EQ(Load(&mark), 9);
  EXPECT_EQ(Stored(false), 9);
}

TEST_F(StoreTest, NoPrinterLoadsNothing) {
  Config c;
  BYTE mark = 0;
  DDIReadCfgFile(c.handle(), 0, nullptr, &mark);
  DeviceConfig* cfg = c.Lock();
  DeviceConfig zero{};
  EXPECT_EQ(memcmp(cfg, &zero, sizeof zero), 0);
  c.Unlock();
  EXPECT_EQ(mark, 0);
}

// ---- section memory ----

TEST(CfgSections, SetSizeInfoFinishesMeasuredSizes) {
  SectionInfo si[4];
  InitSectionInfo(si, 4);
  si[0].entrySize = 5;  // wide text, terminated
  si[1].entrySize = 1;  // fixed 16-bit entries
  si[2].entrySize = 0;  // nothing measured: stays empty
  si[3].entrySize = 7;
  const SizeRow rows[] = {{0, 2, 1}, {1, 2, 0}, {2, 2, 1}};
  SetSizeInfo(si, rows, 3, 3);
  EXPECT_EQ(si[0].count, 3u);
  EXPECT_EQ(si[0].entrySize, 12u);
  EXPECT_EQ(si[0].total, 36u);
  EXPECT_EQ(si[1].entrySize, 2u);
  EXPECT_EQ(si[1].total, 6u);
  EXPECT_EQ(si[2].total, 0u);
  EXPECT_EQ(si[3].total, 0u);  // no row for it
  // A count of 0 empties the section.
  const SizeRow last[] = {{3, 1, 1}};
  SetSizeInfo(si, last, 1, 0);
  EXPECT_EQ(si[3].count, 0u);
  EXPECT_EQ(si[3].total, 0u);
}

TEST(CfgSections, FailedAllocationKeepsEarlierBlocksForTheCaller) {
  SectionInfo si[3];
  InitSectionInfo(si, 3);
  si[0].total = 10;
  si[2].total = 20;
  const SIZE_T before = PlatGlobalOutstanding();
  PlatGlobalFailAfter(1);
  EXPECT_FALSE(AllocSectionHandles(si, 3));
  PlatGlobalFailAfter(-1);
  EXPECT_NE(si[0].handle, 0u);
  EXPECT_EQ(si[2].handle, 0u);
  FreeSectionHandles(si, 3);
  EXPECT_EQ(si[0].handle, 0u);
  EXPECT_EQ(PlatGlobalOutstanding(), before);
}

TEST_F(StoreTest, ReadWithoutMemoryFreesWhatItAllocated) {
  WriteGoodStore();
  for (LONG n = 0; n < 5; n++) {
    SCOPED_TRACE(n);
    Config dst;
    DeviceConfig* d = dst.Lock();
    const SIZE_T before = PlatGlobalOutstanding();
    PlatGlobalFailAfter(n);
    EXPECT_FALSE(ReadCfgBinary(d, u"C:\\DRV\\GOOD.bdd"));
    PlatGlobalFailAfter(-1);
    EXPECT_EQ(PlatGlobalOutstanding(), before);
    dst.Unlock();
  }
}

}  // namespace
