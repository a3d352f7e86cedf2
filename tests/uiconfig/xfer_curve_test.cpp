// The transfer-curve writer: gamma and lightness curves and where they are stored.
#include <gtest/gtest.h>
#include <settings/drvlib.h>
#include <settings/xfer.h>
#include <uiconfig/xfer_curve.h>

#include <cstring>
#include <string>

#include "support/testroot.h"

namespace {

// Checks the curve builders on their own, then through UpdateXferArrays on a simulated printer.
// Tables holds three separately allocated 256-entry tables, starts them null so that the call
// under test allocates them, and frees them when it goes out of scope. The fixture supplies an
// open printer and a neutral devmode; each storing test first selects a Windows version, which
// decides whether the curves land in the printer data or in a file.
struct Tables {
  BYTE* r = nullptr;
  BYTE* g = nullptr;
  BYTE* b = nullptr;
  ~Tables() { FreeXfers(&r, &g, &b); }
  // Adds in int, so a total above 255 shows up instead of wrapping. The tables must already be
  // allocated.
  int MaxSum() const {
    int m = 0;
    for (int i = 0; i < 256; ++i) m = std::max(m, r[i] + g[i] + b[i]);
    return m;
  }
};

TEST(XferCurve, GammaCurves) {
  struct Case {
    double gamma;
    int at;
    int r, g, b;
  } cases[] = {
      {0.0, 255, 77, 150, 28},   {1.0, 255, 77, 150, 28},  {1.0, 128, 38, 76, 14},
      {2.2, 128, 56, 110, 21},   // v = 186.415
      {0.5, 128, 38, 76, 14},    // not above 1: the defaults
  };
  for (const Case& c : cases) {
    Tables t;  // missing tables are allocated by the curve
    ASSERT_TRUE(ApplyGamma(c.gamma, &t.r, &t.g, &t.b));
    EXPECT_EQ(t.r[c.at], c.r) << c.gamma;
    EXPECT_EQ(t.g[c.at], c.g) << c.gamma;
    EXPECT_EQ(t.b[c.at], c.b) << c.gamma;
  }
  // Gamma stops having an effect at 4.0: 9.5 has to give the same bytes.
  Tables four, more;
  ASSERT_TRUE(ApplyGamma(4.0, &four.r, &four.g, &four.b));
  ASSERT_TRUE(ApplyGamma(9.5, &more.r, &more.g, &more.b));
  EXPECT_EQ(0, memcmp(four.r, more.r, 256));
  EXPECT_EQ(0, memcmp(four.b, more.b, 256));
}

TEST(XferCurve, LightnessCurves) {
  Tables up;
  ASSERT_TRUE(ApplyLightness(100, &up.r, &up.g, &up.b));
  EXPECT_EQ(up.r[0], 38);  // trunc(38.26 + 0.5)
  EXPECT_EQ(up.r[255], 77);
  for (int i = 1; i < 256; ++i) EXPECT_GE(up.r[i], up.r[i - 1]) << i;
  Tables down;
  ASSERT_TRUE(ApplyLightness(-100, &down.r, &down.g, &down.b));
  // Full darkening flattens the low end to zero, still 0 at entry 100 in green.
  EXPECT_EQ(down.r[0], 0);
  EXPECT_EQ(down.g[100], 0);
  Tables beyond;
  ASSERT_TRUE(ApplyLightness(250, &beyond.r, &beyond.g, &beyond.b));  // taken as 100
  EXPECT_EQ(0, memcmp(beyond.g, up.g, 256));
  Tables zero;
  ASSERT_TRUE(ApplyLightness(0, &zero.r, &zero.g, &zero.b));
  EXPECT_EQ(zero.r[128], 38);
}

// The consumers add the three entries in a byte: no curve may pass 255.
TEST(XferCurve, NoCurveAddsUpPastWhite) {
  // Full white is already 77 + 150 + 28 = 255, so one entry rounded up too far would make 256,
  // which is 0 in a byte.
  for (int l = -100; l <= 100; l += 5) {
    Tables t;
    ASSERT_TRUE(ApplyLightness(l, &t.r, &t.g, &t.b));
    EXPECT_LE(t.MaxSum(), 255) << "lightness " << l;
  }
  // Counts in thousandths to keep the steps exact, and runs past 4.0 to cover the capped range
  // too.
  for (int g = 1000; g <= 5000; g += 100) {
    Tables t;
    ASSERT_TRUE(ApplyGamma(g / 1000.0, &t.r, &t.g, &t.b));
    EXPECT_LE(t.MaxSum(), 255) << "gamma " << g;
  }
}

class XferUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatPrinterSpec spec{u"Mono", u"Quadrell PCL", u"C:\\DRV\\KMRENDER.DLL", u"C:\\DRV\\MONO.PDD",
                         u"C:\\DRV\\UICONFIG.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Mono"), &printer_, nullptr));
    memset(&dm_, 0, sizeof dm_);
    dm_.hPrinter = printer_;
    // Stored lightness is offset by 100: 100 is neutral and 0 means -100. The zeroed devmode alone
    // would therefore ask for the darkest curve.
    for (auto& e : dm_.cc) e.lightness = 100;
  }
  // The Windows version outlives the fixture, so it is put back here, followed by the same level
  // reset as after every other version change.
  void TearDown() override {
    ClosePrinter(printer_);
    PlatSetWindowsVersion(-1, 0, 0, FALSE);
    DRVLIB_ResetPrinterLevels();
  }
  // Gives an empty string when the value is absent. The bytes are copied before the block is
  // released.
  std::string Stored() {
    DWORD size = 0;
    LPBYTE v = DRVLIB_GetPrinterData(printer_, XFER_VALUE_NAME, nullptr, &size);
    std::string s = v ? std::string(reinterpret_cast<char*>(v), size) : "";
    FreeLockedBlock(v);
    return s;
  }
  HANDLE printer_ = 0;
  DriverDevmode dm_;
};

TEST_F(XferUpdateTest, GammaOrTextLightnessGoesToThePrinterData) {
  PlatSetWindowsVersion(2, 4, 0, FALSE);
  DRVLIB_ResetPrinterLevels();
  ASSERT_TRUE(UpdateXferArrays(&dm_));  // neutral: the defaults
  std::string v = Stored();
  // Three tables of 256 in the order red, green, blue, so offsets 255, 511 and 767 are their last
  // entries.
  ASSERT_EQ(v.size(), 768u);
  EXPECT_EQ(static_cast<BYTE>(v[255]), 77);
  EXPECT_EQ(static_cast<BYTE>(v[511]), 150);
  EXPECT_EQ(static_cast<BYTE>(v[767]), 28);
  // Gamma is in thousandths: 2200 is 2.2, which gives the 56 at entry 128 seen in GammaCurves.
  dm_.gamma = 2200;
  dm_.cc[1].lightness = 0;  // gamma wins over lightness
  ASSERT_TRUE(UpdateXferArrays(&dm_));
  v = Stored();
  EXPECT_EQ(static_cast<BYTE>(v[128]), 56);
  // With gamma cleared, the text lightness set above takes effect.
  dm_.gamma = 0;
  ASSERT_TRUE(UpdateXferArrays(&dm_));  // text lightness -100
  EXPECT_EQ(Stored()[0], 0);
  EXPECT_EQ(PlatGlobalOutstanding(), 0u);
}

TEST_F(XferUpdateTest, OlderSystemsWriteTheXfrFileReplacingAnEarlierOne) {
  PlatSetWindowsVersion(1, 4, 0, FALSE);  // Windows 95
  DRVLIB_ResetPrinterLevels();
  const std::string file = plat::RootFolder() + "/DRV/MONO.xfr";
  // Longer than the 768 bytes to be written, so a leftover tail would show in the size.
  testsupport::WriteHostFile(file, std::string(2000, 'x'));
  ASSERT_TRUE(UpdateXferArrays(&dm_));
  std::string v = testsupport::ReadHostFile(file);
  ASSERT_EQ(v.size(), 768u);
  EXPECT_EQ(static_cast<BYTE>(v[255]), 77);
  EXPECT_EQ(Stored(), "");
  Tables t;
  EXPECT_TRUE(ReadXferTable(printer_, &t.r, &t.g, &t.b));  // the reader takes what was written
  EXPECT_EQ(t.b[255], 28);
}

TEST_F(XferUpdateTest, NoPrinterWritesNothing) {
  dm_.hPrinter = 0;
  EXPECT_FALSE(UpdateXferArrays(&dm_));
  EXPECT_FALSE(UpdateXferArrays(nullptr));
  EXPECT_EQ(PlatGlobalOutstanding(), 0u);
}

}  // namespace
