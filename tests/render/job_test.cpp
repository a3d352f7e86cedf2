// The page hooks over a record built in the test: the sorted-page reset, the switch
// back to PCL at the page end, the N-up frame, the job-state reset with the layout.
#include <cstring>

#include "device/enable.h"
#include "device/image.h"
#include "device/job.h"
#include "device/layout_ctx.h"
#include "device/outline.h"
#include "pdl/pdev_image.h"
#include "pdl/writers.h"
#include "render_fixture.h"

namespace {

class JobTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    HookRecord();
    InitLayout(Layout(), 1);
    Layout()->nupCount = -1;  // no layout unless the test sets one
    base_ = PlatPoolOutstandingTag(kPoolTag);
  }
  void TearDown() override {
    FreeDLFontMem(&pdev_);
    ClearDownloadedFonts(&pdev_);
    PlatPoolFailAfter(-1);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), base_);
    RenderFixture::TearDown();
  }
  LAYOUT* Layout() { return PdevLayout(&pdev_); }
  std::vector<BYTE> Types() {
    std::vector<BYTE> t;
    for (const std::string& r : Records()) t.push_back(BYTE(r[0]));
    return t;
  }
  // What a page of drawing leaves behind: fonts downloaded, attributes cached, HP-GL/2.
  void DrawnPage() {
    ASSERT_TRUE(InitDLFontMem(&pdev_));
    pdev_.dlCount = 2;
    pdev_.ttCache[0] = EngAllocMem(FL_ZERO_MEMORY, 32, kPoolTag);
    pdev_.text.currentFont = 51;
    pdev_.text.nextFont = 52;
    pdev_.ctx.validBits = 0xFFFF & ~STATE_CLIPWINDOW;
    pdev_.ctx.outputMode = OUTPUT_HPGL;
    pdev_.nextPattern = 1007;
    WriteBytes(C(), "PD;", 3);
  }
  SIZE_T base_ = 0;
};

// A sorted page ends with the font deletion in a data record of its own; fonts, text
// cache and attribute cache start again. A downloaded-font table that cannot be made
// again leaves no table and a capacity of 0, so the text path has nothing to index.
TEST_F(JobTest, SortedPageStandsAlone) {
  for (bool tableFails : {false, true}) {
    SCOPED_TRACE(tableFails);
    Layout()->subPage.sortFlags = SORTMODE_DUPLICATE;
    DrawnPage();
    // The page's flush allocates its record; the reset's first allocation is the table.
    if (tableFails) PlatPoolFailAfter(1);
    EXPECT_TRUE(DrvSendPage(&so_));
    PlatPoolFailAfter(-1);
    const std::vector<std::string> r = Records();
    ASSERT_EQ(Types(), (std::vector<BYTE>{SPOOLREC_DATA, SPOOLREC_DATA, SPOOLREC_PDEV, SPOOLREC_DEVMODE}));
    EXPECT_EQ(pcltok::Joined(r[0].substr(1), pcltok::Mode::Hpgl), "PD;");
    EXPECT_EQ(pcltok::Joined(r[1].substr(1)), "ESC%0A ESC*c1F");
    EXPECT_EQ(pdev_.dlCapacity, tableFails ? 0u : kDownloadedFontStart);
    EXPECT_EQ(pdev_.dlFonts == nullptr, tableFails);
    EXPECT_EQ(pdev_.dlCount, 0u);
    EXPECT_EQ(pdev_.ttCache[0], nullptr);
    EXPECT_EQ(pdev_.text.nextFont, 50);
    EXPECT_EQ(pdev_.text.currentFont, 0);
    EXPECT_EQ(pdev_.nextPattern, 1000);
    EXPECT_EQ(pdev_.ctx.validBits, 0u);
    EXPECT_EQ(pdev_.ctx.outputMode, OUTPUT_PCL);
    // The layout is the job's and stays.
    EXPECT_EQ(Layout()->subPage.sortFlags, SORTMODE_DUPLICATE);
    FreeDLFontMem(&pdev_);
    PlatEngClearRecords(pdev_.printer);
  }
}

// The plain page end: the page's data is flushed first; the switch back to PCL leads the
// next page's data, which then starts in PCL mode.
TEST_F(JobTest, HpglAtThePageEndSwitchesBackToPcl) {
  DrawnPage();
  EXPECT_TRUE(DrvSendPage(&so_));
  std::vector<std::string> r = Records();
  ASSERT_EQ(Types(), (std::vector<BYTE>{SPOOLREC_DATA, SPOOLREC_PDEV, SPOOLREC_DEVMODE}));
  EXPECT_EQ(r[0].substr(1), "PD;");
  pdevimage::PdevImageReader image(reinterpret_cast<const BYTE*>(r[1].data() + 1), DWORD(r[1].size() - 1));
  EXPECT_EQ(image.OutputMode(), OUTPUT_PCL);
  EXPECT_EQ(pdev_.dlCapacity, kDownloadedFontStart);  // an unsorted page keeps its fonts
  EXPECT_EQ(pdev_.text.nextFont, 52);
  PlatEngClearRecords(pdev_.printer);
  EXPECT_TRUE(DrvStartPage(&so_));
  EXPECT_EQ(pdev_.ctx.validBits, 0u);
  ASSERT_EQ(Types(), (std::vector<BYTE>{SPOOLREC_PDEV, SPOOLREC_DEVMODE}));
  PlatEngClearRecords(pdev_.printer);
  EXPECT_EQ(Tokens(), "ESC%0A");
}

// A sub-page's frame and its two shadows, from the layout's sub-page and scaling; drawn
// once however often the page is sent, and again for the next sub-page.
TEST_F(JobTest, FrameOncePerSubPage) {
  dm_.nup = 2 | 0x80;
  LAYOUT* l = Layout();
  l->nupCount = 2;
  l->subPage.frame = 1;
  l->originX = 100;
  l->originY = 200;
  l->scaling.xOrigin = 150;  // dx 50
  l->scaling.yOrigin = 260;  // dy 60
  l->subPageWidth = 2000;    // w 1900, shadow (1938 - 1900) / 4 = 9
  l->subPageHeight = 3000;   // h 2880, shadow (2938 - 2880) / 4 = 14
  l->registrationX = 20;     // x0 70
  l->registrationY = 30;     // y0 60 + 30 - 14 = 76
  EXPECT_TRUE(DrvSendPage(&so_));
  EXPECT_TRUE(DrvSendPage(&so_));
  std::vector<std::string> r = Records();
  ASSERT_EQ(Types(), (std::vector<BYTE>{SPOOLREC_DATA, SPOOLREC_PDEV, SPOOLREC_DEVMODE, SPOOLREC_PDEV,
                                        SPOOLREC_DEVMODE}));
  EXPECT_EQ(pcltok::Joined(r[0].substr(1)),
            "ESC*v1N ESC*v1O ESC%0B MC1,240 SP1 FT SV PW0 LT; IW; "
            "PE<=61,76; ER1918,2908 PE<=1979,85; RR9,2908 PE<=70,2984; RR1918,9 ESC%0A");
  EXPECT_EQ(l->subPageOpen, 0);
  PlatEngClearRecords(pdev_.printer);
  // The next sub-page clears the drawn flag when it is computed.
  pdev_.ctx.pageFlags &= BYTE(~PAGE_FRAMED);
  EXPECT_TRUE(DrvSendPage(&so_));
  EXPECT_NE(Records()[0].find("ER1918,2908"), std::string::npos);
  PlatEngClearRecords(pdev_.printer);
  // No frame without the devmode's frame bit, or without the layout's.
  for (BYTE nup : {BYTE(2), BYTE(0x82)}) {
    dm_.nup = nup;
    l->subPage.frame = nup == 2 ? 1 : 0;
    pdev_.ctx.pageFlags &= BYTE(~PAGE_FRAMED);
    EXPECT_TRUE(DrvSendPage(&so_));
    EXPECT_EQ(Types(), (std::vector<BYTE>{SPOOLREC_PDEV, SPOOLREC_DEVMODE})) << int(nup);
    PlatEngClearRecords(pdev_.printer);
  }
}

// The document end writes nothing, not even what the buffer holds.
TEST_F(JobTest, EndDocWritesNoRecord) {
  pdev_.jobFlags = JOBFLAG_STARTED | JOBFLAG_INPAGE;
  WriteBytes(C(), "left", 4);
  EXPECT_TRUE(DrvEndDoc(&so_, 0));
  EXPECT_EQ(PlatEngRecordCount(pdev_.printer), 0u);
  EXPECT_EQ(pdev_.jobFlags, 0u);
}

// The job-state reset with the layout starts the block again from the devmode's N-up
// count; without it the block is left as the job made it.
TEST_F(JobTest, JobStateResetWithAndWithoutTheLayout) {
  dm_.nup = 0x84;
  Layout()->subPage.sortFlags = SORTMODE_BOOKLET;
  pdev_.text.nextFont = 60;
  pdev_.ctx.lineCap = 3;
  ClearJobState(&pdev_, FALSE);
  EXPECT_EQ(Layout()->subPage.sortFlags, SORTMODE_BOOKLET);
  EXPECT_EQ(pdev_.text.nextFont, 50);
  EXPECT_EQ(pdev_.ctx.lineCap, 1);
  ClearJobState(&pdev_, TRUE);
  EXPECT_EQ(Layout()->subPage.sortFlags, 0);
  EXPECT_EQ(Layout()->nupCount, 4);
  EXPECT_EQ(Layout()->baseXScale, 1000);
}

TEST_F(JobTest, TransparencyIsWrittenOnlyWhenItChanges) {
  SetPDLTransparency(C(), 1, 1);
  SetPDLTransparency(C(), 1, 1);
  SetPDLTransparency(C(), 0, 1);
  EXPECT_EQ(Tokens(), "ESC*v1N ESC*v1O ESC*v0N");
  pdev_.ctx.outputMode = OUTPUT_HPGL;
  SetPDLTransparency(C(), 1, 1);
  EXPECT_EQ(Tokens(pcltok::Mode::Hpgl), "ESC%0A ESC*v1N");
}

}  // namespace
