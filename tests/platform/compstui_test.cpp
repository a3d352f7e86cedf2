// The headless common property sheet: pages a driver adds, OK, Apply and Cancel, and the
// result it reports.
#include <gtest/gtest.h>
#include <plat/compstui.h>
#include <plat/win32.h>

#include <string>
#include <vector>

#include "support/testroot.h"

namespace {

// The pages' module: an instance value of its own for the templates.
const HINSTANCE kInstance = 0x7A00;
constexpr UINT kPageTemplate = 100;
constexpr int kEditId = 10;

// What the driver and its pages were told.
struct Record {
  // Notifications and page callbacks in the order they arrived, which the tests compare as a
  // whole.
  std::vector<std::string> events;
  // Stays -1 if DESTROY never comes, which keeps that case apart from TRUE and FALSE.
  LPARAM destroyParam = -1;
  bool refuseApply = false;  // the second page refuses the first PSN_APPLY
  bool failInit = false;
  LRESULT reportResult = -1; // reported with CPSFUNC_SET_RESULT at DESTROY unless -1
  // Page numbers in the order their dialogs were initialised.
  std::vector<int> pageOrder;
  LONG_PTR pageCount = 0;
  DWORD insertMode = INSPSUIPAGE_MODE_LAST_CHILD;
};
// The callbacks are plain functions, so they reach the current test's record through this pointer.
// They use it without a check, so it must be set before a sheet runs and stay set until the sheet
// is gone.
Record* g_rec = nullptr;

// Serves both pages. Only WM_INITDIALOG carries the page structure, so the page number is stored
// in DWLP_USER there and read back for later notifications.
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lp);
    SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
    g_rec->pageOrder.push_back(static_cast<int>(psp->lParam));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  int which = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
  auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
  std::string code = n->hdr.code == PSN_APPLY        ? "apply"
                     : n->hdr.code == PSN_RESET      ? "reset"
                     : n->hdr.code == PSN_SETACTIVE  ? "active"
                     : n->hdr.code == PSN_KILLACTIVE ? "leave"
                                                     : "other";
  // For PSN_APPLY, lParam is nonzero when the sheet is about to close, as with OK, and zero when
  // it stays open, as with Apply.
  if (n->hdr.code == PSN_APPLY) code += n->lParam ? "(close)" : "(stay)";
  g_rec->events.push_back("page" + std::to_string(which) + " " + code);
  if (n->hdr.code == PSN_APPLY && which == 2 && g_rec->refuseApply) {
    // Cleared so that the next attempt succeeds. The refusal itself travels in DWLP_MSGRESULT, and
    // returning TRUE tells the dialog manager that a result was set there.
    g_rec->refuseApply = false;
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID);
    return TRUE;
  }
  return FALSE;
}

// Only page 1 asks for this callback, so the expected logs hold "create 1" and "release 1" but
// nothing similar for page 2. A nonzero return at creation lets the page be made.
UINT PageCallback(HWND, UINT msg, PROPSHEETPAGEW* psp) {
  g_rec->events.push_back(std::string(msg == PSPCB_CREATE ? "create " : "release ") +
                          std::to_string(psp->lParam));
  return 1;
}

// Plays the driver's side of the sheet: INIT adds the pages, GET_INFO_HEADER supplies the title
// and flags, and DESTROY records how the sheet ended. It returns 1 for a handled reason and -1 for
// a failure or an unknown one.
LONG Driver(PPROPSHEETUI_INFO info, LPARAM param) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      if (g_rec->failInit) return -1;
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.hInstance = kInstance;
      psp.pszTemplate = MAKEINTRESOURCEW(kPageTemplate);
      psp.pfnDlgProc = PageProc;
      psp.lParam = 1;
      psp.dwFlags = PSP_USECALLBACK;
      psp.pfnCallback = PageCallback;
      LONG_PTR first = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                             reinterpret_cast<LPARAM>(&psp), 0);
      EXPECT_NE(first, 0);
      // The structure is reused for page 2, so page 1 must already have been taken over with its
      // own lParam; the expected order 1, 2 depends on that. Clearing dwFlags drops
      // PSP_USECALLBACK, so the callback pointer still in the structure is ignored.
      psp.lParam = 2;
      psp.dwFlags = 0;
      INSERTPSUIPAGE_INFO ins{sizeof ins, PSUIPAGEINSERT_PROPSHEETPAGE, static_cast<BYTE>(g_rec->insertMode),
                              reinterpret_cast<ULONG_PTR>(&psp), 0, 0};
      // The handle of page 1 is the reference point for the insertion, so with
      // INSPSUIPAGE_MODE_BEFORE page 2 ends up in front of it.
      EXPECT_NE(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW, first,
                                      reinterpret_cast<LPARAM>(&ins)),
                0);
      g_rec->pageCount = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0);
      // Checked again at DESTROY, to show that the driver's own data survives between calls.
      info->UserData = 42;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      // The first flag hides the Apply button; the second has the title extended, so "Laser One"
      // is shown as "Laser One Properties".
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = u"Laser One";
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      EXPECT_EQ(info->UserData, 42u);
      g_rec->destroyParam = param;
      if (g_rec->reportResult >= 0)
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, info->hComPropSheet, g_rec->reportResult);
      return 1;
  }
  return -1;
}

class SheetTest : public testing::Test {
 protected:
  // The record is connected first, then the page template is registered under the instance and id
  // that Driver puts in its pages. The window count is the baseline for TearDown.
  void SetUp() override {
    g_rec = &rec_;
    static const RES_DLGITEM kItems[] = {{WC_EDITW, u"", kEditId, WS_TABSTOP, 0, 7, 7, 100, 12, FALSE}};
    RES_DIALOG page{WS_CHILD, 0, u"Page", 0, 0, 240, 180, u"MS Sans Serif", 8, kItems, 1};
    ASSERT_TRUE(PlatAddDialog(kInstance, kPageTemplate, &page));
    windows_ = plat::ui::WindowCount();
  }
  // Applies to every test here: however the sheet ended, no window and no open sheet may remain.
  void TearDown() override {
    PlatRemoveResources(kInstance);
    EXPECT_EQ(plat::ui::WindowCount(), windows_);
    EXPECT_EQ(PlatSheetsOpen(), 0u);
    g_rec = nullptr;
  }

  // Runs the sheet; press is the button the user presses (0: none).
  LONG Run(int press, DWORD* result) {
    if (press) {
      // Queued before the call below, which does not return until the sheet closes. Everything is
      // read ahead of the click because OK or Cancel can destroy the sheet and its controls.
      plat::ui::AddStep([this, press](HWND sheet) {
        caption_ = plat::ui::TextOf(sheet);
        applyVisible_ = IsWindowVisible(GetDlgItem(sheet, IDC_PSUI_APPLY));
        pages_ = PlatSheetPageCount(sheet);
        firstPageVisible_ = IsWindowVisible(PlatSheetPage(sheet, 0)) && !IsWindowVisible(PlatSheetPage(sheet, 1));
        plat::ui::Click(GetDlgItem(sheet, press));
      });
    }
    return CommonPropertySheetUIW(0, Driver, 0, result);
  }

  Record rec_;
  size_t windows_ = 0;
  std::u16string caption_;
  BOOL applyVisible_ = TRUE;
  UINT pages_ = 0;
  bool firstPageVisible_ = false;
};

TEST_F(SheetTest, OkAppliesEveryPageAndReportsTheDriversResult) {
  rec_.reportResult = CPSUI_OK;
  // Neither outcome reports 7, so a result that was never written would show up.
  DWORD result = 7;
  ASSERT_EQ(Run(IDOK, &result), 1);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  EXPECT_EQ(rec_.destroyParam, TRUE);
  EXPECT_EQ(caption_, u"Laser One Properties");
  EXPECT_FALSE(applyVisible_);
  EXPECT_EQ(pages_, 2u);
  EXPECT_EQ(rec_.pageCount, 2);
  EXPECT_TRUE(firstPageVisible_);
  // Page 2 was never shown, so it has no "active" or "leave" entry, yet it is still asked to
  // apply.
  EXPECT_EQ(rec_.events, (std::vector<std::string>{"create 1", "page1 active", "page1 leave", "page1 apply(close)",
                                                   "page2 apply(close)", "release 1"}));
}

TEST_F(SheetTest, CancelResetsThePagesAndReportsCancel) {
  DWORD result = 7;
  ASSERT_EQ(Run(IDCANCEL, &result), 1);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
  EXPECT_EQ(rec_.destroyParam, FALSE);
  // Cancel sends no "leave" to the current page, and it resets page 2 although that page was never
  // opened.
  EXPECT_EQ(rec_.events, (std::vector<std::string>{"create 1", "page1 active", "page1 reset", "page2 reset",
                                                   "release 1"}));
}

// OK without a driver result is reported as OK; a sheet nobody answers closes cancelled.
TEST_F(SheetTest, ResultFollowsTheButtonWithoutADriverResult) {
  DWORD result = 7;
  ASSERT_EQ(Run(IDOK, &result), 1);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  // Assigning in place clears the log and the driver result while g_rec keeps pointing at the same
  // object.
  rec_ = Record{};
  ASSERT_EQ(Run(0, &result), 1);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
  EXPECT_EQ(rec_.destroyParam, FALSE);
}

TEST_F(SheetTest, RefusedApplyKeepsTheSheetOpen) {
  rec_.refuseApply = true;
  plat::ui::AddStep([](HWND sheet) { plat::ui::Click(GetDlgItem(sheet, IDOK)); });
  // This step can only run if the first OK left the sheet open. By then PageProc has cleared the
  // refusal, so the second OK closes it.
  plat::ui::AddStep([](HWND sheet) {
    EXPECT_TRUE(IsWindowVisible(sheet));
    plat::ui::Click(GetDlgItem(sheet, IDOK));
  });
  DWORD result = 7;
  ASSERT_EQ(CommonPropertySheetUIW(0, Driver, 0, &result), 1);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  // Page 1 had already accepted when page 2 refused, so the second attempt starts over and asks
  // both pages again.
  EXPECT_EQ(rec_.events, (std::vector<std::string>{"create 1", "page1 active", "page1 leave", "page1 apply(close)",
                                                   "page2 apply(close)", "page1 leave", "page1 apply(close)",
                                                   "page2 apply(close)", "release 1"}));
}

TEST_F(SheetTest, InsertedPageGoesWhereItsModeSays) {
  rec_.insertMode = INSPSUIPAGE_MODE_BEFORE;
  DWORD result = 0;
  ASSERT_EQ(Run(IDCANCEL, &result), 1);
  EXPECT_EQ(rec_.pageOrder, (std::vector<int>{2, 1}));
  // A fresh record restores the default mode, INSPSUIPAGE_MODE_LAST_CHILD, which puts page 2 at
  // the end.
  rec_ = Record{};
  ASSERT_EQ(Run(IDCANCEL, &result), 1);
  EXPECT_EQ(rec_.pageOrder, (std::vector<int>{1, 2}));
}

TEST_F(SheetTest, FailedInitShowsNothing) {
  rec_.failInit = true;
  DWORD result = 7;
  // No step is queued, since no sheet appears to consume it. The result is still written as
  // cancelled.
  EXPECT_EQ(CommonPropertySheetUIW(0, Driver, 0, &result), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
  // A driver whose INIT failed gets no DESTROY call.
  EXPECT_EQ(rec_.destroyParam, -1);
  // A missing driver function gives the same return value, with the reason left in the last error.
  EXPECT_EQ(CommonPropertySheetUIW(0, nullptr, 0, &result), ERR_CPSUI_GETLASTERROR);
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

}  // namespace
