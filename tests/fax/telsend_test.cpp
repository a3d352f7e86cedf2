// telsend.dll as a host uses it: loaded by path, its two exports found by name, its
// load and unload work leaving nothing behind.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <string>

#include "fax/ids.h"
#include "fax/telsend.h"
#include "support/testroot.h"

namespace {

std::u16string DllPath() { return plat::Utf8ToWide(testsupport::BinDir() + "/telsend.dll"); }

// Probes by registering the name: success means it was free, so the registration is undone and
// false returned, while a failure for whatever reason counts as registered. The probe uses an
// instance value of its own, so it relies on names clashing across instances.
bool ClassRegistered(const char16_t* name) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = 0x7777;
  wc.lpszClassName = name;
  if (RegisterClassW(&wc)) {
    UnregisterClassW(name, 0x7777);
    return false;
  }
  return true;
}

TEST(Telsend, LoadAndUnloadLeaveNothingBehind) {
  // Baselines are taken before the first load, so the later checks measure what the cycles leave
  // behind rather than absolute counts.
  size_t objects = plat::gdi::ObjectCount(), windows = plat::ui::WindowCount();
  SIZE_T global = PlatGlobalOutstanding();
  ASSERT_FALSE(ClassRegistered(u"OXNCON"));
  for (int i = 0; i < 100; ++i) {
    HMODULE module = LoadLibraryW(DllPath().c_str());
    ASSERT_NE(module, 0u) << GetLastError();
    EXPECT_NE(GetProcAddress(module, "FaxSetup"), nullptr);
    EXPECT_NE(GetProcAddress(module, "FaxDocument"), nullptr);
    // The details are checked on the first pass only; the object balance below is asserted on each
    // pass, so the test stops at the first cycle that leaks.
    if (i == 0) {
      EXPECT_TRUE(ClassRegistered(u"OXNCON")) << "registered at attach";
      EXPECT_EQ(plat::gdi::ObjectCount(), objects + 3) << "the three pens";
      EXPECT_NE(LoadIconW(module, MAKEINTRESOURCEW(fax::IDI_PERSON)), 0u);
    }
    ASSERT_TRUE(FreeLibrary(module));
    ASSERT_EQ(plat::gdi::ObjectCount(), objects) << "pens and the bold font go at detach";
  }
  EXPECT_FALSE(ClassRegistered(u"OXNCON"));
  EXPECT_EQ(plat::ui::WindowCount(), windows);
  EXPECT_EQ(PlatGlobalOutstanding(), global);
}

TEST(Telsend, FaxSetupThenFaxDocumentThroughTheExports) {
  HKEY printer = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\Dll Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &printer,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(printer);
  HMODULE module = LoadLibraryW(DllPath().c_str());
  ASSERT_NE(module, 0u);
  auto setup = reinterpret_cast<PFN_FaxSetup>(reinterpret_cast<void*>(GetProcAddress(module, "FaxSetup")));
  auto document = reinterpret_cast<PFN_FaxDocument>(reinterpret_cast<void*>(GetProcAddress(module, "FaxDocument")));
  ASSERT_TRUE(setup && document);
  // Taken after the load, so the three pens are already counted. If 5 objects existed before it,
  // this is 8, the bold font makes it 9, and the unload brings it back to 5, which is objects - 3.
  size_t objects = plat::gdi::ObjectCount();
  // The steps are queued before FaxSetup is called because that call returns only once the dialog
  // is closed. They run in order: type the number, add it, press OK.
  plat::ui::AddStep([](HWND d) {
    HWND edit = GetDlgItem(d, fax::IDC_TYPEDNUMBER);
    SetFocus(edit);
    plat::ui::TypeText(edit, u"555 0100");
  });
  plat::ui::AddStep([](HWND d) { plat::ui::Click(GetDlgItem(d, fax::IDC_TYPEDADD)); });
  plat::ui::AddStep([](HWND d) { plat::ui::Click(GetDlgItem(d, IDOK)); });
  EXPECT_EQ(setup(0, "Printers\\Dll Test", 12), IDOK);
  LPVOID data = nullptr;
  DWORD cb = 0;
  EXPECT_EQ(document(0, "Printers\\Dll Test", 12, TRUE, &data, &cb, ""), 1);
  ASSERT_NE(data, nullptr);
  // Built from the reported byte count, so the check does not depend on a terminating null.
  std::string text(static_cast<const char*>(data), cb);
  // The space typed in "555 0100" is gone from the number in the job header.
  EXPECT_NE(text.find("@PJL COMMENT @@FXN=5550100\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("@@CVS=SRT"), std::string::npos) << "the box was left unchecked";
  // The data comes back as a pointer into locked global memory that the caller has to release. The
  // handle is recovered from the pointer first, since unlocking and freeing both take the handle.
  HGLOBAL h = GlobalHandle(data);
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(plat::gdi::ObjectCount(), objects + 1) << "only the bold font, kept until unload";
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_EQ(plat::gdi::ObjectCount(), objects - 3);
}

}  // namespace
