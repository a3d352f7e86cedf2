// The graphics function table by emulation and the engine fan-out.
#include <gtest/gtest.h>

#include "device/pdev.h"
#include "engine/engines.h"

namespace {

// The tests only compare the addresses of these three functions. DefaultFill marks an entry left
// from the default table; FakeFill and FakeRect mark the trapezoid pair.
BOOL FakeFill(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG, PCLPDEV*) { return TRUE; }
BOOL FakeRect(PCLPDEV*, CLIPOBJ*, RECTL*, BRUSHOBJ*, POINTL*, ROP4) { return TRUE; }
BOOL DefaultFill(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG, PCLPDEV*) { return FALSE; }

struct EngineTest : testing::Test {
  // ctx.devmode points at dm, so a test picks its emulation by writing dm before it enables. fills
  // is static because its address must stay good after SetUp returns.
  void SetUp() override {
    pdev.ctx.devmode = &dm;
    OUTFUNCS d{};
    d.FillPath = DefaultFill;
    SetDefaultOutFuncs(&d);
    static const TrapezoidFills fills{FakeFill, FakeRect};
    SetTrapezoidFills(&fills);
  }
  void TearDown() override {
    // The disable comes before the count, since a table still held would be counted. Some tests
    // have disabled already, so a second call must do no harm.
    DRVENG_Disable(&pdev);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    SetDefaultOutFuncs(nullptr);
    SetTrapezoidFills(nullptr);
  }
  DriverDevmode dm{};
  PCLPDEV pdev;
};

struct EmulationCase {
  WORD emulation;
  DWORD dmFlags;
  bool enables;
  PFN_OutFillPath fill;
  bool ads;
};

TEST_F(EngineTest, TableByEmulation) {
  // The high bits 0x8000 and 0x4000 do not change the choice: 0x8002 gives what 2 gives. Flag
  // 0x80000 brings the trapezoid fill for 2 but not for 4. The last two rows are refused and still
  // show the default fill.
  const EmulationCase cases[] = {
      {1, 0, true, DefaultFill, false},         {2, 0x80000, true, FakeFill, false},
      {0x8002, 0x80000, true, FakeFill, false}, {0x4001, 0, true, DefaultFill, false},
      {4, 0x80000, true, DefaultFill, false},   {0x8004, 0, true, DefaultFill, false},
      {8, 0, true, ADSFillPath, true},          {0x8008, 0, true, ADSFillPath, true},
      {16, 0, false, DefaultFill, false},       {0, 0, false, DefaultFill, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emulation);
    dm.emulation = c.emulation;
    dm.dmFlags = c.dmFlags;
    EXPECT_EQ(DRVENG_Enable(&pdev), c.enables);
    ASSERT_NE(pdev.outFuncs, nullptr);  // kept until the disable even when refused
    EXPECT_EQ(pdev.outFuncs->FillPath, c.fill);
    EXPECT_EQ(pdev.outFuncs->TextOut != nullptr, c.ads);
    EXPECT_EQ(pdev.outFuncs->RealizeBrush, nullptr);  // never emulated
    // Both sides are truth values: PatCopy must be FakeRect in the rows that expect FakeFill and
    // in no others.
    EXPECT_EQ(pdev.outFuncs->PatCopy == FakeRect, c.fill == FakeFill);
    EXPECT_EQ(pdev.engineCount, kEngineCount);
    DRVENG_Disable(&pdev);
    EXPECT_EQ(pdev.outFuncs, nullptr);
    EXPECT_EQ(pdev.engines, nullptr);
    EXPECT_EQ(pdev.engineCount, 0u);
  }
}

TEST_F(EngineTest, AllocationFailureFailsTheEnable) {
  dm.emulation = 1;
  // The argument is 0, then 1, so the enable is made to fail at two different points.
  for (LONG n = 1; n <= 2; ++n) {
    PlatPoolFailAfter(n - 1);
    EXPECT_FALSE(DRVENG_Enable(&pdev)) << n;
    PlatPoolFailAfter(-1);
    // Disabling must also clean up after an enable that returned FALSE.
    DRVENG_Disable(&pdev);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
}

int g_calls = 0;
BOOL Refuse(PCLPDEV*, DRVENGINE*) {
  ++g_calls;
  return FALSE;
}
BOOL Accept(PCLPDEV*, DRVENGINE*) {
  ++g_calls;
  return TRUE;
}

TEST_F(EngineTest, JobHooksStopAtTheFirstRefusal) {
  dm.emulation = 1;
  ASSERT_TRUE(DRVENG_Enable(&pdev));
  EXPECT_TRUE(DRVENG_FlushPage(&pdev));  // no hook: TRUE
  // Engine 2 refuses, so a count of 1 proves that engine 3 was not asked. Once both accept, the
  // count is 2.
  pdev.engines[2].DocFlushPage = Refuse;
  pdev.engines[3].DocFlushPage = Accept;
  g_calls = 0;
  EXPECT_FALSE(DRVENG_FlushPage(&pdev));
  EXPECT_EQ(g_calls, 1);
  pdev.engines[2].DocFlushPage = Accept;
  g_calls = 0;
  EXPECT_TRUE(DRVENG_FlushPage(&pdev));
  EXPECT_EQ(g_calls, 2);
  EXPECT_TRUE(DRVENG_StartJob(&pdev));
  EXPECT_FALSE(DRVENG_StartJob(nullptr));
}

}  // namespace
