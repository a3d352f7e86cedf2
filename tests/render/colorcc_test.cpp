// Colour correction on a colour device: the palette each object type builds on first
// use and selects afterwards, the commands each correction setting writes, and the
// bounds on what the devmode's entries index.
#include <gtest/gtest.h>

#include <string>

#include "description.h"
#include "pdl/colorcc.h"
#include "render_fixture.h"

namespace {

const std::string kBase = std::string(rendertest::kMinimalDescription) + "*ColorDevice: True\n";

// The devmode's entries refer to these lines by position, from 0: map 1 is Gray with value 3,
// colour space 1 is Adobe with value 5, and printer dither 1 is Photo with value 15.
const std::string kMaps = kBase +
                          "*ColorMap Vivid/Vivid: 1\n"
                          "*ColorMap Gray/Gray: 3\n"
                          "*ColorMap Keep/Keep: -1\n"
                          "*GrayscaleMap: Gray\n"
                          "*DefaultColorMap: Vivid\n"
                          "*ColorSpace sRGB/sRGB: 0\n"
                          "*ColorSpace Adobe/Adobe RGB: 5\n"
                          "*DefaultColorSpace: sRGB\n"
                          "*Dithering: Both\n"
                          "*PrinterDither Cluster/Cluster: 7\n"
                          "*PrinterDither Photo/Photo: 15\n";

// The state points at the device's own ccObjType, so tests can change the current type directly
// and the next selection sees it.
BOOL PdevState(PDLCONTEXT* c, DRVCC_STATE* s) {
  *s = DRVCC_STATE{&PdevOf(c)->ccObjType, PdevOf(c)->paletteInit};
  return TRUE;
}

class ColorCorrection : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    SetColorStateOf(PdevState);
    dm_.emulation = 0x8000 | 1;
    dm_.ccMode = DRVCC_MODE_CORRECTION_TYPES;
    // Neutral entries: 100 stands for no change in lightness and saturation, so a test sees only
    // the commands its own changes cause.
    for (DRVCC_ENTRY& e : dm_.cc) e = DRVCC_ENTRY{0, 0, 100, 100, DRVCC_KIND_COLOR_ALGORITHM, 0, 0};
    pdev_.ctx.pageFlags = 0x2;  // a page has begun
  }
  // The state callback and the adopted description outlive the fixture, so both are dropped here
  // before the next test.
  void TearDown() override {
    SetColorStateOf(nullptr);
    DiscardDeviceInfo(nullptr);
    RenderFixture::TearDown();
  }
  void Use(const std::string& text) { ASSERT_TRUE(rendertest::AdoptDescription(&dm_, text)); }
  std::string Select(BYTE type) {
    EXPECT_TRUE(DRVCC_SetObjectType(C(), type));
    return Tokens();
  }
};

// Text, a 24-bit image, then text again: the text palette and the image palette are
// built and saved, the third use only selects.
TEST_F(ColorCorrection, BuildsEachPaletteOnFirstUseAndSelectsItAfter) {
  Use(kMaps);
  dm_.cc[DRVCC_TEXT].algorithm = 1;
  // Map 1 is the one named by GrayscaleMap, which is why algorithm 2 comes out as 8 below.
  dm_.cc[DRVCC_IMAGES] = DRVCC_ENTRY{1, 2, 100, 100, DRVCC_KIND_COLOR_ALGORITHM, 0, 0};
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), "ESC&p0S ESC*t11J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p0I ESC&p6C");
  // The gray map takes the monochrome algorithms.
  EXPECT_EQ(Select(DRVCC_OBJ_IMAGE24), "ESC&p2S ESC*t8J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p2I ESC&p6C");
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), "ESC&p0S");
  // Text is already the current type, so not even the select command is written.
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), "");
  EXPECT_EQ(Select(DRVCC_OBJ_IMAGE24), "ESC&p2S");
}

TEST_F(ColorCorrection, EveryObjectTypeHasItsPaletteSequence) {
  Use(kMaps);
  struct Case {
    BYTE type;
    const char* first;
  } cases[] = {
      {0, "ESC&p0S ESC*t4J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p0I ESC&p6C"},
      {2, "ESC&p2S ESC*t4J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p2I ESC&p6C"},
      {3, "ESC&p3S ESC*t4J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p3I ESC&p6C"},
      {4, "ESC&p4S ESC*t4J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p4I ESC&p6C"},
      {5, "ESC&p5S ESC*t4J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p5I ESC&p6C"},
      {6, "ESC&p6S ESC*r-3U ESC&p6I ESC&p6C"},
      {7, "ESC&p7S ESC*t11J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p7I ESC&p6C"},
      {8, "ESC&p8S ESC*r3U ESC&p8I ESC&p6C"},
      {9, "ESC&p9S ESC*t4J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p9I ESC&p6C"},
  };
  // The first pass builds the palettes and the second must only select them. The second starts
  // with type 0 while 9 is current, so its first selection is a real change as well. Types 6 and 8
  // take a fixed palette command in place of an algorithm and a map.
  for (const Case& c : cases) EXPECT_EQ(Select(c.type), c.first) << int(c.type);
  for (const Case& c : cases) EXPECT_EQ(Select(c.type), "ESC&p" + std::to_string(c.type) + "S") << int(c.type);
  EXPECT_FALSE(DRVCC_SetObjectType(C(), 10));
  EXPECT_FALSE(DRVCC_SetObjectType(C(), 255));
}

TEST_F(ColorCorrection, BeforeAPageBeginsEveryUseBuildsAgain) {
  Use(kMaps);
  pdev_.ctx.pageFlags = 0;
  const std::string first = Select(DRVCC_OBJ_TEXT);
  // Selecting the current type again writes nothing, so another type has to come between two uses
  // of text.
  Select(DRVCC_OBJ_GRAPHICS);
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), first);
  pdev_.ctx.pageFlags = 0x2;
  Select(DRVCC_OBJ_GRAPHICS);
  // The text palette built before the page began counts as saved once the page flag is set; it is
  // selected, not rebuilt.
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), "ESC&p0S");
  PDL_ResetPaletteArray(C());
  Select(DRVCC_OBJ_GRAPHICS);
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), first);
}

TEST_F(ColorCorrection, ConfigureImageDataCarriesTheColourSpaceAndTheMapItsValue) {
  Use(kMaps);
  for (DRVCC_ENTRY& e : dm_.cc) e.colorSpace = 1;
  dm_.cc[DRVCC_TEXT].lightness = 90;
  dm_.cc[DRVCC_TEXT].saturation = 130;
  dm_.gamma = 1500;
  DRVCC_SetObjectType(C(), DRVCC_OBJ_TEXT);
  // Raw bytes are searched because the tokens show only the length of binary data. The string
  // lengths are given explicitly since the data holds zeros: 5 command characters plus 6 data
  // bytes make 11, and 5 plus 3 make 8.
  const std::string bytes = Data();
  EXPECT_NE(bytes.find(std::string("\x1B*v6W\x05\x03\x00\x08\x08\x08", 11)), std::string::npos);
  // The last byte is the value of map 0, Vivid.
  EXPECT_NE(bytes.find(std::string("\x1B*o3W\x06\x04\x01", 8)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\x1B*o3W\x06\x00\xF6", 8)), std::string::npos);  // lightness -10
  EXPECT_NE(bytes.find(std::string("\x1B*o3W\x06\x01\x1E", 8)), std::string::npos);  // saturation +30
  EXPECT_NE(bytes.find("\x1B*t1.500I"), std::string::npos);
}

TEST_F(ColorCorrection, NeutralLightnessAndAMapOfMinusOneWriteNothing) {
  Use(kMaps);
  dm_.cc[DRVCC_TEXT].mapOrType = 2;  // "Keep": -1
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), "ESC&p0S ESC*t4J ESC*v6W[6 bytes] ESC&p0I ESC&p6C");
}

TEST_F(ColorCorrection, PrinterDithersGiveTheirValue) {
  Use(kMaps);
  // With this kind the algorithm field is a position in the PrinterDither list, so 1 yields
  // Photo's 15.
  dm_.cc[DRVCC_TEXT] = DRVCC_ENTRY{0, 1, 100, 100, DRVCC_KIND_PRINTER_DITHER, 0, 0};
  EXPECT_EQ(Select(DRVCC_OBJ_TEXT), "ESC&p0S ESC*t15J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p0I ESC&p6C");
  // One past the configured printer dithers writes no algorithm.
  dm_.cc[DRVCC_GRAPHICS] = DRVCC_ENTRY{0, 2, 100, 100, DRVCC_KIND_PRINTER_DITHER, 0, 0};
  EXPECT_EQ(Select(DRVCC_OBJ_GRAPHICS), "ESC&p9S ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p9I ESC&p6C");
}

// The rendering-algorithm byte indexes a table of five: anything past it selects no
// algorithm instead of reading beyond the table.
TEST_F(ColorCorrection, RenderAlgorithmIndexIsBoundedByTheTable) {
  // Both descriptions are tried because the algorithm is chosen differently with and without
  // colour maps.
  for (const std::string& text : {kMaps, kBase}) {
    Use(text);
    PDL_ResetPaletteArray(C());
    // 255 is not an object type, so the next selection cannot match the current one and must write
    // its commands. Together with the palette reset it makes each round build afresh.
    pdev_.ccObjType = 255;
    dm_.cc[DRVCC_TEXT].algorithm = 5;
    dm_.cc[DRVCC_TEXT].mapOrType = 0;
    const std::string t = Select(DRVCC_OBJ_TEXT);
    EXPECT_EQ(t.find("ESC*t"), std::string::npos) << t;
    // Only the algorithm is left out; the palette is still built and saved.
    EXPECT_NE(t.find("ESC&p0I"), std::string::npos);
    DiscardDeviceInfo(nullptr);
  }
}

TEST_F(ColorCorrection, WithoutColourMapsTheCorrectionTypeDecides) {
  Use(kBase);
  struct Case {
    BYTE type, algorithm;
    const char* tokens;
  } cases[] = {
      {3, 2, "ESC&p0S ESC*t1J ESC&p0I ESC&p6C"},
      {4, 2, "ESC&p0S ESC*t8J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p0I ESC&p6C"},
      {1, 0, "ESC&p0S ESC*t4J ESC*v6W[6 bytes] ESC*o3W[3 bytes] ESC&p0I ESC&p6C"},
      {8, 0, "ESC&p0S ESC&p0I ESC&p6C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    PDL_ResetPaletteArray(C());
    pdev_.ccObjType = 255;
    // Without maps in the description this field holds the correction type. With algorithm 2, type
    // 3 gives 1 and type 4 gives 8, while type 8 writes nothing between select and save.
    dm_.cc[DRVCC_TEXT].mapOrType = c.type;
    dm_.cc[DRVCC_TEXT].algorithm = c.algorithm;
    EXPECT_EQ(Select(DRVCC_OBJ_TEXT), c.tokens);
  }
}

TEST_F(ColorCorrection, ModeZeroTakesTheAllObjectsEntry) {
  dm_.ccMode = DRVCC_MODE_COLOR_MAPS;
  for (BYTE t : {0, 2, 3, 4, 5, 7, 9}) EXPECT_EQ(DRVCC_EntryOf(&dm_, t, TRUE), &dm_.cc[DRVCC_ALL_OBJECTS]);
  // Types 6 and 8 have no entry when the last argument is TRUE; with FALSE, below, they fall back
  // to the graphics and images entries.
  EXPECT_EQ(DRVCC_EntryOf(&dm_, 6, TRUE), nullptr);
  EXPECT_EQ(DRVCC_EntryOf(&dm_, 8, TRUE), nullptr);
  dm_.ccMode = DRVCC_MODE_CORRECTION_TYPES;
  EXPECT_EQ(DRVCC_EntryOf(&dm_, 3, TRUE), &dm_.cc[DRVCC_TEXT]);
  EXPECT_EQ(DRVCC_EntryOf(&dm_, 8, FALSE), &dm_.cc[DRVCC_IMAGES]);
  EXPECT_EQ(DRVCC_EntryOf(&dm_, 6, FALSE), &dm_.cc[DRVCC_GRAPHICS]);
}

TEST_F(ColorCorrection, LeavesHpglAndForgetsThePenState) {
  Use(kMaps);
  pdev_.ctx.outputMode = OUTPUT_HPGL;
  pdev_.ctx.validBits = 0xFFFF;
  const std::string t = Select(DRVCC_OBJ_GRAPHICS);
  // The switch to PCL has to come first, since the palette commands after it are PCL.
  EXPECT_EQ(t.rfind("ESC%0A", 0), 0u) << t;
  EXPECT_EQ(pdev_.ctx.outputMode, OUTPUT_PCL);
  // The bits are all set beforehand, so this proves that the selection itself cleared these four.
  EXPECT_EQ(pdev_.ctx.validBits & (0x8 | 0x2 | 0x1000 | 0x8000), 0u);
}

}  // namespace
