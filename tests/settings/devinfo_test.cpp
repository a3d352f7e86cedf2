// The device-info cache: one configuration per process, keyed by the devmode's model.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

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

// The product text of the configuration a devmode is given.
std::string ProductOf(DriverDevmode* dm) {
  CfgLock lock(dm);
  if (!lock) return std::string();
  SectionView v(lock.cfg(), SECT_PRODUCT);
  const char* text = reinterpret_cast<const char*>(v.data());
  return text ? std::string(text, strnlen(text, v.size())) : std::string();
}

// The devmode keeps 32 characters of the product text, so two printers whose texts agree
// in those carry the same model field: each still gets its own configuration, and a
// configuration stays cached only for the printer it was loaded for.
TEST_F(DevInfoTest, LongProductNamesSharingTheFieldKeepTheirOwnConfigurations) {
  const std::string first = "Quadrell QLX 600 with a product name longer than the field";
  const std::string second = "Quadrell QLX 600 with a product of another maker";
  ASSERT_EQ(first.compare(0, DM_MODEL_NAME_CHARS, second, 0, DM_MODEL_NAME_CHARS), 0);
  Printer p = Add("QLX", VariantOfSample("long.pdd", "*Product: \"" + first + "\"\n"),
                  BuiltModule("testplug_new.dll"));
  Printer q = Add("QLY", VariantOfSample("other.pdd", "*Product: \"" + second + "\"\n"),
                  BuiltModule("testplug_both.dll"));
  Plugin plugP(p.plugin), plugQ(q.plugin);
  DriverDevmode a = MakeDevmode(p, ""), b = MakeDevmode(q, "");
  memcpy(a.modelName, first.data(), DM_MODEL_NAME_CHARS);  // full field, no terminator
  memcpy(b.modelName, second.data(), DM_MODEL_NAME_CHARS);
  ASSERT_EQ(memcmp(a.modelName, b.modelName, DM_MODEL_NAME_CHARS), 0);

  ASSERT_TRUE(RetrieveDeviceInfo(&a, 0));
  ASSERT_TRUE(RetrieveDeviceInfo(&a, 0));
  EXPECT_TRUE(ValidCfgModel(&a));
  EXPECT_EQ(plugP.Count("OEM_GetConfig"), 1);  // cached for its own printer
  EXPECT_FALSE(ValidCfgModel(&b));

  ASSERT_TRUE(RetrieveDeviceInfo(&b, 0));
  EXPECT_EQ(plugQ.Count("OEM_GetConfig"), 1);  // the second printer's plug-in is asked
  EXPECT_NE(b.hCfg, a.hCfg);
  EXPECT_EQ(ProductOf(&b), second);
  EXPECT_FALSE(ValidCfgModel(&a));
  EXPECT_EQ(ProductOf(&a), first);
  EXPECT_EQ(plugP.Count("OEM_GetConfig"), 2);

  // A name that differs inside the field is another model.
  DriverDevmode other = a;
  other.modelName[31] = 'X';
  EXPECT_FALSE(ValidCfgModel(&other));
  other = a;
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

// Older than anything the test writes, so that a store written now is current.
void MakeOld(const std::u16string& windowsPath) {
  fs::last_write_time(Host(windowsPath), fs::file_time_type::clock::now() - std::chrono::hours(2));
}

TEST_F(DevInfoTest, DiscardClearsTheDevmodeAndTheReloadReadsTheStore) {
  Printer p = Add("QLX", SampleFile("qlx600.pdd"), SampleFile("qlx600.DLL"), "qlx600");
  MakeOld(p.description);
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  ASSERT_TRUE(RetrieveDeviceInfo(&dm, 0));
  ASSERT_TRUE(dm.storeMark & CFG_STORE_MARK);  // compiled and stored
  DiscardDeviceInfo(&dm);
  EXPECT_EQ(dm.hCfg, 0u);
  EXPECT_EQ(CachedCfgHandle(), 0u);

  // The description changes behind the store's back: a reload that reads the store
  // still has the stored version, one that compiles has the new one.
  std::string text = testsupport::ReadHostFile(Host(p.description));
  size_t at = text.find("\"1.4.2\"");
  ASSERT_NE(at, std::string::npos);
  testsupport::WriteHostFile(Host(p.description), text.replace(at, 7, "\"9.9.9\""));
  MakeOld(p.description);
  char version[PDD_VERSION_CHARS + 1];
  ASSERT_TRUE(RetrieveDeviceInfo(&dm, 0));
  EXPECT_NE(dm.hCfg, 0u);
  ASSERT_EQ(GetPDDVersionString(&dm, version), PDD_VERSION_CHARS);
  EXPECT_STREQ(version, "1.4.2");

  // Without the store mark the description is compiled again.
  DiscardDeviceInfo(&dm);
  dm.storeMark &= static_cast<BYTE>(~CFG_STORE_MARK);
  ASSERT_TRUE(RetrieveDeviceInfo(&dm, 0));
  ASSERT_EQ(GetPDDVersionString(&dm, version), PDD_VERSION_CHARS);
  EXPECT_STREQ(version, "9.9.9");
}

// A configuration that is let go of while a section of it is locked stays until the
// last lock is released, whoever lets it go.
TEST_F(DevInfoTest, LockedConfigurationOutlivesItsDiscard) {
  Printer mono = Add("QLX", SampleFile("qlx600.pdd"), SampleFile("qlx600.DLL"), "qlx600");
  Printer colour = Add("QCX", SampleFile("qcx450.pdd"), SampleFile("qcx450.DLL"), "qcx450");
  struct Case {
    const char* name;
    void (*letGo)(DriverDevmode* holder, DriverDevmode* other);
  } cases[] = {
      {"DiscardOfTheHolder", [](DriverDevmode* m, DriverDevmode*) { DiscardDeviceInfo(m); }},
      {"AnotherModel", [](DriverDevmode*, DriverDevmode* c) { EXPECT_TRUE(RetrieveDeviceInfo(c, 0)); }},
      {"ProcessDetach", [](DriverDevmode*, DriverDevmode*) { DiscardDeviceInfo(nullptr); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DriverDevmode m = MakeDevmode(mono, "Quadrell QLX 600"), c = MakeDevmode(colour, "Quadrell QCX 450");
    ASSERT_TRUE(RetrieveDeviceInfo(&m, 0));
    const HGLOBAL h = m.hCfg;
    SectionInfo* si = GetAndLockSection(&m, SECT_PAPER_NAME);
    ASSERT_NE(si, nullptr);
    const SectionInfo before = *si;
    auto* entry = static_cast<const BYTE*>(GetAndHoldSectionData(&m, 1, SECT_PAPER_NAME));
    ASSERT_NE(entry, nullptr);
    const std::string name(reinterpret_cast<const char*>(entry), before.entrySize);

    k.letGo(&m, &c);
    EXPECT_NE(CachedCfgHandle(), h);
    EXPECT_FALSE(GlobalFlags(h) & GMEM_INVALID_HANDLE);
    EXPECT_EQ(si->count, before.count);
    EXPECT_EQ(si->handle, before.handle);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), before.entrySize), name);

    ReleaseSectionLock(&m);  // the section is still held
    EXPECT_FALSE(GlobalFlags(h) & GMEM_INVALID_HANDLE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), before.entrySize), name);
    ReleaseSectionData(&m, SECT_PAPER_NAME);
    EXPECT_TRUE(GlobalFlags(h) & GMEM_INVALID_HANDLE);
    EXPECT_TRUE(GlobalFlags(before.handle) & GMEM_INVALID_HANDLE);
    DiscardDeviceInfo(nullptr);
  }
}

}  // namespace
