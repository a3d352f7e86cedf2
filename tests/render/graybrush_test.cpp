// Gray brushes over a stand-in for the halftone cell.
#include <gtest/gtest.h>

#include <cstring>

#include "device/pdev.h"
#include "pdl/graybrush.h"

namespace {

// The two switches make either step of the cell source fail. g_rendered starts at -1, which is no
// gray level.
bool g_haveDither = true;
bool g_renderFails = false;
LONG g_rendered = -1;

// 16 pixels take 2 bytes a row, and 8 such rows make the 16 bytes reported as the size.
BOOL Geometry(void*, LONG* w, LONG* h, LONG* rowBytes, DWORD* size) {
  if (!g_haveDither) return FALSE;
  *w = 16;
  *h = 8;
  *rowBytes = 2;
  *size = 16;
  return TRUE;
}
// The whole buffer is filled with the level, so its last byte tells whether the full size was
// passed. A failing render has written the bits too.
BOOL Render(void*, LONG level, BYTE* bits, DWORD size) {
  g_rendered = level;
  memset(bits, level, size);
  return !g_renderFails;
}

// Allocating under kPoolTag is what lets TearDown count anything a brush left behind.
void* PoolAlloc(DWORD bytes) { return EngAllocMem(0, bytes, kPoolTag); }

struct GrayBrushTest : testing::Test {
  void SetUp() override {
    static const GrayBrushMemory memory{PoolAlloc, EngFreeMem};
    SetGrayBrushMemory(&memory);
    static const GrayCellSource source{Geometry, Render};
    SetGrayCellSource(&source);
    g_haveDither = true;
    g_renderFails = false;
  }
  void TearDown() override {
    SetGrayCellSource(nullptr);
    SetGrayBrushMemory(nullptr);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
  PDLCONTEXT ctx;
};

TEST_F(GrayBrushTest, LevelIsClampedAndIsTheIdentifier) {
  // 300 comes down to 255 and -5 goes up to 0. The clamped level must reach both the renderer and
  // the brush's id.
  const std::pair<LONG, DWORD> cases[] = {{300, 255}, {-5, 0}, {128, 128}, {255, 255}, {0, 0}};
  for (auto [asked, level] : cases) {
    GrayBrush* b = CreateGrayBrush(&ctx, asked);
    ASSERT_NE(b, nullptr) << asked;
    EXPECT_EQ(b->kind, kGrayBrushKind);
    EXPECT_EQ(b->id, level);
    EXPECT_EQ(g_rendered, LONG(level));
    EXPECT_EQ(b->bitmap->width, 16);
    EXPECT_EQ(b->bitmap->height, 8);
    EXPECT_EQ(b->bitmap->rowBytes, 2);
    EXPECT_EQ(b->bitmap->one1, 1);
    EXPECT_EQ(b->bitmap->one2, 1);
    EXPECT_EQ(b->bitmap->bits[15], BYTE(level));
    EXPECT_TRUE(DestroyGrayBrush(b));
  }
}

TEST_F(GrayBrushTest, NothingIsLeftWhenTheCellCannotBeMade) {
  g_haveDither = false;
  EXPECT_EQ(CreateGrayBrush(&ctx, 10), nullptr);
  g_haveDither = true;
  g_renderFails = true;
  EXPECT_EQ(CreateGrayBrush(&ctx, 10), nullptr);
  g_renderFails = false;
  // Failing after 0, 1 and 2 allocations stops the creation at different depths. The count in
  // TearDown then shows that earlier blocks were given back.
  for (LONG n = 0; n < 3; ++n) {
    PlatPoolFailAfter(n);
    EXPECT_EQ(CreateGrayBrush(&ctx, 10), nullptr) << n;
    PlatPoolFailAfter(-1);
  }
  SetGrayCellSource(nullptr);
  EXPECT_EQ(CreateGrayBrush(&ctx, 10), nullptr);
}

TEST_F(GrayBrushTest, OnlyGrayBrushesAreDestroyed) {
  // This brush has another kind and lives on the stack, so it must be refused before anything is
  // freed.
  GrayBrush other{1, 0, nullptr, 0};
  EXPECT_FALSE(DestroyGrayBrush(&other));
  EXPECT_FALSE(DestroyGrayBrush(nullptr));
}

}  // namespace
