// The resource registry: modules register copies of their string tables, menus, icons
// and dialog templates; LoadStringW/LoadMenuW/LoadIconW and the dialog functions read
// them back by instance handle and id.
#include <plat/win32.h>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "base/handles.h"
#include "user/user_internal.h"

namespace {

// Upper bound that PlatAddDialog puts on a template's item count before it copies anything.
constexpr UINT kMaxDialogItems = 1024;
constexpr UINT kMaxMenuItems = 4096;

// An owned copy of a registered template. dlg.items points into items, and the string pointers
// point into texts, so a copied StoredDialog would still refer to the first one's storage. It is
// therefore kept behind a unique_ptr and never copied.
struct StoredDialog {
  RES_DIALOG dlg{};
  std::vector<RES_DLGITEM> items;
  std::deque<std::u16string> texts;  // owns every string the template points to
};

struct StoredMenu {
  std::vector<RES_MENUITEM> items;
  std::deque<std::u16string> texts;
};

// An icon here is only its identity and size; there are no pixels. IconId and IconSize read these
// fields back.
struct Icon {
  HINSTANCE instance;
  UINT id;
  SIZE size;
};

struct Resources {
  // Recursive because LoadIconW calls AddIcon while it already holds the lock.
  std::recursive_mutex lock;
  std::map<std::pair<HINSTANCE, UINT>, std::u16string> strings;
  // Texts handed out by pointer (LoadStringW with cch 0). The caller keeps such a
  // pointer as it would one into a loaded module, so it must survive the string being
  // replaced or removed: these copies are never freed. One copy per distinct text keeps
  // them bounded by the texts the modules have.
  std::set<std::u16string> handedOut;
  std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<StoredMenu>> menus;
  std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<StoredDialog>> dialogs;
  // Two indexes over the same icons: iconByKey finds the handle for an instance and id, icons
  // finds the data for a handle. AddIcon and PlatRemoveResources must change both together.
  std::map<std::pair<HINSTANCE, UINT>, HICON> iconByKey;
  std::map<HICON, Icon> icons;
  plat::internal::HandleRange handles{plat::internal::kIconHandles};
};

// The registry is allocated once and never deleted, so calls made while static objects are being
// destroyed still find it.
Resources& Res() {
  static Resources* r = new Resources;
  return *r;
}

// Copies a string into store and returns a pointer to the copy. The store must be a deque: adding
// at its end leaves existing elements where they are, while a growing vector would move the
// strings and could break pointers already handed out.
LPCWSTR Keep(std::deque<std::u16string>& store, LPCWSTR s) {
  if (!s) return nullptr;
  if (IS_INTRESOURCE(s)) return s;  // an atom or ordinal stays as it is
  store.emplace_back(s);
  return store.back().c_str();
}

// Turns a resource name into a numeric id, accepting an integer resource or a "#" followed by
// decimal digits. "#123" gives 123; "#", "#12a" and "#65536" fail, as does a plain name, since
// resources are stored by number only. On failure *id may or may not have been written, so callers
// must check the result first.
bool IdOf(LPCWSTR name, UINT* id) {
  if (!name) return false;
  if (IS_INTRESOURCE(name)) {
    *id = (UINT)(ULONG_PTR)name;
    return true;
  }
  // "#123" names an ordinal as well.
  if (name[0] != u'#' || !name[1]) return false;
  UINT v = 0;
  for (const WCHAR* p = name + 1; *p; ++p) {
    // Testing v before it grows keeps it from overflowing on a long digit string: once it passes
    // 0xFFFF, the next digit ends the loop with a failure.
    if (*p < u'0' || *p > u'9' || v > 0xFFFF) return false;
    v = v * 10 + (UINT)(*p - u'0');
  }
  *id = v;
  return v <= 0xFFFF;
}

// Registers an icon or updates it. Adding the same instance and id again changes only the size and
// returns the same handle, so handles that callers already hold stay valid. Returns 0 when no
// handle can be had.
HICON AddIcon(HINSTANCE instance, UINT id, int cx, int cy) {
  auto& r = Res();
  std::lock_guard g(r.lock);
  auto key = std::make_pair(instance, id);
  auto it = r.iconByKey.find(key);
  if (it != r.iconByKey.end()) {
    r.icons[it->second].size = SIZE{cx, cy};
    return it->second;
  }
  // The callback tells the range which values are still in use, so a live icon's handle is not
  // given out twice.
  HICON h = r.handles.Next([&](HICON v) { return r.icons.count(v) != 0; });
  if (!h) return 0;
  r.icons[h] = Icon{instance, id, SIZE{cx, cy}};
  r.iconByKey[key] = h;
  return h;
}

}  // namespace

// Adds or replaces strings one by one. When an id occurs twice, the later text wins. A null array
// is accepted only with a count of 0.
PLAT_API BOOL PlatAddStrings(HINSTANCE instance, const RES_STRING* strings, UINT count) {
  if (!strings && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& r = Res();
  std::lock_guard g(r.lock);
  for (UINT i = 0; i < count; ++i) r.strings[{instance, strings[i].id}] = plat::internal::user::ToString(strings[i].text);
  return TRUE;
}

// Checks the whole item list before touching the registry, so a rejected menu leaves one
// registered earlier under the same id in place.
PLAT_API BOOL PlatAddMenu(HINSTANCE instance, UINT id, const RES_MENUITEM* items, UINT count) {
  if (!items || !count || count > kMaxMenuItems) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The nesting must close: every level ends with MF_END, and nothing follows the end.
  // Each open level remembers whether its pop-up item was the last of its own level.
  std::vector<bool> open{false};
  for (UINT i = 0; i < count; ++i) {
    if (open.empty()) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    if (items[i].flags & MF_POPUP) {
      // Take a last pop-up (MF_POPUP with MF_END) holding one item marked MF_END. The pop-up makes
      // open {false, true}; the inner item pops true, goes on to pop false and stops. The stack is
      // now empty, so the list is complete.
      open.push_back((items[i].flags & MF_END) != 0);
      continue;
    }
    if (items[i].flags & MF_END) {
      // One MF_END can close several levels: closing a level whose pop-up was itself the last item
      // closes the level above too.
      while (!open.empty()) {
        bool parentEnds = open.back();
        open.pop_back();
        if (!parentEnds) break;
      }
    }
  }
  if (!open.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto m = std::make_unique<StoredMenu>();
  for (UINT i = 0; i < count; ++i) m->items.push_back(RES_MENUITEM{items[i].flags, items[i].id, Keep(m->texts, items[i].text)});
  auto& r = Res();
  // The copy is built before the lock is taken, so the lock covers only the swap. Replacing an
  // entry destroys the old StoredMenu and ends the life of pointers FindMenu gave out for it.
  std::lock_guard g(r.lock);
  r.menus[{instance, id}] = std::move(m);
  return TRUE;
}

PLAT_API BOOL PlatAddIcon(HINSTANCE instance, UINT id, int cx, int cy) {
  if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return AddIcon(instance, id, cx, cy) != 0;
}

PLAT_API BOOL PlatAddDialog(HINSTANCE instance, UINT id, const RES_DIALOG* dialog) {
  if (!dialog || (dialog->count && !dialog->items) || dialog->count > kMaxDialogItems) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto d = std::make_unique<StoredDialog>();
  // The struct copy still holds the caller's pointers; the caption, font name and item array are
  // redirected to owned copies below.
  d->dlg = *dialog;
  d->dlg.caption = Keep(d->texts, dialog->caption);
  d->dlg.fontName = Keep(d->texts, dialog->fontName);
  for (UINT i = 0; i < dialog->count; ++i) {
    RES_DLGITEM it = dialog->items[i];
    it.className = Keep(d->texts, it.className);
    it.text = Keep(d->texts, it.text);
    d->items.push_back(it);
  }
  // Taken only after the last push_back, since a growing vector moves its items.
  d->dlg.items = d->items.data();
  auto& r = Res();
  std::lock_guard g(r.lock);
  r.dialogs[{instance, id}] = std::move(d);
  return TRUE;
}

// Drops what one instance registered, including its icon handles. handedOut is left alone, because
// pointers from LoadStringW must outlive the module's strings.
PLAT_API void PlatRemoveResources(HINSTANCE instance) {
  auto& r = Res();
  std::lock_guard g(r.lock);
  // A generic lambda, because the maps share the key type but differ in their values. erase
  // returns the next iterator, so the loop never steps from an erased element.
  auto drop = [instance](auto& m) {
    for (auto it = m.begin(); it != m.end();) it = it->first.first == instance ? m.erase(it) : std::next(it);
  };
  drop(r.strings);
  drop(r.menus);
  drop(r.dialogs);
  drop(r.iconByKey);
  // This map is keyed by handle, so the instance has to be read from the value instead of the key.
  for (auto it = r.icons.begin(); it != r.icons.end();)
    it = it->second.instance == instance ? r.icons.erase(it) : std::next(it);
}

PLAT_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buf, int cch) {
  if (!buf || cch < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& r = Res();
  std::lock_guard g(r.lock);
  auto it = r.strings.find({instance, id});
  if (it == r.strings.end()) {
    if (cch > 0) buf[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // With cch 0, buf is not a text buffer but the address of a pointer, which receives the stored
  // text. The result is its length without the terminator.
  if (cch == 0) {
    *(const WCHAR**)buf = r.handedOut.insert(it->second).first->c_str();
    return (int)it->second.size();
  }
  // Copies at most cch - 1 characters plus the terminator, so the returned length may be less than
  // the full string's.
  lstrcpynW(buf, it->second.c_str(), cch);
  return lstrlenW(buf);
}

// Unlike LoadStringW there is no pointer mode, so a cch of 0 is an error. The text is copied out
// under the lock and converted after it is released.
PLAT_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buf, int cch) {
  if (!buf || cch <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buf[0] = 0;
  std::u16string w;
  {
    auto& r = Res();
    std::lock_guard g(r.lock);
    auto it = r.strings.find({instance, id});
    if (it == r.strings.end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return 0;
    }
    w = it->second;
  }
  std::string a = plat::WideToAnsi(w);
  // Leaves room for the terminator: with cch 4, at most 3 bytes are kept and 4 are written.
  if (a.size() > (size_t)cch - 1) a.resize((size_t)cch - 1);
  memcpy(buf, a.c_str(), a.size() + 1);
  return (int)a.size();
}

PLAT_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  UINT id;
  if (!IdOf(name, &id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  auto& r = Res();
  std::lock_guard g(r.lock);
  auto it = r.iconByKey.find({instance, id});
  if (it != r.iconByKey.end()) return it->second;
  // The standard icons belong to no module. They are registered on first request, so later calls
  // find them in iconByKey and return the same handle.
  if (!instance && id >= 32512 && id <= 32517) return AddIcon(0, id, 32, 32);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}

// Only reports whether the handle is known and frees nothing: LoadIconW gives the same handle to
// each caller, so one of them must not take it from the others.
PLAT_API BOOL DestroyIcon(HICON icon) {
  auto& r = Res();
  std::lock_guard g(r.lock);
  return r.icons.count(icon) ? TRUE : FALSE;
}

// No table stands behind cursors; the handle is a fixed base plus the id. IDC_ARROW, 32512 or
// 0x7F00, gives 0x00707F00.
PLAT_API HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
  UINT id;
  if (!IdOf(name, &id)) return 0;
  return (HCURSOR)(0x00700000u + id);  // cursors are never drawn here
}

PLAT_API HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = 0;
  HCURSOR old = current;
  current = cursor;
  return old;
}

namespace plat::res {

// Gives 0 for a handle that is unknown or was removed along with its instance.
UINT IconId(HICON icon) {
  auto& r = Res();
  std::lock_guard g(r.lock);
  auto it = r.icons.find(icon);
  return it == r.icons.end() ? 0 : it->second.id;
}

SIZE IconSize(HICON icon) {
  auto& r = Res();
  std::lock_guard g(r.lock);
  auto it = r.icons.find(icon);
  return it == r.icons.end() ? SIZE{0, 0} : it->second.size;
}

// The returned pointer is used after the lock is released. It stays valid until the same id is
// registered again or the instance's resources are removed.
const RES_DIALOG* FindDialog(HINSTANCE instance, LPCWSTR name) {
  UINT id;
  if (!IdOf(name, &id)) return nullptr;
  auto& r = Res();
  std::lock_guard g(r.lock);
  auto it = r.dialogs.find({instance, id});
  return it == r.dialogs.end() ? nullptr : &it->second->dlg;
}

// Returns the flat item list, in which MF_POPUP and MF_END mark the nesting that PlatAddMenu
// checked. The pointer lives as long as one from FindDialog.
const std::vector<RES_MENUITEM>* FindMenu(HINSTANCE instance, LPCWSTR name) {
  UINT id;
  if (!IdOf(name, &id)) return nullptr;
  auto& r = Res();
  std::lock_guard g(r.lock);
  auto it = r.menus.find({instance, id});
  return it == r.menus.end() ? nullptr : &it->second->items;
}

}  // namespace plat::res
