// The dither list built from a configuration: built-in and custom dithers, the list when
// none is configured, selection, and the dither each object type selects on a
// monochrome device.
#include <gtest/gtest.h>
#include <plat/memory.h>

#include <vector>

#include "description.h"
#include "pdl/colorcc.h"
#include "pdl/dither.h"

namespace {

// Compiles description texts into a cached configuration, has the driver build its dither list
// from it, and checks the entries, their selection and the pixels they produce. The list numbers
// its dithers in the order of the text, and those numbers are what selection and the color
// settings of the devmode refer to. An entry is prepared when it is first selected, so a test has
// to select a dither before it renders with it.
const std::string kBase = rendertest::kMinimalDescription;

// Gives indexes 0 to 3: MS_Fine, Mine, OXN_Gray64 and Wide. The matrix of Mine mixes hexadecimal
// with decimal and runs over two lines, which the compiler has to join.
const std::string kThreeDithers = kBase +
                                  "*Dithering: Driver\n"
                                  "*DriverDither: MS_Fine/Fine\n"
                                  "*CustomDriverDither Mine/Two by two: 2 2 0x10 32\n"
                                  "48 64\n"
                                  "*DriverDither: OXN_Gray64/64 Gray Levels\n"
                                  "*CustomDriverDither Wide/Three by five: 3 5 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n"
                                  "*DefaultDriverDither: MS_Fine\n";

class DitherList : public testing::Test {
 protected:
  void TearDown() override {
    // The list can still be null here, when a test made none or creation failed.
    DRVHT_DeleteDithers(list_);
    DiscardDeviceInfo(nullptr);
  }
  void Create(const std::string& text) {
    ASSERT_TRUE(rendertest::AdoptDescription(&dm_, text));
    list_ = DRVHT_CreateDithers(&dm_);
    ASSERT_NE(list_, nullptr);
  }
  DriverDevmode dm_{};
  DITHERLIST* list_ = nullptr;
};

TEST_F(DitherList, WithoutConfiguredDithersHoldsTheFirstBuiltIn) {
  Create(kBase);
  ASSERT_EQ(list_->count, 1);
  EXPECT_EQ(list_->current, 0);
  DITHER* d = list_->currentDither;
  EXPECT_EQ(d->matrix, DITHER_BuiltIn(0)->matrix);
  EXPECT_EQ(d->width, 16);
  // The current dither is prepared during creation; the other entries wait for their first
  // selection.
  EXPECT_TRUE(d->flags & DITHER_PREPARED);
  EXPECT_EQ(d->RenderRow, &HT_RenderRow16x16);
}

TEST_F(DitherList, TakesBuiltInAndCustomDithersInOrder) {
  Create(kThreeDithers);
  ASSERT_EQ(list_->count, 4);
  EXPECT_EQ(list_->dithers[0].matrix, DITHER_BuiltIn(4)->matrix);
  EXPECT_TRUE(list_->dithers[0].flags & DITHER_PREPARED);
  const DITHER& mine = list_->dithers[1];
  EXPECT_EQ(mine.width, 2);
  EXPECT_EQ(mine.height, 2);
  // The mask includes DITHER_PREPARED so that its absence is checked along with the other two
  // flags.
  EXPECT_EQ(mine.flags & (DITHER_ANYSIZE | DITHER_OWNSMATRIX | DITHER_PREPARED), DITHER_ANYSIZE | DITHER_OWNSMATRIX);
  EXPECT_EQ(std::vector<BYTE>(mine.matrix, mine.matrix + 4), (std::vector<BYTE>{16, 32, 48, 64}));
  EXPECT_EQ(list_->dithers[2].matrix, DITHER_BuiltIn(7)->matrix);
  EXPECT_EQ(list_->dithers[2].RenderRow, &HT_RenderRow8x8);
  // Height first, then width.
  EXPECT_EQ(list_->dithers[3].width, 5);
  EXPECT_EQ(list_->dithers[3].height, 3);
}

// A pixel is black when its gray is below its cell, and the phase shifts the columns. With phase 0
// and row 0, x = 1 has gray 13 against 32 and is black, while x = 2 has 16 against 16 and stays
// white.
TEST_F(DitherList, ACustomTwoByTwoMatrixRendersEveryPixelAgainstItsCell) {
  Create(kThreeDithers);
  DITHER* d = DRVHT_SelectDither(list_, 1);
  ASSERT_EQ(d, &list_->dithers[1]);
  const BYTE cell[2][2] = {{16, 32}, {48, 64}};
  std::vector<BYTE> gray(21);
  for (size_t x = 0; x < gray.size(); ++x) gray[x] = BYTE(10 + 3 * x);  // crosses every threshold
  for (LONG phase = 0; phase < 4; ++phase)
    for (LONG row = 0; row < 4; ++row) {
      BYTE out[3] = {};
      ASSERT_TRUE(d->RenderRow(d, 21, phase, row, 3, gray.data(), out));
      for (LONG x = 0; x < 21; ++x) {
        const bool black = gray[size_t(x)] < cell[row % 2][(phase + x) % 2];
        EXPECT_EQ(bool(out[x / 8] & (0x80 >> (x % 8))), black) << "phase " << phase << " row " << row << " x " << x;
      }
    }
  // Its gray pattern: two rows of two bytes, the 2-pixel cell at the left.
  BYTE pattern[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(d->patternBytes, 4);
  ASSERT_EQ(d->GrayPattern(d, 40, pattern), 1);
  EXPECT_EQ(std::vector<BYTE>(pattern, pattern + 4), (std::vector<BYTE>{0x00, 0x00, 0xC0, 0x00}));
}

TEST_F(DitherList, SelectionPreparesOnFirstUseAndRefusesIndexesOutsideTheList) {
  Create(kThreeDithers);
  EXPECT_FALSE(list_->dithers[2].flags & DITHER_PREPARED);
  EXPECT_EQ(DRVHT_SelectDither(list_, 2), &list_->dithers[2]);
  EXPECT_TRUE(list_->dithers[2].flags & DITHER_PREPARED);
  EXPECT_EQ(DRVHT_SelectDither(list_, 2), &list_->dithers[2]);
  // With four entries, 4 is the first index outside. A refused index keeps the earlier selection.
  for (LONG bad : {4, -1, 1000}) {
    EXPECT_EQ(DRVHT_SelectDither(list_, bad), nullptr);
    EXPECT_EQ(list_->current, 2);
  }
  EXPECT_EQ(DRVHT_SelectDither(nullptr, 0), nullptr);
}

TEST_F(DitherList, IsNotCreatedWhenMemoryRunsOut) {
  ASSERT_TRUE(rendertest::AdoptDescription(&dm_, kThreeDithers));
  for (LONG failAfter = 0; failAfter < 6; ++failAfter) {
    // Makes a later allocation fail on each round, so creation is interrupted at every one of its
    // first six steps. The description is adopted beforehand, outside the failures.
    PlatGlobalFailAfter(failAfter);
    DITHERLIST* list = DRVHT_CreateDithers(&dm_);
    PlatGlobalFailAfter(-1);
    EXPECT_EQ(list, nullptr) << failAfter;
    DRVHT_DeleteDithers(list);
  }
  EXPECT_EQ(DRVHT_CreateDithers(nullptr), nullptr);
}

// Offset plus width x height must stay within the 6 bytes: 2 + 4 fits, 3 + 4 does not. In the last
// two cases 32-bit arithmetic would wrap around to a small number and let them through.
TEST(ExternalDither, RefusesADescriptorPastItsData) {
  const BYTE data[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    DWORD width, height, offset;
    bool ok;
  } cases[] = {{2, 3, 0, true}, {2, 2, 2, true}, {2, 2, 3, false}, {0, 2, 0, false},
               {3, 3, 0, false}, {2, 1, 0xFFFFFFFF, false}, {0x10000, 0x10000, 0, false}};
  for (const Case& c : cases) {
    const DWORD desc[4] = {c.width, c.height, 0, c.offset};
    DITHER d;
    const BOOL ok = DRVHT_AddExternalDither(&d, reinterpret_cast<const BYTE*>(desc), data, sizeof data);
    EXPECT_EQ(bool(ok), c.ok) << c.width << "x" << c.height << "@" << c.offset;
    if (ok) d.Free(&d);
  }
}

// On a monochrome device the object type's entry names the dither.
TEST_F(DitherList, ObjectTypesSelectTheirEntrysDither) {
  Create(kThreeDithers);
  BYTE objType = 255;
  DWORD flags[kPaletteIds] = {};
  // The callback is a lambda without captures, so it reaches the test's variables through statics.
  static BYTE* s_obj;
  static DWORD* s_flags;
  s_obj = &objType;
  s_flags = flags;
  SetColorStateOf([](PDLCONTEXT*, DRVCC_STATE* s) {
    *s = DRVCC_STATE{s_obj, s_flags};
    return TRUE;
  });
  PDLCONTEXT ctx;
  ctx.devmode = &dm_;
  ctx.ditherList = list_;
  dm_.ccMode = DRVCC_MODE_CORRECTION_TYPES;
  // The algorithm field is an index into the dither list.
  dm_.cc[DRVCC_IMAGES].algorithm = 2;
  dm_.cc[DRVCC_TEXT].algorithm = 0;
  dm_.cc[DRVCC_GRAPHICS].algorithm = 9;  // not in the list
  EXPECT_TRUE(DRVCC_SetObjectType(&ctx, DRVCC_OBJ_IMAGE8));
  EXPECT_EQ(list_->current, 2);
  EXPECT_TRUE(list_->dithers[2].flags & DITHER_PREPARED);
  EXPECT_EQ(objType, DRVCC_OBJ_IMAGE8);
  // A 1-bit image is corrected as text.
  EXPECT_TRUE(DRVCC_SetObjectType(&ctx, DRVCC_OBJ_IMAGE1));
  EXPECT_EQ(list_->current, 0);
  // A dither that is not there leaves the type and the dither as they were.
  EXPECT_FALSE(DRVCC_SetObjectType(&ctx, DRVCC_OBJ_GRAPHICS));
  EXPECT_EQ(objType, DRVCC_OBJ_IMAGE1);
  EXPECT_EQ(list_->current, 0);
  // In mode 0 every type takes the all-objects entry.
  dm_.ccMode = DRVCC_MODE_COLOR_MAPS;
  // The graphics entry still names the missing dither 9, so success with 3 shows that it was not
  // consulted.
  dm_.cc[DRVCC_ALL_OBJECTS].algorithm = 3;
  EXPECT_TRUE(DRVCC_SetObjectType(&ctx, DRVCC_OBJ_GRAPHICS));
  EXPECT_EQ(list_->current, 3);
  // The statics point at locals of this test, so the callback must not stay installed.
  SetColorStateOf(nullptr);
}

}  // namespace
