// kmrender loaded by the engine through the module loader for an installed sample
// printer: enabling a device from its stored configuration and default devmode, the
// capabilities it reports, and the records of an empty document.
#include <plat/winddi.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <uiconfig/devmode.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaded_fixture.h"

namespace {

using namespace loaded;

TEST_F(LoadedDevice, EnablesEachSampleAndRunsAnEmptyTwoPageDocument) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
    ASSERT_NE(dc_, 0u) << GetLastError();
    EXPECT_EQ(PlatEngDeviceCaps(dc_)->cBitsPixel, s.color ? 24u : 1u);
    ASSERT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
    // Document: image, devmode, name; per page: image and devmode at the start and at
    // the send; an empty page has no data.
    const std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_DOCNAME, REC_PDEV, REC_DEVMODE, REC_PDEV,
                                        REC_DEVMODE, REC_PDEV, REC_DEVMODE, REC_PDEV, REC_DEVMODE};
    EXPECT_EQ(RecordTypes(), expected);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
  }
}

TEST_F(LoadedDevice, ResetBetweenThePagesCarriesTheJob) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
    ASSERT_NE(dc_, 0u);
    ASSERT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    SampleDevmode dm = defaults_;
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dm.dmFields |= DM_ORIENTATION;
    ASSERT_TRUE(PlatEngResetDevice(dc_, &dm.dm));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
    // The replacement's StartDoc writes the image and devmode again and keeps the name.
    const std::vector<BYTE> expected = {REC_PDEV, REC_DEVMODE, REC_DOCNAME, REC_PDEV, REC_DEVMODE, REC_PDEV,
                                        REC_DEVMODE, REC_PDEV, REC_DEVMODE, REC_DOCNAME, REC_PDEV, REC_DEVMODE,
                                        REC_PDEV, REC_DEVMODE};
    EXPECT_EQ(RecordTypes(), expected);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
}

// The job devmode's settings as the application asked for them.
SampleDevmode Asking(const SampleDevmode& defaults, SHORT paper, SHORT x, SHORT y, BYTE outputFlags = 0) {
  SampleDevmode dm = defaults;
  dm.dm.dmPaperSize = paper;
  dm.dm.dmPrintQuality = x;
  dm.dm.dmYResolution = y;
  dm.outputFlags = outputFlags;
  dm.dm.dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
  // Public settings only: the private part would bring its own resolution index.
  if (!outputFlags) dm.dm.dmDriverExtra = 0;
  return dm;
}

LONG Px(LONG v, LONG r) { return LONG(LONGLONG(v) * r / 720); }

struct Resolution {
  SHORT x, y;
  BYTE gridX, gridY;
};

TEST_F(LoadedDevice, CapabilitiesForA4AndLetterAtEachResolution) {
  const std::vector<Resolution> mono = {{300, 300, 3, 3}, {600, 600, 2, 2}, {1200, 600, 1, 2}};
  const std::vector<Resolution> color = {{300, 300, 3, 3}, {600, 600, 2, 2}};
  for (const Sample& s : kSamples) {
    Printer p = Setup(s.model);
    for (const Resolution& r : s.color ? color : mono) {
      for (SHORT paper : {SHORT(kA4), SHORT(kLetter)}) {
        SCOPED_TRACE(std::string(s.model) + " " + std::to_string(r.x) + "x" + std::to_string(r.y) + " paper " +
                     std::to_string(paper));
        SampleDevmode dm = Asking(defaults_, paper, r.x, r.y);
        dc_ = PlatEngCreateDevice(p.name.c_str(), &dm.dm);
        ASSERT_NE(dc_, 0u);
        // What the settings library says of the paper, in 1/720 inch.
        SampleDevmode probe = dm;
        probe.hPrinter = p.handle;
        probe.hCfg = 0;
        LONG w, h, iw, ih, left, top;
        ASSERT_TRUE(GetPaperDimensionsEx(&probe, GetPaperIndex(&probe, WORD(paper)), &w, &h, &iw, &ih, &left, &top,
                                         DMORIENT_PORTRAIT));
        DiscardDeviceInfo(&probe);
        const GDIINFO& g = *PlatEngDeviceCaps(dc_);
        EXPECT_EQ(g.ulVersion, 0x400u);
        EXPECT_EQ(g.ulTechnology, 2u);
        EXPECT_EQ(g.ulHorzSize, ULONG(LONGLONG(iw) * 2540 / 72000));
        EXPECT_EQ(g.ulVertSize, ULONG(LONGLONG(ih) * 2540 / 72000));
        EXPECT_EQ(g.ulHorzRes, ULONG(Px(iw, r.x)));
        EXPECT_EQ(g.ulVertRes, ULONG(Px(ih, r.y)));
        EXPECT_EQ(g.cBitsPixel, s.color ? 24u : 1u);
        EXPECT_EQ(g.ulNumColors, 8u);
        EXPECT_EQ(g.ulLogPixelsX, ULONG(r.x));
        EXPECT_EQ(g.ulLogPixelsY, ULONG(r.y));
        EXPECT_EQ(g.flTextCaps, 0x19F7u);
        EXPECT_EQ(g.ulAspectXY, ULONG(r.x) * 1414 / 1000);
        EXPECT_EQ(g.denStyleStep, r.x / 25);
        EXPECT_EQ(g.ptlPhysOffset.x, Px(left, r.x));
        EXPECT_EQ(g.ptlPhysOffset.y, Px(top, r.y));
        EXPECT_EQ(g.szlPhysSize.cx, Px(w, r.x));
        EXPECT_EQ(g.szlPhysSize.cy, Px(h, r.y));
        EXPECT_EQ(g.ciDevice.Red.x, 6380);
        EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
        EXPECT_EQ(g.ulHTPatternSize, s.color ? PickDefaultHTPatSize(r.x, r.y, FALSE) : defaults_.htPatternSize);
        EXPECT_EQ(g.ulHTOutputFormat, 6u);
        EXPECT_EQ(g.ulPanningHorzRes, g.ulHorzRes);
        EXPECT_EQ(g.ulPanningVertRes, g.ulVertRes);
        const DEVINFO& di = *PlatEngDeviceInfo(dc_);
        EXPECT_EQ(di.flGraphicsCaps, 0xA51Fu);
        EXPECT_EQ(di.lfDefaultFont.lfHeight, -(r.y * LONG(defaults_.defaultFontSize)) / 72);
        EXPECT_EQ(di.lfAnsiVarFont.lfPitchAndFamily, 18);
        EXPECT_EQ(di.iDitherFormat, 5u);
        EXPECT_NE(di.hpalDefault, 0u);
        // The grid steps travel in the image of the first record.
        ASSERT_TRUE(PlatEngStartDoc(dc_, nullptr, 1));
        DWORD n = 0;
        const BYTE* image = PlatEngRecord(PlatEngDevicePrinter(dc_), 0, &n);
        ASSERT_EQ(n, 11953u);
        EXPECT_EQ(image[1 + 7972], r.gridX);
        EXPECT_EQ(image[1 + 7973], r.gridY);
        PlatEngEndDoc(dc_, 0);
        PlatEngDeleteDevice(dc_);
        dc_ = 0;
      }
    }
  }
}

TEST_F(LoadedDevice, SurfaceHooksAndTextCapsByOutputFlags) {
  Printer p = Setup("qlx600");
  const std::pair<BYTE, FLONG> cases[] = {{0, 0x4EB}, {1, 0x40B}, {2, 0x4E3}, {3, 0x403}};
  for (auto [flags, hooks] : cases) {
    SCOPED_TRACE(flags);
    SampleDevmode dm = Asking(defaults_, kA4, 600, 600, flags);
    dc_ = PlatEngCreateDevice(p.name.c_str(), &dm.dm);
    ASSERT_NE(dc_, 0u);
    EXPECT_EQ(PlatEngSurfaceHooks(PlatEngDeviceSurface(dc_)->hsurf), hooks);
    EXPECT_EQ(PlatEngDeviceCaps(dc_)->flTextCaps, (flags & 2) ? 0u : 0x19F7u);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
  }
}

std::vector<BYTE> Value(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
  std::vector<BYTE> v(needed);
  if (needed && GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, v.data(), needed, &needed) != 0) v.clear();
  return v;
}
void SetValue(HANDLE printer, const char16_t* name, const std::vector<BYTE>& v) {
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, const_cast<BYTE*>(v.data()),
                            DWORD(v.size())),
            0u);
}

// The stored configuration as the kernel takes it: the printer data value on the
// systems that keep printer data, the "bdd" file otherwise; a value or file that is not
// whole, or of another format version, is refused.
TEST_F(LoadedDevice, StoredConfigurationIsCheckedBeforeUse) {
  Printer p = Setup("qlx600");
  const std::vector<BYTE> image = Value(p.handle, CFG_REG_DATA);
  ASSERT_GT(image.size(), 1364u);
  struct Case {
    const char* what;
    std::vector<BYTE> value;
    bool enables;
  };
  std::vector<BYTE> version = image;
  version[4] = 0x20;
  std::vector<BYTE> shortened(image.begin(), image.end() - 1);
  std::vector<BYTE> headerOnly(image.begin(), image.begin() + 1364);
  std::vector<BYTE> huge = image;
  memset(&huge[92], 0xFF, 12);  // the first descriptor's count, entry size and total
  const Case cases[] = {
      {"whole", image, true},
      {"version 0x20", version, false},
      {"one byte short", shortened, false},
      {"header only", headerOnly, false},
      {"count times size beyond 32 bits", huge, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetValue(p.handle, CFG_REG_DATA, c.value);
    HANDLE dc = PlatEngCreateDevice(p.name.c_str(), nullptr);
    EXPECT_EQ(dc != 0, c.enables);
    if (dc) PlatEngDeleteDevice(dc);
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
  DeletePrinterDataW(p.handle, const_cast<LPWSTR>(CFG_REG_DATA));
  EXPECT_EQ(PlatEngCreateDevice(p.name.c_str(), nullptr), 0u);

  // Version code 6 reads the file beside the printer data file.
  SampleDevmode dm = defaults_;
  dm.winVersionCode = 6;
  StoreDefaults(p.handle, &dm);
  EXPECT_EQ(PlatEngCreateDevice(p.name.c_str(), nullptr), 0u);
  const std::string bdd = Host(p.folder) + "/" + "qlx600.bdd";
  testsupport::WriteHostFile(bdd, std::string(shortened.begin(), shortened.end()));
  EXPECT_EQ(PlatEngCreateDevice(p.name.c_str(), nullptr), 0u);
  testsupport::WriteHostFile(bdd, std::string(image.begin(), image.end()));
  dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
  ASSERT_NE(dc_, 0u);
  // The transfer tables come from the "xfr" file too: a monochrome document fails
  // without a whole one, and what it had prepared is freed.
  const std::string xfr = Host(p.folder) + "/" + "qlx600.xfr";
  testsupport::WriteHostFile(xfr, std::string(767, '\x01'));
  EXPECT_FALSE(PlatEngStartDoc(dc_, u"Doc", 1));
  testsupport::WriteHostFile(xfr, std::string(768, '\x01'));
  EXPECT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
  EXPECT_TRUE(PlatEngEndDoc(dc_, 0));
}

// Monochrome documents read the transfer tables, storing the defaults the first time;
// the image says whether they exist; colour documents read none.
TEST_F(LoadedDevice, TransferTablesOfMonochromeDocuments) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    DeletePrinterDataW(p.handle, const_cast<LPWSTR>(u"XFerArrays"));
    dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
    ASSERT_NE(dc_, 0u);
    ASSERT_TRUE(PlatEngStartDoc(dc_, nullptr, 1));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    const std::vector<BYTE> stored = Value(p.handle, u"XFerArrays");
    EXPECT_EQ(stored.size(), s.color ? 0u : 768u);
    if (!s.color) {
      EXPECT_EQ(stored[255] + stored[511] + stored[767], 255);
    }
    DWORD n = 0;
    const BYTE* page = PlatEngRecord(PlatEngDevicePrinter(dc_), 2, &n);  // the page's image
    ASSERT_EQ(n, 11953u);
    DWORD slot;
    memcpy(&slot, page + 1 + 7840, 4);
    EXPECT_EQ(slot != 0, !s.color);
    // A document left open and a device let go of without DrvEndDoc free everything.
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
  }
}

// The job devmode: another driver's devmode brings only its public settings, one of
// this printer its private settings too.
TEST_F(LoadedDevice, JobDevmodeTakesPrivateSettingsOnlyFromThisPrinter) {
  Printer p = Setup("qlx600");
  struct Case {
    const char* what;
    void (*change)(DriverDevmode*);
    bool privateTaken;
  };
  const Case cases[] = {
      {"this printer", [](DriverDevmode*) {}, true},
      {"another model", [](DriverDevmode* d) { memcpy(d->modelName, "Other", 6); }, false},
      {"a public part of another size", [](DriverDevmode* d) { d->dm.dmSize = 212; }, false},
      {"another private size", [](DriverDevmode* d) { d->dm.dmDriverExtra = 100; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SampleDevmode dm = Asking(defaults_, kA4, 600, 600, 3);
    c.change(&dm);
    dc_ = PlatEngCreateDevice(p.name.c_str(), &dm.dm);
    ASSERT_NE(dc_, 0u);
    EXPECT_EQ(PlatEngSurfaceHooks(PlatEngDeviceSurface(dc_)->hsurf), c.privateTaken ? 0x403u : 0x4EBu);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
  }
}

// Bytes that reach the output buffer after a document's last page are that document's
// (and go nowhere); the next document does not begin with them.
TEST_F(LoadedDevice, BytesLeftAfterTheLastPageDoNotLeadTheNextDocument) {
  Printer p = Setup("qlx600");
  dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
  ASSERT_NE(dc_, 0u);
  ASSERT_TRUE(PlatEngStartDoc(dc_, nullptr, 1));
  ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
  BYTE late[] = {5, 0, 'L', 'A', 'T', 'E', '!'};
  ASSERT_EQ(PlatEngEscape(dc_, kPassThrough, sizeof late, late, 0, nullptr), 5u);
  ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
  ASSERT_TRUE(PlatEngStartDoc(dc_, nullptr, 2));
  ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
  ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
  HANDLE printer = PlatEngDevicePrinter(dc_);
  for (DWORD i = 0; i < PlatEngRecordCount(printer); ++i) {
    DWORD n = 0;
    const BYTE* r = PlatEngRecord(printer, i, &n);
    if (n && r[0] == REC_DATA) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 1), n - 1).find("LATE!"), std::string::npos) << i;
    }
  }
}

TEST_F(LoadedDevice, EveryFailedAllocationOfTheEnableLeavesNothing) {
  Printer p = Setup("qlx600");
  ULONG before = PlatPoolAllocations();
  dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
  ASSERT_NE(dc_, 0u);
  const ULONG made = PlatPoolAllocations() - before;
  PlatEngDeleteDevice(dc_);
  dc_ = 0;
  ASSERT_GT(made, 3u);
  for (ULONG n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DiscardDeviceInfo(nullptr);
    PlatPoolFailAfter(LONG(n));
    HANDLE dc = PlatEngCreateDevice(p.name.c_str(), nullptr);
    PlatPoolFailAfter(-1);
    if (dc) {
      // Only a cache note may go missing (the configuration's source, read again at the
      // next use): the device that comes up is whole.
      EXPECT_TRUE(PlatEngStartDoc(dc, u"Doc", 1));
      EXPECT_TRUE(PlatEngPage(dc, nullptr, nullptr));
      EXPECT_TRUE(PlatEngEndDoc(dc, 0));
      PlatEngDeleteDevice(dc);
    }
    EXPECT_EQ(PlatPoolOutstandingTag(kPoolTag), 0u);
    EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
  }
}

// An empty one-page document; false at the first hook that fails.
bool RunJob(HANDLE dc) {
  if (!PlatEngStartDoc(dc, u"Doc", 1)) return false;
  const bool page = PlatEngPage(dc, nullptr, nullptr);
  return PlatEngEndDoc(dc, page ? 0 : ED_ABORTDOC) && page;
}

// Everything the graphics DLL holds (the job devmode, the cached configuration and its
// sections, the long printer name) is kernel pool under the driver's tag: a live device
// in a job holds no global memory, and nothing of the pool outlives the device.
TEST_F(LoadedDevice, EnabledDeviceHoldsOnlyTaggedPool) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = Setup(s.model);
    const SIZE_T global = PlatGlobalOutstanding();
    ASSERT_EQ(PlatPoolOutstanding(), 0u);
    dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
    ASSERT_NE(dc_, 0u);
    EXPECT_EQ(PlatGlobalOutstanding(), global);
    EXPECT_GT(PlatPoolOutstandingTag(kPoolTag), 0u);
    ASSERT_TRUE(PlatEngStartDoc(dc_, u"Doc", 1));
    ASSERT_TRUE(PlatEngPage(dc_, nullptr, nullptr));
    EXPECT_EQ(PlatGlobalOutstanding(), global);
    EXPECT_EQ(PlatPoolOutstanding(), PlatPoolOutstandingTag(kPoolTag));
    ASSERT_TRUE(PlatEngEndDoc(dc_, 0));
    EXPECT_EQ(PlatGlobalOutstanding(), global);
    PlatEngDeleteDevice(dc_);
    dc_ = 0;
    EXPECT_EQ(PlatPoolOutstanding(), 0u);
    EXPECT_EQ(PlatGlobalOutstanding(), global);
  }
}

// A pool refusal anywhere in enabling the device or running its job leaves nothing
// behind: after the device is gone neither pool nor global memory is outstanding.
TEST_F(LoadedDevice, EveryFailedAllocationOfEnableAndJobLeavesNothing) {
  Printer p = Setup("qlx600");
  const SIZE_T global = PlatGlobalOutstanding();
  const ULONG before = PlatPoolAllocations();
  dc_ = PlatEngCreateDevice(p.name.c_str(), nullptr);
  ASSERT_NE(dc_, 0u);
  ASSERT_TRUE(RunJob(dc_));
  const ULONG made = PlatPoolAllocations() - before;
  PlatEngDeleteDevice(dc_);
  dc_ = 0;
  for (ULONG n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    PlatPoolFailAfter(LONG(n));
    HANDLE dc = PlatEngCreateDevice(p.name.c_str(), nullptr);
    if (dc) RunJob(dc);
    PlatPoolFailAfter(-1);
    if (dc) PlatEngDeleteDevice(dc);
    EXPECT_EQ(PlatPoolOutstanding(), 0u);
    EXPECT_EQ(PlatGlobalOutstanding(), global);
    EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
  }
}

}  // namespace
