// The device-info cache: one configuration per process, keyed by the devmode's model.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

// The monochrome sample with another product text (or none).
std::string VariantOfSample(const std::string& file, const std::string& productLine) {
  return SampleVariant(file, "*Product:", productLine);
}

class DevInfoTest : public BindingTest {};

TEST_F(DevInfoTest, OneModelSharesOneConfiguration) {
  Printer p = Add("QLX", SampleFile("qlx600.pdd"), BuiltModule("testplug_new.dll"));
  Plugin plug(p.plugin);
  DriverDevmode a = MakeDevmode(p, "Quadrell QLX 600"), b = a;
  ASSERT_TRUE(RetrieveDeviceInfo(&a, 0));
  EXPECT_TRUE(a.storeMark & CFG_STORE_MARK);  // compiled and stored for this devmode
  ASSERT_TRUE(RetrieveDeviceInfo(&b, 0));
  EXPECT_EQ(a.hCfg, b.hCfg);
  EXPECT_EQ(a.hCfg, CachedCfgHandle());
  EXPECT_EQ(plug.Count("OEM_GetConfig"), 1);
  // The binding let the plug-in go again once the configuration was loaded.
  EXPECT_EQ(plug.BindingRefs(), 0u);
}

TEST_F(DevInfoTest, AnotherModelDiscardsAndReloads) {
  Printer mono = Add("QLX", SampleFile("qlx600.pdd"), BuiltModule("testplug_new.dll"));
  Printer colour = Add("QCX", SampleFile("qcx450.pdd"), BuiltModule("testplug_both.dll"));
  Plugin monoPlug(mono.plugin), colourPlug(colour.plugin);
  DriverDevmode m = MakeDevmode(mono, "Quadrell QLX 600"), c = MakeDevmode(colour, "Quadrell QCX 450");
  ASSERT_TRUE(RetrieveDeviceInfo(&m, 0));
  ASSERT_TRUE(RetrieveDeviceInfo(&c, 0));
  EXPECT_EQ(c.hCfg, CachedCfgHandle());
  EXPECT_NE(m.hCfg, CachedCfgHandle());  // stale until its next call
  EXPECT_FALSE(ValidCfgModel(&m));
  char version[PDD_VERSION_CHARS + 1];
  ASSERT_EQ(GetPDDVersionString(&m, version), PDD_VERSION_CHARS);  // reloads its own
  EXPECT_STREQ(version, "1.4.2");
  EXPECT_EQ(m.hCfg, CachedCfgHandle());
  EXPECT_EQ(monoPlug.Count("OEM_GetConfig"), 2);
  EXPECT_EQ(colourPlug.Count("OEM_GetConfig"), 1);
}

TEST_F(DevInfoTest, LongProductNameStaysCached) {
  std::string product = "Quadrell QLX 600 with a product name longer than the field";
  Printer p = Add("QLX", VariantOfSample("long.pdd", "*Product: \"" + product + "\"\n"),
                  BuiltModule("testplug_new.dll"));
  Plugin plug(p.plugin);
  DriverDevmode dm = MakeDevmode(p, "");
  memcpy(dm.modelName, product.data(), DM_MODEL_NAME_CHARS);  // full field, no terminator
  ASSERT_TRUE(RetrieveDeviceInfo(&dm, 0));
  ASSERT_TRUE(RetrieveDeviceInfo(&dm, 0));
  EXPECT_TRUE(ValidCfgModel(&dm));
  EXPECT_EQ(plug.Count("OEM_GetConfig"), 1);
  // A name that differs inside the field is another model.
  DriverDevmode other = dm;
  other.modelName[31] = 'X';
  EXPECT_FALSE(ValidCfgModel(&other));
  other = dm;
  other.modelName[20] = 0;  // shorter than the field
  EXPECT_FALSE(ValidCfgModel(&other));
}

// Without a product text, without a plug-in or when the plug-in says no, there is no
// configuration and every reader fails.
TEST_F(DevInfoTest, NoConfigurationMakesEveryReaderFail) {
  struct Case {
    const char* name;
    std::string description;
    std::string plugin;
    LONG getConfig;  // the plug-in's answer; 1 = default
    bool loaded;     // the description was compiled (and stored) all the same
  } cases[] = {
      {"NoProduct", VariantOfSample("noproduct.pdd", ""), BuiltModule("testplug_new.dll"), 1, true},
      {"NoPlugin", SampleFile("qlx600.pdd"), "", 1, false},
      {"PluginSaysNo", SampleFile("qlx600.pdd"), BuiltModule("testplug_new.dll"), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printer p = Add(c.name, c.description, c.plugin);
    std::unique_ptr<Plugin> plug;
    if (!c.plugin.empty()) {
      plug = std::make_unique<Plugin>(p.plugin);
      plug->SetResult("OEM_GetConfig", c.getConfig);
    }
    DriverDevmode dm = MakeDevmode(p, c.name);
    EXPECT_FALSE(RetrieveDeviceInfo(&dm, 0));
    EXPECT_EQ(dm.hCfg, 0u);
    EXPECT_EQ(CachedCfgHandle(), 0u);
    EXPECT_EQ((dm.storeMark & CFG_STORE_MARK) != 0, c.loaded);
    char buf[64];
    WCHAR wbuf[PLUGIN_NAME_CHARS + 1];
    LONG w = 0, h = 0;
    EXPECT_EQ(GetPaperIndex(&dm, 9), 0);
    EXPECT_EQ(GetPaperID(&dm, 0), 0);
    EXPECT_EQ(GetPaperSelect(&dm, 0, buf, 10), 0u);
    EXPECT_EQ(GetTraySelect(&dm, 0), 0u);
    EXPECT_EQ(GetDstTraySelect(&dm, 0), 0u);
    EXPECT_FALSE(IsCustomPaperIndex(&dm, 7));
    EXPECT_FALSE(GetCustPaperMargins(&dm, &w, &h, nullptr, nullptr));
    EXPECT_FALSE(GetPaperDimensions(&dm, 0, &w, &h, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(GetPaperPixels(&dm, 0, &w, &h, DMORIENT_PORTRAIT));
    EXPECT_EQ(GetPaperIndexFromLengthAndWidthEx(&dm, 2100, 2970, 10), -1);
    EXPECT_EQ(GetPlugInName(&dm, wbuf), 0u);
    EXPECT_EQ(GetPDDVersionString(&dm, buf), 0u);
    EXPECT_EQ(GetPJLOrientString(&dm, buf, sizeof buf), 0u);
    EXPECT_FALSE(GetInsertionKey(&dm, buf, sizeof buf));
    EXPECT_FALSE(GetInsertionCode(&dm, 0, buf, sizeof buf));
    EXPECT_EQ(GetAndLockSection(&dm, SECT_PAPER_NAME), nullptr);
    if (plug) {
      EXPECT_EQ(plug->BindingRefs(), 0u);
    }
  }
}

TEST_F(DevInfoTest, DiscardClearsTheDevmode) {
  Printer p = Add("QLX", SampleFile("qlx600.pdd"), SampleFile("qlx600.DLL"), "qlx600");
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  ASSERT_TRUE(RetrieveDeviceInfo(&dm, 0));
  DiscardDeviceInfo(&dm);
  EXPECT_EQ(dm.hCfg, 0u);
  EXPECT_EQ(CachedCfgHandle(), 0u);
  // The next call loads again, now from the store the first load wrote.
  ASSERT_TRUE(RetrieveDeviceInfo(&dm, 0));
  EXPECT_NE(dm.hCfg, 0u);
}

}  // namespace
