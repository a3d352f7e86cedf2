// The settings API's per-setting functions where they do more than store a value: the
// paper and its custom size, duplex and emulation encodings, checks against the
// configuration's lists, the dialog result, the job getters, the copy rule and the
// section readers over forged sections.
#include <gtest/gtest.h>
#include <settings/jobctx.h>

#include "ddi_fixture.h"

namespace {

using namespace dditest;

class DdiSettingTest : public DdiTest {};

TEST_F(DdiSettingTest, PaperSizeFillsThePublicFields) {
  DriverDevmode dm = Mono();
  // The custom paper with no custom size yet takes the size of its own paper record.
  ASSERT_EQ(DDISetPaperSize(&dm, 7), 1);
  EXPECT_EQ(dm.dm.dmPaperSize, 256);
  EXPECT_EQ(dm.paperIndex, 7);
  EXPECT_EQ(dm.customWidth, 6120);
  EXPECT_EQ(dm.customLength, 7920);
  EXPECT_EQ(dm.dm.dmPaperWidth, 6120 * 254 / 720);
  EXPECT_EQ(dm.dm.dmPaperLength, 7920 * 254 / 720);
  EXPECT_EQ(dm.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
  // A custom size already set is kept.
  dm.customWidth = 3000;
  ASSERT_EQ(DDISetPaperSize(&dm, 7), 1);
  EXPECT_EQ(dm.customWidth, 3000);
  EXPECT_EQ(dm.dm.dmPaperWidth, 3000 * 254 / 720);
  // A paper with a standard id clears both bits.
  ASSERT_EQ(DDISetPaperSize(&dm, 2), 1);
  EXPECT_EQ(dm.dm.dmPaperSize, 9);
  EXPECT_EQ(dm.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
  EXPECT_EQ(DDICurrentPaperSize(&dm), 2);
  // The paper count itself is outside the papers.
  const DriverDevmode before = dm;
  EXPECT_EQ(DDISetPaperSize(&dm, DDIGetPaperSizeCount(&dm)), 0);
  EXPECT_EQ(DDISetPaperSize(&dm, -1), 0);
  EXPECT_EQ(memcmp(&dm, &before, sizeof dm), 0);
}

TEST_F(DdiSettingTest, PaperWithoutAStandardIdNamesItsForm) {
  DriverDevmode dm = Mono();
  DeviceConfig* cfg = LockCfg(dm);
  const SectionInfo& ids = cfg->sect[SECT_PAPER_ID];
  WORD id = 300;
  memcpy(static_cast<BYTE*>(GlobalLock(ids.handle)) + 6 * ids.entrySize, &id, sizeof id);
  GlobalUnlock(ids.handle);
  UnlockCfg(dm);
  ASSERT_EQ(DDISetPaperSize(&dm, 6), 1);
  EXPECT_EQ(dm.dm.dmPaperSize, 300);
  EXPECT_EQ(dm.dm.dmPaperWidth, 7920 * 254 / 720);
  EXPECT_EQ(dm.dm.dmPaperLength, 12240 * 254 / 720);
  EXPECT_EQ(Text(dm.dm.dmFormName), "Oversize Sheet");
  EXPECT_NE(dm.dm.dmFields & DM_PAPERWIDTH, 0u);
}

TEST_F(DdiSettingTest, CustomPageSizeIsClampedToTheLimits) {
  DriverDevmode dm = Mono();
  dm.customWidth = 5000;
  dm.customLength = 6000;
  struct {
    LONG width, length;
    WORD w, l;
  } cases[] = {
      {1000, 0, 2160, 6000},      // below the minimum width: the minimum
      {99999, 0, 7920, 6000},     // above the maximum: the maximum
      {0, 4000, 5000, 4000},      // 0 leaves the side alone
      {-30, 20000, 2160, 12240},  // a negative side is below any minimum
      {6000, 8000, 6000, 8000},
  };
  for (auto& c : cases) {
    DriverDevmode d = dm;
    ASSERT_EQ(DDISetCustomPageSize(&d, c.width, c.length), 1);
    EXPECT_EQ(d.customWidth, c.w) << c.width;
    EXPECT_EQ(d.customLength, c.l) << c.length;
    if (c.width) {
      EXPECT_EQ(d.dm.dmPaperWidth, SHORT(c.w * 254 / 720));
    }
  }
  // A configuration without limits keeps any side the 16-bit fields hold.
  DeviceConfig* cfg = LockCfg(dm);
  cfg->hdr.customMinWidth = cfg->hdr.customMaxWidth = 0;
  UnlockCfg(dm);
  ASSERT_EQ(DDISetCustomPageSize(&dm, 70000, 0), 1);
  EXPECT_EQ(dm.customWidth, 0xFFFF);
  dm.hCfg = 0;
  EXPECT_EQ(DDISetCustomPageSize(&dm, 3000, 0), 0);
}

TEST_F(DdiSettingTest, ChoicesFillTheirPublicFields) {
  DriverDevmode dm = Mono();
  ASSERT_EQ(DDISetPaperSource(&dm, 3), 1);
  EXPECT_EQ(dm.dm.dmDefaultSource, 14);
  EXPECT_EQ(dm.trayIndex, 3);
  ASSERT_EQ(DDISetResIndex(&dm, 2), 1);
  EXPECT_EQ(dm.dm.dmPrintQuality, 1200);
  EXPECT_EQ(dm.dm.dmYResolution, 600);
  LONG y = 0;
  EXPECT_EQ(DDIGetResolutionValues(&dm, 1, nullptr, &y), 1);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(DDIGetResolutionValues(&dm, 3, nullptr, &y), 0);
  // Geometry follows the devmode's orientation; the custom paper reports its sides in
  // the order the section readers use, with the feed of its portrait record.
  LONG w, l, iw, il, left, top, feed;
  dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(DDIGetPaperDimensions(&dm, 2, &w, &l, &iw, &il, &left, &top, &feed), 1);
  EXPECT_EQ(iw, 5700);
  EXPECT_EQ(top, 125);
  dm.customWidth = 4000;
  dm.customLength = 5000;
  ASSERT_EQ(DDIGetPaperDimensions(&dm, 7, &w, &l, &iw, &il, nullptr, nullptr, &feed), 1);
  EXPECT_EQ(w, 4000);
  EXPECT_EQ(l, 5000);
  EXPECT_EQ(iw, 4000 - 240);
  dm.dm.dmOrientation = DMORIENT_PORTRAIT;
  ASSERT_EQ(DDIGetPaperDimensions(&dm, 7, &w, &l, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(w, 5000);
  EXPECT_EQ(l, 4000);
  EXPECT_EQ(DDIGetPaperDimensions(&dm, 8, &w, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(DdiSettingTest, DuplexAndEmulationEncodings) {
  DriverDevmode dm = Mono();
  ASSERT_EQ(DDISetEmulation(&dm, 9), 1);  // PostScript numbers the bindings the other way
  EXPECT_EQ(DDISetDuplexMode(&dm, 2), 2);
  EXPECT_EQ(dm.dm.dmDuplex, 3);
  EXPECT_EQ(DDIGetDuplexMode(&dm), 2);
  EXPECT_NE(dm.dm.dmFields & DM_DUPLEX, 0u);
  EXPECT_EQ(DDISetDuplexMode(&dm, 0), 0);
  EXPECT_EQ(dm.dm.dmDuplex, 0);
  EXPECT_EQ(dm.dm.dmFields & DM_DUPLEX, 0u);
  dm.dm.dmDuplex = 7;
  EXPECT_EQ(DDIGetDuplexMode(&dm), 0);
  EXPECT_EQ(DDISetDuplexMode(nullptr, 1), -1);

  struct {
    WORD flags;
    LONG code;
  } codes[] = {{1, 1},      {2, 2},      {0x8001, 3}, {0x8002, 4}, {4, 5},  {0x8004, 6},
               {8, 7},      {0x8008, 8}, {16, 9},     {0x8010, 10}, {0x4004, 5}, {0x20, 11}};
  for (auto& c : codes) {
    dm.emulation = c.flags;
    EXPECT_EQ(DDIGetEmulation(&dm), c.code) << c.flags;
  }
  dm.emulation = 0x4001;
  ASSERT_EQ(DDISetEmulation(&dm, 3), 1);
  EXPECT_EQ(dm.emulation, 0xC001);
  EXPECT_EQ(DDISetEmulation(&dm, 0x10004), 1);  // the low 16 bits
  EXPECT_EQ(dm.emulation, 0xC002);
  EXPECT_EQ(DDISetEmulation(&dm, 0), 0);
  EXPECT_EQ(DDIGetEmulation(nullptr), 4);
}

TEST_F(DdiSettingTest, CollateNeedsItsField) {
  DriverDevmode dm = Mono();
  dm.dm.dmFields &= ~DWORD(DM_COLLATE);
  EXPECT_EQ(DDISetCollateMode(&dm, 1), 0);
  dm.dm.dmFields |= DM_COLLATE;
  EXPECT_EQ(DDISetCollateMode(&dm, 5), -1);
  EXPECT_EQ(DDISetCollateMode(&dm, 1), 1);
  EXPECT_EQ(dm.dm.dmCollate, 1);
}

TEST_F(DdiSettingTest, DownloadMethodMustBeListed) {
  DriverDevmode dm = Mono();
  dm.fontMapping = 1;
  // Only the bitmap method (id 0) in the list.
  DeviceConfig* cfg = LockCfg(dm);
  const SectionInfo& ids = cfg->sect[SECT_DLMETHOD_ID];
  WORD* words = static_cast<WORD*>(GlobalLock(ids.handle));
  ASSERT_EQ(words[0], 1);  // outline first, then bitmap
  words[0] = 0;
  GlobalUnlock(ids.handle);
  cfg->sect[SECT_DLMETHOD_NAME].count = cfg->sect[SECT_DLMETHOD_ID].count = 1;
  UnlockCfg(dm);
  EXPECT_EQ(DDISetTTDownloadMethod(&dm, 1), 0);
  EXPECT_EQ(DDISetTTDownloadMethod(&dm, 0), 1);
  cfg = LockCfg(dm);
  static_cast<WORD*>(GlobalLock(ids.handle))[0] = 1;
  GlobalUnlock(ids.handle);
  UnlockCfg(dm);
  EXPECT_EQ(DDISetTTDownloadMethod(&dm, 1), 1);
  EXPECT_EQ(dm.ttDownloadMethod, 1);
  EXPECT_EQ(dm.fontMapping, 1);
  EXPECT_EQ(DDISetTTDownloadMethod(&dm, 2), -1);
  EXPECT_EQ(DDISetTTDownloadMethod(nullptr, 1), -1);
  // Without a list of methods, both are allowed.
  dm.hCfg = 0;
  EXPECT_EQ(DDISetTTDownloadMethod(&dm, 0), 1);
}

TEST_F(DdiSettingTest, OutputFlagsAndLoadBalance) {
  DriverDevmode dm = Mono();
  dm.outputFlags = 0x04 | 0x08;
  ASSERT_EQ(DDISetOutputCaps(&dm, 1), 1);
  EXPECT_EQ(dm.outputFlags, 2);  // the whole byte: text clipping is off
  dm.outputFlags = 0x0F;
  ASSERT_EQ(DDISetOutputCaps(&dm, 0), 1);
  EXPECT_EQ(dm.outputFlags, 0x0C);
  ASSERT_EQ(DDISetOutputCaps(&dm, 9), 1);
  EXPECT_EQ(dm.outputFlags, 0x0C);

  dm.dmFlags = 0;
  EXPECT_EQ(DDISetLoadBalanceFlag(&dm, 0x80000, 1), 0);
  EXPECT_EQ(dm.dmFlags, 0u);
  dm.dmFlags = 0x400000;
  EXPECT_EQ(DDISetLoadBalanceFlag(&dm, 0x80000, 1), 1);
  EXPECT_EQ(DDISetLoadBalanceFlag(&dm, 0x400000, 0), 0);
  EXPECT_EQ(DDISetLoadBalanceFlag(&dm, 0x80000 | 0x100000, 1), 0);
  EXPECT_EQ(DDISetLoadBalanceFlag(&dm, 0x100000, 2), 0);
  EXPECT_EQ(DDIGetLoadBalanceFlag(&dm, 0x80000), 1);
  EXPECT_EQ(DDIGetLoadBalanceFlag(&dm, 0x1), -1);
  dm.dmFlags = 0x80000;  // without load balancing the part does not count
  EXPECT_EQ(DDIGetLoadBalanceFlag(&dm, 0x80000), 0);
}

// The hide-ROM-fonts flag lives in the shared configuration: every devmode of the model
// sees it.
TEST_F(DdiSettingTest, HideRomFontsIsShared) {
  DriverDevmode a = Mono(), b = Mono();
  ASSERT_EQ(DDISetHideROMFontsFlag(&a, 1), 1);
  EXPECT_EQ(DDIGetHideROMFontsFlag(&b), 1);
  EXPECT_EQ(DDISetHideROMFontsFlag(&a, 2), 0);
  ASSERT_EQ(DDISetHideROMFontsFlag(&b, 0), 1);
  EXPECT_EQ(DDIGetHideROMFontsFlag(&a), 0);
}

TEST_F(DdiSettingTest, DialogResult) {
  DriverDevmode dm = Mono();
  struct {
    DWORD before;
    LONG result;
    LONG returned;
    DWORD after;
  } cases[] = {
      {0x8000, 2, 1, 3},  // apply in printing preferences without an output devmode
      {0x0000, 2, 1, 1},
      {0x8003, 0, 1, 2},  // cancelled after an apply
      {0x8001, 0, 1, 0},
      {0x8000, 1, 1, 1},
      {0x8000, 3, 0, 0x8000},
      {0x0001, -1, 0, 1},
  };
  for (auto& c : cases) {
    dm.dialogResult = c.before;
    EXPECT_EQ(DDISetDialogResult(&dm, c.result), c.returned) << c.result;
    EXPECT_EQ(dm.dialogResult, c.after) << c.before << "/" << c.result;
  }
  EXPECT_EQ(DDISetDialogResult(nullptr, 1), 0);

  // OK copies the working devmode into the output devmode block, whose run-time slots
  // and commit count are its own.
  HGLOBAL out = GlobalAlloc(GHND, sizeof(DriverDevmode));
  static_cast<DriverDevmode*>(GlobalLock(out))->commitCount = 4;
  GlobalUnlock(out);
  dm.outDevmodeSlot = out;
  dm.hKeptTable = 0x1234;
  dm.dm.dmCopies = 9;
  ASSERT_EQ(DDISetDialogResult(&dm, 1), 1);
  const auto* copy = static_cast<const DriverDevmode*>(GlobalLock(out));
  EXPECT_EQ(copy->dm.dmCopies, 9);
  EXPECT_EQ(copy->outDevmodeSlot, 0u);
  EXPECT_EQ(copy->hKeptTable, 0u);
  EXPECT_EQ(copy->commitCount, 5);
  GlobalUnlock(out);
  dm.dialogResult = 0x8000;
  ASSERT_EQ(DDISetDialogResult(&dm, 2), 1);
  EXPECT_EQ(dm.dialogResult, 1u);
  EXPECT_EQ(static_cast<const DriverDevmode*>(GlobalLock(out))->commitCount, 6);
  GlobalUnlock(out);
  GlobalFree(out);
  // A block too small for the devmode is not written, and the result is not taken.
  out = GlobalAlloc(GHND, 100);
  dm.outDevmodeSlot = out;
  dm.dialogResult = 0;
  EXPECT_EQ(DDISetDialogResult(&dm, 1), 0);
  EXPECT_EQ(dm.dialogResult, 0u);
  GlobalFree(out);
}

TEST_F(DdiSettingTest, CustomDataAddress) {
  struct {
    DriverDevmode dm;
    BYTE custom[16];
  } block;
  memset(&block, 0, sizeof block);
  block.dm.dm.dmSize = sizeof(DEVMODEW);
  block.dm.dm.dmDriverExtra = sizeof block - sizeof(DEVMODEW);
  block.dm.custDataSlot = 1;
  void* p = &p;
  DDIGetCustDataPtr(&block.dm, &p);
  EXPECT_EQ(p, block.custom);
  block.dm.dm.dmDriverExtra = sizeof(DriverDevmode) - sizeof(DEVMODEW);
  DDIGetCustDataPtr(&block.dm, &p);
  EXPECT_EQ(p, nullptr);
  p = &p;
  DDIGetCustDataPtr(nullptr, &p);
  EXPECT_EQ(p, nullptr);
  DDIGetCustDataPtr(&block.dm, nullptr);
}

// ---- Job context ----

DDIJobContextView g_job;
BOOL ReadJob(DWORD slot, DDIJobContextView* view) {
  if (slot != 77) return FALSE;
  *view = g_job;
  return TRUE;
}

class DdiJobTest : public DdiTest {
 protected:
  void SetUp() override { old_ = DDISetJobContextReader(ReadJob); }
  void TearDown() override {
    DDISetJobContextReader(old_);
    DdiTest::TearDown();
  }
  PFN_DDIJobContextReader old_ = nullptr;
};

TEST_F(DdiJobTest, GettersReadTheJobContext) {
  DriverDevmode dm = Mono();
  dm.dm.dmDuplex = 2;
  EXPECT_EQ(DDIGetCurrentPage(&dm), 1);
  EXPECT_EQ(DDIGetJobOrient(&dm), -1);
  EXPECT_EQ(DDIGetJobDuplex(&dm), -1);
  dm.backSlot = 78;  // names no job context
  EXPECT_EQ(DDIGetCurrentPage(&dm), 1);
  EXPECT_EQ(DDIGetJobOrient(&dm), -1);
  dm.backSlot = 77;
  g_job = DDIJobContextView{12, -1, 1, 0, 3};
  EXPECT_EQ(DDIGetCurrentPage(&dm), 12);
  dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
  EXPECT_EQ(DDIGetJobOrient(&dm), 1);  // the plain page path: the devmode's own
  EXPECT_EQ(DDIGetJobDuplex(&dm), 2);
  struct {
    LONG sheet, rotated;
    BYTE variant;
    LONG code;
  } cases[] = {{1, 0, 0, 1}, {1, 1, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 1}, {0, 1, 3, 3}, {1, 1, 1, 2}};
  g_job.subPageState = 0;
  for (auto& c : cases) {
    g_job.sheetOrientation = c.sheet;
    g_job.rotated = c.rotated;
    dm.orientVariant = c.variant;
    EXPECT_EQ(DDIGetJobOrient(&dm), c.code) << c.sheet << "/" << c.rotated << "/" << int(c.variant);
  }
  EXPECT_EQ(DDIGetJobDuplex(&dm), 3);
  dm.emulation = 16;  // PostScript's numbering of the sheet's value
  EXPECT_EQ(DDIGetJobDuplex(&dm), 2);
  EXPECT_EQ(DDIGetDWord(&dm, 55), 12);
  EXPECT_EQ(DDIGetDWord(&dm, 117), 2);
}

// ---- Copy rule and section readers ----

TEST(DdiCopyRule, Table) {
  struct {
    const char16_t* wide;
    const char* ansi;
    bool bufferGiven;
    LONG count;
    LONG result;
    const char* text;  // what the buffer holds afterwards
  } cases[] = {
      {u"LASER9", "LASER9", true, 3, 3, "LA"},
      {u"LASER9", "LASER9", true, 7, 7, "LASER9"},
      {u"LASER9", "LASER9", true, 50, 7, "LASER9"},
      {u"LASER9", "LASER9", false, 0, 7, "#"},
      {u"LASER9", "LASER9", true, 0, 7, "#"},  // count 0 only measures
      {u"LASER9", "LASER9", false, 4, 0, "#"},
      {u"LASER9", "LASER9", true, -1, 0, "#"},
      {u"LASER9", "LASER9", true, 1, 1, ""},
      {nullptr, nullptr, true, 5, 0, "#"},
  };
  for (auto& c : cases) {
    WCHAR buf[64];
    buf[0] = u'#';
    buf[1] = 0;
    EXPECT_EQ(GetString(c.wide, c.bufferGiven ? buf : nullptr, c.count), c.result) << c.count;
    EXPECT_EQ(plat::WideToUtf8(buf), c.text) << c.count;
    buf[0] = u'#';
    buf[1] = 0;
    EXPECT_EQ(GetStringA2W(c.ansi, c.bufferGiven ? buf : nullptr, c.count), c.result) << c.count;
    EXPECT_EQ(plat::WideToUtf8(buf), c.text) << c.count;
  }
  // An empty wide text is no text; an empty ANSI one is the empty text.
  WCHAR buf[4] = {u'#'};
  EXPECT_EQ(GetString(u"", buf, 4), 0);
  EXPECT_EQ(GetStringA2W("", buf, 4), 1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetStringA2W("\xe9t\xe9", buf, 4), 4);  // the ANSI code page
  EXPECT_EQ(plat::WideToUtf8(buf), "\xc3\xa9t\xc3\xa9");
}

// Sections whose entries fill their slots without a terminator, whose descriptors claim
// more than their memory holds, or whose default lies outside the entries.
class DdiForgedTest : public DdiTest {
 protected:
  static void Section(DeviceConfig* cfg, DWORD n, DWORD count, DWORD entry, DWORD total, DWORD dflt,
                      const void* data, DWORD bytes) {
    SectionInfo& si = cfg->sect[n];
    if (si.handle) GlobalFree(si.handle);
    si = SectionInfo{count, entry, total, dflt, GlobalAlloc(GHND, bytes), nullptr};
    memcpy(GlobalLock(si.handle), data, bytes);
    GlobalUnlock(si.handle);
  }
  DriverDevmode Forged() {
    DriverDevmode dm;
    memset(&dm, 0, sizeof dm);
    dm.privateMark = DM_PRIVATE_MARK;
    HGLOBAL h = DDIStartup(0);
    auto* cfg = static_cast<DeviceConfig*>(GlobalLock(h));
    cfg->hdr.customPaperIndex = -1;
    Section(cfg, SECT_PRODUCT, 1, 6, 6, 0, "Forge", 6);
    // Two trays of four characters each, neither terminated in its slot.
    Section(cfg, SECT_TRAY_NAME, 2, 8, 16, 5, u"ABCDEFGH", 16);
    // Three resolutions claimed, one held.
    LONG dpi[2] = {300, 150};
    Section(cfg, SECT_RES_NAME, 3, 4, 12, 2, u"R1", 4);
    Section(cfg, SECT_RES_DPI, 3, 8, 24, 2, dpi, sizeof dpi);
    // An ANSI file version filling its section.
    Section(cfg, SECT_FILEVERSION, 1, 5, 5, 0, "9.8.7", 5);
    WORD flags[2] = {1, 2};
    Section(cfg, SECT_DBIN_FLAGS, 4, 2, 8, 0, flags, sizeof flags);
    GlobalUnlock(h);
    EXPECT_TRUE(AdoptDeviceInfo(&dm, h));
    return dm;
  }
};

TEST_F(DdiForgedTest, ReadersStayInsideTheEntries) {
  DriverDevmode dm = Forged();
  WCHAR buf[32];
  EXPECT_EQ(DDIGetPaperSourceName(&dm, buf, 32, 0), 5);
  EXPECT_EQ(Text(buf), "ABCD");
  EXPECT_EQ(DDIGetPaperSourceName(&dm, buf, 32, 1), 5);
  EXPECT_EQ(Text(buf), "EFGH");
  EXPECT_EQ(DDIGetPaperSourceName(&dm, buf, 32, 2), 0);
  EXPECT_EQ(SECTINFO_GetString(&dm, buf, 32, 0, SECT_TRAY_NAME, 2), 3);  // the width asked for
  EXPECT_EQ(Text(buf), "AB");
  EXPECT_EQ(DDIGetResolutionName(&dm, buf, 32, 0), 3);
  EXPECT_EQ(DDIGetResolutionName(&dm, buf, 32, 1), 0);  // claimed, not held
  LONG x = 0;
  EXPECT_EQ(DDIGetResolutionValues(&dm, 0, &x, nullptr), 1);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(DDIGetResolutionValues(&dm, 1, &x, nullptr), 0);
  EXPECT_EQ(DDISetResIndex(&dm, 2), 0);
  EXPECT_EQ(DDIGetPDDVersion(&dm, buf, 32), 6);
  EXPECT_EQ(Text(buf), "9.8.7");
  EXPECT_EQ(DDIGetPDDVersion(&dm, buf, -1), 0);
  EXPECT_EQ(SECTINFO_GetWord(&dm, 1, SECT_DBIN_FLAGS, 0), 2);
  EXPECT_EQ(SECTINFO_GetWord(&dm, 2, SECT_DBIN_FLAGS, 0), 0);
  dm.binIndex = 3;
  EXPECT_EQ(DDIGetPaperDestStacking(&dm, 0), 0);
  dm.binIndex = 0;
  EXPECT_EQ(DDIGetPaperDestStacking(&dm, 0), 1);
  // A default outside the entries names none.
  EXPECT_EQ(DDIDefaultPaperSource(&dm), -1);
  EXPECT_EQ(DDIGetKeywordDefaultOption(&dm, 18), -1);
  EXPECT_EQ(DDIDefaultResolution(&dm), 2);
  // Whole entries by bytes, never more than one entry.
  BYTE bytes[16];
  EXPECT_EQ(DDI_GetCfgSectDataByIndex(&dm, SECT_TRAY_NAME, 1, bytes, 8), 1);
  EXPECT_EQ(memcmp(bytes, u"EFGH", 8), 0);
  EXPECT_EQ(DDI_GetCfgSectDataByIndex(&dm, SECT_TRAY_NAME, 1, bytes, 9), 0);
  EXPECT_EQ(DDI_GetCfgSectDataByIndex(&dm, SECT_TRAY_NAME, 2, bytes, 2), 0);
  EXPECT_EQ(DDI_GetCfgSectDataByIndex(&dm, SECT_RES_DPI, 1, bytes, 8), 0);
  EXPECT_EQ(DDI_GetCfgSectDataByIndex(&dm, 53, 0, bytes, 1), 0);
  EXPECT_EQ(DDI_GetCfgSectDataByIndex(&dm, SECT_TRAY_NAME, 0, nullptr, 1), 0);
  EXPECT_EQ(DDI_GetCfgSectDataByIndex(&dm, SECT_TRAY_NAME, 0, bytes, 0), 0);
  EXPECT_EQ(DDISetCfgHandle(&dm, 0x55), dm.hCfg);
}

}  // namespace
