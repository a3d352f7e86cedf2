// Helpers that every fax dialog uses: private messages, the bold label font, column
// headers and their width rules, the icon window class, owner-drawn arrow buttons, the
// recipient-limit message and two small tests.
#pragma once

#include <plat/gdi.h>
#include <plat/types.h>
#include <plat/user.h>

#include <string>
#include <string_view>

#include "fax/addrbook.h"
#include "fax/oblist.h"

namespace fax {

// Private window messages between the dialogs, their lists and the row painters.
constexpr UINT UM_UPDATELIST = 0x8401;       // re-create the fax-number drop-down lists
constexpr UINT UM_GETCOLWIDTH1 = 0x8402;     // lParam: ColWidthRequest*
constexpr UINT UM_GETCOLWIDTH2 = 0x8403;
constexpr UINT UM_GETCOLWIDTH3 = 0x8404;
constexpr UINT UM_GETNUMCOLWIDTH1 = 0x8405;  // Edit Person's fax-number list
constexpr UINT UM_GETNUMCOLWIDTH2 = 0x8406;
constexpr UINT UM_LISTCLICK = 0x8408;        // lParam: ListClick*
constexpr UINT UM_LISTCONTEXTMENU = 0x8409;  // lParam: ListClick* (passOn unused)

// A row painter's request for a column width: the dialog fills in width.
struct ColWidthRequest {
  HWND list;
  LONG width;
};

// A click in the address-book list; the dialog clears passOn to swallow it.
struct ListClick {
  HWND list;
  int x;
  int y;
  BOOL passOn;
};

// The icon window class: 12 extra bytes; the icon's resource id is the low word of the
// 32-bit value at offset 4.
constexpr char16_t kIconClassName[] = u"OXNCON";
constexpr int kIconClassExtra = 12;
constexpr int kIconIdOffset = 4;
constexpr UINT kFirstIconId = 111;
constexpr UINT kLastIconId = 116;

// Registers and unregisters "OXNCON" for the module.
bool RegisterIconClass(HINSTANCE instance);
void UnregisterIconClass(HINSTANCE instance);
LRESULT CALLBACK IconWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Gives an icon window the icon to show.
void SetIconOf(HWND iconWindow, UINT iconId);

// The record a dialog works on, kept with the dialog at WM_INITDIALOG. Binding ends a
// dialog that was started without one.
template <class T>
T* DialogParam(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(dialog, DWLP_USER));
}
template <class T>
T* BindDialogParam(HWND dialog, LPARAM lParam) {
  if (!lParam) {
    EndDialog(dialog, IDCANCEL);
    return nullptr;
  }
  SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  return reinterpret_cast<T*>(lParam);
}

// Gives control the bold version of its font (made on the first call, then reused).
void CreateBoldFont(HWND control);

// Creates the "SysHeader32" control headerId above list (20 pixels above its top, as
// wide as the list, 22 high, the list's font) with count columns named by stringIds;
// each column is put in front of the ones before it, so the ids stand in reverse order.
HWND CreateListHeader(HWND dialog, HWND list, int headerId, const UINT* stringIds, int count);

// Keep the column widths of a header inside its width W after the header reported a
// changed column. The stored widths follow; true when they were stored and the list
// repainted (the dialog of an address-book list then posts UM_UPDATELIST).
bool TrackHeader3(HWND dialog, const NMHEADERW* notify, LONG widths[3], HWND list);
bool TrackHeader2(HWND dialog, const NMHEADERW* notify, LONG widths[2], HWND list);

// True when text holds a character other than a blank.
bool HasNonSpace(const char* text);
bool HasNonSpace(const WCHAR* text);

// False for null, or for memory that cannot be read (or written, when write is set)
// over size bytes.
bool OxxIsValidAddress(const void* pointer, size_t size, bool write);

// Paints an owner-drawn "Add" button with its arrow: left for control 1038, down for
// the others.
constexpr UINT kTypedAddButton = 1038;
void DrawArrowButton(const DRAWITEMSTRUCT* item);

// The recipient-limit message for c current, n new and m allowed recipients, in a
// message box owned by dialog. Returns the box's answer.
int ShowLimitError(HWND dialog, LONG c, LONG n, LONG m);
// The message text alone, lines ended by CR LF.
std::u16string LimitErrorText(LONG c, LONG n, LONG m);

// The text of a dialog control as ANSI for a fixed field of cap bytes (the terminator
// included): control characters are removed by the rule the job text's writers apply
// to every value (LineSafe), a multi-line text keeps its line breaks as CR LF, and the
// text is cut to cap - 1 bytes at a character boundary.
std::string GetDlgItemAnsi(HWND dialog, int id, size_t cap, bool multiLine = false);
void GetDlgItemAnsi(HWND dialog, int id, char* field, size_t cap, bool multiLine = false);
template <size_t N>
void GetDlgItemAnsi(HWND dialog, int id, char (&field)[N], bool multiLine = false) {
  GetDlgItemAnsi(dialog, id, field, N, multiLine);
}
// The cut and clean-up of GetDlgItemAnsi over a text already in ANSI.
std::string TypedText(std::string_view ansi, size_t cap, bool multiLine, UINT codePage);
BOOL SetDlgItemAnsi(HWND dialog, int id, const char* text);
void EnableDlgItem(HWND dialog, int id, bool enable);

// Expands the selected rows of an address-book list box (their item data are PGEntry
// objects) like ExpandEntries.
void ExpandSelection(HWND listBox, const OXObList& book, OXObList& result, bool keepGroups);

}  // namespace fax
