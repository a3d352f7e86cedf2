// Windows, window data, subclassing and the message queue.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <string>
#include <vector>

#include "support/testroot.h"

using testsupport::W;

namespace {

// Creates windows of one test class and checks which messages reach their procedure and in what
// order. RecordingProc appends selected message numbers to this list, and tests clear it after
// creating their windows, since creation is recorded too. Sent messages arrive at once, while
// posted ones wait until the test pumps the queue. The fixture registers the class before each
// test and afterwards requires that no window is left.
std::vector<UINT> g_seen;

// Records the messages the tests reason about, WM_USER and above included, and leaves out others
// such as painting, which would make exact lists unreliable. Everything still goes on to the
// default procedure.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_USER || msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY || msg == WM_CHAR)
    g_seen.push_back(msg);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    // The bounds test depends on this size: 12 bytes hold three 32-bit values, at offsets 0, 4 and
    // 8.
    wc.cbWndExtra = 12;
    wc.lpszClassName = u"TestWnd";
    // Drops a class left registered earlier, which would make the registration below fail. The
    // result is ignored because normally there is none.
    UnregisterClassW(u"TestWnd", 0);
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void TearDown() override {
    // Runs before the class is unregistered, which is refused while a window of it exists. A test
    // may have destroyed the window itself.
    if (top_ && IsWindow(top_)) DestroyWindow(top_);
    EXPECT_EQ(plat::ui::WindowCount(), 0u);
    UnregisterClassW(u"TestWnd", 0);
  }
  // Keeps just one handle for clean-up; after a second call in the same test, the first window
  // would be left over.
  HWND Top() {
    top_ = CreateWindowExW(0, u"TestWnd", u"top", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, 0, 0, 0, nullptr);
    return top_;
  }
  HWND top_ = 0;
};

TEST_F(WindowTest, ClassRegistrationIsCheckedAndNamesIgnoreCase) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"TESTWND";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_LAST_ERROR(ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
  HWND h = Top();
  ASSERT_TRUE(IsWindow(h));
  EXPECT_FALSE(UnregisterClassW(u"testwnd", 0));  // a window of it still exists
  EXPECT_LAST_ERROR(ERROR_CLASS_HAS_WINDOWS);
}

TEST_F(WindowTest, ExtraBytesAndWindowDataAreBoundsChecked) {
  HWND h = Top();
  // Returns the previous value, 0 here because the extra bytes start zeroed.
  EXPECT_EQ(SetWindowLongW(h, 4, 0x12345678), 0);
  EXPECT_EQ(GetWindowLongW(h, 4), 0x12345678);
  // The word at the same offset is the low half of the value just stored.
  EXPECT_EQ(GetWindowWord(h, 4), 0x5678);
  EXPECT_EQ(GetWindowLongW(h, 8), 0);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongW(h, 9), 0);  // 9..12 runs past the 12 bytes
  EXPECT_LAST_ERROR(ERROR_INVALID_INDEX);
  EXPECT_EQ(SetWindowLongW(h, 12, 1), 0);
  EXPECT_LAST_ERROR(ERROR_INVALID_INDEX);
  SetWindowLongPtrW(h, GWLP_USERDATA, (LONG_PTR)&g_seen);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), (LONG_PTR)&g_seen);
  // The 32-bit call cannot carry a procedure pointer and says so.
  EXPECT_EQ(GetWindowLongW(h, GWL_WNDPROC), 0);
  EXPECT_LAST_ERROR(ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_WNDPROC), (LONG_PTR)RecordingProc);
}

// The procedure that Swallow replaced. It must be set before a message that Swallow passes on
// arrives.
WNDPROC g_old = nullptr;
LRESULT CALLBACK Swallow(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && wp == u'x') return 0;
  return CallWindowProcW(g_old, hwnd, msg, wp, lp);
}

TEST_F(WindowTest, SubclassSeesMessagesFirst) {
  HWND h = Top();
  g_old = (WNDPROC)SetWindowLongPtrW(h, GWLP_WNDPROC, (LONG_PTR)Swallow);
  EXPECT_EQ(g_old, RecordingProc);
  g_seen.clear();
  SendMessageW(h, WM_CHAR, u'x', 0);
  SendMessageW(h, WM_CHAR, u'y', 0);
  // Just one WM_CHAR is recorded, the "y"; the "x" ended in Swallow and never reached the
  // recording procedure.
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CHAR}));
}

TEST_F(WindowTest, PostedMessagesArriveInOrderThroughThePump) {
  HWND h = Top();
  g_seen.clear();
  // The higher number is posted first, so a queue that sorted by message number would be noticed.
  PostMessageW(h, WM_USER + 2, 0, 0);
  PostMessageW(h, WM_USER + 1, 0, 0);
  EXPECT_TRUE(g_seen.empty());  // nothing before the queue is pumped
  MSG m;
  int got = 0;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++got;
  }
  // At least two, since the window may have messages of its own in the queue.
  EXPECT_GE(got, 2);
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageW(0x1234, WM_USER, 0, 0));
}

TEST_F(WindowTest, QuitEndsGetMessageAndAnEmptyQueueDoesNotHang) {
  Top();
  PostQuitMessage(7);
  MSG m;
  EXPECT_FALSE(GetMessageW(&m, 0, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  plat::ui::Pump();  // paints the window, then stops
  // The queue is empty now; the call returns FALSE instead of waiting for a message.
  EXPECT_FALSE(GetMessageW(&m, 0, 0, 0));
}

TEST_F(WindowTest, DestroyReachesChildrenAndForgetsFocus) {
  HWND h = Top();
  // For a child window the menu argument carries the control id, 77, by which GetDlgItem finds it.
  HWND c = CreateWindowExW(0, u"TestWnd", u"child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, h, (HMENU)77, 0, nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(GetParent(c), h);
  EXPECT_EQ(GetDlgItem(h, 77), c);
  EXPECT_EQ(GetDlgCtrlID(c), 77);
  SetFocus(c);
  EXPECT_EQ(GetFocus(), c);
  g_seen.clear();
  DestroyWindow(h);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(GetFocus(), 0u);
  // Both windows get WM_DESTROY before either gets WM_NCDESTROY. Destroying the child completely
  // first would alternate the two.
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, GeometryOfChildren) {
  HWND h = Top();
  HWND c = CreateWindowExW(WS_EX_CLIENTEDGE, u"TestWnd", u"", WS_CHILD | WS_VISIBLE, 5, 6, 50, 20, h, (HMENU)1, 0,
                           nullptr);
  RECT client, win;
  GetClientRect(c, &client);
  // 50 - 2 * 2 = 46 wide and, below, 20 - 2 * 2 = 16 high.
  EXPECT_EQ(client.right, 46);  // 2-pixel edge on each side
  EXPECT_EQ(client.bottom, 16);
  GetWindowRect(c, &win);
  POINT p{win.left, win.top};
  // The window rectangle is in screen coordinates; converted to the parent's client area, it gives
  // back the position passed at creation.
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  MoveWindow(c, 1, 2, 30, 10, TRUE);
  GetClientRect(c, &client);
  // The edge still counts after the move: 30 - 4 = 26.
  EXPECT_EQ(client.right, 26);
}

TEST_F(WindowTest, InputToDisabledWindowsIsDropped) {
  HWND h = Top();
  ShowWindow(h, SW_SHOW);
  EnableWindow(h, FALSE);
  g_seen.clear();
  PostMessageW(h, WM_CHAR, u'a', 0);
  PostMessageW(h, WM_USER, 0, 0);
  plat::ui::Pump();
  // The character is input and is dropped for the disabled window, while the private message
  // posted after it still arrives.
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_USER}));
}

}  // namespace
