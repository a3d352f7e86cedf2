// Menus, pop-up menus and message boxes. Nothing is shown: TrackPopupMenu and
// MessageBoxW ask the hooks that tests set, and record every call.
#include <plat/win32.h>

#include <map>

#include "base/handles.h"
#include "user/user_internal.h"

using namespace plat::internal::user;

namespace {

// Insert checks this limit per menu, not per menu tree, so a menu with 4096 items refuses the next
// one while its sub-menus still have room.
constexpr int kMaxItems = 4096;

struct Item {
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
  // Stays 0 for a popup item, whose third argument to Insert is a menu handle instead of a command
  // id.
  UINT id = 0;
  // A handle and not a pointer, so it has to be looked up with Find each time. Destroy follows it,
  // which makes the sub-menu part of its parent's lifetime.
  HMENU sub = 0;
  std::u16string text;
};

struct Menu {
  std::vector<Item> items;
};

// State shared by the menu calls and the test hooks. The mutex is recursive because locked
// functions call one another: InsertMenuW holds it while calling Insert, and GetMenuState while
// calling GetMenuItemCount.
struct Menus {
  std::recursive_mutex lock;
  // Map nodes stay in place, so a Menu pointer from Find survives the creation or removal of other
  // menus, but not the erasure of its own entry.
  std::map<HMENU, Menu> menus;
  plat::internal::HandleRange handles{plat::internal::kMenuHandles};
  plat::ui::MessageBoxHook boxHook;
  std::vector<plat::ui::MessageBoxCall> boxes;
  plat::ui::PopupMenuHook menuHook;
  std::vector<plat::ui::PopupMenuCall> popups;
};

Menus& M() {
  // Allocated once and not deleted, so menu calls made while statics are being destroyed still
  // find valid state.
  static Menus* m = new Menus;
  return *m;
}

// Takes no lock itself. The caller holds Menus::lock, and may use the returned pointer only while
// holding it. A miss sets the last error, so callers can simply return their failure value.
Menu* Find(HMENU h) {
  auto& m = M();
  auto it = m.menus.find(h);
  if (it == m.menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &it->second;
}

HMENU NewMenu() {
  auto& m = M();
  std::lock_guard g(m.lock);
  // The callback tells the handle range which values are taken, so a live menu's handle is not
  // handed out again. A zero result means no handle could be had.
  HMENU h = m.handles.Next([&](HMENU v) { return m.menus.count(v) != 0; });
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  m.menus[h] = Menu{};
  return h;
}

// The item by position, or by command id searched through the sub-menus.
Item* Locate(HMENU h, UINT item, UINT flags, HMENU* owner = nullptr, size_t* pos = nullptr) {
  Menu* menu = Find(h);
  if (!menu) return nullptr;
  // A position refers to this one menu and does not descend. A position past the end returns null
  // without setting the last error.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = h;
    if (pos) *pos = item;
    return &menu->items[item];
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    Item& it = menu->items[i];
    // Popups and separators are passed over, as neither can be a command, even if the stored id
    // happens to match.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = h;
      if (pos) *pos = i;
      return &it;
    }
    // The search is depth-first, so with duplicate ids the earliest in reading order wins. In a
    // menu holding a popup with command 7 and then its own command 7, the one inside the popup is
    // found, and owner is set to the sub-menu.
    if (it.sub)
      if (Item* found = Locate(it.sub, item, flags, owner, pos)) return found;
  }
  return nullptr;
}

void Destroy(HMENU h) {
  auto& m = M();
  auto it = m.menus.find(h);
  if (it == m.menus.end()) return;
  // The items are moved out and the entry erased before recursing. A handle met a second time is
  // then already missing and the recursion stops there.
  auto items = std::move(it->second.items);
  m.menus.erase(it);
  for (auto& i : items)
    if (i.sub) Destroy(i.sub);
}

// Both appending and inserting end here. The index is clamped to the item count, so (size_t)-1
// means append: with three items it becomes 3.
bool Insert(HMENU h, size_t at, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Menu* menu = Find(h);
  if (!menu) return false;
  if (menu->items.size() >= (size_t)kMaxItems) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  Item it;
  // Request bits such as MF_BYPOSITION are dropped, because GetMenuState and MenuItems return the
  // stored flags as they are.
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
  if (flags & MF_POPUP) {
    it.sub = (HMENU)idOrPopup;
    // The sub-menu has to exist before it is attached. Find has set the error if it does not.
    if (!Find(it.sub)) return false;
  } else {
    it.id = (UINT)idOrPopup;
  }
  if (!(flags & MF_SEPARATOR)) it.text = ToString(text);
  if (at > menu->items.size()) at = menu->items.size();
  menu->items.insert(menu->items.begin() + (long)at, it);
  return true;
}

// Builds one level of a menu template; pos moves past it.
bool Build(HMENU h, const std::vector<RES_MENUITEM>& t, size_t& pos) {
  while (pos < t.size()) {
    const RES_MENUITEM& r = t[pos++];
    if (r.flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (!Build(sub, t, pos)) return false;
      if (!Insert(h, (size_t)-1, MF_POPUP | (r.flags & (MF_GRAYED | MF_DISABLED)), (UINT_PTR)sub, r.text)) return false;
    } else {
      if (!Insert(h, (size_t)-1, r.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR), r.id, r.text))
        return false;
    }
    // Tested after the insertion, because the entry carrying MF_END is itself the last item of the
    // level.
    if (r.flags & MF_END) return true;
  }
  // The list ran out before an MF_END, so the template is malformed. An empty template ends here
  // too.
  return false;
}

}  // namespace

namespace plat::internal::user {
void ResetMenus() {
  auto& m = M();
  std::lock_guard g(m.lock);
  m.menus.clear();
}
// Clears the recorded calls together with the hooks, so a reference obtained from MessageBoxes or
// PopupMenus then sees an empty list.
void ResetHooks() {
  auto& m = M();
  std::lock_guard g(m.lock);
  m.boxHook = nullptr;
  m.menuHook = nullptr;
  m.boxes.clear();
  m.popups.clear();
}
}  // namespace plat::internal::user

PLAT_API HMENU CreateMenu(void) { return NewMenu(); }
PLAT_API HMENU CreatePopupMenu(void) { return NewMenu(); }

PLAT_API BOOL DestroyMenu(HMENU menu) {
  auto& m = M();
  std::lock_guard g(m.lock);
  if (!Find(menu)) return FALSE;
  // Takes the attached sub-menus with it, so their handles become invalid as well.
  Destroy(menu);
  return TRUE;
}

PLAT_API HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  auto t = plat::res::FindMenu(instance, name);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  std::vector<RES_MENUITEM> copy = *t;
  HMENU h = CreateMenu();
  size_t pos = 0;
  if (!Build(h, copy, pos)) {
    DestroyMenu(h);
    // Set after the clean-up so that it replaces whatever error a failing Insert left behind.
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  return h;
}

PLAT_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  return Insert(menu, (size_t)-1, flags, idOrPopup, text);
}

PLAT_API BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  auto& m = M();
  std::lock_guard g(m.lock);
  if (flags & MF_BYPOSITION) return Insert(menu, position == 0xFFFFFFFFu ? (size_t)-1 : position, flags, idOrPopup, text);
  HMENU owner = 0;
  size_t pos = 0;
  // By command, the new item goes in front of the one found, in whichever sub-menu holds it. If
  // the id is unknown, the item is appended to the menu that was passed in.
  if (!Locate(menu, position, MF_BYCOMMAND, &owner, &pos)) return Insert(menu, (size_t)-1, flags, idOrPopup, text);
  return Insert(owner, pos, flags, idOrPopup, text);
}

namespace {
BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
  auto& m = M();
  std::lock_guard g(m.lock);
  HMENU owner = 0;
  size_t pos = 0;
  if (!Locate(menu, position, flags, &owner, &pos)) return FALSE;
  Menu* o = Find(owner);
  // Read before the erase, which destroys the item and its copy of the handle.
  HMENU sub = o->items[pos].sub;
  o->items.erase(o->items.begin() + (long)pos);
  // DeleteMenu destroys the sub-menu too. RemoveMenu only detaches it, so its handle stays valid
  // and the caller still has to destroy it.
  if (destroySub && sub) Destroy(sub);
  return TRUE;
}
}  // namespace

PLAT_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }
PLAT_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }

PLAT_API HMENU GetSubMenu(HMENU menu, int position) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Menu* me = Find(menu);
  if (!me || position < 0 || (size_t)position >= me->items.size()) return 0;
  return me->items[(size_t)position].sub;
}

PLAT_API int GetMenuItemCount(HMENU menu) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Menu* me = Find(menu);
  return me ? (int)me->items.size() : -1;
}

PLAT_API UINT GetMenuItemID(HMENU menu, int position) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Menu* me = Find(menu);
  if (!me || position < 0 || (size_t)position >= me->items.size()) return 0xFFFFFFFFu;
  const Item& it = me->items[(size_t)position];
  // A popup has no command id and gives the same value as a bad position.
  return it.sub ? 0xFFFFFFFFu : it.id;
}

PLAT_API UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Item* it = Locate(menu, item, flags);
  if (!it) return 0xFFFFFFFFu;
  // For a popup the item count sits above the low byte: a sub-menu with three items adds 0x300 to
  // the flags.
  if (it->sub) return it->flags | (UINT)(GetMenuItemCount(it->sub) << 8);
  return it->flags;
}

PLAT_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR buf, int cch, UINT flags) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Item* it = Locate(menu, item, flags);
  if (!it) return 0;
  // Without a usable buffer the full text length is returned, so a caller can measure first.
  if (!buf || cch <= 0) return (int)it->text.size();
  // The count includes the terminator: "Open" with cch 3 is copied as "Op", and 2 is returned.
  lstrcpynW(buf, it->text.c_str(), cch);
  return lstrlenW(buf);
}

PLAT_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Item* it = Locate(menu, item, enable & MF_BYPOSITION);
  if (!it) return -1;
  BOOL old = (BOOL)(it->flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced at once, so passing neither enables the item. The old pair is returned,
  // and -1 stands for an item that was not found.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

PLAT_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  auto& m = M();
  std::lock_guard g(m.lock);
  Item* it = Locate(menu, item, check & MF_BYPOSITION);
  if (!it) return 0xFFFFFFFFu;
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

PLAT_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  plat::ui::PopupMenuCall call{owner, flags, x, y, plat::ui::MenuItems(menu), 0};
  {
    auto& m = M();
    std::lock_guard g(m.lock);
    if (!Find(menu)) return FALSE;
  }
  SendMessageW(owner, WM_INITMENUPOPUP, (WPARAM)menu, 0);
  // Read again because the owner may have changed the menu while handling WM_INITMENUPOPUP. The
  // recorded call shows the menu as the hook sees it.
  call.items = plat::ui::MenuItems(menu);
  plat::ui::PopupMenuHook hook;
  {
    auto& m = M();
    std::lock_guard g(m.lock);
    // Copied under the lock and called outside it, so other threads are not blocked meanwhile and
    // the hook may replace itself while it runs.
    hook = m.menuHook;
  }
  UINT chosen = hook ? hook(owner, menu, flags, x, y) : 0;
  // Only an enabled command of the menu can be chosen.
  if (chosen) {
    auto& m = M();
    std::lock_guard g(m.lock);
    // Looked up only after the hook has returned, since the hook may have altered the menu.
    // Commands in sub-menus count as well.
    Item* it = Locate(menu, chosen, MF_BYCOMMAND);
    if (!it || (it->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
  }
  call.result = chosen;
  {
    auto& m = M();
    std::lock_guard g(m.lock);
    // A menu closed without a choice is recorded too, with result 0. The result stored is the one
    // left after the check above.
    m.popups.push_back(call);
  }
  // With TPM_RETURNCMD the return value is the command itself and no message is posted. Otherwise
  // WM_COMMAND is posted, so the owner gets it from its message loop after this call has returned.
  if (flags & TPM_RETURNCMD) return (BOOL)chosen;
  if (chosen && !(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

// ---- message boxes ----

namespace {

int DefaultAnswer(UINT type) {
  // Rows follow the MB_ type values from MB_OK to MB_RETRYCANCEL, columns the button order. A 0
  // marks a button the box lacks.
  static const int buttons[6][3] = {{IDOK, 0, 0},        {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
                                    {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},     {IDRETRY, IDCANCEL, 0}};
  UINT set = type & MB_TYPEMASK;
  if (set > 5) set = 0;
  // Turns the default-button bits into a column: MB_YESNO with MB_DEFBUTTON2 gives row 4, column
  // 1, which is IDNO. A default pointing at a missing button falls back to the first.
  UINT def = (type & MB_DEFMASK) >> 8;
  if (def > 2 || !buttons[set][def]) def = 0;
  return buttons[set][def];
}

bool Offers(UINT type, int answer) {
  UINT set = type & MB_TYPEMASK;
  switch (set) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
  }
  return answer == IDOK;
}

}  // namespace

PLAT_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if ((type & MB_TYPEMASK) > MB_RETRYCANCEL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only a null caption is replaced by "Error"; an empty one stays empty.
  std::u16string t = ToString(text), c = caption ? ToString(caption) : u"Error";
  plat::ui::MessageBoxHook hook;
  {
    auto& m = M();
    std::lock_guard g(m.lock);
    hook = m.boxHook;
  }
  int answer = hook ? hook(owner, t, c, type) : DefaultAnswer(type);
  // An answer the box does not offer is taken as its default button.
  if (!Offers(type, answer)) answer = DefaultAnswer(type);
  auto& m = M();
  std::lock_guard g(m.lock);
  // Recorded once the answer is known, so a box opened from inside the hook appears before the one
  // that caused it.
  m.boxes.push_back(plat::ui::MessageBoxCall{owner, t, c, type, answer});
  return answer;
}

PLAT_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::u16string t = plat::AnsiToWide(text ? text : ""), c = plat::AnsiToWide(caption ? caption : "");
  // A null caption is passed on as null so that MessageBoxW still supplies its default title.
  return MessageBoxW(owner, t.c_str(), caption ? c.c_str() : nullptr, type);
}

namespace plat::ui {

void SetMessageBoxHook(MessageBoxHook hook) {
  auto& m = M();
  std::lock_guard g(m.lock);
  m.boxHook = std::move(hook);
}

// Refers to the live list, not a copy. Later boxes add to it, and that may move its elements, so
// don't keep pointers into it.
const std::vector<MessageBoxCall>& MessageBoxes() { return M().boxes; }

void SetPopupMenuHook(PopupMenuHook hook) {
  auto& m = M();
  std::lock_guard g(m.lock);
  m.menuHook = std::move(hook);
}

const std::vector<PopupMenuCall>& PopupMenus() { return M().popups; }

// Copies one level only. A popup appears with id 0 and its MF_POPUP flag, and its sub-menu has to
// be asked for separately.
std::vector<MenuItemInfo> MenuItems(HMENU menu) {
  auto& m = M();
  std::lock_guard g(m.lock);
  std::vector<MenuItemInfo> out;
  Menu* me = Find(menu);
  if (!me) return out;
  for (auto& it : me->items) out.push_back(MenuItemInfo{it.sub ? 0 : it.id, it.flags, it.text});
  return out;
}

// Sub-menus are entries of their own and are counted as well.
size_t MenuCount() {
  auto& m = M();
  std::lock_guard g(m.lock);
  return m.menus.size();
}

}  // namespace plat::ui
