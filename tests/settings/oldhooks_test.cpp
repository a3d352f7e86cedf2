// The older pull-style header hooks: pieces pulled from the plug-in and written through
// PDLDeviceWrite of the library the description names.
#include <gtest/gtest.h>

#include <string>

#include "plugins/plugtest.h"

namespace {

using namespace plugtest;

// The monochrome sample naming another spooler-side library.
std::string SampleNaming(const std::string& library) {
  // The library name also makes the description's file name, so devwrite.DLL and nowrite.DLL get
  // separate descriptions.
  return SampleVariant(library + ".pdd", "*PlugIn:", "*PlugIn: " + library + "\n");
}

// Two libraries work together here: the plug-in hands out pieces from a script set through its TP_
// exports, and the writer records what reaches it, read back through its DW_ exports.
class OldHooksTest : public BindingTest {
 protected:
  void SetUp() override {
    CopyHost(BuiltModule("testdevwrite.dll"), Host(kDriverDir) + "/devwrite.DLL");
    printer_ = Add("PULL", SampleNaming("devwrite.DLL"), BuiltModule("testplug_pull.dll"));
    plug_ = std::make_unique<Plugin>(printer_.plugin);
    // The fixture's own reference keeps the writer loaded after the binding frees it, so its
    // records can still be read, and a reference count of 1 then means the binding holds none.
    writer_ = LoadLibraryW((kDriverDir + u"\\devwrite.DLL").c_str());
    ASSERT_NE(writer_, 0u);
    Fn<void (*)()>("DW_Reset")();
    dm_ = MakeDevmode(printer_, "Quadrell QLX 600");
  }
  void TearDown() override {
    FreeLibrary(writer_);
    // The plug-in wrapper goes before the base class tears down the setup it was made from.
    plug_.reset();
    BindingTest::TearDown();
  }
  template <class F>
  F Fn(const char* name) {
    // Nothing checks F against the export's real signature, and a misspelt name gives a null
    // pointer that crashes when called.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(writer_, name)));
  }
  std::vector<LONG> Writes() {
    std::vector<LONG> w;
    for (int i = 0; i < Fn<int (*)()>("DW_Writes")(); ++i) w.push_back(Fn<LONG (*)(int)>("DW_Write")(i));
    return w;
  }
  Printer printer_;
  std::unique_ptr<Plugin> plug_;
  HMODULE writer_ = 0;
  DriverDevmode dm_;
};

TEST_F(OldHooksTest, PiecesUntilTheHookIsDone) {
  struct {
    const char* name;
    // One entry answers one hook call: a positive number is a piece's size, a negative one means
    // nothing this time, and 0 ends the loop.
    std::vector<LONG> script;
    // Repeats the last entry without end, so only OLD_HOOK_MAX_CALLS can stop the loop.
    bool repeatLast;
    DWORD accept;  // what PDLDeviceWrite answers
    // Sizes offered to the writer, refused ones included; a piece of 2000 arrives cut to 1024.
    std::vector<LONG> writes;
    // Only accepted bytes count: 300 and 200 give 500, but a refused 300 gives 0.
    DWORD total;
    // The closing 0 is a call too, so two pieces take three calls.
    int calls;
  } cases[] = {
      {"TwoPieces", {300, 200, 0}, false, 1, {300, 200}, 500, 3},
      {"NothingThenDone", {-1, 0}, false, 1, {}, 0, 2},
      {"OverTheBuffer", {2000, 0}, false, 1, {1024}, 1024, 2},
      {"Refused", {300, 0}, false, 0, {300}, 0, 2},
      {"NeverDone", {1}, true, 1, std::vector<LONG>(OLD_HOOK_MAX_CALLS, 1), OLD_HOOK_MAX_CALLS,
       int(OLD_HOOK_MAX_CALLS)},
      {"NeverDoneNothing", {-1}, true, 1, {}, 0, int(OLD_HOOK_MAX_CALLS)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both libraries stay loaded across the cases, so their counts must be cleared for each one.
    plug_->Fn<void (*)()>("TP_Reset")();
    Fn<void (*)()>("DW_Reset")();
    Fn<void (*)(DWORD)>("DW_SetResult")(c.accept);
    plug_->Fn<void (*)(const LONG*, int, BOOL)>("TP_SetScript")(c.script.data(), int(c.script.size()), c.repeatLast);
    EXPECT_EQ(OEMPJLCustJobHeader(&dm_), c.total);
    EXPECT_EQ(plug_->Count("OEMPJLCustJobHeader"), c.calls);
    EXPECT_EQ(Writes(), c.writes);
    EXPECT_FALSE(DevWriteBound());
    EXPECT_EQ(PlatModuleRefCount(writer_), 1u);  // the binding let the library go
  }
}

TEST_F(OldHooksTest, BytesReachTheWriterAsThePiecesHoldThem) {
  // The first piece is filled with A and the second with B, so a lost, swapped or overwritten
  // piece would show in the text.
  plug_->SetScript({3, 2, 0});
  EXPECT_EQ(OEMPDLCustJobHeader(&dm_), 5u);
  EXPECT_EQ(std::string(Fn<const char* (*)()>("DW_Bytes")()), "AAABB");
}

TEST_F(OldHooksTest, EachExportPullsItsOwnHook) {
  struct {
    DWORD (*exportFn)(DriverDevmode*);
    // The hook's name can differ from the export's: both PDL exports pull hooks named PCL.
    const char* hook;
  } cases[] = {{OEMPJLCustJobHeader, "OEMPJLCustJobHeader"},
               {OEMPDLCustJobHeader, "OEMPCLCustJobHeader"},
               {OEMPDLCustPageHeader, "OEMPCLCustPageHeader"},
               {OEMPJLCustJobFooter, "OEMPJLCustJobFooter"}};
  for (auto& c : cases) {
    plug_->Fn<void (*)()>("TP_Reset")();
    plug_->SetScript({10, 0});
    EXPECT_EQ(c.exportFn(&dm_), 10u) << c.hook;
    EXPECT_EQ(plug_->Count(c.hook), 2) << c.hook;
  }
}

// A library without PDLDeviceWrite: the loop still runs to its end, nothing is written
// and no binding remains.
TEST_F(OldHooksTest, LibraryWithoutDeviceWrite) {
  CopyHost(BuiltModule("testplug_new.dll"), Host(kDriverDir) + "/nowrite.DLL");
  Printer p = Add("NOWRITE", SampleNaming("nowrite.DLL"), BuiltModule("testplug_pull.dll"));
  Plugin plug(p.plugin);
  plug.SetScript({300, 200, 0});
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  EXPECT_EQ(OEMPJLCustJobHeader(&dm), 0u);
  EXPECT_EQ(plug.Count("OEMPJLCustJobHeader"), 3);
  EXPECT_FALSE(DevWriteBound());
  EXPECT_FALSE(PlatModuleLoaded(u"nowrite.DLL"));
  // The fixture's writer is still loaded but not named by this printer, so it must receive
  // nothing.
  EXPECT_TRUE(Writes().empty());
}

TEST_F(OldHooksTest, DeviceWriteChecksItsArguments) {
  BYTE data[4] = {1, 2, 3, 4};
  EXPECT_EQ(DeviceWrite(nullptr, data, 4), 0u);
  EXPECT_EQ(DeviceWrite(&dm_, nullptr, 4), 0u);
  EXPECT_EQ(DeviceWrite(&dm_, data, 0), 0u);
  EXPECT_EQ(DeviceWrite(&dm_, data, -5), 0u);
  EXPECT_TRUE(Writes().empty());
  // A direct call leaves the library bound, unlike the header exports, so FreeDevWrite has to
  // release it.
  EXPECT_EQ(DeviceWrite(&dm_, data, 4), 1u);
  EXPECT_TRUE(DevWriteBound());
  FreeDevWrite(&dm_);
  EXPECT_FALSE(DevWriteBound());
  EXPECT_EQ(OldHookWrite(&dm_, nullptr), 0u);
}

// Names from a description load only from the printer-driver folder.
TEST_F(OldHooksTest, OnlyBareNamesFromTheDriverFolder) {
  // A real copy outside the folder means a refusal comes from the name, not from a missing file.
  CopyHost(BuiltModule("testdevwrite.dll"), Host(u"C:\\elsewhere") + "/devwrite.DLL");
  for (const char16_t* bad : {u"..\\w32x86\\devwrite.DLL", u"C:\\elsewhere\\devwrite.DLL",
                              u"x/../devwrite.DLL", u"\\elsewhere\\devwrite.DLL", u"..", u""})
    EXPECT_EQ(LoadDriverFolderLibrary(bad), 0u) << plat::WideToUtf8(bad);
  HMODULE m = LoadDriverFolderLibrary(u"devwrite.DLL");
  // Loading a module again returns the same handle and adds a reference, which the next line gives
  // back.
  EXPECT_EQ(m, writer_);
  FreeLibrary(m);
  // A description naming the library by a path gets no device write: nothing is accepted.
  Printer p = Add("ESCAPE", SampleVariant("escape.pdd", "*PlugIn:", "*PlugIn: C:\\elsewhere\\devwrite.DLL\n"),
                  BuiltModule("testplug_pull.dll"));
  Plugin plug(p.plugin);
  plug.SetScript({300, 0});
  DriverDevmode dm = MakeDevmode(p, "Quadrell QLX 600");
  WCHAR named[PLUGIN_NAME_CHARS + 1];
  // The name is read back with its path intact, so the refusal happens at loading.
  ASSERT_GT(GetPlugInName(&dm, named), 0u);
  EXPECT_EQ(std::u16string(named), u"C:\\elsewhere\\devwrite.DLL");
  EXPECT_EQ(OEMPJLCustJobHeader(&dm), 0u);
  EXPECT_EQ(plug.Count("OEMPJLCustJobHeader"), 2);
  EXPECT_FALSE(DevWriteBound());
}

}  // namespace
