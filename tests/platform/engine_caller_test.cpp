// The engine's caller against a small driver built from this file (QUADRELL_TEST_DRIVER):
// the hooks run in the engine's order, DrvEnableDriver once per load, banding replays
// the page per band, ResetDC swaps the device between pages.
#include <plat/win32.h>
#include <plat/winddi.h>

#include <string>

#ifdef QUADRELL_TEST_DRIVER

namespace {

// Hooks append their names here and the tests compare the whole text, so any added or moved Log
// call changes the expected strings below. The log lives in the DLL and is read through
// TestDriverLog.
std::string g_log;
constexpr ULONG kTag = 0x74736554;

// State of one device. EnablePDEV allocates it and returns its address as the DHPDEV, the engine
// hands that back to the hooks directly or in SURFOBJ::dhpdev, and DisablePDEV frees it.
struct Pdev {
  HDEV hdev;
  HANDLE printer;
  HSURF hsurf;
  bool banding;
  // Counts NextBand calls since the last StartBanding, which sets it back to 0.
  int bands;
};

// The space goes in front of each name but the first, so the log has no trailing space and can be
// compared as it stands.
void Log(const char* s) {
  if (!g_log.empty()) g_log += ' ';
  g_log += s;
}

// Writes the text as one printer record without its terminator: "doc" becomes a record of 3 bytes,
// which is what the test's Records() compares.
void Record(Pdev* p, const char* what) {
  DWORD n = 0;
  EngWritePrinter(p->printer, const_cast<char*>(what), static_cast<DWORD>(std::char_traits<char>::length(what)), &n);
}

// Works because dhpdev holds the pointer EnablePDEV returned. A null surface gives a null Pdev, so
// a caller that dereferences the result needs a real surface.
Pdev* Of(SURFOBJ* so) { return so ? reinterpret_cast<Pdev*>(so->dhpdev) : nullptr; }

// The test steers the driver through dmCopies: 13 makes it refuse, 99 makes it band, and other
// values or no devmode give a plain device. The name is logged before the refusal, so a refused
// attempt still shows in the log.
DHPDEV EnablePDEV(DEVMODEW* dm, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* caps, ULONG, DEVINFO*, HDEV hdev, LPWSTR,
                  HANDLE printer) {
  Log("EnablePDEV");
  if (dm && dm->dmCopies == 13) return nullptr;  // a devmode the driver refuses
  // Zeroed memory leaves hsurf and bands at 0 until EnableSurface and StartBanding set them.
  auto* p = static_cast<Pdev*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(Pdev), kTag));
  if (!p) return nullptr;
  p->hdev = hdev;
  p->printer = printer;
  p->banding = dm && dm->dmCopies == 99;
  // Writes the first capability field only if the engine's buffer has room for it. The two-page
  // test reads this 0x400 back as ulVersion.
  if (cjCaps >= sizeof(ULONG)) caps[0] = 0x400;
  return reinterpret_cast<DHPDEV>(p);
}
VOID CompletePDEV(DHPDEV, HDEV) { Log("CompletePDEV"); }
// Carries nothing from the old device to the new one; returning TRUE lets the reset go on.
BOOL ResetPDEV(DHPDEV, DHPDEV) {
  Log("ResetPDEV");
  return TRUE;
}
// The Pdev is gone after this call, so DisableSurface, which reads hsurf from it, has to run
// first.
VOID DisablePDEV(DHPDEV d) {
  Log("DisablePDEV");
  EngFreeMem(d);
}
HSURF EnableSurface(DHPDEV d) {
  Log("EnableSurface");
  auto* p = reinterpret_cast<Pdev*>(d);
  p->hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), SIZEL{100, 100}, BMF_24BPP);
  // Sets the mark that the banding test reads back with PlatEngSurfaceBanding.
  if (p->banding) EngMarkBandingSurface(p->hsurf);
  if (!EngAssociateSurface(p->hsurf, p->hdev, HOOK_BITBLT)) {
    // The caller gets 0 and so has no handle to delete; the surface must be released here or it
    // would stay outstanding.
    EngDeleteSurface(p->hsurf);
    return 0;
  }
  return p->hsurf;
}
VOID DisableSurface(DHPDEV d) {
  Log("DisableSurface");
  EngDeleteSurface(reinterpret_cast<Pdev*>(d)->hsurf);
}
// The record is written before the name is judged, so a refused document leaves a "doc" record
// too. A null name is accepted.
BOOL StartDoc(SURFOBJ* so, LPWSTR name, DWORD) {
  Log("StartDoc");
  Record(Of(so), "doc");
  return !(name && name[0] == u'!');  // a name starting with ! fails the document
}
// The abort flag changes only the logged name. No record is written, which is why the record lists
// in the tests end with "sent".
BOOL EndDoc(SURFOBJ*, FLONG fl) {
  Log(fl & ED_ABORTDOC ? "EndDoc(abort)" : "EndDoc");
  return TRUE;
}
BOOL StartPage(SURFOBJ* so) {
  Log("StartPage");
  Record(Of(so), "page");
  return TRUE;
}
BOOL SendPage(SURFOBJ* so) {
  Log("SendPage");
  Record(Of(so), "sent");
  return TRUE;
}
// Starts at the top of the page and resets the count, so that each banded page gets its full set
// of bands.
BOOL StartBanding(SURFOBJ* so, POINTL* o) {
  Log("StartBanding");
  Of(so)->bands = 0;
  *o = POINTL{0, 0};
  return TRUE;
}
// The first call moves to {0, 50}, the lower half of the 100-high surface; the second returns {-1,
// -1}, which ends the page. A page is therefore drawn twice.
BOOL NextBand(SURFOBJ* so, POINTL* o) {
  Log("NextBand");
  *o = ++Of(so)->bands < 2 ? POINTL{0, 50} : POINTL{-1, -1};
  return TRUE;
}
// Returning iEsc + 1 lets a test tell the driver's answer from a plain 0: escape 8 gives 9.
ULONG Escape(SURFOBJ* so, ULONG iEsc, ULONG, PVOID, ULONG, PVOID) {
  Log(so ? "Escape" : "Escape(no surface)");
  return iEsc + 1;
}

// The cast drops the hook's signature, so the compiler cannot check that a function fits the index
// it is listed under.
template <class F>
PFN P(F f) {
  return reinterpret_cast<PFN>(f);
}

// DrvEnableDriver gives out the address of this table rather than a copy, so it must live as long
// as the DLL is loaded.
DRVFN g_fns[] = {
    {INDEX_DrvEnablePDEV, P(EnablePDEV)},     {INDEX_DrvCompletePDEV, P(CompletePDEV)},
    {INDEX_DrvResetPDEV, P(ResetPDEV)},       {INDEX_DrvDisablePDEV, P(DisablePDEV)},
    {INDEX_DrvEnableSurface, P(EnableSurface)}, {INDEX_DrvDisableSurface, P(DisableSurface)},
    {INDEX_DrvStartDoc, P(StartDoc)},         {INDEX_DrvEndDoc, P(EndDoc)},
    {INDEX_DrvStartPage, P(StartPage)},       {INDEX_DrvSendPage, P(SendPage)},
    {INDEX_DrvStartBanding, P(StartBanding)}, {INDEX_DrvNextBand, P(NextBand)},
    {INDEX_DrvEscape, P(Escape)},
};

}  // namespace

// Logs before checking, so a refused call is counted as well. Versions below NT4 and structures
// under 12 bytes are turned down before ded is written.
DLL_EXPORT BOOL DrvEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* ded) {
  Log("EnableDriver");
  if (version < DDI_DRIVER_VERSION_NT4 || cj < 12) return FALSE;
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  ded->c = sizeof g_fns / sizeof g_fns[0];
  ded->pdrvfn = g_fns;
  return TRUE;
}
// Copies the log to a static string first, so the returned text survives clearing g_log. The
// pointer is good until the next call, which overwrites the copy.
DLL_EXPORT const char* TestDriverLog(BOOL clear) {
  static std::string last;
  last = g_log;
  if (clear) g_log.clear();
  return last.c_str();
}

#else  // the tests

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/testroot.h"

namespace {

// Registers a printer that uses the test driver and loads the same DLL itself to reach its log.
// The tests rely on both loads sharing one g_log.
class EngineCaller : public testing::Test {
 protected:
  void SetUp() override {
    driver_ = testsupport::W((testsupport::BinDir() + "/testengdrv.dll").c_str());
    PlatPrinterSpec spec{u"Engine Test", u"Engine Test Driver", driver_.c_str(), u"C:\\DRV\\TEST.PDD",
                         u"C:\\DRV\\UI.DLL", u"C:\\port.prn"};
    ASSERT_TRUE(PlatAddPrinter(&spec));
    module_ = LoadLibraryW(driver_.c_str());
    ASSERT_NE(module_, 0u);
    // Going through void (*)() is the usual way to change a function pointer's type without a cast
    // warning.
    log_ = reinterpret_cast<const char* (*)(BOOL)>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "TestDriverLog")));
    ASSERT_NE(log_, nullptr);
    // Drops whatever was logged earlier, so that a test sees just its own hooks.
    log_(TRUE);
  }
  void TearDown() override { FreeLibrary(module_); }

  // Reading also clears, so each call returns the hooks run since the previous one.
  std::string Log() { return log_(TRUE); }
  // Builds each string from pointer and length because the records carry no terminator. It asks
  // the device for its printer, so call it before PlatEngDeleteDevice.
  std::vector<std::string> Records(HANDLE dc) {
    std::vector<std::string> out;
    HANDLE p = PlatEngDevicePrinter(dc);
    for (DWORD i = 0; i < PlatEngRecordCount(p); ++i) {
      DWORD n = 0;
      const BYTE* r = PlatEngRecord(p, i, &n);
      out.emplace_back(reinterpret_cast<const char*>(r), n);
    }
    return out;
  }
  static DEVMODEW Devmode(short copies) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmCopies = copies;
    return dm;
  }

  std::u16string driver_;
  HMODULE module_ = 0;
  const char* (*log_)(BOOL) = nullptr;
};

TEST_F(EngineCaller, RunsATwoPageDocumentInOrder) {
  HANDLE dc = PlatEngCreateDevice(u"Engine Test", nullptr);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(PlatEngDeviceCaps(dc)->ulVersion, 0x400u);
  ASSERT_NE(PlatEngDeviceSurface(dc), nullptr);
  EXPECT_EQ(PlatEngDeviceSurface(dc)->dhpdev, PlatEngDevicePdev(dc));
  EXPECT_EQ(PlatEngSurfaceHooks(PlatEngDeviceSurface(dc)->hsurf), static_cast<FLONG>(HOOK_BITBLT));
  ASSERT_TRUE(PlatEngStartDoc(dc, u"Doc", 7));
  int draws = 0;
  // The callback is a plain function pointer, so the lambda cannot capture; the counter travels
  // through the void pointer instead.
  auto draw = [](SURFOBJ*, void* n) -> BOOL {
    ++*static_cast<int*>(n);
    return TRUE;
  };
  EXPECT_TRUE(PlatEngPage(dc, draw, &draws));
  EXPECT_TRUE(PlatEngPage(dc, draw, &draws));
  EXPECT_TRUE(PlatEngEndDoc(dc, 0));
  EXPECT_EQ(draws, 2);
  EXPECT_THAT(Records(dc), testing::ElementsAre("doc", "page", "sent", "page", "sent"));
  PlatEngDeleteDevice(dc);
  // The engine, not the test's own load of the DLL, calls DrvEnableDriver.
  EXPECT_EQ(Log(),
            "EnableDriver EnablePDEV CompletePDEV EnableSurface StartDoc StartPage SendPage StartPage SendPage "
            "EndDoc DisableSurface DisablePDEV");
  EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
}

TEST_F(EngineCaller, EnablesTheDriverOncePerLoad) {
  HANDLE a = PlatEngCreateDevice(u"Engine Test", nullptr);
  HANDLE b = PlatEngCreateDevice(u"Engine Test", nullptr);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  PlatEngDeleteDevice(a);
  PlatEngDeleteDevice(b);
  std::string log = Log();
  // The first and the last match are at the same position only when the name does not occur twice,
  // although two devices were created.
  EXPECT_EQ(log.find("EnableDriver"), log.rfind("EnableDriver")) << log;
}

TEST_F(EngineCaller, ReplaysThePagePerBand) {
  DEVMODEW dm = Devmode(99);
  HANDLE dc = PlatEngCreateDevice(u"Engine Test", &dm);
  ASSERT_NE(dc, 0u);
  EXPECT_TRUE(PlatEngSurfaceBanding(PlatEngDeviceSurface(dc)->hsurf));
  ASSERT_TRUE(PlatEngStartDoc(dc, nullptr, 1));
  // Throws away the setup and StartDoc hooks, leaving the page's own calls for the comparison
  // below.
  Log();
  int draws = 0;
  EXPECT_TRUE(PlatEngPage(
      dc, [](SURFOBJ*, void* n) -> BOOL { return ++*static_cast<int*>(n) > 0; }, &draws));
  EXPECT_EQ(draws, 2);
  // The sequence is StartBanding, draw, NextBand to {0, 50}, draw, NextBand to {-1, -1}. StartPage
  // and SendPage do not appear for this banded page.
  EXPECT_EQ(Log(), "StartBanding NextBand NextBand");
  PlatEngEndDoc(dc, 0);
  PlatEngDeleteDevice(dc);
}

TEST_F(EngineCaller, EndsAFailedDocumentWithTheAbortFlag) {
  HANDLE dc = PlatEngCreateDevice(u"Engine Test", nullptr);
  ASSERT_NE(dc, 0u);
  Log();
  // The leading ! makes the driver's StartDoc return FALSE, and the engine must then close the
  // document itself.
  EXPECT_FALSE(PlatEngStartDoc(dc, u"!bad", 1));
  EXPECT_EQ(Log(), "StartDoc EndDoc(abort)");
  PlatEngDeleteDevice(dc);
}

TEST_F(EngineCaller, ResetsTheDeviceBetweenPages) {
  HANDLE dc = PlatEngCreateDevice(u"Engine Test", nullptr);
  ASSERT_NE(dc, 0u);
  ASSERT_TRUE(PlatEngStartDoc(dc, u"Doc", 1));
  ASSERT_TRUE(PlatEngPage(dc, nullptr, nullptr));
  Log();
  DEVMODEW dm = Devmode(2);
  ASSERT_TRUE(PlatEngResetDevice(dc, &dm));
  // The new device is enabled and introduced to the old one through ResetPDEV while the old still
  // exists. Then the old surface and device go, and the new surface is made and the document
  // started again on it.
  EXPECT_EQ(Log(), "EnablePDEV CompletePDEV ResetPDEV DisableSurface DisablePDEV EnableSurface StartDoc");
  EXPECT_NE(PlatEngDevicePdev(dc), nullptr);
  EXPECT_EQ(PlatEngDeviceSurface(dc)->dhpdev, PlatEngDevicePdev(dc));
  ASSERT_TRUE(PlatEngPage(dc, nullptr, nullptr));
  PlatEngEndDoc(dc, 0);
  // The second "doc" comes from the StartDoc that the reset issues.
  EXPECT_THAT(Records(dc), testing::ElementsAre("doc", "page", "sent", "doc", "page", "sent"));
  // A devmode the driver refuses leaves the old device in place.
  DEVMODEW bad = Devmode(13);
  DHPDEV before = PlatEngDevicePdev(dc);
  // The refusal comes from EnablePDEV, the first step of a reset, before anything of the old
  // device is taken down.
  EXPECT_FALSE(PlatEngResetDevice(dc, &bad));
  EXPECT_EQ(PlatEngDevicePdev(dc), before);
  PlatEngDeleteDevice(dc);
}

TEST_F(EngineCaller, EscapesAtAnyTimeAfterEnabling) {
  HANDLE dc = PlatEngCreateDevice(u"Engine Test", nullptr);
  ASSERT_NE(dc, 0u);
  Log();
  // No document has been started, yet the log shows "Escape" and not "Escape(no surface)": the
  // engine passes the device's surface.
  EXPECT_EQ(PlatEngEscape(dc, 8, 0, nullptr, 0, nullptr), 9u);
  EXPECT_EQ(Log(), "Escape");
  PlatEngDeleteDevice(dc);
  // The driver would have answered 9, so this 0 comes from the engine, which no longer knows the
  // device.
  EXPECT_EQ(PlatEngEscape(dc, 8, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(EngineCaller, RefusesAPrinterWithoutADriver) {
  EXPECT_EQ(PlatEngCreateDevice(u"No Such Printer", nullptr), 0u);
  DEVMODEW bad = Devmode(13);
  // The printer exists here but EnablePDEV returns null for 13 copies. The counts below check that
  // the failed attempt leaves no engine object or printer handle behind.
  EXPECT_EQ(PlatEngCreateDevice(u"Engine Test", &bad), 0u);
  EXPECT_EQ(PlatEngObjectsOutstanding(), 0u);
  EXPECT_EQ(PlatPrinterHandlesOutstanding(), 0u);
}

}  // namespace

#endif
