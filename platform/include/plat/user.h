// Headless USER: window classes, windows, the per-thread message queue, dialogs,
// the standard controls, menus and message boxes. Nothing is shown on a screen; tests
// drive the windows through the plat::ui helpers at the end, which post the messages
// a user's input would.
#pragma once
#include "types.h"
#include "errors.h"

#include <functional>
#include <string>
#include <vector>

// A window procedure's return value is the answer to the message. A dialog procedure instead
// returns whether it handled the message, and for most messages leaves the answer itself in
// DWLP_MSGRESULT.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef DWORD COLORREF;


// Carries a 16-bit number in a pointer parameter. Such a pointer must not be dereferenced, so code
// that takes a name checks IS_INTRESOURCE first: 32512 is 0x7F00, and shifted right by 16 it gives
// 0.
#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)(WORD)(i))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
// MAKELONG is signed, so the step through DWORD stops sign extension into a 64-bit parameter: with
// a high word of 0x8000 and a low word of 0 the result is 0x80000000, not 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to SHORT brings back the sign that LOWORD loses. A low word of 0xFFFB gives -5; without
// the cast it would be 65531, which is wrong for a point left of the client area.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))

// ---- messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
// The FIRST and LAST values are bounds for the filters of GetMessageW and PeekMessageW, not
// messages of their own. The first bound has the same number as WM_KEYDOWN, so the two cannot both
// be cases of one switch.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// Lower bound of the mouse filter range, equal to WM_MOUSEMOVE. The range ends at WM_MOUSELAST,
// inclusive.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MOUSELAST 0x0209
// Numbers from here belong to the window class, so their meaning depends on the receiver. Dialogs
// already use WM_USER + 0 and + 1 for DM_GETDEFID and DM_SETDEFID; a private message to a dialog
// must avoid both.
#define WM_USER 0x0400
#define WM_APP 0x8000

// Mouse key state in wParam of mouse messages.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E

// Scroll requests (WM_VSCROLL low word) and bars.
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SB_HORZ 0
#define SB_VERT 1

// ---- window styles ----
#define WS_OVERLAPPED 0x00000000L
// This is the top bit, so a style kept in a signed LONG (GetWindowLongW, CREATESTRUCTW) turns
// negative. Test it with &, not by comparing sizes.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// Equals WS_BORDER | WS_DLGFRAME. A window with only a border gives a non-zero result for style &
// WS_CAPTION, so compare the masked value with WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP have meaning for controls. On a top-level window the same two bits stand
// for the minimize and maximize boxes.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The sum of WS_CAPTION (0x00C00000), WS_SYSMENU (0x00080000), WS_THICKFRAME (0x00040000) and the
// bits 0x00020000 and 0x00010000, which a child control would read as WS_GROUP and WS_TABSTOP.
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L
// The lowest 32-bit integer, -2147483648, which no real position or size would use. Compare with
// it before doing arithmetic on a coordinate.
#define CW_USEDEFAULT ((int)0x80000000)

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

// ---- window data indices ----
// One numbering for the 32-bit and the pointer-sized calls. Pointer-sized values
// (window procedures) are only reachable through the ...LongPtr calls: the 32-bit
// calls refuse them instead of cutting a 64-bit pointer in half.
#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWLP_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// The 32-bit calls carry only a LONG here. A pointer kept as user data has to go through the
// LongPtr calls in both directions.
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_ID (-12)
// Dialog windows: the message result, the dialog procedure and the user value.
#define DWL_MSGRESULT 0
// A dialog procedure that wants to answer a message stores the answer here with SetWindowLongPtrW
// and then returns TRUE. Returning the answer directly would only be read as handled or not
// handled.
#define DWLP_MSGRESULT 0
#define DWL_DLGPROC 4
// The dialog indices stay at 4 and 8 whatever the pointer size, while the 64-bit Windows headers
// move them with it. Use the names, and do not work out offsets from sizeof.
#define DWLP_DLGPROC 4
#define DWL_USER 8
#define DWLP_USER 8

// Describes a class for RegisterClassW. Windows that are created later name the class by
// lpszClassName and share the procedure and defaults given here.
typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Extra bytes for each window of the class, reached through the non-negative indices of the
  // window data calls. Every index used must lie within this size.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // By Windows convention this may also be a system colour number plus one, cast to HBRUSH. The
  // one is added because COLOR_SCROLLBAR is 0 and would otherwise look like no brush.
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW;
typedef const WNDCLASSW* LPCWNDCLASSW;

typedef struct tagWNDCLASSEXW {
  // By the Windows contract the caller sets this to sizeof(WNDCLASSEXW) before registering. Apart
  // from it, only hIconSm is added to the fields of WNDCLASSW.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW;

// The fields stand in the reverse order of CreateWindowExW's parameters: param comes first,
// exStyle last, and cy before cx. Fill it by name, since a positional list in call order would
// swap values without an error for the integers.
typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed here, while CreateWindowExW takes a DWORD, so a WS_POPUP style shows up as a negative
  // number.
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

// Common start of every WM_NOTIFY structure. It has to stay the first member of the larger ones,
// such as NMHEADERW, because the receiver looks at code through this type and only then casts
// lParam to the full structure.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

// Owner-drawn controls.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
// The ODA_ bits tell why a drawing request came, and the ODS_ bits tell how the item must look
// afterwards. An item that loses its selection arrives with ODA_SELECT set and ODS_SELECTED clear.
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // The item's position for list and combo boxes, the command for menus. An empty list box that
  // gets the focus sends -1, which is 0xFFFFFFFF in this unsigned field, so check it before using
  // it as an index.
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  // Lent for the length of the message. The handler puts back whatever it selected into the
  // context and does not release it.
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// Sent with WM_MEASUREITEM. The owner answers by writing itemWidth and itemHeight into the
// structure; the other fields are input.
typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

// Sent with WM_COMPAREITEM by a sorted owner-drawn list that keeps no strings. The owner returns
// -1, 0 or 1 for the first item sorting before, equal to or after the second.
typedef struct tagCOMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
} COMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;

typedef struct tagDELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
} DELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

// ---- ShowWindow, SetWindowPos, GetWindow ----
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8

// These are values for the after parameter of SetWindowPos, not windows. HWND_TOP equals the null
// handle, so leaving the parameter 0 asks for the top; pass SWP_NOZORDER to keep the order.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)0xFFFFFFFFu)
#define HWND_NOTOPMOST ((HWND)0xFFFFFFFEu)
// Most of these flags switch something off. With flags 0, SetWindowPos applies position, size and
// order together, so a caller that means to change just one must name the others here.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define PM_NOREMOVE 0x0000
// Without this bit PeekMessageW leaves the message in the queue, and a loop that peeks again would
// see the same one.
#define PM_REMOVE 0x0001

// Cursors and icons of the system.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
// The same number as IDC_ARROW. Cursors and icons are separate resource kinds, so the number alone
// does not tell which is meant.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)

// ---- classes and windows ----
PLAT_API ATOM RegisterClassW(const WNDCLASSW* wc);
PLAT_API ATOM RegisterClassExW(const WNDCLASSEXW* wc);
PLAT_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
PLAT_API int GetClassNameW(HWND hwnd, LPWSTR buf, int cch);
// For a WS_CHILD window menuOrId is the control's identifier, cast to HMENU, which GetDlgItem
// later looks for. For other windows it is a menu. The param value arrives as lpCreateParams in
// the CREATESTRUCTW of the creation messages.
PLAT_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                              int y, int cx, int cy, HWND parent, HMENU menuOrId, HINSTANCE instance,
                              LPVOID param);
#define CreateWindowW(c, n, s, x, y, w, h, p, m, i, a) CreateWindowExW(0, c, n, s, x, y, w, h, p, m, i, a)
PLAT_API BOOL DestroyWindow(HWND hwnd);
PLAT_API BOOL IsWindow(HWND hwnd);
PLAT_API HWND GetParent(HWND hwnd);
PLAT_API HWND GetWindow(HWND hwnd, UINT cmd);
PLAT_API BOOL IsChild(HWND parent, HWND hwnd);
// Return TRUE to go on with the next window and FALSE to stop the enumeration.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
PLAT_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

PLAT_API LONG GetWindowLongW(HWND hwnd, int index);
PLAT_API LONG SetWindowLongW(HWND hwnd, int index, LONG value);
PLAT_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Returns the previous value. When replacing GWLP_WNDPROC keep that value, because the new
// procedure needs it for CallWindowProcW to pass on what it does not handle itself.
PLAT_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
PLAT_API WORD GetWindowWord(HWND hwnd, int index);
PLAT_API WORD SetWindowWord(HWND hwnd, int index, WORD value);

PLAT_API BOOL EnableWindow(HWND hwnd, BOOL enable);
PLAT_API BOOL IsWindowEnabled(HWND hwnd);
PLAT_API BOOL ShowWindow(HWND hwnd, int cmd);
PLAT_API BOOL IsWindowVisible(HWND hwnd);
PLAT_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
PLAT_API int GetWindowTextW(HWND hwnd, LPWSTR buf, int cch);
PLAT_API int GetWindowTextLengthW(HWND hwnd);
PLAT_API HWND SetFocus(HWND hwnd);
PLAT_API HWND GetFocus(void);
PLAT_API HWND GetActiveWindow(void);
PLAT_API HWND SetActiveWindow(HWND hwnd);
PLAT_API HWND GetDesktopWindow(void);

PLAT_API BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
PLAT_API BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
PLAT_API BOOL GetWindowRect(HWND hwnd, LPRECT rect);
PLAT_API BOOL GetClientRect(HWND hwnd, LPRECT rect);
PLAT_API BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
PLAT_API BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
// Converts the points in place. A RECT has the layout of two POINTs, so it can be converted by
// passing its address with a count of 2.
PLAT_API int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);
PLAT_API int GetScrollPos(HWND hwnd, int bar);
PLAT_API int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);

// A null rect stands for the whole client area. The call only marks the area; painting follows
// when the queue has run empty, or at once through UpdateWindow.
PLAT_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
PLAT_API BOOL ValidateRect(HWND hwnd, const RECT* rect);
PLAT_API BOOL UpdateWindow(HWND hwnd);
PLAT_API BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);

// ---- messages ----
PLAT_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so wParam and lParam must not point to data that may be
// gone by then, such as a local buffer. SendMessageW waits for the answer and has no such limit.
PLAT_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLAT_API void PostQuitMessage(int exitCode);
// With an empty queue and nothing to paint, GetMessageW runs the next test step (see
// plat::ui::AddStep); when there is none it answers FALSE (as for WM_QUIT): no input
// can arrive by itself in a headless process, and waiting would never end.
PLAT_API BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Does not wait: FALSE means that no matching message was there. Filter bounds of 0 and 0 let
// every message through.
PLAT_API BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Call it before DispatchMessageW. It makes WM_CHAR out of key presses, and without it edit
// controls would see keys but receive no characters from them.
PLAT_API BOOL TranslateMessage(const MSG* msg);
PLAT_API LRESULT DispatchMessageW(const MSG* msg);
PLAT_API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLAT_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// TRUE means the message was already handled as dialog input, such as Tab or Enter. The loop must
// then skip TranslateMessage and DispatchMessageW, or the key would act twice.
PLAT_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
PLAT_API BOOL MessageBeep(UINT type);

// ---- dialogs ----
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_CENTER 0x0800L
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTCHARS 0x0080
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Stands in the high word of the DM_GETDEFID answer when there is a default button, with its
// identifier in the low word: for IDOK the answer is 0x534B0001. An answer of 0 means there is
// none.
#define DC_HASDEFID 0x534B

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Modal: the call returns only after EndDialog, with the result given there. The param value
// reaches the dialog procedure as lParam of WM_INITDIALOG.
PLAT_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                 LPARAM param);
#define DialogBoxW(i, t, o, p) DialogBoxParamW(i, t, o, p, 0)
// Modeless: returns the dialog's handle at once, and the caller's own loop serves it through
// IsDialogMessageW. End it with DestroyWindow; EndDialog belongs to modal dialogs.
PLAT_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                 LPARAM param);
PLAT_API BOOL EndDialog(HWND dialog, INT_PTR result);
PLAT_API LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
PLAT_API HWND GetDlgItem(HWND dialog, int id);
PLAT_API int GetDlgCtrlID(HWND hwnd);
PLAT_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
PLAT_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buf, int cch);
PLAT_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// A result of 0 can be a real zero or a failure, and only translated tells which. With isSigned
// the UINT holds the bits of a signed value: -5 comes back as 4294967291 and needs a cast to int.
PLAT_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
PLAT_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
PLAT_API UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks one button and clears the others whose identifiers lie from first to last, so the
// identifiers of a group should be consecutive.
PLAT_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
PLAT_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// Turns dialog units into pixels in place: horizontal values times the base width divided by 4,
// vertical ones times the base height divided by 8. With an 8 by 16 base, 50 by 14 units become
// 100 by 28 pixels.
PLAT_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
PLAT_API LONG GetDialogBaseUnits(void);

// ---- controls: class names ----
#define WC_BUTTONW u"Button"
#define WC_STATICW u"Static"
#define WC_EDITW u"Edit"
#define WC_LISTBOXW u"ListBox"
#define WC_COMBOBOXW u"ComboBox"
#define WC_HEADERW u"SysHeader32"
#define WC_DIALOGW u"#32770"

// Buttons.
#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_CHECKBOX 0x2L
#define BS_AUTOCHECKBOX 0x3L
#define BS_RADIOBUTTON 0x4L
#define BS_3STATE 0x5L
#define BS_AUTO3STATE 0x6L
#define BS_GROUPBOX 0x7L
#define BS_AUTORADIOBUTTON 0x9L
#define BS_OWNERDRAW 0xBL
// The button types are numbers, not bits: BS_AUTOCHECKBOX (3) contains the bits of types 1 and 2.
// Mask first and then compare, so that 0x23 (with BS_LEFTTEXT) gives 3.
#define BS_TYPEMASK 0xFL
#define BS_LEFTTEXT 0x20L
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0
#define BST_CHECKED 0x1
#define BST_INDETERMINATE 0x2
// From here on the values are separate bits, while the three check states share the low two bits.
// A BM_GETSTATE answer of 0x9 means checked and focused; state & 3 gives the check state.
#define BST_PUSHED 0x4
#define BST_FOCUS 0x8

// Statics.
#define SS_LEFT 0x0L
#define SS_CENTER 0x1L
#define SS_RIGHT 0x2L
#define SS_ICON 0x3L
#define SS_BLACKRECT 0x4L
#define SS_GRAYRECT 0x5L
#define SS_WHITERECT 0x6L
#define SS_BLACKFRAME 0x7L
#define SS_SIMPLE 0xBL
#define SS_LEFTNOWORDWRAP 0xCL
#define SS_OWNERDRAW 0xDL
// Static types are numbers too. SS_OWNERDRAW | SS_NOTIFY is 0x10D, and masking gives 0xD; a test
// for single bits would mistake it for several other types.
#define SS_TYPEMASK 0x1FL
#define SS_NOPREFIX 0x80L
#define SS_NOTIFY 0x100L
#define SS_SUNKEN 0x1000L
#define STN_CLICKED 0
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171

// Edits.
#define ES_LEFT 0x0L
#define ES_CENTER 0x1L
#define ES_RIGHT 0x2L
#define ES_MULTILINE 0x4L
#define ES_UPPERCASE 0x8L
#define ES_LOWERCASE 0x10L
#define ES_PASSWORD 0x20L
#define ES_AUTOVSCROLL 0x40L
#define ES_AUTOHSCROLL 0x80L
#define ES_READONLY 0x800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
#define EM_GETSEL 0x00B0
// Takes start and end character positions. Start 0 with end -1 selects the whole text, and start
// -1 removes the selection.
#define EM_SETSEL 0x00B1
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

// List boxes.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// Matters for owner-drawn lists: without it the list keeps only the pointer-sized value given as
// lParam, and the owner must keep alive whatever it points to.
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
// Mixes list box bits with general window styles. The sum is 0x00A00003, so the result is sorted
// and an added item may not land at the end; use the index that LB_ADDSTRING returns.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_OKAY 0
// Compare answers with this value and not with 0, because 0 is the first item's valid index.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
// Notification codes arrive in the high word of WM_COMMAND's wParam, where -2 reads as 0xFFFE.
// Cast the word to SHORT before comparing.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
// An index of -1 clears the selection, and the answer is LB_ERR even though that worked. For
// single-selection lists; multiple ones use LB_SETSEL.
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_ITEMFROMPOINT 0x01A9

// Combo boxes.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Equals CBS_SIMPLE | CBS_DROPDOWN, so the kind of a combo box has to be read with a mask of 3 and
// compared as a number.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
// The focus codes differ from those of a list box: 4 is CBN_KILLFOCUS here but LBN_SETFOCUS there.
// A shared WM_COMMAND handler must know the kind of control before it reads the code.
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

// Header control ("SysHeader32").
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HIDDEN 0x0008
#define HDS_FULLDRAG 0x0080
#define HDI_WIDTH 0x0001
// The same bit as HDI_WIDTH because both refer to the single field cxy of HDITEMW.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_ORDER 0x0080
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_OWNERDRAW 0x8000
#define HDF_STRING 0x4000
#define HDF_BITMAP 0x2000
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
// Unsigned arithmetic wraps here, giving 4294966996, the bit pattern of -300. HDN_ITEMCLICKW is
// then 4294966974, and the codes compare with the unsigned NMHDR code without a sign mismatch.
#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)

typedef struct _HD_ITEMW {
  // HDI_ bits that say which fields count. A field whose bit is missing is ignored when setting an
  // item and not filled when reading one.
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  // Size of the pszText buffer in characters, needed when reading an item's text. It must not be
  // larger than the real buffer.
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
} HDITEMW, *LPHDITEMW;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

// Used with HDM_LAYOUT. The caller owns both structures: prc gives the room available, and the
// header writes its place to pwpos and reduces prc to what is left. The header does not move by
// itself; pass pwpos on to SetWindowPos.
typedef struct _HD_LAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;

typedef struct tagNMHEADERW {
  NMHDR hdr;
  int iItem;
  int iButton;
  // Can be null, since some notifications carry no item data. Check the pointer and then the
  // item's mask before reading fields.
  HDITEMW* pitem;
} NMHEADERW, *LPNMHEADERW;

// Common controls: classes are always there; these only answer TRUE.
typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX;
PLAT_API void InitCommonControls(void);
PLAT_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// ---- menus ----
#define MF_INSERT 0x0000
// MF_STRING, MF_ENABLED, MF_UNCHECKED and MF_BYCOMMAND are all 0 and cannot be tested with &. They
// hold when the opposite bits, such as MF_GRAYED or MF_BYPOSITION, are missing.
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_UNCHECKED 0x0000
#define MF_BYCOMMAND 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
// With this bit the idOrPopup parameter is a menu handle and not a command. The pop-up then
// belongs to the menu it was added to and goes away with it.
#define MF_POPUP 0x0010
#define MF_END 0x0080
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_NONOTIFY 0x0080
// Makes TrackPopupMenu return the chosen command in its BOOL result, with 0 for no choice. A
// command numbered 0 could not be told from a cancelled menu.
#define TPM_RETURNCMD 0x0100

PLAT_API HMENU CreateMenu(void);
PLAT_API HMENU CreatePopupMenu(void);
PLAT_API BOOL DestroyMenu(HMENU menu);
PLAT_API HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
PLAT_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
PLAT_API BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
PLAT_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Takes the item out but leaves its pop-up menu alive, so the caller must reuse or destroy that
// menu. DeleteMenu destroys the pop-up together with the item.
PLAT_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
PLAT_API HMENU GetSubMenu(HMENU menu, int position);
PLAT_API int GetMenuItemCount(HMENU menu);
PLAT_API UINT GetMenuItemID(HMENU menu, int position);
PLAT_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
PLAT_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR buf, int cch, UINT flags);
PLAT_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
PLAT_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
PLAT_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                             const RECT* rect);

// ---- message boxes ----
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
// The button sets are numbers: MB_YESNOCANCEL (3) shares bits with sets 1 and 2. Mask the type
// before comparing.
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
// Has both the MB_ICONHAND and the MB_ICONQUESTION bit, so the icon must be compared as a whole,
// as type & 0x00F0.
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
// Masks the position of the default button. MB_YESNO | MB_DEFBUTTON2 is 0x0104; the masked value
// 0x0100 names the second button, which is No.
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_SETFOREGROUND 0x10000
#define MB_TOPMOST 0x40000

// Answered at once by the hook set with plat::ui::SetMessageBoxHook; without one, by
// the default button of the box's button set. An answer that is not one of the box's
// buttons counts as the default button. No messages are dispatched meanwhile.
PLAT_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
PLAT_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- system metrics and colours (fixed values) ----
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
PLAT_API int GetSystemMetrics(int index);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
// The colour has red in the lowest byte, then green, then blue: 0x000000FF is pure red.
PLAT_API DWORD GetSysColor(int index);
// The brush belongs to the system, so callers do not delete it.
PLAT_API HBRUSH GetSysColorBrush(int index);

PLAT_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Returns the previous cursor, so that a caller can put it back after a long operation.
PLAT_API HCURSOR SetCursor(HCURSOR cursor);

// ---- test driving ----
namespace plat::ui {

// Input as a user would give it: each helper posts the messages to the window's queue;
// they take effect when the queue is pumped (a modal loop, Pump, GetMessageW).
void TypeText(HWND hwnd, std::u16string_view text);  // WM_CHAR per character
// Posts no WM_CHAR itself. Characters come from it only if the loop calls TranslateMessage; use
// TypeText to enter text.
void PressKey(HWND hwnd, UINT vk);                    // WM_KEYDOWN then WM_KEYUP
void Click(HWND hwnd, UINT keys = 0);                 // left press and release in the middle
// The point is relative to the window's client area, so convert a screen position with
// ScreenToClient first.
void ClickAt(HWND hwnd, int x, int y, UINT keys = 0); // client coordinates
void DoubleClickAt(HWND hwnd, int x, int y);
void RightClickAt(HWND hwnd, int x, int y);
// A list box: clicks row index (scrolled into view first); keys MK_CONTROL / MK_SHIFT
// extend a multiple selection. A combo box: picks the item from its drop-down list.
void SelectItem(HWND list, int index, UINT keys = 0);
void DoubleClickItem(HWND list, int index);
// Drags the right-hand divider of a header column until the column is width pixels wide.
void DragHeaderDivider(HWND header, int index, int width);
// For example, Scroll(hwnd, SB_LINEDOWN) posts SB_LINEDOWN and then SB_ENDSCROLL, so a handler has
// to accept the closing request without moving again.
void Scroll(HWND hwnd, int request);  // WM_VSCROLL with the request, then SB_ENDSCROLL
void Close(HWND hwnd);                // WM_CLOSE, as the window's close box

// Dispatches every waiting message and paints invalid windows, until nothing is left.
void Pump();

// Modal loops (dialog boxes) call, when their queue runs empty, the next queued step
// with the innermost modal dialog; without a step the idle hook; and when that leaves
// the queue empty too, the dialog is closed as if the user closed it (WM_CLOSE), and,
// if it still stays, ended with IDCANCEL, so that a test never hangs.
using Step = std::function<void(HWND dialog)>;
// Add the steps before the call that opens the dialog, because DialogBoxParamW does not return
// until the dialog has ended. If a step leads to a nested dialog, the next step receives that
// inner one.
void AddStep(Step step);
// Runs only when no step is queued. It has to put something into the queue or end the dialog;
// otherwise the loop goes on to close the dialog.
void SetIdleHook(Step hook);
HWND ActiveModalDialog();

// Message boxes and pop-up menus, answered by hooks and recorded.
struct MessageBoxCall {
  HWND owner;
  // The strings are copies, so a record stays readable after the caller's text buffers are gone.
  std::u16string text;
  std::u16string caption;
  UINT type;
  int result;
};
using MessageBoxHook = std::function<int(HWND owner, const std::u16string& text,
                                         const std::u16string& caption, UINT type)>;
// The hook's answer is checked against the button set: IDYES for a plain MB_OK box counts as IDOK.
// Whatever the hook captures by reference must live until the hook is replaced.
void SetMessageBoxHook(MessageBoxHook hook);  // empty: default button
// Gives a reference to the growing record, not a copy. Do not keep references to its elements
// while further boxes may open, as the vector can move them.
const std::vector<MessageBoxCall>& MessageBoxes();

struct MenuItemInfo {
  // As 0 covers both separators and pop-ups, use the MF_SEPARATOR and MF_POPUP bits in state to
  // tell them apart.
  UINT id;     // 0 for separators and pop-ups
  UINT state;  // MF_GRAYED / MF_DISABLED / MF_CHECKED / MF_SEPARATOR / MF_POPUP bits
  std::u16string text;
};
// Holds the items as data and not the menu handle, so a test can look at them after the program
// has destroyed the menu.
struct PopupMenuCall {
  HWND owner;
  UINT flags;
  int x, y;
  std::vector<MenuItemInfo> items;
  UINT result;
};
using PopupMenuHook = std::function<UINT(HWND owner, HMENU menu, UINT flags, int x, int y)>;
// The hook runs while the menu still exists, so it can call MenuItems on the handle and return the
// id of the entry it wants.
void SetPopupMenuHook(PopupMenuHook hook);  // empty: nothing chosen (0)
const std::vector<PopupMenuCall>& PopupMenus();
std::vector<MenuItemInfo> MenuItems(HMENU menu);

// Reading a window: its class name, text, children (in z-order), and counts of what
// is alive, so that tests can check nothing was left behind.
std::u16string ClassOf(HWND hwnd);
std::u16string TextOf(HWND hwnd);
// Returned by value as a snapshot. After messages have been pumped some of these windows may be
// gone; check with IsWindow before using one.
std::vector<HWND> Children(HWND hwnd);
// Take the count before and after the tested code and compare the two, since windows from earlier
// work may still be alive.
size_t WindowCount();
size_t MenuCount();

}  // namespace plat::ui
