// The configuration builder: section sizes, Windows paper ids from the spooler's
// forms, page-pixel layout, failure handling, and the sample descriptions compiled and
// carried through both stores.
#include <settings/cfg_store.h>
#include <settings/formsdb.h>

#include "settings/pdd_fixture.h"

using namespace pddtest;
using testsupport::W;

namespace {

// An installed printer whose spooler has the built-in forms.
class Printer {
 public:
  Printer() {
    std::u16string data = W("C:\\drivers\\test.pdd");
    PlatPrinterSpec spec{u"Test Printer", u"Quadrell", u"C:\\drivers\\kmrender.dll", data.c_str(),
                         u"C:\\drivers\\uiconfig.dll", u"C:\\port.prn"};
    EXPECT_TRUE(PlatAddPrinter(&spec));
    std::u16string name = u"Test Printer";
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  }
  ~Printer() { ClosePrinter(h); }
  HANDLE h = 0;
};

TEST(PddForms, DatabaseFormsComeInOneBlock) {
  Printer printer;
  DWORD count = 0;
  FORM_INFO_1W* forms = GetDatabaseForms(printer.h, &count);
  ASSERT_NE(forms, nullptr);
  ASSERT_GT(count, 9u);
  EXPECT_EQ(plat::WideToUtf8(forms[0].pName), "Letter");
  EXPECT_EQ(plat::WideToUtf8(forms[8].pName), "A4");
  FreeDatabaseForms(forms);

  EXPECT_EQ(GetDatabaseForms(0, &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(GetDatabaseForms(printer.h, nullptr), nullptr);
}

TEST(PddBuild, PaperIdsFromTheSpoolerForms) {
  Printer printer;
  // Letter is 6120 x 7920 and A4 5947 x 8416 in 1/720 inch after the forms' own rounding.
  auto c = Compile(
      "*Resolution 300dpi: \"R\"\n*InputSlot Upper: 1\n"
      "*PaperDimension Letter: \"612 792\"\n"
      "*PaperDimension Other/Other Letter: \"612 792\"\n"
      "*PaperDimension Small/Letter Small: \"612 792\"\n"  // the form of its own name wins
      "*PaperDimension Near: \"595 842\"\n"                 // 3 and 4 off A4
      "*PaperDimension Far: \"595.7 841.6\"\n"              // 10 off A4
      "*PaperDimension Near2: \"594.5 841.5\"\n"            // A4 again: taken
      "*CustomPageSize Custom: \"100 100 1000 1000\"\n"
      "*PaperDimension None: \"1 1\"\n",
      printer.h);
  ASSERT_TRUE(c->ok);
  const WORD ids[] = {1, 257, 2, 9, 258, 259, 256, 260};
  ASSERT_EQ(c->Sect(SECT_PAPER_ID).count, 8u);
  for (DWORD i = 0; i < 8; i++) EXPECT_EQ(c->Word(SECT_PAPER_ID, i), ids[i]) << c->Wide(SECT_PAPER_INTNAME, i);

  // Without forms every id stays 0.
  auto none = Compile(kMinimal);
  ASSERT_TRUE(none->ok);
  EXPECT_EQ(none->Word(SECT_PAPER_ID, 0), 0);
}

TEST(PddBuild, WinPaperMatchesWithinTenUnits) {
  FORM_INFO_1W forms[3] = {};
  std::u16string a = u"Alpha", b = u"Beta", u = u"User";
  forms[0] = {FORM_BUILTIN, a.data(), {254000, 254000}, {}};  // 7200 x 7200
  forms[1] = {FORM_BUILTIN, b.data(), {254000, 254000}, {}};
  forms[2] = {FORM_USER, u.data(), {127000, 127000}, {}};     // user forms never match
  struct Row {
    const char16_t* name;
    LONG w, l;
    WORD id;
  };
  const Row rows[] = {{u"x", 7200, 7200, 1},    {u"Beta", 7200, 7200, 2}, {u"x", 7209, 7191, 1},
                      {u"x", 7210, 7200, 256},  {u"x", 7200, 7190, 256},  {u"User", 3600, 3600, 256}};
  for (const Row& r : rows) EXPECT_EQ(PDD_GetWinPaper(r.name, forms, 3, r.w, r.l), r.id) << r.w << "x" << r.l;
  EXPECT_EQ(PDD_GetWinPaper(u"x", nullptr, 0, 7200, 7200), 256);
}

TEST(PddBuild, SectionSizesFollowTheLongestText) {
  auto c = Compile(
      "*Resolution 300dpi/Normal: \"RES\"\n*Resolution 600dpi: \"R6\"\n"
      "*PageSize Letter/US Letter: \"2\"\n*PageSize A4: \"26 long value\"\n"
      "*InputSlot Upper: 1\n*Product: \"Model\"\n");
  ASSERT_TRUE(c->ok);
  struct Row {
    DWORD section, count, entrySize, total;
  };
  const Row rows[] = {
      {SECT_RES_NAME, 2, 7 * 2, 28},         {SECT_RES_INTNAME, 2, 7 * 2, 28}, {SECT_RES_VALUE, 2, 4 * 2, 16},
      {SECT_RES_DPI, 2, 8, 16},              {SECT_PAPER_NAME, 2, 10 * 2, 40}, {SECT_PAPER_INTNAME, 2, 7 * 2, 28},
      {SECT_PAPER_DIMS, 2, 56, 112},         {SECT_PAPER_VALUE, 2, 14 * 2, 56}, {SECT_PAPER_ID, 2, 2, 4},
      {SECT_TRAY_ID, 1, 2, 2},               {SECT_TRAY_VALUE, 1, 4, 4},       {SECT_PRODUCT, 1, 6, 6},
      {SECT_INSKEY, 1, 10, 10},              {SECT_INSCODES, 14, 3, 42},       {SECT_PAGEPIX, 0, 0, 0},
      {SECT_MEDIA_NAME, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const SectionInfo& s = c->Sect(r.section);
    EXPECT_EQ(s.count, r.count) << r.section;
    EXPECT_EQ(s.entrySize, r.entrySize) << r.section;
    EXPECT_EQ(s.total, r.total) << r.section;
  }
  EXPECT_EQ(c->Wide(SECT_PAPER_NAME, 0), "US Letter");
  EXPECT_EQ(c->Wide(SECT_PAPER_NAME, 1), "A4");  // no translation: the option name
  EXPECT_EQ(c->Long(SECT_RES_DPI, 1, 0), 600);
}

TEST(PddBuild, PagePixelsLayout) {
  auto c = Compile(
      "*Resolution 300dpi: \"R\"\n*Resolution 600x300dpi: \"R\"\n*InputSlot Upper: 1\n"
      "*PaperDimension A: \"100 200\"\n*ImageableArea A: \"1 2 73 146\"\n"
      "*PaperDimension B: \"100 200\"\n"  // no area: the pass stops here and B gets nothing
      "*PagePixels A: 600x300dpi 7 8\n*PagePixels A.land: 300dpi 5 6\n");
  ASSERT_TRUE(c->ok);
  const SectionInfo& s = c->Sect(SECT_PAGEPIX);
  ASSERT_EQ(s.count, 4u);
  EXPECT_EQ(s.entrySize, 8u);
  EXPECT_EQ(s.total, 64u);
  // Entry p x R + r of the portrait block, then the landscape block after count entries.
  struct Row {
    DWORD entry;
    LONG w, h;
  };
  const Row rows[] = {
      {0, 300, 600}, {1, 7, 8}, {2, 0, 0}, {3, 0, 0},      // portrait: A at 300dpi worked out
      {4, 5, 6},     {5, 8, 7}, {6, 0, 0}, {7, 0, 0},      // landscape
  };
  for (const Row& r : rows) {
    EXPECT_EQ(c->Long(SECT_PAGEPIX, r.entry, 0), r.w) << r.entry;
    EXPECT_EQ(c->Long(SECT_PAGEPIX, r.entry, 1), r.h) << r.entry;
  }
}

// A description that does not compile says why: its result names the cause.
TEST(PddBuild, DescriptionsWithoutResolutionPaperOrTrayDoNotCompile) {
  // Papers x resolutions beyond what the page-pixel section may hold.
  std::string huge = "*InputSlot U\n*PagePixels P0: R0 1 1\n";
  for (int i = 0; i < 8193; i++) huge += "*Resolution R" + std::to_string(i) + ": \"R\"\n";
  for (int i = 0; i < 8192; i++) huge += "*PageSize P" + std::to_string(i) + ": \"1\"\n";
  huge += "*PagePixels P0: R0 1 1\n";
  struct Row {
    std::string body;
    PddBuildResult result;
  };
  const Row rows[] = {
      {"*PageSize A: \"1\"\n*InputSlot U: 1\n", PDD_BUILD_NO_RESOLUTION},
      {"*Resolution 300dpi: \"R\"\n*InputSlot U: 1\n", PDD_BUILD_NO_PAPER},
      {"*Resolution 300dpi: \"R\"\n*PageSize A: \"1\"\n", PDD_BUILD_NO_TRAY},
      {"*Resolution 300dpi: \"R\"\n*PageSize A: \"1\"\n*InputSlot U\n", PDD_BUILD_OK},
      {huge, PDD_BUILD_TOO_LARGE},
  };
  for (const Row& r : rows) {
    const std::string shown = r.body.substr(0, 60);
    auto c = Compile(r.body);
    EXPECT_EQ(c->result, r.result) << shown;
    EXPECT_EQ(c->ok, r.result == PDD_BUILD_OK) << shown;
    if (r.result == PDD_BUILD_OK) {
      EXPECT_NE(c->cfg->hdr.hPddData, 0u) << "the record's handle stays in the header";
    } else {
      EXPECT_EQ(c->cfg->hdr.hPddData, 0u) << shown;
      for (DWORD s = 0; s < CFG_SECTION_COUNT; s++) EXPECT_EQ(c->Sect(s).handle, 0u) << s;
    }
  }
  // The finishing pass makes no page-pixel records for a table that cannot compile.
  auto p = Parse(huge);
  EXPECT_EQ(p->pdd->pagePixels.count, 1u);

  // A file that cannot be parsed compiles nothing.
  Compiled bad(WriteFile("bad.pdd", "*PPD-Adobe: 4\n"));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.result, PDD_BUILD_UNREADABLE);
  Compiled missing(plat::RootFolder() + "/none.pdd");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.result, PDD_BUILD_UNREADABLE);
  EXPECT_EQ(Codes(missing.errors), std::vector<int>{4});
}

// Every allocation that can fail is tried as the failing one: the compilation then fails
// or skips a line, and nothing is left allocated (the test main checks for leaks).
TEST(PddBuild, AllocationFailuresLeaveNothingBehind) {
  std::string path = WriteFile("f.pdd", std::string(kHeader) + kMinimal +
                                            "*CustomDriverDither M: 2 2 1 2 3 4\n*OutputBin Top: 1\n"
                                            "*PageStackOrder Top: Reverse\n*ColorMap G: 1\n*GrayscaleMap: G\n"
                                            "*PagePixels Letter: 300dpi 10 20\n");
  std::u16string w = plat::Utf8ToWide(path);
  // The sections of a run without a failure, to know when a run was complete.
  auto image = [](DeviceConfig* cfg) {
    std::string bytes;
    LockSectionHandles(cfg->sect, CFG_SECTION_COUNT);
    for (DWORD s = 0; s < CFG_SECTION_COUNT; s++) {
      bytes += std::to_string(cfg->sect[s].total) + ":";
      if (cfg->sect[s].pointer) bytes.append(static_cast<const char*>(cfg->sect[s].pointer), cfg->sect[s].total);
    }
    UnlockSectionHandles(cfg->sect, CFG_SECTION_COUNT);
    return bytes;
  };
  std::string reference;
  {
    Compiled c(path);
    ASSERT_TRUE(c.ok);
    UnlockSectionHandles(c.cfg->sect, CFG_SECTION_COUNT);
    reference = image(c.cfg);
    LockSectionHandles(c.cfg->sect, CFG_SECTION_COUNT);
  }
  bool complete = false;
  int failed = 0, partial = 0, memory = 0;
  for (LONG n = 0; n < 1000 && !complete; n++) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DeviceConfig));
    auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
    PddBuildResult result = PDD_BUILD_UNREADABLE;
    std::vector<Reported> errors;
    PddCompileOptions opts{Collect, &errors, FALSE, &result};
    PlatGlobalFailAfter(n);
    BOOL ok = PDD_CompileFile(0, h, cfg, w.c_str(), &opts);
    PlatGlobalFailAfter(-1);
    if (ok) {
      // A failure inside a line only skips that line.
      complete = image(cfg) == reference;
      if (!complete) partial++;
    } else {
      failed++;
      EXPECT_EQ(cfg->hdr.hPddData, 0u);
      // Memory, or a line skipped for want of memory has left a group empty.
      const bool emptied =
          result == PDD_BUILD_NO_RESOLUTION || result == PDD_BUILD_NO_PAPER || result == PDD_BUILD_NO_TRAY;
      EXPECT_TRUE(result == PDD_BUILD_MEMORY || (emptied && !errors.empty())) << "allocation " << n << ": " << result;
      memory += result == PDD_BUILD_MEMORY;
    }
    GlobalUnlock(h);
    FreeDeviceConfig(h);
  }
  EXPECT_TRUE(complete);
  EXPECT_GT(partial, 5);
  EXPECT_GT(failed, 5);
  EXPECT_GT(memory, 5);
}

// Header fields apart from the first, every descriptor's sizes and default, and every
// section's bytes.
void ExpectSameConfig(const DeviceConfig* a, const DeviceConfig* b) {
  EXPECT_EQ(memcmp(reinterpret_cast<const BYTE*>(&a->hdr) + 4, reinterpret_cast<const BYTE*>(&b->hdr) + 4,
                   sizeof(CfgHeader) - 4),
            0);
  for (DWORD s = 0; s < CFG_SECTION_COUNT; s++) {
    const SectionInfo &x = a->sect[s], &y = b->sect[s];
    EXPECT_EQ(x.count, y.count) << s;
    EXPECT_EQ(x.entrySize, y.entrySize) << s;
    EXPECT_EQ(x.total, y.total) << s;
    EXPECT_EQ(x.dflt, y.dflt) << s;
    if (x.total && x.total == y.total) {
      ASSERT_TRUE(x.pointer && y.pointer) << s;
      EXPECT_EQ(memcmp(x.pointer, y.pointer, x.total), 0) << s;
    }
  }
}

// A fresh configuration block filled by reader, with its sections locked.
class Loaded {
 public:
  template <typename Reader>
  explicit Loaded(Reader reader) {
    h_ = GlobalAlloc(GHND, sizeof(DeviceConfig));
    cfg = static_cast<DeviceConfig*>(GlobalLock(h_));
    ok = reader(cfg) && LockSectionHandles(cfg->sect, CFG_SECTION_COUNT);
  }
  ~Loaded() {
    UnlockSectionHandles(cfg->sect, CFG_SECTION_COUNT);
    GlobalUnlock(h_);
    FreeDeviceConfig(h_);
  }
  DeviceConfig* cfg;
  BOOL ok;

 private:
  HGLOBAL h_;
};

class PddSamples : public testing::TestWithParam<const char*> {};

TEST_P(PddSamples, CompileCleanlyAndRoundTripThroughBothStores) {
  Printer printer;
  std::string path = testsupport::SourceDir() + "/samples/" + GetParam();
  Compiled c(path, printer.h);
  ASSERT_TRUE(c.ok);
  for (const Reported& e : c.errors) ADD_FAILURE() << e.file << ":" << e.line << ": " << e.message;
  EXPECT_FALSE(c.Ansi(SECT_PRODUCT, 0).empty());
  for (DWORD i = 0; i < c.Sect(SECT_PAPER_ID).count; i++) EXPECT_NE(c.Word(SECT_PAPER_ID, i), 0) << i;

  std::string bdd = plat::RootFolder() + "/sample.bdd";
  ASSERT_TRUE(WriteCfgBinary(c.cfg, bdd.c_str()));
  std::u16string wbdd = plat::Utf8ToWide(bdd);
  Loaded file([&](DeviceConfig* cfg) { return ReadCfgBinary(cfg, wbdd.c_str()); });
  ASSERT_TRUE(file.ok);
  ExpectSameConfig(c.cfg, file.cfg);

  ASSERT_TRUE(WriteRegBinary(printer.h, c.cfg));
  Loaded reg([&](DeviceConfig* cfg) { return ReadCfgRegistry(printer.h, cfg); });
  ASSERT_TRUE(reg.ok);
  ExpectSameConfig(c.cfg, reg.cfg);
}

// The samples describe what a PCL 5 printer takes: resolutions it prints at, with the
// PJL command for that resolution; page sizes in pixels that fit their paper; the PCL
// custom paper code only for the custom paper; a custom-paper alias within the custom
// limits.
TEST_P(PddSamples, DescribeWhatPcl5PrintersTake) {
  Printer printer;
  Compiled c(testsupport::SourceDir() + "/samples/" + GetParam(), printer.h);
  ASSERT_TRUE(c.ok);
  const DWORD resolutions = c.Sect(SECT_RES_DPI).count, papers = c.Sect(SECT_PAPER_DIMS).count;
  for (DWORD r = 0; r < resolutions; r++) {
    const LONG x = c.Long(SECT_RES_DPI, r, 0), y = c.Long(SECT_RES_DPI, r, 1);
    EXPECT_TRUE(x == 300 || x == 600 || x == 1200) << x;
    EXPECT_TRUE(y == 300 || y == 600) << y;
    EXPECT_EQ(c.Wide(SECT_RES_VALUE, r), "@PJL SET RESOLUTION=" + std::to_string(x));
  }
  const LONG custom = c.cfg->hdr.customPaperIndex, alias = c.cfg->hdr.customAliasIndex;
  for (DWORD p = 0; p < papers; p++) {
    if (LONG(p) != custom) {
      EXPECT_NE(c.Wide(SECT_PAPER_VALUE, p), "101") << c.Wide(SECT_PAPER_INTNAME, p);
    }
    for (DWORD r = 0; c.Sect(SECT_PAGEPIX).count && r < resolutions; r++) {
      const DWORD entry = p * resolutions + r;
      EXPECT_LE(c.Long(SECT_PAGEPIX, entry, 0), c.Dim(p, 0) * c.Long(SECT_RES_DPI, r, 0) / 720) << p << "/" << r;
      EXPECT_LE(c.Long(SECT_PAGEPIX, entry, 1), c.Dim(p, 1) * c.Long(SECT_RES_DPI, r, 1) / 720) << p << "/" << r;
    }
  }
  if (alias >= 0) {
    EXPECT_LE(c.Dim(alias, 0), LONG(c.cfg->hdr.customMaxWidth));
    EXPECT_LE(c.Dim(alias, 1), LONG(c.cfg->hdr.customMaxLength));
  }
}

INSTANTIATE_TEST_SUITE_P(All, PddSamples, testing::Values("qlx600.pdd", "qcx450.pdd"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param).substr(0, 6);
                         });

TEST(PddSamples, MonochromeModel) {
  Printer printer;
  Compiled c(testsupport::SourceDir() + "/samples/qlx600.pdd", printer.h);
  ASSERT_TRUE(c.ok);
  const CfgHeader& h = c.cfg->hdr;
  EXPECT_EQ(c.Ansi(SECT_PRODUCT, 0), "Quadrell QLX 600");
  EXPECT_EQ(c.Wide(SECT_PLUGIN, 0), "spoolside.DLL");
  EXPECT_EQ(+h.printerLanguage, 1u);
  EXPECT_EQ(+h.languageLevel, 2u);
  EXPECT_EQ(h.throughput, 24u);
  EXPECT_EQ(h.defaultPitch, 10);  // from the included file
  EXPECT_EQ(h.flags, static_cast<DWORD>(CFG_APPLY_IN_APPS | CFG_DRIVER_DITHERS | CFG_DUPLEX | CFG_COLLATE |
                                        CFG_TEXT_CLIPPING | CFG_LANDSCAPE_MINUS90 | CFG_LOCK_BOOKLET | CFG_LOCK_FIT |
                                        CFG_LOCK_BINDING | CFG_LOCK_NUP | CFG_SCALING | CFG_TRANSLATION | CFG_STAPLER |
                                        CFG_FILL_TRAPS | CFG_RASTER_ROTATION | CFG_LOAD_BALANCING));
  EXPECT_EQ(+h.customPaperIndex, 7);
  EXPECT_EQ(+h.customAliasIndex, 6);
  EXPECT_EQ(+h.customDefWidth, 6120u);
  EXPECT_EQ(+h.customMaxWidth, 7920u);
  EXPECT_EQ(+h.customMaxLength, 12240u);
  EXPECT_EQ(c.Wide(SECT_PAPER_VALUE, 6), "6");  // 11 x 17
  // Papers: Letter, Legal, A4, A5, Executive, Env10, Oversize, Custom.
  const WORD paperIds[] = {1, 5, 9, 11, 7, 20, 3, 256};  // Oversize is Tabloid-sized
  ASSERT_EQ(c.Sect(SECT_PAPER_ID).count, 8u);
  for (DWORD i = 0; i < 8; i++) EXPECT_EQ(c.Word(SECT_PAPER_ID, i), paperIds[i]) << c.Wide(SECT_PAPER_INTNAME, i);
  EXPECT_EQ(c.Dim(5, 2), -1);  // envelope feed
  const WORD trayIds[] = {1, 2, 4, 14, 256, 257};
  ASSERT_EQ(c.Sect(SECT_TRAY_ID).count, 6u);
  for (DWORD i = 0; i < 6; i++) EXPECT_EQ(c.Word(SECT_TRAY_ID, i), trayIds[i]) << c.Wide(SECT_TRAY_INTNAME, i);
  const WORD binFlags[] = {0, 1, 2};
  for (DWORD i = 0; i < 3; i++) EXPECT_EQ(c.Word(SECT_DBIN_FLAGS, i), binFlags[i]);
  const WORD ditherIds[] = {4, 7, 257};
  for (DWORD i = 0; i < 3; i++) EXPECT_EQ(c.Word(SECT_MONODITHER_ID, i), ditherIds[i]);
  EXPECT_EQ(c.Sect(SECT_MONODITHER_ID).dflt, 2u);
  EXPECT_EQ(c.Sect(SECT_MONODITHER_DATA).total, 16u);
  EXPECT_EQ(c.Long(SECT_RES_DPI, 2, 0), 1200);
  EXPECT_EQ(c.Long(SECT_RES_DPI, 2, 1), 600);
  EXPECT_EQ(c.Sect(SECT_PAGEPIX).count, 8u * 3u);
  EXPECT_EQ(c.Long(SECT_PAGEPIX, 0, 0), 4900);  // Letter at 600 dpi (the first resolution), as given
  EXPECT_EQ(c.Long(SECT_PAGEPIX, 2, 0), 9800);  // and at 1200 x 600 dpi
  EXPECT_EQ(c.Ansi(SECT_INSKEY, 0), "OXNINSERT");
  EXPECT_EQ(c.Ansi(SECT_INSCODES, 5), "C1");
  EXPECT_EQ(c.Ansi(SECT_ORIENT_PORTRAIT, 0), "@PJL SET ORIENTATION=PORTRAIT\n");
  EXPECT_EQ(c.Sect(SECT_ENV_KEY).count, 2u);
}

TEST(PddSamples, ColourModel) {
  Printer printer;
  Compiled c(testsupport::SourceDir() + "/samples/qcx450.pdd", printer.h);
  ASSERT_TRUE(c.ok);
  const CfgHeader& h = c.cfg->hdr;
  EXPECT_EQ(+h.languageLevel, 0x8001u);
  EXPECT_EQ(h.languageId, 7);
  EXPECT_TRUE(h.flags & CFG_NOT_ENGLISH);
  EXPECT_TRUE(h.flags & CFG_PRINTER_DITHER_DEFAULT);
  EXPECT_EQ(+h.customPaperIndex, -1);
  const WORD paperIds[] = {9, 1, 257};
  for (DWORD i = 0; i < 3; i++) EXPECT_EQ(c.Word(SECT_PAPER_ID, i), paperIds[i]);
  EXPECT_EQ(c.Wide(SECT_PAPER_NAME, 1), "Brief (Letter)");
  EXPECT_EQ(c.Long(SECT_RES_DPI, 0, 0), 600);
  EXPECT_EQ(c.Long(SECT_RES_DPI, 1, 1), 300);
  const WORD gray[] = {0, 0, 1};
  for (DWORD i = 0; i < 3; i++) EXPECT_EQ(c.Word(SECT_COLORMAP_GRAY, i), gray[i]);
  EXPECT_EQ(c.Sect(SECT_PRNDITHER_VALUE).dflt, 1u);    // the printer default came last
  EXPECT_EQ(c.Wide(SECT_PRNDITHER_VALUE, 0), "7");     // Cluster: the cluster ordered dither
  EXPECT_EQ(c.Sect(SECT_RES_DPI).dflt, 0u);
  EXPECT_EQ(c.Sect(SECT_MONODITHER_ID).dflt, 0u);
  EXPECT_EQ(c.Word(SECT_MONODITHER_ID, 1), 257);
  EXPECT_EQ(c.Long(SECT_MONODITHER_MATRIX, 1, 0), 8);  // width
  EXPECT_EQ(c.Long(SECT_MONODITHER_MATRIX, 1, 1), 2);  // height
  const BYTE* data = static_cast<const BYTE*>(c.Sect(SECT_MONODITHER_DATA).pointer);
  ASSERT_EQ(c.Sect(SECT_MONODITHER_DATA).total, 16u);
  EXPECT_EQ(data[0], 0x10);
  EXPECT_EQ(data[7], 0xF0);
  EXPECT_EQ(data[15], 0xE8);
  EXPECT_EQ(c.Sect(SECT_ADSRENDERER).total, 0u);  // no object renderer: PCL 5c jobs
  EXPECT_EQ(c.Sect(SECT_PAGEPIX).total, 0u);
}

}  // namespace
