// Section readers over the sample descriptions, and over hand-built configurations whose
// descriptors do not match their memory.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

class SectionsTest : public BindingTest {
 protected:
  void SetUp() override {
    mono_ = Add("QLX", SampleFile("qlx600.pdd"), SampleFile("qlx600.DLL"), "qlx600");
    dm_ = MakeDevmode(mono_, "Quadrell QLX 600");
    ASSERT_TRUE(RetrieveDeviceInfo(&dm_, 0));
  }
  Printer mono_;
  DriverDevmode dm_;
};

TEST_F(SectionsTest, PaperAndTrayLookups) {
  // Windows ids of the spooler's forms and bins: Letter 1, Legal 5, A4 9; Upper tray 1.
  struct {
    WORD id;
    WORD index;
  } papers[] = {{1, 0}, {5, 1}, {9, 2}, {11, 3}, {7, 4}, {20, 5}, {4242, 0}};
  for (auto& c : papers) EXPECT_EQ(GetPaperIndex(&dm_, c.id), c.index) << c.id;
  EXPECT_EQ(GetPaperID(&dm_, 2), 9);
  EXPECT_EQ(GetPaperID(&dm_, 8), 0);
  EXPECT_EQ(GetPaperID(&dm_, 0xFFFFFFFFu), 0);
  EXPECT_EQ(GetTrayIndex(&dm_, 4), 2);  // manual feed
  EXPECT_EQ(GetTrayIndex(&dm_, 999), 0);
}

TEST_F(SectionsTest, SelectCodesAndBinFlags) {
  char text[8];
  EXPECT_EQ(GetPaperSelect(&dm_, 2, text, sizeof text - 1), 26u);
  EXPECT_STREQ(text, "26");
  EXPECT_EQ(GetPaperSelect(&dm_, 6, text, sizeof text - 1), 6u);  // 11 x 17
  EXPECT_STREQ(text, "6");
  EXPECT_EQ(GetPaperSelect(&dm_, 2, text, 1), 26u);
  EXPECT_STREQ(text, "2");  // at most the capacity, terminated
  EXPECT_EQ(GetPaperSelect(&dm_, 99, text, 7), 0u);
  EXPECT_STREQ(text, "");
  struct {
    DWORD (*reader)(DriverDevmode*, DWORD);
    DWORD index, expected;
  } cases[] = {
      {GetTraySelect, 1, 4},         {GetTraySelect, 5, 22},        {GetTraySelect, 6, 0},
      {GetDstTraySelect, 2, 3},      {GetDstTraySelect, 3, 0},      {GetDstTrayStackOrder, 0, 0},
      {GetDstTrayStackOrder, 1, 1},  {GetDstTrayStapleDir, 2, 1},   {GetDstTrayStapleDir, 0, 0},
      {GetDstTrayStapleDir, 40, 0},
  };
  for (auto& c : cases) EXPECT_EQ(c.reader(&dm_, c.index), c.expected) << c.index;
}

TEST_F(SectionsTest, PaperDimensionsBothOrientations) {
  struct {
    LONG index;
    SHORT orient;
    LONG w, l, iw, il, left, top;
  } cases[] = {
      {2, DMORIENT_PORTRAIT, 5950, 8420, 5710, 8180, 120, 120},   // A4
      {2, DMORIENT_LANDSCAPE, 5950, 8420, 5700, 8170, 120, 125},  // its own landscape record
      {0, DMORIENT_PORTRAIT, 6120, 7920, 5880, 7680, 120, 120},   // Letter
  };
  for (auto& c : cases) {
    LONG w, l, iw, il, left, top;
    ASSERT_TRUE(GetPaperDimensionsEx(&dm_, c.index, &w, &l, &iw, &il, &left, &top, c.orient)) << c.index;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(iw, c.iw) << c.index << "/" << c.orient;
    EXPECT_EQ(il, c.il) << c.index << "/" << c.orient;
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
  }
  LONG w = 0;
  for (LONG bad : {-1L, 8L, 1000L}) EXPECT_FALSE(GetPaperDimensionsEx(&dm_, bad, &w, 0, 0, 0, 0, 0, 1)) << bad;
  dm_.dm.dmOrientation = DMORIENT_LANDSCAPE;
  LONG il = 0;
  ASSERT_TRUE(GetPaperDimensions(&dm_, 2, nullptr, nullptr, nullptr, &il, nullptr, nullptr));
  EXPECT_EQ(il, 8170);
}

TEST_F(SectionsTest, CustomPaper) {
  EXPECT_TRUE(IsCustomPaperID(256));
  EXPECT_FALSE(IsCustomPaperID(9));
  EXPECT_TRUE(IsCustomPaperIndex(&dm_, 7));
  EXPECT_TRUE(IsCustomPaperIndex(&dm_, 6));  // the custom-page alias
  EXPECT_FALSE(IsCustomPaperIndex(&dm_, 2));
  EXPECT_FALSE(IsCustomPaperIndex(&dm_, -1));
  // The sample's margins: 10, 12, 14 and 16 points.
  LONG l, t, r, b;
  ASSERT_TRUE(GetCustPaperMargins(&dm_, &l, &t, &r, &b));
  EXPECT_EQ(l, 100);
  EXPECT_EQ(t, 120);
  EXPECT_EQ(r, 140);
  EXPECT_EQ(b, 160);
  LONG only = 0;
  ASSERT_TRUE(GetCustPaperMargins(&dm_, nullptr, nullptr, nullptr, &only));
  EXPECT_EQ(only, 160);

  dm_.customWidth = 5000;
  dm_.customLength = 9000;
  LONG a, c, iw, il, left, top;
  ASSERT_TRUE(GetPaperDimensionsEx(&dm_, 7, &a, &c, &iw, &il, &left, &top, DMORIENT_PORTRAIT));
  EXPECT_EQ(a, 9000);  // length first in portrait
  EXPECT_EQ(c, 5000);
  EXPECT_EQ(iw, 5000 - 100 - 140);
  EXPECT_EQ(il, 9000 - 120 - 160);
  EXPECT_EQ(left, 100);
  EXPECT_EQ(top, 120);
  ASSERT_TRUE(GetPaperDimensionsEx(&dm_, 7, &a, &c, nullptr, nullptr, nullptr, nullptr, DMORIENT_LANDSCAPE));
  EXPECT_EQ(a, 5000);
  EXPECT_EQ(c, 9000);
  // Without a custom size in the devmode, the paper's own record gives it.
  dm_.customWidth = dm_.customLength = 0;
  ASSERT_TRUE(GetPaperDimensionsEx(&dm_, 7, &a, &c, &iw, nullptr, nullptr, nullptr, DMORIENT_LANDSCAPE));
  EXPECT_EQ(a, 6120);
  EXPECT_EQ(c, 7920);
}

TEST_F(SectionsTest, PagePixelsTableAndApproximation) {
  // Resolution indexes: 0 600 dpi, 1 300 dpi, 2 1200 x 600 dpi.
  struct {
    LONG paper;
    WORD res;
    SHORT orient;
    BOOL ok;
    LONG w, h;
  } cases[] = {
      {0, 0, DMORIENT_PORTRAIT, TRUE, 4900, 6400},          // from the table
      {0, 2, DMORIENT_PORTRAIT, TRUE, 9800, 6400},          // from the table
      {2, 0, DMORIENT_PORTRAIT, TRUE, 4760, 6810},          // A4 portrait from the table
      {2, 0, DMORIENT_LANDSCAPE, TRUE, 8170 * 600 / 720, 5700 * 600 / 720},  // zero entry, long side across
      {1, 1, DMORIENT_PORTRAIT, TRUE, 5880 * 300 / 720, 9840 * 300 / 720},   // no entry
      {7, 0, DMORIENT_PORTRAIT, TRUE, (6120 - 240) * 600 / 720, (7920 - 280) * 600 / 720},  // custom
      {7, 0, DMORIENT_LANDSCAPE, TRUE, (7920 - 240) * 600 / 720, (6120 - 280) * 600 / 720},
      {8, 0, DMORIENT_PORTRAIT, FALSE, 0, 0},  // no such paper
      {-1, 0, DMORIENT_PORTRAIT, FALSE, 0, 0},
      {0, 3, DMORIENT_PORTRAIT, FALSE, 0, 0},  // no such resolution
      {0, 0xFFFF, DMORIENT_PORTRAIT, FALSE, 0, 0},
  };
  for (auto& c : cases) {
    dm_.resIndex = c.res;
    LONG w = 0, h = 0;
    EXPECT_EQ(GetPaperPixels(&dm_, c.paper, &w, &h, c.orient), c.ok) << c.paper << "/" << c.res;
    if (c.ok) {
      EXPECT_EQ(w, c.w) << c.paper << "/" << c.res << "/" << c.orient;
      EXPECT_EQ(h, c.h) << c.paper << "/" << c.res << "/" << c.orient;
    }
  }
  dm_.resIndex = 0;
  EXPECT_FALSE(GetPaperPixels(&dm_, 0, nullptr, nullptr, DMORIENT_PORTRAIT));
  dm_.resIndex = 7;
  LONG w;
  EXPECT_FALSE(CalcApproxPaperPixels(&dm_, 0, &w, nullptr, DMORIENT_PORTRAIT));
}

TEST_F(SectionsTest, PaperBySize) {
  struct {
    LONG shortSide, longSide, tolerance, index;
  } cases[] = {
      {2100, 2970, 10, 2},  // A4, 2099 x 2970 in 0.1 mm
      {2159, 2794, 10, 0},  // Letter
      {2159, 2794, 0, 0},
      {2109, 2970, 10, 2},  // at the tolerance's edge
      {2110, 2970, 10, -1},
      {2099, 2980, 10, 2},
      {2099, 2981, 10, -1},
      {1000, 1000, 10, -1},
  };
  for (auto& c : cases)
    EXPECT_EQ(GetPaperIndexFromLengthAndWidthEx(&dm_, c.shortSide, c.longSide, c.tolerance), c.index)
        << c.shortSide << " x " << c.longSide;
}

TEST_F(SectionsTest, Texts) {
  char buf[64];
  EXPECT_EQ(GetPJLOrientString(&dm_, buf, sizeof buf), strlen("@PJL SET ORIENTATION=PORTRAIT\n"));
  EXPECT_STREQ(buf, "@PJL SET ORIENTATION=PORTRAIT\n");
  dm_.dm.dmOrientation = DMORIENT_LANDSCAPE;
  EXPECT_GT(GetPJLOrientString(&dm_, buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "@PJL SET ORIENTATION=LANDSCAPE\n");
  // A text that does not fit is none: a cut command would be a wrong one.
  char small[8] = "xxxxxxx";
  EXPECT_EQ(GetPJLOrientString(&dm_, small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
  dm_.dm.dmOrientation = 3;
  EXPECT_EQ(GetPJLOrientString(&dm_, buf, sizeof buf), 0u);

  char version[PDD_VERSION_CHARS + 1];
  EXPECT_EQ(GetPDDVersionString(&dm_, version), PDD_VERSION_CHARS);
  EXPECT_STREQ(version, "1.4.2");

  WCHAR plugin[PLUGIN_NAME_CHARS + 1];
  EXPECT_EQ(GetPlugInName(&dm_, plugin), 13u);
  EXPECT_EQ(std::u16string(plugin), u"spoolside.DLL");
  WCHAR five[5] = {u'x', 0};
  EXPECT_EQ(GetDefaultPlugInName(five, 5), 0u);
  EXPECT_EQ(five[0], u'x');
  WCHAR name[14];
  EXPECT_EQ(GetDefaultPlugInName(name, 13), 0u);  // no room for the terminator
  EXPECT_EQ(GetDefaultPlugInName(name, 14), 13u);
  EXPECT_EQ(std::u16string(name), u"spoolside.DLL");

  EXPECT_TRUE(GetInsertionKey(&dm_, buf, sizeof buf));
  EXPECT_STREQ(buf, "OXNINSERT");
  EXPECT_TRUE(GetInsertionKey(&dm_, buf, 4));
  EXPECT_STREQ(buf, "OXN");
  EXPECT_TRUE(GetInsertionCode(&dm_, 5, buf, sizeof buf));
  EXPECT_STREQ(buf, "C1");
  EXPECT_TRUE(GetInsertionCode(&dm_, 13, buf, sizeof buf));
  EXPECT_STREQ(buf, "E9");
  EXPECT_FALSE(GetInsertionCode(&dm_, 14, buf, sizeof buf));
  EXPECT_FALSE(GetInsertionCode(&dm_, 0, buf, 0));
}

// The orientation text goes into the job as it stands: a "%" in it is no format.
TEST_F(SectionsTest, OrientationTextCopiedUnchanged) {
  Printer p = Add("PCT", SampleVariant("percent.pdd", "*Orientation Portrait:",
                                       "*Orientation Portrait: \"@PJL SET ORIENTATION=%d%%s\"\n"),
                  SampleFile("qlx600.DLL"));
  // The same model as the printer of the fixture, whose configuration is cached: this
  // printer still gets its own description's.
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  char buf[64];
  EXPECT_EQ(GetPJLOrientString(&dm, buf, sizeof buf), strlen("@PJL SET ORIENTATION=%d%%s"));
  EXPECT_STREQ(buf, "@PJL SET ORIENTATION=%d%%s");
}

TEST_F(SectionsTest, SectionAccess) {
  SectionInfo* si = GetAndLockSection(&dm_, SECT_RES_DPI);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->count, 3u);
  EXPECT_EQ(si->entrySize, 8u);
  ReleaseSectionLock(&dm_);
  EXPECT_EQ(GetAndLockSection(&dm_, CFG_SECTION_COUNT), nullptr);

  auto* dpi = static_cast<LONG*>(GetAndHoldSectionData(&dm_, 2, SECT_RES_DPI));
  ASSERT_NE(dpi, nullptr);
  EXPECT_EQ(dpi[0], 1200);
  EXPECT_EQ(dpi[1], 600);
  ReleaseSectionData(&dm_, SECT_RES_DPI);
  EXPECT_EQ(GetAndHoldSectionData(&dm_, 3, SECT_RES_DPI), nullptr);
  EXPECT_EQ(GetAndHoldSectionData(&dm_, 0, SECT_COLORMAP_NAME), nullptr);  // empty section
}

// A second, colour model: its own papers and resolutions, and no page-pixel table.
TEST_F(SectionsTest, ColourSampleWithoutPagePixels) {
  Printer colour = Add("QCX", SampleFile("qcx450.pdd"), SampleFile("qcx450.DLL"), "qcx450");
  DriverDevmode dm = MakeDevmode(colour, "Quadrell QCX 450");
  char version[PDD_VERSION_CHARS + 1];
  EXPECT_EQ(GetPDDVersionString(&dm, version), PDD_VERSION_CHARS);
  EXPECT_STREQ(version, "2.0.1");
  EXPECT_EQ(GetPaperSelect(&dm, 0, nullptr, 0), 26u);
  // A4 printable 567 x 814 points, at 600 dpi (the first resolution).
  LONG w = 0, h = 0;
  ASSERT_TRUE(GetPaperPixels(&dm, 0, &w, &h, DMORIENT_PORTRAIT));
  EXPECT_EQ(w, 5670 * 600 / 720);
  EXPECT_EQ(h, 8140 * 600 / 720);
  ASSERT_TRUE(GetPaperPixels(&dm, 0, &w, &h, DMORIENT_LANDSCAPE));
  EXPECT_EQ(w, 5670 * 600 / 720);
  EXPECT_EQ(h, 8140 * 600 / 720);
  dm.resIndex = 1;  // 300 dpi
  ASSERT_TRUE(GetPaperPixels(&dm, 1, &w, &h, DMORIENT_PORTRAIT));
  EXPECT_EQ(w, 5840 * 300 / 720);  // Letter printable 584 x 764 points
  EXPECT_EQ(h, 7640 * 300 / 720);
}

// Configurations whose descriptors claim more than their memory holds.
class ForgedConfigTest : public BindingTest {
 protected:
  // Allocates a section of the given descriptor with bytes of its own.
  static void Section(DeviceConfig* cfg, DWORD n, DWORD count, DWORD entry, DWORD total, const void* data,
                      DWORD bytes) {
    SectionInfo& si = cfg->sect[n];
    si.count = count;
    si.entrySize = entry;
    si.total = total;
    si.handle = GlobalAlloc(GHND, bytes);
    void* p = GlobalLock(si.handle);
    memcpy(p, data, bytes);
    GlobalUnlock(si.handle);
  }
  HGLOBAL Build(bool shortDims) {
    HGLOBAL h = DDIStartup(0);
    auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
    cfg->hdr.version = CFG_FORMAT_VERSION;
    cfg->hdr.customPaperIndex = -1;
    cfg->hdr.customAliasIndex = -1;
    Section(cfg, SECT_PRODUCT, 1, 6, 6, "Forge", 6);
    // One paper: its portrait and its landscape record. The short form claims two papers
    // and holds the portrait record of one.
    LONG dims[14] = {6000, 8000, 1, 10, 20, 5000, 7000, 6000, 8000, 1, 30, 40, 7000, 5000};
    if (shortDims)
      Section(cfg, SECT_PAPER_DIMS, 2, 56, 112, dims, 28);
    else
      Section(cfg, SECT_PAPER_DIMS, 1, 56, 56, dims, sizeof dims);
    LONG dpi[2] = {720, 720};
    Section(cfg, SECT_RES_DPI, 1, 8, 8, dpi, sizeof dpi);
    // A page-pixel table that holds only its first entry, a zero one.
    LONG pix[2] = {0, 0};
    Section(cfg, SECT_PAGEPIX, shortDims ? 2 : 1, 8, shortDims ? 32 : 16, pix, sizeof pix);
    const char orient[] = "@PJL SET ORIENTATION=PORTRAIT";  // no terminator in the section
    Section(cfg, SECT_ORIENT_PORTRAIT, 1, 29, 29, orient, 29);
    GlobalUnlock(h);
    return h;
  }
};

TEST_F(ForgedConfigTest, ReadersStayInsideTheMemory) {
  DriverDevmode dm;
  memset(&dm, 0, sizeof dm);
  dm.privateMark = DM_PRIVATE_MARK;
  dm.dm.dmOrientation = DMORIENT_PORTRAIT;
  ASSERT_TRUE(AdoptDeviceInfo(&dm, Build(true)));
  EXPECT_STREQ(std::string(dm.modelName, 5).c_str(), "Forge");
  LONG w = 0, h = 0, iw = 0;
  EXPECT_TRUE(GetPaperDimensionsEx(&dm, 0, &w, &h, &iw, nullptr, nullptr, nullptr, DMORIENT_PORTRAIT));
  EXPECT_EQ(iw, 5000);
  EXPECT_FALSE(GetPaperDimensionsEx(&dm, 1, &w, &h, nullptr, nullptr, nullptr, nullptr, DMORIENT_PORTRAIT));
  EXPECT_FALSE(GetPaperDimensionsEx(&dm, 0, &w, &h, nullptr, nullptr, nullptr, nullptr, DMORIENT_LANDSCAPE));
  // The zero page-pixel entry takes the approximation; the landscape one is not held.
  EXPECT_TRUE(GetPaperPixels(&dm, 0, &w, &h, DMORIENT_PORTRAIT));
  EXPECT_EQ(w, 5000);
  EXPECT_FALSE(GetPaperPixels(&dm, 0, &w, &h, DMORIENT_LANDSCAPE));
  EXPECT_FALSE(GetPaperPixels(&dm, 1, &w, &h, DMORIENT_PORTRAIT));
  char buf[64];
  EXPECT_EQ(GetPJLOrientString(&dm, buf, sizeof buf), 29u);
  EXPECT_STREQ(buf, "@PJL SET ORIENTATION=PORTRAIT");
}

// A header whose custom paper lies outside the papers names no paper, whatever size the
// devmode gives it.
TEST_F(ForgedConfigTest, CustomPaperOutsideThePapers) {
  HGLOBAL h = Build(false);
  static_cast<DeviceConfig*>(GlobalLock(h))->hdr.customPaperIndex = 3;
  GlobalUnlock(h);
  DriverDevmode dm;
  memset(&dm, 0, sizeof dm);
  dm.privateMark = DM_PRIVATE_MARK;
  dm.customWidth = 5000;
  dm.customLength = 6000;
  ASSERT_TRUE(AdoptDeviceInfo(&dm, h));
  LONG w = 0, l = 0;
  EXPECT_TRUE(IsCustomPaperIndex(&dm, 3));
  EXPECT_FALSE(GetPaperDimensionsEx(&dm, 3, &w, &l, nullptr, nullptr, nullptr, nullptr, DMORIENT_PORTRAIT));
  EXPECT_FALSE(GetPaperPixels(&dm, 3, &w, &l, DMORIENT_PORTRAIT));
  EXPECT_TRUE(GetPaperDimensionsEx(&dm, 0, &w, &l, nullptr, nullptr, nullptr, nullptr, DMORIENT_PORTRAIT));
}

TEST_F(ForgedConfigTest, LandscapeBlockFollowsThePortraitBlock) {
  DriverDevmode dm;
  memset(&dm, 0, sizeof dm);
  dm.privateMark = DM_PRIVATE_MARK;
  ASSERT_TRUE(AdoptDeviceInfo(&dm, Build(false)));
  LONG left = 0, top = 0, iw = 0;
  // Record 0 + count of a one-paper section is the landscape record of paper 0.
  ASSERT_TRUE(GetPaperDimensionsEx(&dm, 0, nullptr, nullptr, &iw, nullptr, &left, &top, DMORIENT_LANDSCAPE));
  EXPECT_EQ(iw, 7000);
  EXPECT_EQ(left, 30);
  EXPECT_EQ(top, 40);
  LONG w = 0, h = 0;
  ASSERT_TRUE(GetPaperPixels(&dm, 0, &w, &h, DMORIENT_LANDSCAPE));  // entry not held: approximated
  EXPECT_EQ(w, 7000);
  EXPECT_EQ(h, 5000);
  EXPECT_FALSE(GetPaperPixels(&dm, 1, &w, &h, DMORIENT_PORTRAIT));
}

}  // namespace
