// State shared by the window layer's files (windows, dialogs, controls, GDI).
#pragma once
#include <plat/win32.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::internal::user {

// Per-window state a control class keeps (list items, edit text ...).
struct ControlState {
  virtual ~ControlState() = default;
  HFONT font = 0;  // from WM_SETFONT
};

struct Queue {
  std::mutex lock;
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
};

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  ATOM atom = 0;
  bool system = false;
};

struct Window {
  HWND hwnd = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = 0;  // WS_CHILD windows
  HWND owner = 0;   // top-level windows
  HINSTANCE instance = 0;
  UINT_PTR id = 0;
  std::u16string text;
  RECT rect{};  // children: parent's client coordinates; top-level: screen
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  std::vector<HWND> children;  // z-order, topmost first
  bool destroying = false;
  // Painting.
  bool invalid = false;
  bool erase = false;
  RECT update{};
  int vscroll = 0;
  bool vscrollShown = false;  // list boxes show their bar only when the rows overflow
  // Dialog windows.
  bool isDialog = false;
  DLGPROC dlgProc = nullptr;
  LONG_PTR msgResult = 0;
  LONG_PTR dlgUser = 0;
  bool ended = false;
  INT_PTR endResult = 0;
  bool modal = false;
  HFONT dlgFont = 0;
  bool ownsFont = false;
  int baseX = 6, baseY = 13;
  std::unique_ptr<ControlState> ctl;
  std::shared_ptr<Queue> queue;
};

using WindowPtr = std::shared_ptr<Window>;

WindowPtr Get(HWND hwnd);
// Windows in creation order (top-level first, depth-first), for painting and resets.
std::vector<HWND> AllWindows();
std::shared_ptr<Queue> ThreadQueue();
// Client rectangle size and the offset of the client area inside the window.
RECT ClientRect(const Window& w);
POINT ClientOrigin(const Window& w);  // screen coordinates of the client's top-left
// Sends to the window's parent (or owner) a WM_COMMAND notification.
void NotifyParent(HWND hwnd, WORD code);
HWND ParentOrOwner(HWND hwnd);
bool IsVisibleTree(HWND hwnd);
bool IsEnabledTree(HWND hwnd);
// When a loop runs dry: runs the next test step, else the idle hook. True when that
// left something to do (a posted message, an ended dialog).
bool RunStep(HWND dialog);
void Validate(HWND hwnd);

// A combo box's choice of an item in its drop-down list (wParam: the index), posted by
// the test helpers in place of the clicks inside the list.
constexpr UINT kPickItem = 0x03F0;

// Registration of the standard classes (each control file has one).
void RegisterSystemClass(const char16_t* name, WNDPROC proc, UINT style, int wndExtra, HBRUSH background);
void EnsureSystemClasses();
void RegisterButtonClasses();   // Button, Static
void RegisterEditClass();       // Edit
void RegisterListClasses();     // ListBox, ComboBox
void RegisterHeaderClass();     // SysHeader32
void RegisterDialogClass();     // #32770

// Dialog helpers.
LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void ResetDialogs();
void ResetMenus();
void ResetHooks();
// The font a control was given with WM_SETFONT, or the system font.
HFONT ControlFont(HWND hwnd);
// A DC on the control with its font selected, the parent's colours asked with the
// WM_CTLCOLOR message given; released by the destructor.
struct ControlDc {
  ControlDc(HWND hwnd, UINT ctlColorMsg, HDC existing = 0);
  ~ControlDc();
  ControlDc(const ControlDc&) = delete;
  ControlDc& operator=(const ControlDc&) = delete;
  HWND hwnd;
  HDC hdc;
  HBRUSH background;
  bool own;
  HGDIOBJ oldFont;
};
// Sends WM_DRAWITEM for an owner-drawn control to its parent.
void SendDrawItem(HWND hwnd, UINT ctlType, UINT itemId, UINT action, UINT state, HDC hdc, const RECT& rc,
                  ULONG_PTR data);

template <class T>
T* State(HWND hwnd) {
  auto w = Get(hwnd);
  return w ? dynamic_cast<T*>(w->ctl.get()) : nullptr;
}

std::u16string ToString(LPCWSTR s);  // null-safe

}  // namespace plat::internal::user

namespace plat::internal::gdi {
// The window layer tells GDI when a window is gone or everything is reset.
void WindowDestroyed(HWND hwnd);
void ResetGdi();
}  // namespace plat::internal::gdi
