// Merging an application's devmode onto the printer's defaults: the driver's own
// devmodes, other drivers' and older versions', the private values each setter's rule
// keeps out, custom paper sizes, and the stored defaults read back.
#include "uiconfig/devmode_fixture.h"

namespace {

using namespace devmodetest;

// An application's copy of a devmode: its bytes, with the run-time slots the other
// process left in them.
std::vector<BYTE> AppCopy(const DriverDevmode* dm) {
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  std::vector<BYTE> bytes(p, p + DM_Total(&dm->dm));
  auto* copy = reinterpret_cast<DriverDevmode*>(bytes.data());
  copy->hLongName = copy->hCfg = copy->hKeptTable = copy->hFontSubTable = 0x7777;
  copy->oemSession = 0x55;
  return bytes;
}
DriverDevmode* AsDriver(std::vector<BYTE>& bytes) { return reinterpret_cast<DriverDevmode*>(bytes.data()); }

class MergeTest : public DevmodeTest {
 protected:
  void SetUp() override {
    qlx_ = AddSample("QLX", "qlx600");
    defaults_ = Defaults(qlx_);
    ASSERT_TRUE(defaults_);
  }
  Devmode Merge(const Printer& p, std::vector<BYTE>& app) {
    return Devmode(GetDM(p.handle, AsDevmode(app), p.name.c_str()));
  }
  Devmode Merge(std::vector<BYTE>& app) { return Merge(qlx_, app); }
  Printer qlx_;
  Devmode defaults_;
};

TEST_F(MergeTest, WithoutApplicationDevmodeTheDefaults) {
  Devmode dm(GetDM(qlx_.handle, nullptr, qlx_.name.c_str()));
  ASSERT_TRUE(dm);
  EXPECT_EQ(memcmp(dm.get(), defaults_.get(), offsetof(DriverDevmode, hPrinter)), 0);
  EXPECT_EQ(dm->nup, 0x81);
  Printer none = Add("NoPlugin", SampleFile("qlx600.pdd"), "");
  EXPECT_EQ(GetDM(none.handle, nullptr, none.name.c_str()), nullptr);
  std::vector<BYTE> app = AppCopy(defaults_.get());
  EXPECT_EQ(GetDM(none.handle, AsDevmode(app), none.name.c_str()), nullptr);
}

// Copies below 1 become 1, from this driver's devmodes and from any other.
TEST_F(MergeTest, CopiesBelowOneBecomeOne) {
  for (SHORT copies : {SHORT(0), SHORT(-5), SHORT(1), SHORT(3)}) {
    for (WORD size : {WORD(220), WORD(188), WORD(212)}) {
      SCOPED_TRACE(copies * 1000 + size);
      std::vector<BYTE> app = size == 220 ? AppCopy(defaults_.get()) : ForeignDevmode(size);
      AsDevmode(app)->dmFields = DM_COPIES;
      AsDevmode(app)->dmCopies = copies;
      Devmode dm = Merge(app);
      ASSERT_TRUE(dm);
      EXPECT_EQ(dm->dm.dmCopies, copies < 1 ? 1 : copies);
    }
  }
}

// The application's block is only read: nothing is attached to it or changed in it, and
// none of the handles it carries is followed or freed.
TEST_F(MergeTest, ApplicationDevmodeIsOnlyRead) {
  std::vector<BYTE> app = AppCopy(defaults_.get());
  AsDriver(app)->nup = 0x84;
  const std::vector<BYTE> before = app;
  Devmode dm = Merge(app);
  ASSERT_TRUE(dm);
  EXPECT_EQ(app, before);
  EXPECT_EQ(dm->nup, 0x84);
  EXPECT_EQ(dm->hCfg, CachedCfgHandle());
  EXPECT_EQ(dm->hKeptTable, 0u);
  EXPECT_EQ(dm->hFontSubTable, 0u);
  EXPECT_EQ(dm->oemSession, 0u);  // a session of another process is not taken over
  EXPECT_EQ(dm->hLongName, 0u);
}

// The halftone switch is a setting, not a reference: it survives the private copy and
// forces PCL 5e; without it the emulation is the source's.
TEST_F(MergeTest, HalftoneSwitchForcesPcl5e) {
  for (BYTE sw : {BYTE(0), BYTE(1)}) {
    std::vector<BYTE> app = AppCopy(defaults_.get());
    AsDriver(app)->halftoneSwitch = sw;
    AsDriver(app)->emulation = EMU_PCL6;
    Devmode dm = Merge(app);
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->halftoneSwitch, sw);
    EXPECT_EQ(dm->emulation, sw ? EMU_PCL5E : EMU_PCL6);
  }
}

// Another private layout: only the public fields are merged.
TEST_F(MergeTest, OtherPrivateVersionMergesPublicFieldsOnly) {
  std::vector<BYTE> app = AppCopy(defaults_.get());
  DriverDevmode* a = AsDriver(app);
  a->privateVersion = 0x1009;
  a->dm.dmFields |= DM_COPIES | DM_ORIENTATION;
  a->dm.dmCopies = 7;
  a->dm.dmOrientation = DMORIENT_LANDSCAPE;
  a->emulation = EMU_PCL6;
  a->nup = 0x84;
  a->cc[DRVCC_TEXT].lightness = 150;
  a->watermark = 2;
  Devmode dm = Merge(app);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->dm.dmCopies, 7);
  EXPECT_EQ(dm->dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->emulation, defaults_->emulation);
  EXPECT_EQ(dm->nup, 0x81);
  EXPECT_EQ(dm->cc[DRVCC_TEXT].lightness, 100);
  EXPECT_EQ(dm->watermark, 0);
  EXPECT_EQ(dm->privateVersion, 0x1010);
}

// A devmode of this driver whose custom-data size differs is another printer's: it is
// rebuilt from its public fields, and its private settings are lost.
TEST_F(MergeTest, OwnDevmodeOfAnotherSizeIsRebuiltFromItsPublicFields) {
  Printer custom = AddSample("Custom", "qlx600", BuiltModule("testplug_new.dll"));
  Plugin plug(custom.plugin);
  std::vector<BYTE> app = AppCopy(defaults_.get());  // the sample's size; this printer's is 584
  AsDriver(app)->nup = 0x84;
  AsDriver(app)->dm.dmCopies = 4;
  memcpy(AsDriver(app)->dm.dmDeviceName, u"Custom", 14);
  Devmode dm = Merge(custom, app);
  ASSERT_TRUE(dm);
  EXPECT_EQ(DM_Total(&dm->dm), 584u);
  EXPECT_EQ(dm->nup, 0x81);
  EXPECT_EQ(dm->dm.dmCopies, 4);
}

TEST_F(MergeTest, CustomDataOfTheApplicationsDevmode) {
  Printer custom = AddSample("Custom", "qlx600", BuiltModule("testplug_new.dll"));
  Plugin plug(custom.plugin);
  Devmode d = Defaults(custom);
  ASSERT_TRUE(d);
  std::vector<BYTE> app = AppCopy(d.get());
  for (size_t i = 484; i < app.size(); ++i) app[i] = BYTE(i);
  Devmode dm = Merge(custom, app);
  ASSERT_TRUE(dm);
  EXPECT_EQ(memcmp(DM_CustomData(dm.get()), &app[484], 100), 0);
}

// A custom paper's public width (0.1 mm) replaces its private width (1/720 inch) only
// when they disagree by more than 1/72 inch; either way within the description's limits
// (216 x 360 to 792 x 1224 points), the public field following a clamped value.
TEST_F(MergeTest, CustomPaperWidthFromItsPublicField) {
  struct Case {
    WORD custom;
    SHORT tenths;
    WORD width;
    SHORT tenthsAfter;
  } cases[] = {
      {5000, 1763, 5000, 1763}, {5000, 1800, 5102, 1800}, {5000, 3000, 7920, 2794},
      {5000, 500, 2160, 762},   {9000, 3175, 7920, 2794}, {5000, -20, 5000, 1763},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tenths);
    std::vector<BYTE> app = AppCopy(defaults_.get());
    DriverDevmode* a = AsDriver(app);
    a->dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH;
    a->dm.dmPaperSize = 256;
    a->customWidth = c.custom;
    a->customLength = 7000;
    a->dm.dmPaperWidth = c.tenths;
    Devmode dm = Merge(app);
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->dm.dmPaperSize, 256);
    EXPECT_EQ(dm->paperIndex, 7);
    EXPECT_EQ(dm->customWidth, c.width);
    EXPECT_EQ(dm->dm.dmPaperWidth, c.tenthsAfter);
    EXPECT_EQ(dm->customLength, 7000);
  }
}

TEST_F(MergeTest, PaperTheConfigurationLacksKeepsTheDefault) {
  std::vector<BYTE> app = AppCopy(defaults_.get());
  AsDriver(app)->dm.dmFields = DM_PAPERSIZE;
  AsDriver(app)->dm.dmPaperSize = 70;  // no paper of this printer
  Devmode dm = Merge(app);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->dm.dmPaperSize, 1);
  EXPECT_EQ(dm->paperIndex, 0);
  // A listed paper brings its index and feed.
  AsDriver(app)->dm.dmPaperSize = 5;  // Legal
  dm = Merge(app);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->dm.dmPaperSize, 5);
  EXPECT_EQ(dm->paperIndex, 1);
  EXPECT_EQ(dm->paperFeed, 0);  // short edge
}

// Each private value arrives through its setter: a value the printer cannot take keeps
// the default, one it can is merged.
TEST_F(MergeTest, PrivateValuesPassTheirSettersRules) {
  using Field = void (*)(DriverDevmode*, DWORD);
  using Read = DWORD (*)(const DriverDevmode*);
  struct Row {
    const char* name;
    Field set;
    Read get;
    DWORD bad, good;
  } rows[] = {
      {"resolution index", [](DriverDevmode* d, DWORD v) { d->resIndex = WORD(v); },
       [](const DriverDevmode* d) { return DWORD(d->resIndex); }, 3, 2},
      {"tray index", [](DriverDevmode* d, DWORD v) { d->trayIndex = WORD(v); },
       [](const DriverDevmode* d) { return DWORD(d->trayIndex); }, 6, 2},
      {"output bin", [](DriverDevmode* d, DWORD v) { d->binIndex = WORD(v); },
       [](const DriverDevmode* d) { return DWORD(d->binIndex); }, 3, 2},
      {"N-up", [](DriverDevmode* d, DWORD v) { d->nup = BYTE(v); },
       [](const DriverDevmode* d) { return DWORD(d->nup); }, 0x85, 0x09},
      {"booklet", [](DriverDevmode* d, DWORD v) { d->bookletMode = WORD(v); },
       [](const DriverDevmode* d) { return DWORD(d->bookletMode); }, 0x0105, 0x0102},
      {"front cover tray", [](DriverDevmode* d, DWORD v) { d->frontCover = WORD(COVER_ON | v); },
       [](const DriverDevmode* d) { return DWORD(d->frontCover & COVER_TRAY_MASK); }, 6, 5},
      {"back cover printing", [](DriverDevmode* d, DWORD v) { d->backCover = WORD(COVER_ON | (v << 8) | 1); },
       [](const DriverDevmode* d) { return DWORD((d->backCover & COVER_PRINTING_MASK) >> 8); }, 3, 2},
      {"font mapping", [](DriverDevmode* d, DWORD v) { d->fontMapping = BYTE(v); },
       [](const DriverDevmode* d) { return DWORD(d->fontMapping); }, 4, 5},
      {"first-sheet source", [](DriverDevmode* d, DWORD v) { d->firstSheetSource = v; },
       [](const DriverDevmode* d) { return d->firstSheetSource; }, 0x10003, 3},
      {"download method", [](DriverDevmode* d, DWORD v) { d->ttDownloadMethod = BYTE(v); },
       [](const DriverDevmode* d) { return DWORD(d->ttDownloadMethod); }, 2, 1},
      {"halftone index", [](DriverDevmode* d, DWORD v) { d->cc[DRVCC_GRAPHICS].algorithm = BYTE(v); },
       [](const DriverDevmode* d) { return DWORD(d->cc[DRVCC_GRAPHICS].algorithm); }, 3, 1},
      {"lightness", [](DriverDevmode* d, DWORD v) { d->cc[DRVCC_IMAGES].lightness = BYTE(v); },
       [](const DriverDevmode* d) { return DWORD(d->cc[DRVCC_IMAGES].lightness); }, 201, 40},
      {"correction type", [](DriverDevmode* d, DWORD v) { d->cc[DRVCC_TEXT].mapOrType = BYTE(v); },
       [](const DriverDevmode* d) { return DWORD(d->cc[DRVCC_TEXT].mapOrType); }, 8, 7},
      {"gamma", [](DriverDevmode* d, DWORD v) { d->gamma = SHORT(v); },
       [](const DriverDevmode* d) { return DWORD(d->gamma); }, 4001, 2200},
  };
  for (const Row& r : rows) {
    for (bool good : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (good ? " good" : " bad"));
      std::vector<BYTE> app = AppCopy(defaults_.get());
      AsDriver(app)->dm.dmFields |= DM_PRINTQUALITY | DM_DEFAULTSOURCE;
      r.set(AsDriver(app), good ? r.good : r.bad);
      Devmode dm = Merge(app);
      ASSERT_TRUE(dm);
      EXPECT_EQ(r.get(dm.get()), good ? r.good : r.get(defaults_.get()));
    }
  }
}

// Merged choices bring what goes with them: the resolution's dots per inch, the tray's
// bin id, a download method without the renderer's per-document mark.
TEST_F(MergeTest, MergedChoicesCarryTheirValues) {
  std::vector<BYTE> app = AppCopy(defaults_.get());
  DriverDevmode* a = AsDriver(app);
  a->dm.dmFields |= DM_PRINTQUALITY;
  a->resIndex = 2;  // 1200 x 600
  a->dm.dmPrintQuality = a->dm.dmYResolution = 77;
  a->trayIndex = 2;  // Manual Feed
  a->ttDownloadMethod = 0x11;
  Devmode dm = Merge(app);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->dm.dmPrintQuality, 1200);
  EXPECT_EQ(dm->dm.dmYResolution, 600);
  EXPECT_EQ(dm->dm.dmDefaultSource, 4);
  EXPECT_EQ(dm->ttDownloadMethod, 1);
}

TEST_F(MergeTest, ColourIndexesOfTheColourSample) {
  Printer qcx = AddSample("QCX", "qcx450");
  Devmode d = Defaults(qcx);
  ASSERT_TRUE(d);
  struct Case {
    BYTE map, dither, space;
    BYTE wantMap, wantDither, wantSpace;
  } cases[] = {{2, 0, 1, 2, 0, 1}, {3, 2, 2, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    std::vector<BYTE> app = AppCopy(d.get());
    for (DRVCC_ENTRY& e : AsDriver(app)->cc) {
      e.mapOrType = c.map;
      e.algorithm = c.dither;
      e.colorSpace = c.space;
    }
    Devmode dm = Merge(qcx, app);
    ASSERT_TRUE(dm);
    for (const DRVCC_ENTRY& e : dm->cc) {
      EXPECT_EQ(e.mapOrType, c.wantMap);
      EXPECT_EQ(e.algorithm, c.wantDither);
      EXPECT_EQ(e.algorithmKind, DRVCC_KIND_PRINTER_DITHER);
      EXPECT_EQ(e.colorSpace, c.wantSpace);
    }
  }
}

// A foreign devmode is rebuilt from the fields it carries: listed values are taken, a
// resolution ends at the default index, fields past its dmSize are never read.
TEST_F(MergeTest, ForeignDevmodesOfEachVersion) {
  for (WORD size : {WORD(188), WORD(212), WORD(220)}) {
    SCOPED_TRACE(size);
    std::vector<BYTE> app = ForeignDevmode(size);  // exactly its public part
    DEVMODEW* a = AsDevmode(app);
    // Every field claimed, also those a devmode of this size does not have.
    a->dmFields = 0xFFFFFFFF;
    a->dmOrientation = DMORIENT_LANDSCAPE;
    a->dmPaperSize = 9;  // A4
    a->dmDefaultSource = 4;  // Manual Feed
    a->dmPrintQuality = 300;
    a->dmYResolution = 300;
    a->dmDuplex = 2;
    a->dmCollate = 0;
    a->dmColor = 1;
    memset(a->dmFormName, 'F', sizeof a->dmFormName);  // unterminated
    memset(a->dmDeviceName, 'D', sizeof a->dmDeviceName);
    Devmode dm = Merge(app);
    ASSERT_TRUE(dm);
    EXPECT_TRUE(ENV_ValidDevmode(dm.get(), defaults_->modelName, kSampleDevmodeTotal));
    EXPECT_EQ(dm->dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm->dm.dmPaperSize, 9);
    EXPECT_EQ(dm->paperIndex, 2);
    EXPECT_EQ(dm->dm.dmDefaultSource, 4);
    EXPECT_EQ(dm->trayIndex, 2);
    EXPECT_EQ(dm->dm.dmPrintQuality, 600);  // listed, yet the default index wins
    EXPECT_EQ(dm->resIndex, defaults_->resIndex);
    EXPECT_EQ(dm->dm.dmDuplex, 2);
    EXPECT_EQ(dm->dm.dmCollate, size == 220 ? 0 : 1);  // collation only from the current version
    EXPECT_EQ(std::u16string(dm->dm.dmDeviceName), qlx_.name);
    EXPECT_EQ(dm->nup, 0x81);
  }
}

TEST_F(MergeTest, RefusedForeignDevmodes) {
  std::vector<BYTE> app = ForeignDevmode(76);
  AsDevmode(app)->dmSize = 60;  // too short to say what it carries
  EXPECT_EQ(Merge(app), nullptr);
  EXPECT_EQ(ENV_CreateInputDM(AsDevmode(app), qlx_.handle, qlx_.name.c_str(), 0), nullptr);
  app = ForeignDevmode(188);
  EXPECT_EQ(ENV_CreateInputDM(AsDevmode(app), qlx_.handle, u"Another printer", 0), nullptr);
  EXPECT_EQ(ENV_CreateInputDM(nullptr, qlx_.handle, qlx_.name.c_str(), 0), nullptr);
}

TEST_F(MergeTest, DeviceNamesOfLongNamedPrinters) {
  const std::string longName = "A printer whose name runs past thirty-two characters";
  Printer p = AddSample(longName, "qlx600");
  Devmode d = Defaults(p);
  ASSERT_TRUE(d);
  std::vector<BYTE> app = AppCopy(d.get());  // dmDeviceName full, no terminator
  Devmode dm = Merge(p, app);
  ASSERT_TRUE(dm);
  ASSERT_NE(dm->hLongName, 0u);
  EXPECT_TRUE(ENV_ValidDeviceName(dm.get(), p.name.c_str()));
  EXPECT_TRUE(ENV_ValidDeviceName(dm.get(), W("A PRINTER WHOSE NAME RUNS PAST THIRTY-TWO CHARACTERS").c_str()));
  EXPECT_TRUE(ENV_ValidDeviceName(dm.get(), u"Quadrell QLX 600"));  // the model name, exactly
  EXPECT_FALSE(ENV_ValidDeviceName(dm.get(), u"quadrell qlx 600"));
  EXPECT_FALSE(ENV_ValidDeviceName(dm.get(), p.name.substr(0, 32).c_str()));
  EXPECT_FALSE(ENV_ValidDeviceName(nullptr, p.name.c_str()));
}

TEST_F(MergeTest, RoughlyEqualIncludesTheTolerance) {
  EXPECT_TRUE(RoughlyEqual(5000, 4990, 10));
  EXPECT_TRUE(RoughlyEqual(4990, 5000, 10));
  EXPECT_FALSE(RoughlyEqual(5000, 4989, 10));
  EXPECT_FALSE(RoughlyEqual(0x7FFFFFFF, -0x7FFFFFFF, 10));
}

// The stored default devmode is read back through the spooler when one of this driver
// is stored whole; another driver version, or a devmode of another size, is rebuilt.
TEST_F(MergeTest, StoredDefaultsReadThroughTheSpooler) {
  struct Case {
    const char* name;
    void (*change)(DriverDevmode*);
    BYTE nup;
  } cases[] = {
      {"stored", [](DriverDevmode*) {}, 0x84},
      {"older driver", [](DriverDevmode* d) { d->dm.dmDriverVersion = 0x400; }, 0x81},
      {"no mark", [](DriverDevmode* d) { d->privateMark = 0; }, 0x81},
      {"smaller", [](DriverDevmode* d) { d->dm.dmDriverExtra = 200; }, 0x81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> stored = AppCopy(defaults_.get());
    AsDriver(stored)->nup = 0x84;
    c.change(AsDriver(stored));
    stored.resize(DM_Total(&AsDriver(stored)->dm));
    PRINTER_INFO_2W info{};
    info.pDevMode = AsDevmode(stored);
    ASSERT_TRUE(SetPrinterW(qlx_.handle, 2, reinterpret_cast<LPBYTE>(&info), 0));
    Devmode dm(GetDM(qlx_.handle, nullptr, qlx_.name.c_str()));
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->nup, c.nup);
    EXPECT_EQ(DM_Total(&dm->dm), kSampleDevmodeTotal);
    // Refreshed for this process, whatever the stored slots held.
    EXPECT_EQ(dm->hPrinter, qlx_.handle);
    EXPECT_EQ(dm->hCfg, CachedCfgHandle());
    EXPECT_EQ(dm->hKeptTable, 0u);
  }
}

}  // namespace
