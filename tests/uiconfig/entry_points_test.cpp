// The entry points beside the sheets: every device capability, the job admission test,
// the spooler's conversion, the upgrade call and document properties without sheets.
#include <settings/xfer.h>
#include <uiconfig/entry_points.h>
#include <uiconfig/install.h>
#include <uiconfig/xfer_curve.h>

#include <sstream>

#include "uiconfig/devmode_fixture.h"

namespace {

using namespace devmodetest;

// Calls the driver's exported functions directly on printers that the fixture installs, and checks
// return values, last errors and the bytes left in the caller's buffers. The tests that need a
// devmode read the stored defaults through Current and change a byte copy of them, so the defaults
// stay intact as the reference. Buffers are often prefilled with a marker such as 0xAA, so that a
// refused call can be seen to have written nothing. The constant is the answer of a capability
// query that fails, as opposed to 0, which is a valid count.
constexpr DWORD kFailed = DWORD(-1);

class EntryPointsTest : public DevmodeTest {
 protected:
  // The name is copied because the entry point takes a mutable pointer. With out left null a list
  // capability only answers its number of entries; with dm left null the stored defaults are the
  // source.
  static DWORD Caps(const Printer& p, WORD index, void* out = nullptr, DEVMODEW* dm = nullptr) {
    std::u16string name = p.name;
    return DrvDeviceCapabilities(p.handle, name.data(), index, out, dm);
  }
  // The printer's stored defaults (built and stored on the first read).
  static Devmode Current(const Printer& p) { return Devmode(ENV_GetCurrentDefaults(p.handle, 0, p.name.c_str())); }
};

// The table queries every index without an output buffer. The second half repeats the list
// capabilities with buffers and checks selected entries.
TEST_F(EntryPointsTest, EveryCapabilityIndex) {
  Printer p = AddSample("QLX", "qlx600");
  Devmode defaults = Current(p);
  ASSERT_TRUE(defaults);
  struct Case {
    WORD index;
    DWORD answer;
  } cases[] = {
      {DC_FIELDS, defaults->dm.dmFields},
      {DC_PAPERS, 8},
      {DC_PAPERSIZE, 8},
      {DC_BINS, 6},
      {DC_DUPLEX, 1},
      {DC_SIZE, 220},
      {DC_EXTRA, kSampleDevmodeTotal - 220},
      {DC_VERSION, 0x401},
      {DC_DRIVER, 0x410},
      {DC_BINNAMES, 6},
      {DC_ENUMRESOLUTIONS, 3},
      {DC_FILEDEPENDENCIES, 0},
      {DC_TRUETYPE, DCTT_DOWNLOAD | DCTT_SUBDEV},
      {DC_PAPERNAMES, 8},
      {DC_ORIENTATION, 90},
      {DC_COPIES, 999},
      {DC_BINADJUST, kFailed},
      {DC_EMF_COMPLIANT, 1},
      {DC_DATATYPE_PRODUCED, 1},
      {0, kFailed},
      {22, kFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(Caps(p, c.index), c.answer) << "index " << c.index;

  // The call is given no buffer size, so each buffer must be sized by the count asserted in the
  // table: 8 papers, 6 trays.
  std::vector<WORD> papers(8), bins(6);
  ASSERT_EQ(Caps(p, DC_PAPERS, papers.data()), 8u);
  EXPECT_EQ(papers[0], 1);  // Letter
  EXPECT_EQ(papers[2], 9);  // A4
  ASSERT_EQ(Caps(p, DC_BINS, bins.data()), 6u);
  EXPECT_EQ(bins, (std::vector<WORD>{1, 2, 4, 14, 256, 257}));  // Windows bin ids of the trays
  std::vector<POINT> sizes(8);
  ASSERT_EQ(Caps(p, DC_PAPERSIZE, sizes.data()), 8u);
  // Points become tenths of a millimetre by 254 / 72: 595 gives 2099.03 and 842 gives 2970.39,
  // both cut to whole numbers.
  EXPECT_EQ(sizes[2].x, 2099);  // A4, 595 x 842 points, in 0.1 mm
  EXPECT_EQ(sizes[2].y, 2970);
  // Names lie in fixed slots, 64 characters for a paper and 24 for a bin, so paper 2 starts at
  // character 128 and the second tray at 24.
  std::vector<WCHAR> names(8 * 64), binNames(6 * 24);
  Caps(p, DC_PAPERNAMES, names.data());
  EXPECT_EQ(std::u16string(&names[2 * 64]), u"A4");
  Caps(p, DC_BINNAMES, binNames.data());
  EXPECT_EQ(std::u16string(&binNames[24]), u"Tray 2");
  // Each of the 3 resolutions takes two values, horizontal then vertical, hence 6 elements.
  std::vector<LONG> dpi(6);
  Caps(p, DC_ENUMRESOLUTIONS, dpi.data());
  EXPECT_EQ(dpi, (std::vector<LONG>{600, 600, 300, 300, 1200, 600}));
  // The data type as wide text in its 64-character slot, one of them.
  std::vector<WCHAR> types(64, u'x');
  ASSERT_EQ(Caps(p, DC_DATATYPE_PRODUCED, types.data()), 1u);
  EXPECT_EQ(std::u16string(types.data()), u"RAW");
  EXPECT_EQ(types[63], 0);
  // The count is 0, yet the buffer must still receive a terminator, so that a caller reading it
  // finds an empty list.
  WCHAR deps[2] = {u'x', u'x'};
  EXPECT_EQ(Caps(p, DC_FILEDEPENDENCIES, deps), 0u);
  EXPECT_EQ(deps[0], 0);
}

// A description with two papers that are forms of the spooler: the extents are theirs.
TEST_F(EntryPointsTest, ExtentsOverThePrintersForms) {
  // Drops each line of the sample description that starts with a paper keyword (rfind at position
  // 0 is a prefix test) and keeps the rest. Only the two papers appended below remain, so they
  // alone decide the extents.
  std::istringstream in(testsupport::ReadHostFile(SampleFile("qlx600.pdd")));
  std::string text, line;
  while (std::getline(in, line)) {
    bool paper = false;
    for (const char* k : {"*PageSize", "*PaperDimension", "*ImageableArea", "*PaperFeed", "*CustomPage",
                          "*DefaultCustomPageSize", "*DefaultPageSize"})
      paper = paper || line.rfind(k, 0) == 0;
    if (!paper) text += line + "\n";
  }
  text +=
      "*DefaultPageSize: A4\n*PageSize A4/A4: \"26\"\n*PaperDimension A4: \"595 842\"\n"
      "*ImageableArea A4: \"12 12 583 830\"\n*PageSize Tabloid/Tabloid: \"6\"\n"
      "*PaperDimension Tabloid: \"792 1224\"\n*ImageableArea Tabloid: \"12 12 780 1212\"\n";
  std::string path = WriteDescription("extents.pdd", text);
  CopyHost(SampleFile("quadrell-common.inc"), plat::RootFolder() + "/scratch/quadrell-common.inc");
  Printer p = Add("Extents", path, SampleFile("qlx600.DLL"), "extents");
  // The low word is the width, the high word the length, in 0.1 mm. A4's 595 points would give
  // 2099, so 2100 shows that the form's size is used. Tabloid cannot tell the two apart: 792 x
  // 1224 points are 2794 x 4318 as well.
  EXPECT_EQ(Caps(p, DC_MINEXTENT), DWORD(MAKELONG(2100, 2970)));
  EXPECT_EQ(Caps(p, DC_MAXEXTENT), DWORD(MAKELONG(2794, 4318)));
}

TEST_F(EntryPointsTest, CallersDevmodeIsUsedOnlyWhenItIsThisPrinters) {
  Printer p = AddSample("QLX", "qlx600");
  Devmode defaults = Current(p);
  ASSERT_TRUE(defaults);
  std::vector<BYTE> mine(reinterpret_cast<BYTE*>(defaults.get()),
                         reinterpret_cast<BYTE*>(defaults.get()) + kSampleDevmodeTotal);
  auto* dm = reinterpret_cast<DriverDevmode*>(mine.data());
  // The stored defaults answer 1 for duplex, so clearing the field and its bit in the copy makes
  // an answer of 0 proof that the copy was used.
  dm->dm.dmDuplex = 0;
  dm->dm.dmFields &= ~DWORD(DM_DUPLEX);
  const std::vector<BYTE> before = mine;
  EXPECT_EQ(Caps(p, DC_DUPLEX, nullptr, &dm->dm), 0u);
  EXPECT_EQ(Caps(p, DC_FIELDS, nullptr, &dm->dm), dm->dm.dmFields);
  EXPECT_EQ(mine, before);  // only read
  // Another printer's name, or another model, and the stored defaults answer.
  dm->dm.dmDeviceName[0] = u'X';
  EXPECT_EQ(Caps(p, DC_DUPLEX, nullptr, &dm->dm), 1u);
  // The device name is restored first, so that the model name is the only mismatch left.
  dm->dm.dmDeviceName[0] = u'Q';
  dm->modelName[0] = 'X';
  EXPECT_EQ(Caps(p, DC_DUPLEX, nullptr, &dm->dm), 1u);
}

TEST_F(EntryPointsTest, PlugInAnswersFirstAndNoDefaultsFail) {
  Printer withCaps = AddSample("Caps", "qlx600", BuiltModule("testplug_new.dll"));
  // The test plug-in answers 40 plus the index, here 40 + 18 = 58, which cannot be mistaken for
  // the driver's own 999.
  EXPECT_EQ(Caps(withCaps, DC_COPIES), 40u + DC_COPIES);
  // Without a plug-in no defaults can be built, so even a capability that needs no output buffer
  // fails.
  Printer none = Add("None", SampleFile("qlx600.pdd"), "", "qlx600");
  EXPECT_EQ(Caps(none, DC_COPIES), kFailed);
}

TEST_F(EntryPointsTest, AdmissionOfAJobsDevmode) {
  // Each row changes one thing in valid defaults and names the code expected for it, 0 meaning
  // admitted. For scale and duplex the bit in dmFields decides whether the value is judged: a 0
  // passes while its bit is clear. The row "scale 0 asked" sets only the bit, because the defaults
  // already hold scale 0.
  struct Case {
    const char* what;
    void (*change)(DriverDevmode*);
    LONG code;
  } cases[] = {
      {"the defaults", [](DriverDevmode*) {}, 0},
      {"landscape", [](DriverDevmode* d) { d->dm.dmOrientation = 2; }, 0},
      {"orientation 3", [](DriverDevmode* d) { d->dm.dmOrientation = 3; }, DMERR_ORIENTATION},
      {"paper width 0", [](DriverDevmode* d) {
         // Both size bits are set and the length is a valid 2970, so the zero width alone causes
         // the refusal.
         d->dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
         d->dm.dmPaperWidth = 0;
         d->dm.dmPaperLength = 2970;
       }, DMERR_PAPER_SIZE},
      {"scale 0 unasked", [](DriverDevmode* d) { d->dm.dmScale = 0; }, 0},
      {"scale 0 asked", [](DriverDevmode* d) { d->dm.dmFields |= DM_SCALE; }, DMERR_SCALE},
      {"scale 1000", [](DriverDevmode* d) { d->dm.dmFields |= DM_SCALE; d->dm.dmScale = 1000; }, 0},
      {"1000 copies", [](DriverDevmode* d) { d->dm.dmCopies = 1000; }, DMERR_COPIES},
      {"0 copies", [](DriverDevmode* d) { d->dm.dmCopies = 0; }, DMERR_COPIES},
      {"colour 3", [](DriverDevmode* d) { d->dm.dmColor = 3; }, DMERR_COLOR},
      {"colour on a monochrome printer", [](DriverDevmode* d) { d->dm.dmColor = 2; }, DMERR_COLOR_DEVICE},
      {"duplex 0 unasked", [](DriverDevmode* d) { d->dm.dmDuplex = 0; d->dm.dmFields &= ~DWORD(DM_DUPLEX); }, 0},
      {"duplex 4", [](DriverDevmode* d) { d->dm.dmDuplex = 4; }, DMERR_DUPLEX},
      {"another private size", [](DriverDevmode* d) { d->dm.dmDriverExtra = 100; }, DMERR_DRIVER_EXTRA},
      {"no private part", [](DriverDevmode* d) { d->dm.dmDriverExtra = 0; }, 0},
      {"quality -4", [](DriverDevmode* d) { d->dm.dmPrintQuality = -4; }, DMERR_PRINT_QUALITY},
  };
  Printer p = AddSample("QLX", "qlx600");
  Devmode defaults = Current(p);
  ASSERT_TRUE(defaults);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row keeps one row's change from leaking into the next.
    std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(defaults.get()),
                            reinterpret_cast<BYTE*>(defaults.get()) + kSampleDevmodeTotal);
    auto* dm = reinterpret_cast<DriverDevmode*>(bytes.data());
    c.change(dm);
    // The direct check gives the exact reason, while the entry point below gives only yes or no;
    // the two must agree.
    EXPECT_EQ(CheckDevModeFields(&dm->dm, defaults.get()), c.code);
    DEVQUERYPRINT_INFO info{sizeof info, 1, p.handle, &dm->dm, nullptr, 0, 0};
    EXPECT_EQ(DevQueryPrintEx(&info), c.code == 0);
  }
  // A job that brings no devmode is admitted.
  DEVQUERYPRINT_INFO none{sizeof none, 1, p.handle, nullptr, nullptr, 0, 0};
  EXPECT_TRUE(DevQueryPrintEx(&none));
}

// The colour model's defaults (no duplexer: duplex 0 without its bit) and a plug-in's
// custom data are the printer's own.
TEST_F(EntryPointsTest, AdmissionOfThePrintersOwnDefaults) {
  // An empty plug-in name makes AddSample use the model's own. The test plug-in adds 100 bytes of
  // custom data behind the first 484, which makes 584.
  for (auto [model, plugin, total] : {std::tuple{"qcx450", std::string(), kSampleDevmodeTotal},
                                      std::tuple{"qlx600", BuiltModule("testplug_new.dll"), 584u}}) {
    SCOPED_TRACE(model);
    Printer p = AddSample(model, model, plugin);
    Devmode defaults = Current(p);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(DM_Total(&defaults->dm), total);
    DEVQUERYPRINT_INFO info{sizeof info, 1, p.handle, &defaults->dm, nullptr, 0, 0};
    EXPECT_TRUE(DevQueryPrintEx(&info));
  }
}

TEST_F(EntryPointsTest, DriverDefaultConversionCopiesTheStoredDefaultsWhole) {
  Printer p = AddSample("QLX", "qlx600", BuiltModule("testplug_new.dll"));
  Devmode defaults = Current(p);
  ASSERT_TRUE(defaults);
  std::u16string name = p.name;
  std::vector<BYTE> out(584, 0xAA);
  // One byte short of the 584 needed: the call must fail, report the full size through the same
  // variable and leave the buffer alone.
  LONG size = 583;
  EXPECT_FALSE(DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
  EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 584);
  EXPECT_EQ(out[0], 0xAA);
  size = 584;
  ASSERT_TRUE(DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
  EXPECT_EQ(size, 584);
  auto* copy = reinterpret_cast<DriverDevmode*>(out.data());
  EXPECT_EQ(copy->privateMark, DM_PRIVATE_MARK);
  // The configuration handle belongs to this process, so the copy given out must not carry it.
  EXPECT_EQ(copy->hCfg, 0u);
  EXPECT_EQ(copy->dm.dmCopies, defaults->dm.dmCopies);
  // Conversion between versions is the merge's.
  std::vector<BYTE> small(188 + 364);
  // The target has a 188-byte public part and the same private part as the source, 584 - 220 = 364
  // bytes, 552 in all. The public part shrinks while the private size stays.
  size = LONG(small.size());
  EXPECT_TRUE(DrvConvertDevMode(name.data(), &copy->dm, reinterpret_cast<DEVMODEW*>(small.data()), &size, 2));
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(small.data())->dmSize, 188);
  EXPECT_FALSE(DrvConvertDevMode(name.data(), nullptr, nullptr, nullptr, 4));
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

TEST_F(EntryPointsTest, UpgradeStoresCurrentDefaults) {
  // Current is not called in this test, since reading the defaults through it would store them and
  // the final check would prove nothing about the upgrade.
  Printer p = AddSample("QLX", "qlx600");
  std::u16string name = p.name;
  DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
  EXPECT_FALSE(DrvUpgradePrinter(2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DrvUpgradePrinter(1, nullptr));
  ASSERT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)));
  DWORD needed = 0;
  // The first call has no buffer and only fetches the size needed; the second one reads the data.
  GetPrinterW(p.handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(p.handle, 2, buf.data(), needed, &needed));
  EXPECT_NE(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode, nullptr);
  std::u16string unknown = u"Unknown";
  DRIVER_UPGRADE_INFO_1 bad{unknown.data(), nullptr};
  EXPECT_FALSE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&bad)));
}

TEST_F(EntryPointsTest, DocumentPropertiesWithoutSheets) {
  Printer plain = AddSample("QLX", "qlx600"), custom = AddSample("Custom", "qlx600", BuiltModule("testplug_new.dll"));
  for (auto [p, size] : {std::pair{&plain, LONG(kSampleDevmodeTotal)}, std::pair{&custom, 584}}) {
    // With mode 0 and no output the call is a size query: it returns the devmode's total size and
    // also puts it in cbOut.
    DOCUMENTPROPERTYHEADER h{sizeof h, 0, p->handle, nullptr, nullptr, nullptr, 0, 0};
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), size);
    EXPECT_EQ(h.cbOut, DWORD(size));
    EXPECT_EQ(h.pszPrinterName, nullptr);  // the caller's pointer is back
  }
  std::vector<BYTE> out(kSampleDevmodeTotal, 0xAA);
  DOCUMENTPROPERTYHEADER h{sizeof h, 0, plain.handle, nullptr, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                           100, DM_COPY};
  // An output that says it is smaller than the devmode is left alone.
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), -1);
  EXPECT_EQ(out[0], 0xAA);
  // Only cbOut changes between the two calls, so the refusal above came from the stated size and
  // not from the buffer, which was large enough both times.
  h.cbOut = kSampleDevmodeTotal;
  ASSERT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), 1);
  auto* dm = reinterpret_cast<DriverDevmode*>(out.data());
  EXPECT_EQ(dm->privateMark, DM_PRIVATE_MARK);
  EXPECT_EQ(dm->hLongName, 0u);
}

}  // namespace
