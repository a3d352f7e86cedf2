// Window classes, windows and their data, geometry, focus, and the per-thread message
// queue with its pump.
#include <plat/win32.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/handles.h"
#include "base/internal.h"
#include "user/user_internal.h"

namespace plat::internal::user {
namespace {

// CreateWindowExW stores no Window under this handle, so functions that accept the desktop compare
// against it explicitly.
constexpr HWND kDesktop = 0x000FFFF0;
constexpr int kCaptionHeight = 18;

// The process-wide state behind the window calls. Windows are held by shared pointer: erasing one
// from the map ends its life as a handle, while code still holding a WindowPtr can finish with the
// object.
struct Registry {
  std::recursive_mutex lock;
  std::unordered_map<HWND, WindowPtr> windows;
  std::vector<HWND> order;  // creation order
  std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // upper-cased names
  plat::internal::HandleRange handles{plat::internal::kWindowHandles};
  // Atoms count up from here and are not reused after a class is unregistered. As 16-bit values
  // they can be passed in place of a class name, which ClassKey recognises with IS_INTRESOURCE.
  ATOM nextAtom = 0xC000;
  // May name a window that no longer exists, so GetFocus and GetActiveWindow check the handle with
  // Get before returning it.
  HWND focus = 0;
  HWND active = 0;
};

Registry& Reg() {
  static Registry* r = new Registry;  // never destroyed: windows may outlive statics
  return *r;
}

std::u16string Upper(std::u16string s) {
  for (auto& c : s) c = towupper16(c);
  return s;
}

// Walks the class map without locking when given an atom, so the caller has to hold
// Registry::lock.
std::u16string ClassKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    // A class atom: find it by its number.
    auto& r = Reg();
    for (auto& [k, c] : r.classes)
      if (c->atom == (ATOM)(ULONG_PTR)name) return k;
    return u"";
  }
  return Upper(name);
}

std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
  // Done before taking the lock. Registration runs inside call_once and needs that same lock, so
  // waiting for it with the lock held could deadlock two threads.
  EnsureSystemClasses();
  auto& r = Reg();
  std::lock_guard g(r.lock);
  auto it = r.classes.find(ClassKey(name));
  return it == r.classes.end() ? nullptr : it->second;
}

// Stores its own copy of the class under the upper-cased name, which makes names unique without
// regard to case. It must not call EnsureSystemClasses, because it runs inside that function's
// call_once; RegisterClassW does so instead.
ATOM AddClass(const WindowClass& wc) {
  if (wc.name.empty() || !wc.proc || wc.wndExtra < 0 || wc.clsExtra < 0 || wc.wndExtra > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& r = Reg();
  std::lock_guard g(r.lock);
  auto key = Upper(wc.name);
  if (r.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>(wc);
  c->atom = r.nextAtom++;
  r.classes[key] = c;
  return c->atom;
}

LONG NonClientTop(const Window& w) {
  LONG t = 0;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared. Testing for
  // any bit would give a merely bordered window a caption.
  if ((w.style & WS_CAPTION) == WS_CAPTION) t += kCaptionHeight;
  return t;
}

// The width on one side. The frame styles exclude one another, with the thick frame first, while
// the extended edges are added on top: WS_THICKFRAME with WS_EX_CLIENTEDGE gives 4 + 2 = 6.
LONG Border(const Window& w) {
  LONG b = 0;
  if (w.style & WS_THICKFRAME) b += 4;
  else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME) ||
           (w.isDialog && (w.style & DS_MODALFRAME)))
    b += 3;
  else if (w.style & WS_BORDER) b += 1;
  if (w.exStyle & WS_EX_CLIENTEDGE) b += 2;
  if (w.exStyle & WS_EX_STATICEDGE) b += 1;
  return b;
}

void RemoveFromParent(Window& w) {
  if (!w.parent) return;
  auto p = Get(w.parent);
  // The parent may already have left the registry, and then there is no list to update.
  if (!p) return;
  auto& v = p->children;
  v.erase(std::remove(v.begin(), v.end(), w.hwnd), v.end());
}

// Returns false so that BOOL functions can return the call directly. Functions with other result
// types write it before a comma and a 0.
bool InvalidWindow(HWND hwnd) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  (void)hwnd;
  return false;
}

void DestroyTree(HWND hwnd);

}  // namespace

// The result keeps the Window object alive, but not its handle. After sending a message, callers
// ask again to learn whether the window still exists. An unknown handle gives null without setting
// the last error.
WindowPtr Get(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& r = Reg();
  std::lock_guard g(r.lock);
  auto it = r.windows.find(hwnd);
  return it == r.windows.end() ? nullptr : it->second;
}

std::vector<HWND> AllWindows() {
  auto& r = Reg();
  std::lock_guard g(r.lock);
  // A copy, so callers can create or destroy windows while looping. They have to check each handle
  // with Get, as it may have died meanwhile.
  return r.order;
}

std::shared_ptr<Queue> ThreadQueue() {
  // One queue per thread, created on first use. Windows share ownership of it, so it outlives its
  // thread while such a window remains.
  thread_local std::shared_ptr<Queue> q = std::make_shared<Queue>();
  return q;
}

std::u16string ToString(LPCWSTR s) {
  // A small integer passed as a string pointer is caught here before it can be dereferenced.
  if (!s || IS_INTRESOURCE(s)) return u"";
  return std::u16string(s);
}

// Gives a size with the origin at 0,0. A 100 by 100 window with WS_CAPTION has a border of 3 and a
// caption of 18, leaving 94 by 76. The result is clamped at 0 for windows smaller than their
// frame.
RECT ClientRect(const Window& w) {
  LONG b = Border(w);
  LONG cx = w.rect.right - w.rect.left - 2 * b;
  LONG cy = w.rect.bottom - w.rect.top - 2 * b - NonClientTop(w);
  if (w.vscrollShown) cx -= GetSystemMetrics(SM_CXVSCROLL);
  return RECT{0, 0, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0)};
}

POINT ClientOrigin(const Window& w) {
  // A child's rect is relative to its parent's client area, a top-level one to the screen, so the
  // origins are summed up the chain. A captioned window at 100,50 has its client origin at 103,71,
  // and a borderless child at 10,10 in it has 113,81.
  POINT p{w.rect.left + Border(w), w.rect.top + Border(w) + NonClientTop(w)};
  if (w.parent) {
    if (auto par = Get(w.parent)) {
      POINT o = ClientOrigin(*par);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

HWND ParentOrOwner(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return 0;
  return w->parent ? w->parent : w->owner;
}

void NotifyParent(HWND hwnd, WORD code) {
  auto w = Get(hwnd);
  if (!w || !w->parent) return;
  // Sent rather than posted, so the parent has handled it on return. The low word is the control
  // id, cut to 16 bits, and the high word the notification code.
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM((WORD)w->id, code), (LPARAM)hwnd);
}

bool IsVisibleTree(HWND hwnd) {
  // Each window up to the top-level one must have the style; owners are not consulted. The loop
  // ends in false if the handle or one of its ancestors is unknown.
  for (auto w = Get(hwnd); w; w = Get(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
  }
  return false;
}

bool IsEnabledTree(HWND hwnd) {
  // Follows the parents like IsVisibleTree, so a control in a disabled window counts as disabled
  // even if its own style says otherwise.
  for (auto w = Get(hwnd); w; w = Get(w->parent)) {
    if (w->style & WS_DISABLED) return false;
    if (!w->parent) return true;
  }
  return false;
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, UINT style, int wndExtra, HBRUSH background) {
  WindowClass wc;
  wc.name = name;
  wc.proc = proc;
  wc.style = style | CS_GLOBALCLASS;
  wc.wndExtra = wndExtra;
  wc.background = background;
  // Keeps UnregisterClassW from removing the class.
  wc.system = true;
  wc.cursor = LoadCursorW(0, IDC_ARROW);
  AddClass(wc);
}

void EnsureSystemClasses() {
  static std::once_flag once;
  // Runs once per process. ResetWindows leaves the classes in place, so they are there for later
  // tests too.
  std::call_once(once, [] {
    RegisterButtonClasses();
    RegisterEditClass();
    RegisterListClasses();
    RegisterHeaderClass();
    RegisterDialogClass();
  });
}

// Marks the whole window as painted. Until the next InvalidateRect, PeekMessageW makes no WM_PAINT
// for it.
void Validate(HWND hwnd) {
  if (auto w = Get(hwnd)) {
    w->invalid = false;
    w->erase = false;
    w->update = RECT{};
  }
}

namespace {

void SendDestroy(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w || w->destroying) return;
  // Set before any message goes out, so a handler that calls DestroyWindow on the same window does
  // not start a second round.
  w->destroying = true;
  auto& r = Reg();
  // Done while the parent links are still intact, since IsChild follows them. Focus is cleared
  // without a WM_KILLFOCUS.
  if (r.focus && (r.focus == hwnd || IsChild(hwnd, r.focus))) r.focus = 0;
  if (r.active == hwnd) r.active = 0;
  // Owned top-level windows go first, as they cannot outlive their owner.
  for (HWND h : AllWindows()) {
    auto o = Get(h);
    if (o && !o->parent && o->owner == hwnd) DestroyTree(h);
  }
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  // Copied because DestroyTree removes each child from the original list. The parent sees
  // WM_DESTROY while its children still exist and WM_NCDESTROY after they are gone.
  auto kids = w->children;
  for (HWND c : kids) DestroyTree(c);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
}

void DestroyTree(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w || w->destroying) return;
  // The messages have to come before the erase below, because SendMessageW finds the window
  // procedure through the registry.
  SendDestroy(hwnd);
  RemoveFromParent(*w);
  auto& r = Reg();
  {
    std::lock_guard g(r.lock);
    r.windows.erase(hwnd);
    r.order.erase(std::remove(r.order.begin(), r.order.end(), hwnd), r.order.end());
  }
  plat::internal::gdi::WindowDestroyed(hwnd);
}

}  // namespace

}  // namespace plat::internal::user

namespace plat::internal {
void ResetWindows() {
  using namespace user;
  auto& r = Reg();
  std::vector<WindowPtr> keep;
  {
    std::lock_guard g(r.lock);
    // The extra references keep the Window objects alive past the clear, so that they are released
    // only after the lock has been given up.
    for (auto& [h, w] : r.windows) keep.push_back(w);
    r.windows.clear();
    r.order.clear();
    r.focus = r.active = 0;
  }
  keep.clear();  // leftovers of an earlier test are dropped without messages
  {
    auto q = ThreadQueue();
    // Only the calling thread's queue is emptied; queues of other threads keep their messages.
    std::lock_guard g(q->lock);
    q->posted.clear();
    q->quit = false;
  }
  ResetDialogs();
  ResetMenus();
  ResetHooks();
  gdi::ResetGdi();
}
}  // namespace plat::internal

using namespace plat::internal::user;

// ---- classes ----

PLAT_API ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The built-in classes go in first, so a program class using one of their names is refused as a
  // duplicate.
  EnsureSystemClasses();
  WindowClass c;
  c.name = ToString(wc->lpszClassName);
  c.style = wc->style;
  c.proc = wc->lpfnWndProc;
  c.clsExtra = wc->cbClsExtra;
  c.wndExtra = wc->cbWndExtra;
  c.instance = wc->hInstance;
  c.icon = wc->hIcon;
  c.cursor = wc->hCursor;
  c.background = wc->hbrBackground;
  return AddClass(c);
}

PLAT_API ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // The size must match exactly. The small icon is dropped in the conversion below, as WNDCLASSW
  // has no field for it.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSW w{wc->style,     wc->lpfnWndProc, wc->cbClsExtra,    wc->cbWndExtra,   wc->hInstance,
              wc->hIcon,     wc->hCursor,     wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
  return RegisterClassW(&w);
}

PLAT_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& r = Reg();
  std::lock_guard g(r.lock);
  auto it = r.classes.find(ClassKey(className));
  // A built-in class is reported as if it did not exist.
  if (it == r.classes.end() || it->second->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& [h, w] : r.windows)
    if (w->cls == it->second) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  r.classes.erase(it);
  return TRUE;
}

PLAT_API int GetClassNameW(HWND hwnd, LPWSTR buf, int cch) {
  auto w = Get(hwnd);
  if (!w || !buf || cch <= 0) return InvalidWindow(hwnd), 0;
  // Gives the name as it was registered, not the upper-cased key.
  lstrcpynW(buf, w->cls->name.c_str(), cch);
  return lstrlenW(buf);
}

// ---- windows ----

PLAT_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                              int cx, int cy, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  auto cls = className ? FindClass(className) : nullptr;
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return 0;
  }
  // The desktop is let through by value because Get finds no window for it. It ends up as neither
  // parent nor owner.
  if (parent && !Get(parent) && parent != kDesktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if ((style & WS_CHILD) && (!parent || parent == kDesktop)) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a child needs a parent
    return 0;
  }
  // A default x sets both coordinates, whatever y holds. A default cx likewise replaces cy, giving
  // 320 by 240.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) cx = 320, cy = 240;
  auto w = std::make_shared<Window>();
  w->cls = cls;
  // Each window gets its own copy of the procedure, so replacing it through SetWindowLongPtrW
  // leaves other windows of the class alone.
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->instance = instance;
  w->extra.assign((size_t)cls->wndExtra, 0);
  w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  // Posted messages go to the thread that creates the window, whichever thread posts them.
  w->queue = ThreadQueue();
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child the menu argument is its control id. For a top-level window it is only passed on
    // in the CREATESTRUCTW.
    w->id = (UINT_PTR)menuOrId;
  } else if (parent != kDesktop) {
    w->owner = parent;
  }
  auto& r = Reg();
  {
    std::lock_guard g(r.lock);
    // Choosing the handle and storing the window happen under one lock, so two threads cannot pick
    // the same value. The window must be registered before WM_NCCREATE, or SendMessageW would not
    // find it.
    w->hwnd = r.handles.Next([&](HWND v) { return r.windows.count(v) != 0; });
    if (!w->hwnd) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    r.windows[w->hwnd] = w;
    r.order.push_back(w->hwnd);
  }
  HWND hwnd = w->hwnd;
  if (w->parent) Get(w->parent)->children.push_back(hwnd);  // later children lie below

  // Filled by position, in the order of the structure: height before width and y before x.
  CREATESTRUCTW cs{param, instance, menuOrId, parent, cy, cx, y, x, (LONG)style, windowName, className, exStyle};
  // WM_NCCREATE refuses with 0, WM_CREATE below with -1. A handler may also have destroyed the
  // window itself, which counts as failure. The error is set after DestroyWindow because that call
  // may set one of its own.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, (LPARAM)&cs) || !Get(hwnd)) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (SendMessageW(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1 || !Get(hwnd)) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (auto ww = Get(hwnd)) {
    RECT c = ClientRect(*ww);
    // Tells the window its first client size, after WM_CREATE, so that controls made there can be
    // laid out.
    SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
    if (ww->style & WS_VISIBLE) InvalidateRect(hwnd, nullptr, TRUE);
  }
  return hwnd;
}

PLAT_API BOOL DestroyWindow(HWND hwnd) {
  if (!Get(hwnd)) return InvalidWindow(hwnd);
  DestroyTree(hwnd);
  return TRUE;
}

PLAT_API BOOL IsWindow(HWND hwnd) { return Get(hwnd) != nullptr; }

PLAT_API HWND GetParent(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd), 0;
  return w->parent ? w->parent : w->owner;
}

PLAT_API HWND GetDesktopWindow(void) { return kDesktop; }

PLAT_API HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd), 0;
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  std::vector<HWND> sibs;
  if (w->parent) {
    // A parent's list runs from top to bottom, so the first sibling is the topmost. Top-level
    // windows have no such list and are taken in creation order.
    sibs = Get(w->parent)->children;
  } else {
    for (HWND h : AllWindows())
      if (auto o = Get(h); o && !o->parent) sibs.push_back(h);
  }
  auto it = std::find(sibs.begin(), sibs.end(), hwnd);
  if (it == sibs.end()) return 0;
  switch (cmd) {
    case GW_HWNDFIRST: return sibs.front();
    case GW_HWNDLAST: return sibs.back();
    case GW_HWNDNEXT: return (it + 1) == sibs.end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == sibs.begin() ? 0 : *(it - 1);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

PLAT_API BOOL IsChild(HWND parent, HWND hwnd) {
  // Follows parents only: a window is not its own child, and an owned window is not a child of its
  // owner.
  for (auto w = Get(hwnd); w && w->parent; w = Get(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

namespace {
// Depth-first over the descendants; false once the callback asked to stop.
bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  auto w = Get(parent);
  if (!w) return true;
  // Copied because the callback may destroy or reorder windows. Those gone by their turn are
  // skipped.
  auto kids = w->children;
  for (HWND c : kids) {
    if (!Get(c)) continue;
    if (!proc(c, lParam)) return false;
    if (!EnumDescendants(c, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

PLAT_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!Get(parent) || !proc) return FALSE;
  return EnumDescendants(parent, proc, lParam) ? TRUE : FALSE;
}

// ---- window data ----

namespace {

bool ExtraSlot(Window& w, int index, size_t size, BYTE** at) {
  // The negative test has to come before the cast to an unsigned type. With 8 extra bytes, index 4
  // is good for a 4-byte value but not for an 8-byte one, as 4 + 8 exceeds 8.
  if (index < 0 || (size_t)index + size > w.extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  *at = w.extra.data() + index;
  return true;
}

bool PointerIndex(const Window& w, int index) {
  return index == GWLP_WNDPROC || (w.isDialog && index == DWLP_DLGPROC);
}

LONG_PTR GetLong(HWND hwnd, int index, size_t width) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd), 0;
  // A dialog's message result, procedure and user value live in fields of Window, so these indices
  // are handled before the extra bytes.
  if (w->isDialog && index >= 0 && index <= DWLP_USER && index % 4 == 0) {
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == DWLP_DLGPROC) return (LONG_PTR)w->dlgProc;
    return w->dlgUser;
  }
  switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)(w->parent ? w->parent : w->owner);
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return (LONG_PTR)w->id;
  }
  BYTE* p;
  if (!ExtraSlot(*w, index, width, &p)) return 0;
  if (width == 4) {
    LONG v;
    // Copied bytewise because an index into the extra bytes need not be aligned.
    memcpy(&v, p, 4);
    return v;
  }
  LONG_PTR v;
  memcpy(&v, p, sizeof v);
  return v;
}

LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t width) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd), 0;
  LONG_PTR old = 0;
  if (w->isDialog && index >= 0 && index <= DWLP_USER && index % 4 == 0) {
    if (index == DWLP_MSGRESULT) old = w->msgResult, w->msgResult = value;
    else if (index == DWLP_DLGPROC) old = (LONG_PTR)w->dlgProc, w->dlgProc = (DLGPROC)value;
    else old = w->dlgUser, w->dlgUser = value;
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = (LONG_PTR)w->proc;
      // Takes effect with the next message, since SendMessageW reads the procedure for each call.
      // The old one is returned so that a replacement can pass messages on through
      // CallWindowProcW.
      w->proc = (WNDPROC)value;
      return old;
    case GWLP_HINSTANCE: old = (LONG_PTR)w->instance, w->instance = (HINSTANCE)value; return old;
    case GWL_STYLE: {
      old = (LONG)w->style;
      DWORD keep = w->style & WS_CHILD;  // a window cannot change between child and top-level
      // Only the stored bits change. No message is sent and nothing is invalidated, so the caller
      // has to request a repaint.
      w->style = ((DWORD)value & ~WS_CHILD) | keep;
      return old;
    }
    case GWL_EXSTYLE: old = (LONG)w->exStyle, w->exStyle = (DWORD)value; return old;
    case GWLP_USERDATA: old = w->userData, w->userData = value; return old;
    case GWLP_ID: old = (LONG_PTR)w->id, w->id = (UINT_PTR)value; return old;
    case GWLP_HWNDPARENT:
      // This index changes the owner of a top-level window. A child's parent cannot be replaced
      // this way.
      if (w->parent) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      old = (LONG_PTR)w->owner, w->owner = (HWND)value;
      return old;
  }
  BYTE* p;
  if (!ExtraSlot(*w, index, width, &p)) return 0;
  if (width == 4) {
    LONG o, v = (LONG)value;
    memcpy(&o, p, 4);
    // Writes four bytes only and leaves the neighbouring extra bytes alone.
    memcpy(p, &v, 4);
    return o;
  }
  memcpy(&old, p, sizeof old);
  memcpy(p, &value, sizeof value);
  return old;
}

}  // namespace

PLAT_API LONG GetWindowLongW(HWND hwnd, int index) {
  auto w = Get(hwnd);
  if (w && PointerIndex(*w, index)) {
    SetLastError(ERROR_INVALID_INDEX);  // a 64-bit pointer does not fit
    return 0;
  }
  return (LONG)GetLong(hwnd, index, 4);
}

PLAT_API LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  auto w = Get(hwnd);
  if (w && PointerIndex(*w, index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return (LONG)SetLong(hwnd, index, value, 4);
}

PLAT_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetLong(hwnd, index, sizeof(LONG_PTR)); }

PLAT_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}

PLAT_API WORD GetWindowWord(HWND hwnd, int index) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd), 0;
  BYTE* p;
  // Words are read from the extra bytes only; negative indices fail here.
  if (!ExtraSlot(*w, index, 2, &p)) return 0;
  WORD v;
  memcpy(&v, p, 2);
  return v;
}

PLAT_API WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd), 0;
  BYTE* p;
  if (!ExtraSlot(*w, index, 2, &p)) return 0;
  WORD o;
  memcpy(&o, p, 2);
  memcpy(p, &value, 2);
  return o;
}

// ---- state ----

PLAT_API BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd);
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  // Nothing changes, so no WM_ENABLE is sent. The return value says whether the window was
  // disabled before, not whether the call succeeded.
  if (enable == !wasDisabled) return wasDisabled;
  if (enable) w->style &= ~WS_DISABLED;
  else {
    w->style |= WS_DISABLED;
    HWND f = Reg().focus;
    // A disabled window must not keep the keyboard, nor may a control inside it. SetFocus(0) sends
    // WM_KILLFOCUS to the one that had it.
    if (f && (f == hwnd || IsChild(hwnd, f))) SetFocus(0);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return wasDisabled;
}

PLAT_API BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Get(hwnd);
  // Looks at the window's own style, unlike IsEnabledTree, so a control in a disabled parent still
  // reports enabled.
  return w && !(w->style & WS_DISABLED);
}

PLAT_API BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd);
  BOOL was = (w->style & WS_VISIBLE) != 0;
  // Every command other than SW_HIDE simply shows the window; minimised and maximised states are
  // not told apart.
  bool show = cmd != SW_HIDE;
  if (show == (bool)was) return was;
  SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
  // The WM_SHOWWINDOW handler may have destroyed the window. The message goes out before the style
  // changes, so the handler still sees the old state.
  if (!Get(hwnd)) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateRect(hwnd, nullptr, TRUE);
  } else {
    w->style &= ~WS_VISIBLE;
    HWND f = Reg().focus;
    if (f && (f == hwnd || IsChild(hwnd, f))) SetFocus(0);
    // The parent has to redraw the area the window covered.
    if (w->parent) InvalidateRect(w->parent, nullptr, TRUE);
  }
  return was;
}

PLAT_API BOOL IsWindowVisible(HWND hwnd) { return IsVisibleTree(hwnd); }

PLAT_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!Get(hwnd)) return InvalidWindow(hwnd);
  // Text goes through messages so that a window procedure can keep or react to its own text.
  // DefWindowProcW stores it in Window::text.
  return (BOOL)SendMessageW(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : u""));
}

PLAT_API int GetWindowTextW(HWND hwnd, LPWSTR buf, int cch) {
  if (!buf || cch <= 0) return 0;
  // Leaves a valid empty string in case the handle is bad or the window does not answer.
  buf[0] = 0;
  if (!Get(hwnd)) return InvalidWindow(hwnd), 0;
  return (int)SendMessageW(hwnd, WM_GETTEXT, (WPARAM)cch, (LPARAM)buf);
}

PLAT_API int GetWindowTextLengthW(HWND hwnd) {
  if (!Get(hwnd)) return InvalidWindow(hwnd), 0;
  return (int)SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

PLAT_API HWND SetFocus(HWND hwnd) {
  auto& r = Reg();
  if (hwnd && !Get(hwnd)) return InvalidWindow(hwnd), 0;
  if (hwnd && (!IsEnabledTree(hwnd))) return 0;
  HWND old = r.focus;
  if (old == hwnd) return old;
  // Changed before any message is sent, so GetFocus already gives the new window inside the
  // WM_KILLFOCUS handler.
  r.focus = hwnd;
  if (old && Get(old)) SendMessageW(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  // The WM_KILLFOCUS handler may have moved the focus or destroyed the window. In that case the
  // outdated WM_SETFOCUS is left out.
  if (hwnd && Get(hwnd) && r.focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

PLAT_API HWND GetFocus(void) {
  HWND f = Reg().focus;
  return Get(f) ? f : 0;
}

PLAT_API HWND GetActiveWindow(void) {
  HWND a = Reg().active;
  return Get(a) ? a : 0;
}

PLAT_API HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (hwnd && !Get(hwnd)) return InvalidWindow(hwnd), 0;
  // Only records the handle; no activation messages are sent and the focus stays where it is.
  Reg().active = hwnd;
  return old;
}

// ---- geometry ----

PLAT_API BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd);
  // Stacking order is kept for children only, in the parent's list with the topmost first. A
  // top-level window keeps its place.
  if (!(flags & SWP_NOZORDER) && w->parent) {
    auto p = Get(w->parent);
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) v.insert(v.begin(), hwnd);
    else if (after == HWND_BOTTOM) v.push_back(hwnd);
    else {
      auto it = std::find(v.begin(), v.end(), after);
      // Goes directly below the given sibling, or to the bottom if that is not a sibling.
      v.insert(it == v.end() ? v.end() : it + 1, hwnd);
    }
  }
  RECT old = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // The far edges move by the same distance before left and top are overwritten, which keeps the
    // size. With left 10, right 60 and x 30, right becomes 80 and then left 30.
    w->rect.right += x - w->rect.left;
    w->rect.bottom += y - w->rect.top;
    w->rect.left = x;
    w->rect.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    // Measured from the possibly moved corner, so the position has to be settled first.
    w->rect.right = w->rect.left + std::max(cx, 0);
    w->rect.bottom = w->rect.top + std::max(cy, 0);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // Messages and repaints follow only if the rectangle really changed; a pure change of stacking
  // order sends none.
  if (!EqualRect(&old, &w->rect)) {
    WINDOWPOS wp{hwnd, after, (int)w->rect.left, (int)w->rect.top, (int)(w->rect.right - w->rect.left),
                 (int)(w->rect.bottom - w->rect.top), flags};
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
    // The handler may have destroyed the window. If not, WM_MOVE and WM_SIZE follow, each only if
    // its part changed.
    if (!Get(hwnd)) return TRUE;
    if (old.left != w->rect.left || old.top != w->rect.top)
      SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    if (old.right - old.left != w->rect.right - w->rect.left ||
        old.bottom - old.top != w->rect.bottom - w->rect.top) {
      RECT c = ClientRect(*w);
      SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
    }
    if (!(flags & SWP_NOREDRAW)) {
      InvalidateRect(hwnd, nullptr, TRUE);
      // The parent shows through where the child used to be.
      if (w->parent) InvalidateRect(w->parent, nullptr, TRUE);
    }
  }
  return TRUE;
}

PLAT_API BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  // SWP_NOZORDER makes the 0 passed as the window to insert after irrelevant.
  return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

PLAT_API BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  auto w = Get(hwnd);
  if (!rect) return FALSE;
  if (!w) {
    if (hwnd == kDesktop) {
      *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      return TRUE;
    }
    return InvalidWindow(hwnd);
  }
  *rect = w->rect;
  if (w->parent) {
    // A child's rect is stored relative to its parent's client area and is converted to screen
    // coordinates here.
    POINT o = ClientOrigin(*Get(w->parent));
    OffsetRect(rect, o.x, o.y);
  }
  return TRUE;
}

PLAT_API BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  auto w = Get(hwnd);
  if (!w) {
    if (hwnd == kDesktop) return GetWindowRect(hwnd, rect);
    return InvalidWindow(hwnd);
  }
  *rect = ClientRect(*w);
  return TRUE;
}

PLAT_API BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  auto w = Get(hwnd);
  if (!w || !pt) return InvalidWindow(hwnd);
  POINT o = ClientOrigin(*w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

PLAT_API BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  auto w = Get(hwnd);
  if (!w || !pt) return InvalidWindow(hwnd);
  POINT o = ClientOrigin(*w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

PLAT_API int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  // A null or desktop handle keeps the origin 0,0, so its coordinates are screen coordinates.
  POINT a{0, 0}, b{0, 0};
  if (from && from != kDesktop) {
    auto w = Get(from);
    if (!w) return InvalidWindow(from), 0;
    a = ClientOrigin(*w);
  }
  if (to && to != kDesktop) {
    auto w = Get(to);
    if (!w) return InvalidWindow(to), 0;
    b = ClientOrigin(*w);
  }
  // The offset between the two client origins. From a window with origin 103,71 to the screen it
  // is 103,71, so the point 5,5 becomes 108,76.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < count; ++i) pts[i].x += dx, pts[i].y += dy;
  // Packs the offset with x in the low and y in the high word, each cut to 16 bits. With null
  // points the caller gets just this offset.
  return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

PLAT_API int GetScrollPos(HWND hwnd, int bar) {
  auto w = Get(hwnd);
  if (!w || bar != SB_VERT) return 0;
  return w->vscroll;
}

PLAT_API int SetScrollPos(HWND hwnd, int bar, int pos, BOOL) {
  auto w = Get(hwnd);
  if (!w || bar != SB_VERT) return 0;
  int old = w->vscroll;
  // Stored as given: not clamped to a range, and without a message or repaint.
  w->vscroll = pos;
  return old;
}

// ---- painting state ----

PLAT_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto w = Get(hwnd);
  if (!w) return hwnd ? InvalidWindow(hwnd) : FALSE;
  RECT c = ClientRect(*w);
  RECT r = c;
  // A rectangle wholly outside the client area leaves nothing to paint, which still counts as
  // success.
  if (rect && !IntersectRect(&r, rect, &c)) return TRUE;
  // Keeps a single bounding rectangle: 0,0,10,10 joined with 20,20,30,30 becomes 0,0,30,30,
  // including the gap between them.
  if (w->invalid) UnionRect(&w->update, &w->update, &r);
  else w->update = r;
  w->invalid = true;
  // Once requested, erasing stays pending until Validate, even if a later call passes FALSE.
  if (erase) w->erase = true;
  return TRUE;
}

PLAT_API BOOL ValidateRect(HWND hwnd, const RECT*) {
  if (!Get(hwnd)) return InvalidWindow(hwnd);
  // The rectangle argument is ignored and the whole window is validated.
  Validate(hwnd);
  return TRUE;
}

PLAT_API BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd);
  if (rect) *rect = w->invalid ? w->update : RECT{};
  return w->invalid;
}

PLAT_API BOOL UpdateWindow(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return InvalidWindow(hwnd);
  // The lambda receives itself as an argument so that it can recurse into the children. Each
  // window paints before its children.
  auto paint = [](HWND h, auto& self) -> void {
    auto x = Get(h);
    if (!x) return;
    if (x->invalid && IsVisibleTree(h)) {
      SendMessageW(h, WM_PAINT, 0, 0);
      // Clears the mark even if the handler did not call BeginPaint.
      Validate(h);
    }
    // Looked up again because painting may have destroyed the window.
    if (auto y = Get(h)) {
      auto kids = y->children;
      for (HWND c : kids) self(c, self);
    }
  };
  paint(hwnd, paint);
  return TRUE;
}

// ---- messages ----

PLAT_API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

PLAT_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The procedure runs directly on the calling thread, whichever thread made the window. The local
  // reference keeps the Window object alive even if the handler destroys it.
  WNDPROC proc = w->proc;
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

PLAT_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> q;
  if (!hwnd) {
    // Without a window the message belongs to the calling thread. DispatchMessageW ignores such
    // messages, so the loop has to deal with them itself.
    q = ThreadQueue();
  } else {
    auto w = Get(hwnd);
    if (!w) return InvalidWindow(hwnd);
    q = w->queue;
  }
  MSG m{hwnd, msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
  std::lock_guard g(q->lock);
  q->posted.push_back(m);
  return TRUE;
}

PLAT_API void PostQuitMessage(int exitCode) {
  auto q = ThreadQueue();
  std::lock_guard g(q->lock);
  // A flag and not a queued message, so WM_QUIT comes out only when no matching posted message is
  // left.
  q->quit = true;
  q->quitCode = exitCode;
}

namespace {

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  // A handle of 0 accepts every message, and -1 only those without a window. Both limits at 0 mean
  // no filter on the message number.
  if (hwnd && hwnd != (HWND)-1 && m.hwnd != hwnd) return false;
  if (hwnd == (HWND)-1 && m.hwnd) return false;
  if ((lo || hi) && (m.message < lo || m.message > hi)) return false;
  return true;
}

}  // namespace

// Posted messages come first, then WM_QUIT, then WM_PAINT, so painting waits until the rest is
// done.
PLAT_API BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) return FALSE;
  auto q = ThreadQueue();
  {
    std::lock_guard g(q->lock);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
      *msg = *it;
      // The erase invalidates the iterator, so the function has to return right away.
      if (removeMsg & PM_REMOVE) q->posted.erase(it);
      return TRUE;
    }
    if (q->quit && (!(filterMin || filterMax) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
      *msg = MSG{0, WM_QUIT, (WPARAM)q->quitCode, 0, GetTickCount(), {}};
      // WM_QUIT is delivered once when removed. Its window filter is not checked, only the message
      // range.
      if (removeMsg & PM_REMOVE) q->quit = false;
      return TRUE;
    }
  }
  // WM_PAINT is made up from the windows' invalid marks and is not queued, so PM_REMOVE does not
  // use it up. It comes back until the window is validated.
  if (!(filterMin || filterMax) || (WM_PAINT >= filterMin && WM_PAINT <= filterMax)) {
    for (HWND h : AllWindows()) {
      auto w = Get(h);
      // Only windows of this thread are served, and hidden ones keep their mark until they are
      // shown.
      if (!w || !w->invalid || w->queue != q || !IsVisibleTree(h)) continue;
      if (hwnd && hwnd != h) continue;
      *msg = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {}};
      return TRUE;
    }
  }
  return FALSE;
}

PLAT_API BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return FALSE;
  // Does not block. After each successful step the queue is tried again. When no step is left,
  // WM_QUIT with code 0 is returned so that the program's loop ends.
  for (;;) {
    if (PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
    // Nothing will arrive by itself: let the test's steps act, else give up.
    if (!RunStep(plat::ui::ActiveModalDialog())) {
      *msg = MSG{0, WM_QUIT, 0, 0, GetTickCount(), {}};
      return FALSE;
    }
  }
}

PLAT_API BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WCHAR c = 0;
  UINT vk = (UINT)msg->wParam;
  // Only these keys, digits and letters give a character. Letters come out in lower case, as Shift
  // is not looked at: the B key gives 'b'.
  if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE) c = (WCHAR)vk;
  else if (vk >= '0' && vk <= '9') c = (WCHAR)vk;
  else if (vk >= 'A' && vk <= 'Z') c = (WCHAR)(vk - 'A' + 'a');
  if (!c || !msg->hwnd) return FALSE;
  auto w = Get(msg->hwnd);
  if (!w) return FALSE;
  // The character is read before any later input, as the keyboard driver would.
  std::lock_guard g(w->queue->lock);
  w->queue->posted.push_front(MSG{msg->hwnd, WM_CHAR, c, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

PLAT_API LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (!Get(msg->hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
               (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
  // A disabled or hidden window receives no input, as the user cannot reach it.
  if (input && (!IsEnabledTree(msg->hwnd) || !IsVisibleTree(msg->hwnd))) return 0;
  LRESULT r = SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // Without this, a procedure that ignores WM_PAINT would be sent it again without end. Validate
  // copes with a window destroyed during the message.
  if (msg->message == WM_PAINT) Validate(msg->hwnd);
  return r;
}

PLAT_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto cs = (const CREATESTRUCTW*)lParam;
      // The creation text is stored here, so a procedure that handles WM_NCCREATE without passing
      // it on starts with no text.
      if (cs) w->text = ToString(cs->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = ToString((LPCWSTR)lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: {
      auto buf = (LPWSTR)lParam;
      int cch = (int)wParam;
      if (!buf || cch <= 0) return 0;
      lstrcpynW(buf, w->text.c_str(), cch);
      return lstrlenW(buf);
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      // Nothing is drawn; the pair only carries out the paint protocol.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = w->cls->background;
      // Without a class brush the background is left as it is, and 0 reports that it was not
      // erased.
      if (!b) return 0;
      RECT rc = ClientRect(*w);
      FillRect((HDC)wParam, &rc, b);
      return 1;
    }
    // Sets the colours in the control's device context and returns the brush for its background.
    // Edit and list boxes below use the window colour instead of the button face.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor((HDC)wParam, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
      return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor((HDC)wParam, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor((HDC)wParam, GetSysColor(COLOR_WINDOW));
      return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_CONTEXTMENU carries screen coordinates, while the mouse message has client ones.
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_CONTEXTMENU:
      // Travels up through the parents until one handles it. wParam still names the window that
      // was clicked.
      if (w->parent) return SendMessageW(w->parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
  }
  return 0;
}

PLAT_API BOOL MessageBeep(UINT) { return TRUE; }

PLAT_API void InitCommonControls(void) { EnsureSystemClasses(); }

PLAT_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  EnsureSystemClasses();
  // The classes are registered even if the structure is missing or has the wrong size; only the
  // result differs.
  return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

// ---- reading windows in tests ----

namespace plat::ui {

std::u16string ClassOf(HWND hwnd) {
  auto w = Get(hwnd);
  return w ? w->cls->name : u"";
}

std::u16string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  // One extra unit leaves room for the terminator. The string is then cut to the length the window
  // really copied.
  std::u16string s((size_t)n + 1, 0);
  int got = GetWindowTextW(hwnd, s.data(), n + 1);
  s.resize((size_t)std::max(got, 0));
  return s;
}

std::vector<HWND> Children(HWND hwnd) {
  auto w = Get(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

size_t WindowCount() {
  auto& r = Reg();
  std::lock_guard g(r.lock);
  return r.windows.size();
}

void Pump() {
  MSG m;
  // A bound on the number of messages, so windows that keep posting to each other cannot hang a
  // test.
  for (int guard = 0; guard < 1000000; ++guard) {
    if (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage((int)m.wParam);  // left for the program's own loop
        return;
      }
      HWND dlg = ActiveModalDialog();
      // The active modal dialog sees the message first. If it takes it, the message is neither
      // translated nor dispatched.
      if (!dlg || !IsDialogMessageW(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    // The queue is empty. Unlike GetMessageW, this runs no further steps.
    return;
  }
}

}  // namespace plat::ui
