// The printer interface's configuration queries over the sample descriptions, and what
// each answers without a configuration.
#include <uiconfig/cfgquery.h>

#include <settings/devinfo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "uiconfig/devmode_fixture.h"

namespace {

using namespace devmodetest;

// Runs the configuration queries against devmodes of two sample printers, a monochrome and a
// colour one, and compares the answers with values known from their descriptions. A test adds a
// printer, makes a devmode for it and hands that to the queries; the section copies instead work
// on a configuration that a CfgLock holds. Lists are read in two calls, first with null buffers
// for the count, then with buffers of that size. The last test takes a printer without a plug-in,
// where the queries answer zero, FALSE or null and leave the caller's outputs alone.
class CfgQueryTest : public DevmodeTest {
 protected:
  // A devmode of the sample whose configuration the queries load.
  DriverDevmode Sample(const char* model, const char* product) {
    // The model serves as both printer name and sample name, so one test can add both samples
    // under different names.
    Printer p = AddSample(model, model);
    return MakeDevmode(p, product);
  }
};

TEST_F(CfgQueryTest, FlagQueriesFollowEachDescription) {
  using Query = BOOL (*)(DriverDevmode*);
  // One row is one query with its expected answer for each sample. The lambdas capture nothing, so
  // they convert to the plain function pointer and can fix the second argument of a two-argument
  // query.
  struct Row {
    const char* name;
    Query query;
    BOOL qlx, qcx;
  } rows[] = {
      {"apply in applications", [](DriverDevmode* d) { return GetApplyButtonVisibility(d, 0); }, TRUE, FALSE},
      {"apply in Printers", [](DriverDevmode* d) { return GetApplyButtonVisibility(d, 1); }, FALSE, TRUE},
      {"hide ROM fonts", GetHideROMFontFlag, FALSE, TRUE},
      {"mono dither default", GetMonoDitherDefault, FALSE, TRUE},
      {"duplex", GetDuplexSupport, TRUE, FALSE},
      {"collate", GetCollateSupport, TRUE, FALSE},
      {"text clipping", GetDefaultTextClip, TRUE, FALSE},
      {"landscape reversal", GetLandscapeReversal, TRUE, FALSE},
      {"lock booklet", [](DriverDevmode* d) { return GetPaperLockingDefault(d, 0); }, TRUE, FALSE},
      {"lock zoom", [](DriverDevmode* d) { return GetPaperLockingDefault(d, 1); }, FALSE, TRUE},
      {"lock fit", [](DriverDevmode* d) { return GetPaperLockingDefault(d, 2); }, TRUE, TRUE},
      {"lock binding", [](DriverDevmode* d) { return GetPaperLockingDefault(d, 3); }, TRUE, FALSE},
      {"lock N-up", [](DriverDevmode* d) { return GetPaperLockingDefault(d, 4); }, TRUE, FALSE},
      {"lock 5", [](DriverDevmode* d) { return GetPaperLockingDefault(d, 5); }, FALSE, FALSE},
      {"scaling", GetDeviceScaling, TRUE, FALSE},
      {"translation", GetDeviceTranslation, TRUE, FALSE},
      {"fill traps", GetDriver_FillTraps, TRUE, FALSE},
      {"raster rotation", GetDriver_RasterRotation, TRUE, FALSE},
      {"stroke traps", GetDriver_StrokeTraps, FALSE, TRUE},
      {"load balance", GetDriver_LoadBalance, TRUE, TRUE},
      {"colour", IsColorDevice, FALSE, TRUE},
      {"no mask", [](DriverDevmode* d) { return IsCfgFlagSet(d, 0); }, FALSE, FALSE},
  };
  DriverDevmode qlx = Sample("qlx600", "Quadrell QLX 600"), qcx = Sample("qcx450", "Quadrell QCX 450");
  for (const Row& r : rows) {
    // Both sides are reduced to zero or non-zero, so a query may answer with any non-zero value
    // for TRUE.
    EXPECT_EQ(r.query(&qlx) != FALSE, r.qlx != FALSE) << r.name;
    EXPECT_EQ(r.query(&qcx) != FALSE, r.qcx != FALSE) << r.name;
  }
  EXPECT_EQ(GetDefaultEmulation(&qlx), EMU_PCL5E);
  EXPECT_EQ(GetDefaultEmulation(&qcx), EMU_PCL5 | EMU_COLOR);
  EXPECT_EQ(GetDefaultFontSize(&qlx), 10);
  EXPECT_EQ(GetDefaultDownloadMethod(&qlx), 1);  // Outline
  EXPECT_EQ(GetDefaultFontMapping(&qcx), 0);
}

// A description that names an object renderer makes object output the default.
TEST_F(CfgQueryTest, AnObjectRendererAddsObjectOutputToTheDefaultEmulation) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("ads-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(SampleFile("quadrell-common.inc"), dir / "quadrell-common.inc",
                             std::filesystem::copy_options::overwrite_existing);
  std::ifstream in(SampleFile("qcx450.pdd"));
  std::stringstream text;
  // The appended line is the only difference from the sample's description, so EMU_ADS in the
  // answer below can come only from it.
  text << in.rdbuf() << "*ADSRenderer: qcxrender\n";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Add is given its path.
  std::ofstream(dir / "qcx450.pdd") << text.str();
  Printer p = Add("Objects", (dir / "qcx450.pdd").string(), SampleFile("qcx450.DLL"), "qcx450");
  DriverDevmode dm = MakeDevmode(p, "Quadrell QCX 450");
  EXPECT_EQ(GetDefaultEmulation(&dm), EMU_PCL5 | EMU_COLOR | EMU_ADS);
  std::filesystem::remove_all(dir);
}

TEST_F(CfgQueryTest, ListsOfTheMonochromeSample) {
  DriverDevmode dm = Sample("qlx600", "Quadrell QLX 600");
  // The size must be set before the query, because the custom entries take theirs from the
  // devmode.
  dm.customWidth = 3000;
  dm.customLength = 4000;
  // 99 is no valid index in a list of eight, so the 0 checked below must have been written by the
  // query.
  DWORD dflt = 99;
  const DWORD papers = GetPaperList(&dm, nullptr, nullptr, nullptr, &dflt);
  ASSERT_EQ(papers, 8u);  // seven papers and the custom one
  EXPECT_EQ(dflt, 0u);
  std::vector<WORD> ids(papers);
  // Sizes come as width and length pairs: paper i has its width at 2 * i and its length at 2 * i +
  // 1.
  std::vector<LONG> sizes(2 * papers);
  std::vector<WCHAR> names(papers * PAPER_NAME_SLOT_CHARS, u'?');
  EXPECT_EQ(GetPaperList(&dm, ids.data(), sizes.data(), names.data(), nullptr), papers);
  EXPECT_EQ(ids[0], 1);  // Letter
  EXPECT_EQ(ids[2], 9);  // A4
  // Sizes are in 1/720 inch: Letter is 8.5 x 11 inches, so 8.5 * 720 = 6120 and 11 * 720 = 7920.
  EXPECT_EQ(sizes[0], 6120);
  EXPECT_EQ(sizes[1], 7920);
  EXPECT_EQ(std::u16string(&names[2 * PAPER_NAME_SLOT_CHARS]), u"A4");
  // This is the last character of slot 2, the A4 slot. It held '?' before the call, so a zero here
  // shows that the query fills the rest of the slot and does not stop at the terminator.
  EXPECT_EQ(names[3 * PAPER_NAME_SLOT_CHARS - 1], 0);  // slots zero-filled
  // The custom paper and its alias (Oversize) report the devmode's custom size.
  int customs = 0;
  for (DWORD i = 0; i < papers; ++i)
    if (sizes[2 * i] == 3000 && sizes[2 * i + 1] == 4000) ++customs;
  EXPECT_EQ(customs, 2);

  std::vector<WORD> trays(GetBinList(&dm, nullptr, nullptr, &dflt));
  ASSERT_EQ(trays.size(), 6u);
  std::vector<WCHAR> trayNames(trays.size() * TRAY_NAME_SLOT_CHARS);
  GetBinList(&dm, trays.data(), trayNames.data(), nullptr);
  EXPECT_EQ(trays[0], 1);  // Upper
  EXPECT_EQ(std::u16string(&trayNames[2 * TRAY_NAME_SLOT_CHARS]), u"Manual Feed");
  EXPECT_EQ(dflt, 0u);

  const DWORD res = GetResList(&dm, nullptr, nullptr, 0, &dflt);
  ASSERT_EQ(res, 3u);
  std::vector<LONG> dpi(2 * res);
  std::vector<BYTE> resNames(4096, 0xEE);
  GetResList(&dm, dpi.data(), resNames.data(), DWORD(resNames.size()), nullptr);
  // dflt is an index into the list, not a resolution, so it is doubled to reach the pair.
  EXPECT_EQ(dpi[2 * dflt], 600);
  EXPECT_EQ(dpi[2 * dflt + 1], 600);
  EXPECT_NE(std::find(dpi.begin(), dpi.end(), 1200), dpi.end());
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(resNames.data())), u"600 dpi");
  // A names buffer too small for the section is left alone.
  std::vector<BYTE> small(4, 0xEE);
  // Four bytes hold two characters, while "600 dpi" alone needs eight with its terminator.
  GetResList(&dm, nullptr, small.data(), DWORD(small.size()), nullptr);
  EXPECT_EQ(small[0], 0xEE);
}

// The answer is 1 for long edge, 0 for short edge and -1 for any other word. An index past the
// last paper also gives 0, so 0 alone does not prove that the paper exists.
TEST_F(CfgQueryTest, FeedOfEachPaperAndPastTheLast) {
  DriverDevmode dm = Sample("qlx600", "Quadrell QLX 600");
  const DWORD papers = GetPaperList(&dm, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetFeed(&dm, 0), 1);   // Letter: long edge
  EXPECT_EQ(GetFeed(&dm, 1), 0);   // Legal: short edge
  EXPECT_EQ(GetFeed(&dm, 5), -1);  // Env10: another word
  EXPECT_EQ(GetFeed(&dm, papers), 0);
  // Read as a signed number this index would be -1 and pass a plain "less than count" test.
  EXPECT_EQ(GetFeed(&dm, 0xFFFFFFFF), 0);
}

TEST_F(CfgQueryTest, EnvironmentEntriesByExactKey) {
  DriverDevmode dm = Sample("qlx600", "Quadrell QLX 600");
  char* v = GetEnvironmentEntry(&dm, "HoldKey");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "0000");
  // The entry is the caller's to release, through the same devmode it was asked for.
  FreeEnvironmentEntry(&dm, v);
  EXPECT_EQ(GetEnvironmentEntry(&dm, "holdkey"), nullptr);
  EXPECT_EQ(GetEnvironmentEntry(&dm, "FontCacheSize"), nullptr);
  EXPECT_EQ(GetEnvironmentEntry(&dm, nullptr), nullptr);
}

TEST_F(CfgQueryTest, ModelNameOfThirtyTwoCharactersFillsTheField) {
  const std::string product = "Quadrell QLX 600 Professional XL";  // exactly 32
  ASSERT_EQ(product.size(), 32u);
  Printer p = Add("Long", SampleVariant("long.pdd", "*Product:", "*Product: \"" + product + "\"\n"),
                  SampleFile("qlx600.DLL"));
  Devmode dm = Defaults(p);
  ASSERT_TRUE(dm);
  // A name of 32 characters leaves no room for a terminator in modelName, so the length is given
  // explicitly.
  EXPECT_EQ(std::string(dm->modelName, 32), product);
  EXPECT_TRUE(ENV_ValidModelName(dm.get(), product.c_str()));
  // The comparison ignores case but not length: the 31-character beginning of the name is refused
  // below.
  EXPECT_TRUE(ENV_ValidModelName(dm.get(), "QUADRELL QLX 600 PROFESSIONAL XL"));
  EXPECT_FALSE(ENV_ValidModelName(dm.get(), "Quadrell QLX 600 Professional X"));
}

TEST_F(CfgQueryTest, SectionCopiesOverTheLockedConfiguration) {
  DriverDevmode dm = Sample("qcx450", "Quadrell QCX 450");
  CfgLock lock(&dm);
  ASSERT_TRUE(lock);
  // The pointer comes from the lock, so it is used only while the lock is in scope.
  const DeviceConfig* cfg = lock.cfg();
  FORM_INFO_1W form{};
  std::u16string name = u"Letter breit";
  form.pName = name.data();
  EXPECT_EQ(FormSupportedOnPrinter(cfg, &form), 2);
  name = u"letter breit";
  // Assigning to name may move its storage, so pName is set again.
  form.pName = name.data();
  EXPECT_EQ(FormSupportedOnPrinter(cfg, &form), -1);

  const DWORD total = cfg->sect[SECT_PAPER_ID].total;
  std::vector<BYTE> buf(total);
  EXPECT_TRUE(CopySectionToBuf(cfg, SECT_PAPER_ID, buf.data(), total));
  // total counts bytes, and a buffer one byte short is refused outright instead of receiving a
  // part. CFG_SECTION_COUNT, one past the last section, is refused too.
  EXPECT_FALSE(CopySectionToBuf(cfg, SECT_PAPER_ID, buf.data(), total - 1));
  EXPECT_FALSE(CopySectionToBuf(cfg, CFG_SECTION_COUNT, buf.data(), total));

  const DWORD n = cfg->sect[SECT_PAPER_NAME].count;
  std::vector<WCHAR> slots(n * 4, u'?');
  EXPECT_TRUE(CopySectionToFixedSzBuf(cfg, SECT_PAPER_NAME, slots.data(), 4 * sizeof(WCHAR)));
  // A name that fills its slot has no terminator, so exactly four characters are read.
  EXPECT_EQ(std::u16string(&slots[0], 4), u"A4 (");  // cut to the slot
  EXPECT_EQ(std::u16string(&slots[4], 4), u"Brie");
}

TEST_F(CfgQueryTest, EveryQueryAnswersZeroWithoutConfiguration) {
  Printer p = Add("NoPlugin", SampleFile("qlx600.pdd"), "");
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  dm.emulation = EMU_GDI;
  // The non-zero starting values show below that a failed query does not write to its outputs.
  WORD ids[8] = {7, 7};
  DWORD dflt = 7;
  LONG v = 5;
  EXPECT_FALSE(IsCfgFlagSet(&dm, 0xFFFFFFFF));
  EXPECT_FALSE(IsColorDevice(&dm));
  EXPECT_EQ(GetDefaultEmulation(&dm), 0);
  EXPECT_EQ(GetDefaultFontMapping(&dm), 0);
  EXPECT_EQ(GetModelName(&dm), 0u);
  EXPECT_FALSE(GetCustPaperLimits(&dm, &v, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetPaperList(&dm, ids, nullptr, nullptr, &dflt), 0u);
  EXPECT_EQ(GetBinList(&dm, ids, nullptr, &dflt), 0u);
  EXPECT_EQ(GetResList(&dm, nullptr, nullptr, 0, &dflt), 0u);
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(dflt, 7u);
  EXPECT_EQ(GetFeed(&dm, 0), 0);
  EXPECT_EQ(GetEnvironmentEntry(&dm, "HoldKey"), nullptr);
  EXPECT_FALSE(IsCfgFlagSet(nullptr, 1));
  EXPECT_EQ(GetPaperList(nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
}

}  // namespace
