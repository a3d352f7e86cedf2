// The printer-initialise event and the stored defaults: what installing a sample printer
// leaves in the store, the forms added once, the library registration, the rebuild of a
// stored devmode that is not this driver's, and the port name.
#include <settings/drvlib.h>
#include <settings/prndata.h>
#include <settings/xfer.h>
#include <uiconfig/install.h>
#include <uiconfig/xfer_curve.h>

#include <map>

#include "platform/spooler_forms.h"
#include "uiconfig/devmode_fixture.h"

namespace {

using namespace devmodetest;

struct Value {
  DWORD type = 0;
  std::string bytes;
  bool found = false;
};

class PrinterEventTest : public DevmodeTest {
 protected:

  static Value Data(const Printer& p, const char16_t* name) {
    std::u16string n(name);
    Value v;
    DWORD needed = 0;
    DWORD rc = GetPrinterDataW(p.handle, n.data(), &v.type, nullptr, 0, &needed);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return v;
    v.bytes.assign(needed, '\0');
    v.found = GetPrinterDataW(p.handle, n.data(), &v.type, reinterpret_cast<LPBYTE>(v.bytes.data()), needed,
                              &needed) == ERROR_SUCCESS;
    return v;
  }

  // The stored default devmode's bytes (empty when none).
  static std::string Stored(const Printer& p) {
    DWORD needed = 0;
    GetPrinterW(p.handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(p.handle, 2, buf.data(), needed, &needed));
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    if (!info->pDevMode) return {};
    return std::string(reinterpret_cast<const char*>(info->pDevMode), DM_Total(info->pDevMode));
  }

  static void Store(const Printer& p, const std::string& bytes) {
    PRINTER_INFO_2W info{};
    info.pDevMode = reinterpret_cast<DEVMODEW*>(const_cast<char*>(bytes.data()));
    ASSERT_TRUE(SetPrinterW(p.handle, 2, reinterpret_cast<LPBYTE>(&info), 0));
  }

  // The printer forms, by name, with their size.
  static std::map<std::u16string, SIZEL> AddedForms() {
    std::map<std::u16string, SIZEL> forms;
    for (const spoolertest::Form& f : spoolertest::SpoolerForms())
      if (f.flags == FORM_PRINTER) forms[f.name] = f.size;
    return forms;
  }

  static BOOL Initialise(const Printer& p) {
    std::u16string name = p.name;
    return DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  }
};

TEST_F(PrinterEventTest, InitialiseStoresEverythingTheOtherDllsNeed) {
  struct Case {
    const char* model;
    bool monochrome;
    std::vector<std::u16string> forms;
  } cases[] = {
      {"qlx600", true, {u"Custom Size", u"Oversize Sheet"}},
      {"qcx450", false, {u"A4 (210 x 297 mm)", u"Brief (Letter)", u"Letter breit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Printer p = AddSample(c.model, c.model);
    ASSERT_TRUE(Initialise(p));
    std::string stored = Stored(p);
    ASSERT_EQ(stored.size(), kSampleDevmodeTotal);
    const auto* dm = reinterpret_cast<const DriverDevmode*>(stored.data());
    EXPECT_EQ(dm->privateMark, DM_PRIVATE_MARK);
    EXPECT_EQ(dm->dm.dmDriverVersion, DM_DRIVER_VERSION);
    EXPECT_EQ(dm->hCfg, 0u);  // no run-time slot of this process is stored
    EXPECT_EQ(dm->hPrinter, 0u);
    Value lib = Data(p, u"SPLUserModePrinterDriver");
    EXPECT_EQ(lib.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(lib.bytes, std::string("s\0p\0o\0o\0l\0s\0i\0d\0e\0.\0D\0L\0L\0\0\0", 28));
    Value forms = Data(p, u"Forms");
    EXPECT_EQ(forms.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(forms.bytes, std::string("\2\0\0\0", 4));
    Value xfer = Data(p, u"XFerArrays");
    EXPECT_EQ(xfer.found, c.monochrome);
    if (c.monochrome) {
      ASSERT_EQ(xfer.bytes.size(), 768u);
      EXPECT_EQ(BYTE(xfer.bytes[255]), 77);
      EXPECT_EQ(BYTE(xfer.bytes[511]), 150);
      EXPECT_EQ(BYTE(xfer.bytes[767]), 28);
    }
    for (const std::u16string& f : c.forms) EXPECT_EQ(AddedForms().count(f), 1u) << plat::WideToUtf8(f);
  }
  // The monochrome model's oversize sheet (a paper without a Windows id) in whole 0.1 mm.
  SIZEL oversize = AddedForms()[u"Oversize Sheet"];
  EXPECT_EQ(oversize.cx % 100, 0);
  EXPECT_GT(oversize.cx, 0);
}

TEST_F(PrinterEventTest, FormsAreAddedOncePerPrinter) {
  Printer p = AddSample("QLX", "qlx600");
  ASSERT_TRUE(Initialise(p));
  size_t forms = AddedForms().size();
  ASSERT_TRUE(Initialise(p));
  EXPECT_EQ(AddedForms().size(), forms);

  // A printer that has the marker already gets none.
  Printer other = AddSample("QCX", "qcx450");
  DWORD two = FORMS_PRESENT;
  std::u16string name = u"Forms";
  ASSERT_EQ(SetPrinterDataW(other.handle, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&two), sizeof two), 0u);
  ASSERT_TRUE(Initialise(other));
  EXPECT_EQ(AddedForms().size(), forms);
}

TEST_F(PrinterEventTest, FormUnitsAreWholeTenthsOfAMillimetre) {
  // Letter, 6120 x 7920 in 1/720 inch: 8.5 by 11 inches.
  EXPECT_EQ(FormUnits(6120), 215900);
  EXPECT_EQ(FormUnits(7920), 279400);
  EXPECT_EQ(FormUnits(1), 0);
  EXPECT_EQ(FormUnits(720), 25400);
}

// Without its plug-in a printer has no configuration: nothing is stored.
TEST_F(PrinterEventTest, MissingPlugInStoresNothing) {
  Printer p = Add("NoPlugIn", SampleFile("qlx600.pdd"), "", "qlx600");
  EXPECT_FALSE(Initialise(p));
  EXPECT_TRUE(Stored(p).empty());
  EXPECT_FALSE(Data(p, u"SPLUserModePrinterDriver").found);
  EXPECT_FALSE(Data(p, u"Forms").found);
  EXPECT_TRUE(AddedForms().empty());
}

TEST_F(PrinterEventTest, OtherEventsAndUnknownPrintersAreAnsweredTrue) {
  Printer p = AddSample("QLX", "qlx600");
  std::u16string name = p.name, unknown = u"No Such Printer";
  EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0));
  EXPECT_TRUE(Stored(p).empty());
  EXPECT_TRUE(DrvPrinterEvent(unknown.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
}

// The plug-in's own installation step runs in a session of reason 3.
TEST_F(PrinterEventTest, PlugInInstallsInItsOwnSession) {
  Printer p = AddSample("QLX", "qlx600", BuiltModule("testplug_new.dll"));
  Plugin plugin(p.plugin);
  ASSERT_TRUE(Initialise(p));
  EXPECT_EQ(plugin.Count("OEM_DevInstall"), 1);
  EXPECT_EQ(plugin.Session("OEM_DevInstall"), 9u);
  // Its custom data makes the stored devmode longer.
  EXPECT_EQ(Stored(p).size(), 584u);
}

// A stored devmode that is not this driver's, of another version or size, or shorter than
// its own fields claim is replaced on the first read.
TEST_F(PrinterEventTest, StoredDevmodeOfAnotherKindIsRebuilt) {
  Printer p = AddSample("QLX", "qlx600");
  ASSERT_TRUE(Initialise(p));
  const std::string good = Stored(p);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  auto changed = [&](auto change) {
    std::string b = good;
    change(reinterpret_cast<DriverDevmode*>(b.data()));
    return b;
  };
  cases.push_back({"driver version 0x400", changed([](DriverDevmode* d) { d->dm.dmDriverVersion = 0x400; })});
  cases.push_back({"no private mark", changed([](DriverDevmode* d) { d->privateMark = 0; })});
  cases.push_back({"public part of 212", changed([](DriverDevmode* d) {
                     d->dm.dmSize = 212;
                     d->dm.dmDriverExtra = 272;
                   })});
  std::string longer = good + std::string(16, '\0');
  reinterpret_cast<DriverDevmode*>(longer.data())->dm.dmDriverExtra += 16;
  cases.push_back({"another total", longer});
  // A block that ends before the private mark.
  std::string shortBlock = good.substr(0, 220);
  reinterpret_cast<DEVMODEW*>(shortBlock.data())->dmDriverExtra = 0;
  cases.push_back({"public part only", shortBlock});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(p, c.bytes);
    DriverDevmode* dm = ENV_GetCurrentDefaults(p.handle, 0, p.name.c_str());
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->dm.dmDriverVersion, DM_DRIVER_VERSION);
    EXPECT_EQ(DM_Total(&dm->dm), kSampleDevmodeTotal);
    ENV_FreeDevmode(dm);
    EXPECT_EQ(Stored(p), good);
  }
}

TEST_F(PrinterEventTest, LibraryRegistrationWritesOnlyWhatDiffers) {
  Printer p = AddSample("QLX", "qlx600");
  Devmode dm = Defaults(p);
  ASSERT_TRUE(dm);
  ASSERT_TRUE(Reg_CreateUMPDKey(p.handle, dm.get(), TRUE));
  // The same name in other case is not rewritten without force.
  ASSERT_TRUE(StoreUMPDNameAtKey(p.handle, dm.get(), nullptr, u"SPOOLSIDE.dll", TRUE));
  DWORD writes = PlatPrinterDataWrites();
  EXPECT_TRUE(Reg_CreateUMPDKey(p.handle, dm.get(), FALSE));
  EXPECT_EQ(PlatPrinterDataWrites(), writes);
  EXPECT_TRUE(Reg_CreateUMPDKey(p.handle, dm.get(), TRUE));
  EXPECT_EQ(PlatPrinterDataWrites(), writes + 1);
  // A refusal for want of rights still counts as registered; any other does not.
  PlatFailPrinterDataWrites(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(StoreUMPDNameAtKey(p.handle, dm.get(), u"Other", u"x.dll", TRUE));
  PlatFailPrinterDataWrites(ERROR_CANTWRITE);
  EXPECT_FALSE(StoreUMPDNameAtKey(p.handle, dm.get(), u"Other", u"x.dll", TRUE));
  PlatFailPrinterDataWrites(0);
  EXPECT_FALSE(Data(p, u"Other").found);
}

TEST_F(PrinterEventTest, PortNameIsKeptAsOldPort) {
  Printer p = AddSample("QLX", "qlx600");
  ASSERT_TRUE(RegSavePortName(p.handle));
  Value old = Data(p, u"OldPort");
  EXPECT_EQ(old.type, static_cast<DWORD>(REG_BINARY));
  std::u16string port = u"C:\\port-QLX.prn";
  EXPECT_EQ(old.bytes, std::string(reinterpret_cast<const char*>(port.data()), port.size() * 2));
}

}  // namespace
