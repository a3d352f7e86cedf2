// The default devmode built from a printer's configuration and plug-in: the values of
// each sample printer, the long printer name, the plug-in's custom data, and the refusals.
#include <settings/drvlib.h>

#include "uiconfig/devmode_fixture.h"

namespace {

using namespace devmodetest;

struct Record {
  BYTE mapOrType, algorithm, lightness, saturation;
  WORD kind;
  BYTE colorSpace;
};

struct SampleDefaults {
  const char* model;
  SHORT paperSize;
  const char* formName;
  WORD paperIndex;
  SHORT dpiX, dpiY;
  WORD resIndex;
  SHORT defaultSource;
  WORD emulation;
  SHORT duplex, collate, color;
  DWORD fields;
  BYTE outputFlags;
  DWORD dmFlags;
  BYTE fontSize;
  DWORD htPattern;
  WORD ccMode;
  Record cc[4];  // all objects, text, graphics, images
};

const SampleDefaults kSamples[] = {
    // Monochrome: correction types, the description's default driver dither (Bayer4,
    // index 2) as halftone, pattern size 7 from 600 x 600 dpi.
    {"qlx600", 1, "Letter", 0, 600, 600, 0, 1, EMU_PCL5E, 1, 1, 1,
     DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION |
         DM_TTOPTION | DM_COLLATE | DM_FORMNAME,
     OUTF_TEXT_CLIPPING | OUTF_LANDSCAPE_REVERSAL,
     DMF_APPLY_IN_APPS | DMF_LOCK_BOOKLET | DMF_LOCK_FIT | DMF_LOCK_BINDING | DMF_LOCK_NUP | DMF_SCALING |
         DMF_TRANSLATION | DMF_FILL_TRAPS | DMF_RASTER_ROTATION | DMF_LOAD_BALANCE,
     10, 7, DRVCC_MODE_CORRECTION_TYPES,
     {{0, 2, 100, 100, DRVCC_KIND_MONO_HALFTONE, 0},
      {0, 2, 100, 100, DRVCC_KIND_MONO_HALFTONE, 0},
      {0, 2, 100, 100, DRVCC_KIND_MONO_HALFTONE, 0},
      {0, 2, 100, 100, DRVCC_KIND_MONO_HALFTONE, 0}}},
    // Colour: colour maps (Vivid, index 0), the default printer dither (Photo, index 1),
    // colour space sRGB; object output; no duplex, no collation; fit-to-size locked as
    // descriptions are unless they say otherwise.
    {"qcx450", 9, "A4 (210 x 297 mm)", 0, 600, 600, 0, 7, EMU_PCL5 | EMU_COLOR, 0, 0, 2,
     DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLOR | DM_YRESOLUTION | DM_TTOPTION |
         DM_FORMNAME,
     0,
     DMF_APPLY_IN_PRINTERS | DMF_HIDE_ROM_FONTS | DMF_LOCK_ZOOM | DMF_LOCK_FIT | DMF_PRINTER_DITHER | DMF_STROKE_TRAPS |
         DMF_LOAD_BALANCE,
     10, 0, DRVCC_MODE_COLOR_MAPS,
     {{0, 1, 100, 100, DRVCC_KIND_PRINTER_DITHER, 0},
      {0, 1, 100, 100, DRVCC_KIND_PRINTER_DITHER, 0},
      {0, 1, 100, 100, DRVCC_KIND_PRINTER_DITHER, 0},
      {0, 1, 100, 100, DRVCC_KIND_PRINTER_DITHER, 0}}},
};

class DefaultsTest : public DevmodeTest {};

TEST_F(DefaultsTest, EachSampleGetsItsDescriptionsDefaults) {
  for (const SampleDefaults& s : kSamples) {
    SCOPED_TRACE(s.model);
    Printer p = AddSample(s.model, s.model);
    Devmode dm = Defaults(p);
    ASSERT_TRUE(dm);
    const DEVMODEW& d = dm->dm;
    EXPECT_EQ(std::u16string(d.dmDeviceName), p.name);
    EXPECT_EQ(d.dmSpecVersion, 0x401);
    EXPECT_EQ(d.dmDriverVersion, 0x410);
    EXPECT_EQ(d.dmSize, 220);
    EXPECT_EQ(d.dmDriverExtra, kSampleDevmodeTotal - 220);
    EXPECT_EQ(d.dmFields, s.fields);
    EXPECT_EQ(d.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(d.dmPaperSize, s.paperSize);
    EXPECT_EQ(dm->paperIndex, s.paperIndex);
    EXPECT_EQ(std::u16string(d.dmFormName), W(s.formName));
    EXPECT_EQ(d.dmPrintQuality, s.dpiX);
    EXPECT_EQ(d.dmYResolution, s.dpiY);
    EXPECT_EQ(dm->resIndex, s.resIndex);
    EXPECT_EQ(d.dmDefaultSource, s.defaultSource);
    EXPECT_EQ(dm->trayIndex, 0);
    EXPECT_EQ(dm->firstSheetSource, 0u);
    EXPECT_EQ(d.dmCopies, 1);
    EXPECT_EQ(d.dmTTOption, 2);
    EXPECT_EQ(d.dmScale, 0);
    EXPECT_EQ(d.dmDuplex, s.duplex);
    EXPECT_EQ(d.dmCollate, s.collate);
    EXPECT_EQ(d.dmColor, s.color);
    EXPECT_EQ(dm->emulation, s.emulation);
    EXPECT_EQ(dm->outputFlags, s.outputFlags);
    EXPECT_EQ(dm->dmFlags, s.dmFlags);
    EXPECT_EQ(dm->defaultFontSize, s.fontSize);
    EXPECT_EQ(dm->fontCacheSize, 1000u);
    EXPECT_EQ(dm->fontMapping, 0);  // AutoMatchROM
    EXPECT_EQ(dm->nup, 0x81);
    EXPECT_EQ(dm->ttDownloadMethod, 0);  // bitmap, although the description prefers outline
    EXPECT_EQ(dm->htPatternSize, s.htPattern);
    EXPECT_EQ(dm->privateMark, 484);
    EXPECT_EQ(dm->privateVersion, 0x1010);
    EXPECT_EQ(dm->verMajor, 2);
    EXPECT_EQ(dm->verMinor, 2);
    EXPECT_EQ(dm->verBuild, 784);
    EXPECT_EQ(DWORD(dm->winVersionCode), DRVLIB_GetWindowsVersion());
    EXPECT_EQ(dm->hPrinter, p.handle);
    EXPECT_EQ(dm->custDataSlot, 484u);  // the plug-in's custom data follows
    EXPECT_EQ(dm->hLongName, 0u);
    EXPECT_EQ(dm->ccMode, s.ccMode);
    EXPECT_EQ(dm->gamma, 0);
    EXPECT_EQ(dm->colorPreset, 0u);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const DRVCC_ENTRY& e = dm->cc[i];
      EXPECT_EQ(e.mapOrType, s.cc[i].mapOrType);
      EXPECT_EQ(e.algorithm, s.cc[i].algorithm);
      EXPECT_EQ(e.lightness, s.cc[i].lightness);
      EXPECT_EQ(e.saturation, s.cc[i].saturation);
      EXPECT_EQ(e.algorithmKind, s.cc[i].kind);
      EXPECT_EQ(e.colorSpace, s.cc[i].colorSpace);
    }
    char model[33] = {};
    memcpy(model, dm->modelName, 32);
    EXPECT_STREQ(model, s.model == std::string("qlx600") ? "Quadrell QLX 600" : "Quadrell QCX 450");
    EXPECT_TRUE(ENV_ValidDevmode(dm.get(), dm->modelName, kSampleDevmodeTotal));
    // A total off by any amount is another printer's devmode.
    EXPECT_FALSE(ENV_ValidDevmode(dm.get(), dm->modelName, kSampleDevmodeTotal + 1));
    EXPECT_FALSE(ENV_ValidDevmode(dm.get(), dm->modelName, kSampleDevmodeTotal - 1));
  }
}

// The description's default paper is taken even when it is not the first paper (the id
// section carries no default mark of its own).
TEST_F(DefaultsTest, DefaultPaperIsTheDescriptionsEvenWhenNotFirst) {
  std::string text = testsupport::ReadHostFile(testsupport::SourceDir() + "/tests/data/store/small.pdd");
  Printer p = Add("Small", WriteDescription("small.pdd", text), SampleFile("qlx600.DLL"));
  Devmode dm = Defaults(p);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->paperIndex, 1);
  EXPECT_EQ(dm->dm.dmPaperSize, 1);  // Letter
  EXPECT_EQ(std::u16string(dm->dm.dmFormName), u"Letter");
}

// The custom paper as default: its size from the description's default custom size, the
// public fields in 0.1 mm.
TEST_F(DefaultsTest, CustomPaperDefaultFillsThePublicSize) {
  Printer p = Add("QLX", SampleVariant("custom.pdd", "*DefaultPageSize:", "*DefaultPageSize: Custom\n"),
                  SampleFile("qlx600.DLL"));
  Devmode dm = Defaults(p);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->dm.dmPaperSize, 256);
  EXPECT_EQ(dm->customWidth, 6120);
  EXPECT_EQ(dm->customLength, 7920);
  EXPECT_EQ(dm->dm.dmPaperWidth, 6120 * 254 / 720);
  EXPECT_EQ(dm->dm.dmPaperLength, 7920 * 254 / 720);
}

TEST_F(DefaultsTest, EnvironmentFontCacheSizeAndGdiFontMapping) {
  const std::string text =
      "*PDD-OXN: 1.0\n*Product: \"GDI Test\"\n*PrinterLanguage: gdi\n*LanguageLevel: 1x1\n"
      "*PageSize A4/A4: \"26\"\n*PaperDimension A4: \"595 842\"\n*ImageableArea A4: \"14 14 581 828\"\n"
      "*Resolution 300dpi/300 dpi: \"\"\n*InputSlot Auto/Automatic: 7\n"
      "*Environment FontCacheSize: \"2500\"\n";
  Printer p = Add("GDI", WriteDescription("gdi.pdd", text), SampleFile("qlx600.DLL"));
  Devmode dm = Defaults(p);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->emulation, EMU_GDI);
  EXPECT_EQ(dm->fontMapping, 1);  // ForceHost without font mappings of its own
  EXPECT_EQ(dm->fontCacheSize, 2500u);
  EXPECT_EQ(dm->htPatternSize, 5u);  // 300 dpi
}

// Names of 31 characters fit dmDeviceName; from 32 on the whole name is attached.
TEST_F(DefaultsTest, LongPrinterNames) {
  for (size_t len : {31u, 32u, 45u}) {
    SCOPED_TRACE(len);
    std::string name(len, 'N');
    name[0] = char('A' + len % 26);
    Printer p = AddSample(name, "qlx600");
    Devmode dm = Defaults(p);
    ASSERT_TRUE(dm);
    const std::u16string wide = W(name.c_str());
    EXPECT_EQ(std::u16string(dm->dm.dmDeviceName, std::min<size_t>(len, 32)), wide.substr(0, 32));
    if (len < 32) {
      EXPECT_EQ(dm->hLongName, 0u);
      EXPECT_EQ(dm->dm.dmDeviceName[len], 0);
    } else {
      ASSERT_NE(dm->hLongName, 0u);
      auto* text = static_cast<const WCHAR*>(GlobalLock(dm->hLongName));
      EXPECT_EQ(std::u16string(text), wide);
      GlobalUnlock(dm->hLongName);
    }
    EXPECT_TRUE(ENV_ValidDeviceName(dm.get(), wide.c_str()));
  }
}

// The plug-in's two size calls: with custom data the devmode grows by it and its slot
// says where it begins; totals dmDriverExtra cannot count are refused.
TEST_F(DefaultsTest, PluginCustomDataSizes) {
  struct Case {
    const char* plugin;
    LONG size;  // OEM_GetCustDataSize's answer; -1 = the plug-in's own
    DWORD total;
  } cases[] = {
      {"testplug_new.dll", -1, 584},
      {"testplug_new.dll", 65535 - 484, 65535},
      {"testplug_new.dll", 65535 - 483, 0},
      {"testplug_new.dll", 0x7FFFFFFF, 0},
      {"testplug_old.dll", -1, 534},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    Printer p = AddSample("P" + std::to_string(n++), "qlx600", BuiltModule(c.plugin));
    Plugin plug(p.plugin);
    if (c.size >= 0) plug.SetResult("OEM_GetCustDataSize", c.size);
    Devmode dm = Defaults(p);
    if (!c.total) {
      EXPECT_FALSE(dm);
      continue;
    }
    ASSERT_TRUE(dm);
    EXPECT_EQ(DM_Total(&dm->dm), c.total);
    EXPECT_EQ(dm->dm.dmDriverExtra, c.total - 220);
    EXPECT_EQ(dm->custDataSize, c.total - 484);
    EXPECT_EQ(dm->custDataSlot, 484u);
    EXPECT_EQ(DM_CustomData(dm.get()), reinterpret_cast<BYTE*>(dm.get()) + 484);
  }
}

TEST_F(DefaultsTest, NoDefaultsWithoutPluginOrWhenItsInitRefuses) {
  {
    Printer p = Add("NoPlugin", SampleFile("qlx600.pdd"), "");
    EXPECT_FALSE(Defaults(p));
  }
  Printer p = AddSample("Refuses", "qlx600", BuiltModule("testplug_new.dll"));
  Plugin plug(p.plugin);
  plug.SetResult("OEM_InitCustData", 0);
  EXPECT_FALSE(Defaults(p));
  EXPECT_EQ(plug.Count("OEM_InitCustData"), 1);
}

// Monochrome defaults hand the devmode to the transfer-curve writer; colour ones do not.
TEST_F(DefaultsTest, TransferTablesWrittenForMonochromeOnly) {
  static int calls;
  calls = 0;
  ENV_SetXferWriter([](DriverDevmode*) {
    ++calls;
    return TRUE;
  });
  Printer mono = AddSample("Mono", "qlx600"), colour = AddSample("Colour", "qcx450");
  EXPECT_TRUE(Defaults(mono));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Defaults(colour));
  EXPECT_EQ(calls, 1);
}

// The tables are written from the finished defaults: a neutral text lightness gives the
// default weights, not the curve of a zero lightness byte.
TEST_F(DefaultsTest, MonochromeDefaultsWriteNeutralTransferTables) {
  PlatSetWindowsVersion(2, 4, 0, FALSE);
  DRVLIB_ResetPrinterLevels();
  Printer mono = AddSample("Mono", "qlx600");
  ASSERT_TRUE(Defaults(mono));
  DWORD size = 0;
  LPBYTE v = DRVLIB_GetPrinterData(mono.handle, u"XFerArrays", nullptr, &size);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(size, 768u);
  EXPECT_EQ(v[255], 77);
  EXPECT_EQ(v[511], 150);
  EXPECT_EQ(v[767], 28);
  FreeLockedBlock(v);
  PlatSetWindowsVersion(-1, 0, 0, FALSE);
  DRVLIB_ResetPrinterLevels();
}

TEST(HalftonePattern, CodesByTheSmallerResolution) {
  struct Case {
    LONG x, y;
    BOOL reduce;
    DWORD code;
  } cases[] = {{600, 1200, 0, 7}, {2400, 2400, 1, 13}, {150, 150, 0, 3}, {180, 300, 0, 5},
               {1800, 2400, 0, 13}, {1200, 1200, 0, 11}, {900, 4000, 0, 9}, {399, 600, 0, 5}};
  for (const Case& c : cases) EXPECT_EQ(PickDefaultHTPatSize(c.x, c.y, c.reduce), c.code) << c.x << "x" << c.y;
}

}  // namespace
