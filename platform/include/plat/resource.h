// A module's resources: string tables, menus, icons and dialog templates, keyed by
// the module's instance handle and the resource id. A module fills them from its own
// C++ tables when it loads (the tables are copied, so they may live on the stack) and
// drops them when it unloads.
#pragma once
#include "types.h"
#include "user.h"

// One string of a string table.
typedef struct tagRES_STRING {
  UINT id;
  LPCWSTR text;
} RES_STRING;

// One menu item. A menu template is a flat list: an item with MF_POPUP opens a
// sub-menu whose items follow it; the last item of each level carries MF_END.
typedef struct tagRES_MENUITEM {
  UINT flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_END
  UINT id;
  LPCWSTR text;
} RES_MENUITEM;

// One control of a dialog template. Controls are created with WS_CHILD | WS_VISIBLE
// added to their style unless hidden is set; the rectangle is in dialog units.
typedef struct tagRES_DLGITEM {
  LPCWSTR className;  // "Button", "Edit", "Static", "ListBox", "ComboBox", "SysHeader32", or a registered class
  LPCWSTR text;
  int id;
  DWORD style;
  DWORD exStyle;
  SHORT x, y, cx, cy;
  BOOL hidden;
} RES_DLGITEM;

// A dialog template: caption, size in dialog units, font and controls. The size is
// that of the client area. Dialog units become pixels through base units that follow
// only from the point size (8 points: 6 by 13 pixels, x * 6 / 4 and y * 13 / 8), so
// that a layout does not depend on the fonts installed.
typedef struct tagRES_DIALOG {
  DWORD style;  // WS_POPUP | WS_CAPTION | DS_MODALFRAME ... (WS_VISIBLE not needed for modal)
  DWORD exStyle;
  LPCWSTR caption;
  SHORT x, y, cx, cy;
  LPCWSTR fontName;  // e.g. "MS Sans Serif"
  WORD pointSize;    // e.g. 8
  const RES_DLGITEM* items;
  UINT count;
} RES_DIALOG;

PLAT_API BOOL PlatAddStrings(HINSTANCE instance, const RES_STRING* strings, UINT count);
PLAT_API BOOL PlatAddMenu(HINSTANCE instance, UINT id, const RES_MENUITEM* items, UINT count);
PLAT_API BOOL PlatAddIcon(HINSTANCE instance, UINT id, int cx, int cy);
PLAT_API BOOL PlatAddDialog(HINSTANCE instance, UINT id, const RES_DIALOG* dialog);
// Forgets every resource of the module.
PLAT_API void PlatRemoveResources(HINSTANCE instance);

// Copies at most cch - 1 characters and terminates; returns the length copied, 0 when
// the string does not exist. cch 0 stores a read-only pointer to the string in *buf,
// which stays valid after the string is replaced or the module's resources are removed.
PLAT_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buf, int cch);
PLAT_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buf, int cch);
// The module's icon (or a system icon for a null instance and an IDI_ id). Icons of
// modules are shared: DestroyIcon on them does nothing.
PLAT_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
PLAT_API BOOL DestroyIcon(HICON icon);

#ifdef __cplusplus
namespace plat::res {
// The resource id of an icon handle (0 when it is none), and its size.
UINT IconId(HICON icon);
SIZE IconSize(HICON icon);
// The stored template (null when none): valid until the module's resources change.
const RES_DIALOG* FindDialog(HINSTANCE instance, LPCWSTR name);
const std::vector<RES_MENUITEM>* FindMenu(HINSTANCE instance, LPCWSTR name);
}  // namespace plat::res
#endif
