// The dialog templates and the context menu of the fax plug-in. Geometry is in dialog
// units; where nothing prescribes a layout, this one is kept.
#include <plat/resource.h>

#include "fax/ids.h"
#include "fax/module.h"

namespace fax {

namespace {

// Describes six dialogs and one menu as constant tables and registers them for a given instance.
// Control styles and window classes are named first, the item tables are built from them, Dialog
// wraps a table with its caption, size and font, and RegisterDialogResources adds the results
// under their ids as the last step of resource registration at module load. Item order matters,
// since controls are created in that order and Tab follows it. DS_SETFONT in the shared dialog
// style is what makes the font given by Dialog count.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kGroupBox = BS_GROUPBOX;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// Enter presses this button, so a dialog should have just one; in each table here it is OK.
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// Owner-drawn: the system paints nothing, and the dialog has to draw the button, caption included,
// when it gets WM_DRAWITEM.
constexpr DWORD kArrow = BS_OWNERDRAW | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT;
// Without ES_AUTOHSCROLL, typing would stop at the right edge of the box.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// ES_WANTRETURN makes Enter start a new line here instead of pressing the dialog's default button.
constexpr DWORD kMultiEdit = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// Without LBS_HASSTRINGS, an owner-drawn list stores the value passed to LB_ADDSTRING as the row's
// item data. The recipients list relies on this to keep object pointers in its rows, so adding
// that style would make the box read those pointers as text.
constexpr DWORD kOwnerList = LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                             WS_BORDER | WS_TABSTOP;
// As the rows hold no strings, the list box sends its parent WM_COMPAREITEM to find the place of
// each added row, and the dialog must answer with the order.
constexpr DWORD kSortedList = kOwnerList | LBS_SORT;
// For labels that need no id of their own; GetDlgItem cannot tell two of them apart.
constexpr int kStatic = -1;

constexpr const char16_t* kButton = WC_BUTTONW;
constexpr const char16_t* kStaticClass = WC_STATICW;
constexpr const char16_t* kEditClass = WC_EDITW;
constexpr const char16_t* kList = WC_LISTBOXW;
// Not a system class: a dialog with such items can be created only while a window class of this
// name is registered.
constexpr const char16_t* kIcon = u"OXNCON";

// The leading spaces in two group box captions leave room for an icon lying over the frame: the
// Recipient box starts at y 6 and its icon covers y 0 to 18 from x 12. In "Date && Time" the
// doubled mark shows as one ampersand, since a static control takes a single one as a mnemonic
// prefix. That label is separate from its check box, so clicking it does not toggle the box.
const RES_DLGITEM kCoverSheetItems[] = {
    {kButton, u"            Recipient", IDC_RECIPBOX, kGroupBox, 0, 7, 6, 140, 48, FALSE},
    {kIcon, nullptr, IDC_RECIPICON, 0, 0, 12, 0, 18, 18, FALSE},
    {kButton, u"Name", IDC_CHECKRECIPNAME, kCheck, 0, 14, 20, 60, 10, FALSE},
    {kButton, u"Fax Number", IDC_CHECKRECIPFAX, kCheck, 0, 80, 20, 62, 10, FALSE},
    {kButton, u"Company", IDC_CHECKRECIPCOMPANY, kCheck, 0, 14, 36, 60, 10, FALSE},
    {kButton, u"Department", IDC_CHECKRECIPDEPT, kCheck, 0, 80, 36, 62, 10, FALSE},
    {kIcon, nullptr, IDC_PERSONICON, 0, 0, 12, 58, 18, 18, FALSE},
    {kStaticClass, u"Comments", IDC_COMMENTSLABEL, kLabel, 0, 34, 64, 60, 8, FALSE},
    {kEditClass, nullptr, IDC_COMMENTS, kMultiEdit, 0, 7, 78, 140, 50, FALSE},
    {kButton, u"            Sender", IDC_SENDERBOX, kGroupBox, 0, 7, 136, 140, 74, FALSE},
    {kIcon, nullptr, IDC_SENDERICON, 0, 0, 12, 130, 18, 18, FALSE},
    {kButton, u"Name", IDC_CHECKSENDERNAME, kCheck, 0, 12, 150, 62, 10, FALSE},
    {kEditClass, nullptr, IDC_SENDERNAME, kEdit, 0, 76, 149, 66, 12, FALSE},
    {kButton, u"Fax Number", IDC_CHECKSENDERFAX, kCheck, 0, 12, 164, 62, 10, FALSE},
    {kEditClass, nullptr, IDC_SENDERFAX, kEdit, 0, 76, 163, 66, 12, FALSE},
    {kButton, u"Business Number", IDC_CHECKSENDERBUS, kCheck, 0, 12, 178, 62, 10, FALSE},
    {kEditClass, nullptr, IDC_SENDERBUS, kEdit, 0, 76, 177, 66, 12, FALSE},
    {kButton, u"Home Number", IDC_CHECKSENDERHOME, kCheck, 0, 12, 192, 62, 10, FALSE},
    {kEditClass, nullptr, IDC_SENDERHOME, kEdit, 0, 76, 191, 66, 12, FALSE},
    {kIcon, nullptr, IDC_DATEICON, 0, 0, 12, 214, 18, 18, FALSE},
    {kButton, nullptr, IDC_CHECKDATETIME, kCheck, 0, 34, 219, 10, 10, FALSE},
    {kStaticClass, u"Date && Time", IDC_DATELABEL, kLabel, 0, 46, 220, 60, 8, FALSE},
    {kButton, nullptr, IDC_PREVIEW, kGroupBox, 0, 155, 6, 100, 100, TRUE},
    {kButton, u"OK", IDOK, kDefault, 0, 155, 110, 46, 14, FALSE},
    {kButton, u"Cancel", IDCANCEL, kPush, 0, 207, 110, 46, 14, FALSE},
};

// OK and Print share one rectangle, 50 by 14 at 282, 6, so only one of them should be visible at a
// time; moving one means moving the other.
const RES_DLGITEM kFaxSetupItems[] = {
    {kButton, u"View", IDC_VIEWBOX, kGroupBox, 0, 7, 4, 150, 36, FALSE},
    {kIcon, nullptr, IDC_PERSONICON, 0, 0, 12, 14, 22, 20, FALSE},
    {kButton, nullptr, IDC_SHOWPEOPLE, kCheck, 0, 36, 20, 10, 10, FALSE},
    {kStaticClass, u"People", IDC_PEOPLELABEL, kLabel, 0, 48, 21, 32, 8, FALSE},
    {kIcon, nullptr, IDC_GROUPICON, 0, 0, 82, 14, 22, 20, FALSE},
    {kButton, nullptr, IDC_SHOWGROUPS, kCheck, 0, 106, 20, 10, 10, FALSE},
    {kStaticClass, u"Groups", IDC_GROUPSLABEL, kLabel, 0, 118, 21, 34, 8, FALSE},
    {kButton, u"Cover Sheet", IDC_COVERSHEET, kCheck, 0, 164, 8, 56, 10, FALSE},
    {kButton, u"Setup...", IDC_COVERSETUP, kPush, 0, 164, 22, 56, 14, FALSE},
    {kButton, u"FAX", IDC_FAX, kPush, 0, 226, 6, 50, 14, TRUE},
    {kButton, u"OK", IDOK, kDefault, 0, 282, 6, 50, 14, FALSE},
    {kButton, u"Print", IDC_PRINT, kPush, 0, 282, 6, 50, 14, TRUE},
    {kButton, u"Cancel", IDCANCEL, kPush, 0, 282, 24, 50, 14, FALSE},
    {kStaticClass, u"Address Book", IDC_BOOKLABEL, kLabel, 0, 7, 46, 80, 8, FALSE},
    {kList, nullptr, IDC_BOOKLIST, kSortedList, 0, 7, 72, 326, 78, FALSE},
    {kButton, u"Add ", IDC_ADD, kArrow, 0, 100, 154, 60, 14, FALSE},
    {kButton, u"Remove", IDC_REMOVE, kPush, 0, 170, 154, 60, 14, FALSE},
    {kStaticClass, u"Recipients", IDC_RECIPLABEL, kLabel, 0, 7, 170, 80, 8, FALSE},
    {kList, nullptr, IDC_RECIPIENTS, kSortedList, 0, 7, 194, 200, 100, FALSE},
    {kButton, u"Recall Last Recipients", IDC_RECALL, kPush, 0, 214, 194, 119, 14, FALSE},
    {kButton, u"Edit Address Book...", IDC_EDITBOOK, kPush, 0, 214, 212, 119, 14, FALSE},
    {kButton, u"Enter Recipient", IDC_ENTERBOX, kGroupBox, 0, 214, 230, 119, 64, FALSE},
    {kStaticClass, u"Name", 1034, kLabel, 0, 220, 242, 40, 8, FALSE},
    {kEditClass, nullptr, IDC_TYPEDNAME, kEdit, 0, 262, 240, 66, 12, FALSE},
    {kStaticClass, u"Fax Number", 1036, kLabel, 0, 220, 258, 40, 8, FALSE},
    {kEditClass, nullptr, IDC_TYPEDNUMBER, kEdit, 0, 262, 256, 66, 12, FALSE},
    {kButton, u"Add", IDC_TYPEDADD, kArrow, 0, 262, 274, 50, 14, FALSE},
};

// Ids are unique within a dialog, not across dialogs: IDC_BOOKLIST also appears in the setup and
// group dialogs, and IDC_EDITENTRY and IDC_DELETEENTRY in the person dialog. Code that handles
// them must know which dialog it serves.
const RES_DLGITEM kEditBookItems[] = {
    {kList, nullptr, IDC_BOOKLIST, kSortedList, 0, 7, 20, 280, 124, FALSE},
    {kButton, u"New Group", IDC_NEWGROUP, kPush, 0, 294, 20, 60, 14, FALSE},
    {kButton, u"New Person", IDC_NEWPERSON, kPush, 0, 294, 38, 60, 14, FALSE},
    {kButton, u"Edit. . .", IDC_EDITENTRY, kPush, 0, 294, 56, 60, 14, FALSE},
    {kButton, u"Delete", IDC_DELETEENTRY, kPush, 0, 294, 74, 60, 14, FALSE},
    {kButton, u"OK", IDOK, kDefault, 0, 294, 112, 60, 14, FALSE},
    {kButton, u"Cancel", IDCANCEL, kPush, 0, 294, 130, 60, 14, FALSE},
};

// The number list uses the unsorted style, so its rows stay in the order in which they are added.
// OK and Cancel sit at the top right but come last in the table, so Tab reaches them after the
// fields.
const RES_DLGITEM kEditPersonItems[] = {
    {kIcon, nullptr, IDC_PERSONICON, 0, 0, 7, 6, 22, 20, FALSE},
    {kStaticClass, u"First Name", IDC_FIRSTNAMELABEL, kLabel, 0, 34, 6, 90, 8, FALSE},
    {kEditClass, nullptr, IDC_FIRSTNAME, kEdit, 0, 34, 16, 90, 12, FALSE},
    {kStaticClass, u"Last Name", IDC_LASTNAMELABEL, kLabel, 0, 130, 6, 90, 8, FALSE},
    {kEditClass, nullptr, IDC_LASTNAME, kEdit, 0, 130, 16, 90, 12, FALSE},
    {kStaticClass, u"Company", IDC_COMPANYLABEL, kLabel, 0, 34, 32, 90, 8, FALSE},
    {kEditClass, nullptr, IDC_COMPANY, kEdit, 0, 34, 42, 90, 12, FALSE},
    {kStaticClass, u"Department", IDC_DEPARTMENTLABEL, kLabel, 0, 130, 32, 90, 8, FALSE},
    {kEditClass, nullptr, IDC_DEPARTMENT, kEdit, 0, 130, 42, 90, 12, FALSE},
    {kList, nullptr, IDC_NUMBERLIST, kOwnerList, 0, 7, 78, 213, 60, FALSE},
    {kButton, u"Add. . .", IDC_ADD, kPush, 0, 226, 78, 50, 14, FALSE},
    {kButton, u"Edit. . .", IDC_EDITENTRY, kPush, 0, 226, 96, 50, 14, FALSE},
    {kButton, u"Delete", IDC_DELETEENTRY, kPush, 0, 226, 114, 50, 14, FALSE},
    {kStaticClass, u"Comments", IDC_PERSONCOMMENTSLABEL, kLabel, 0, 7, 144, 60, 8, FALSE},
    {kEditClass, nullptr, IDC_PERSONCOMMENTS, kMultiEdit, 0, 7, 154, 213, 40, FALSE},
    {kButton, u"OK", IDOK, kDefault, 0, 226, 6, 50, 14, FALSE},
    {kButton, u"Cancel", IDCANCEL, kPush, 0, 226, 24, 50, 14, FALSE},
};

const RES_DLGITEM kEditFaxNumberItems[] = {
    {kStaticClass, u"Fax Number", kStatic, kLabel, 0, 7, 6, 80, 8, FALSE},
    {kEditClass, nullptr, IDC_NUMBER, kEdit, 0, 7, 16, 110, 12, FALSE},
    {kStaticClass, u"Notes", kStatic, kLabel, 0, 7, 32, 80, 8, FALSE},
    {kEditClass, nullptr, IDC_NOTE, kEdit, 0, 7, 42, 110, 12, FALSE},
    {kButton, u"OK", IDOK, kDefault, 0, 124, 6, 50, 14, FALSE},
    {kButton, u"Cancel", IDCANCEL, kPush, 0, 124, 24, 50, 14, FALSE},
};

const RES_DLGITEM kEditGroupItems[] = {
    {kIcon, nullptr, IDC_GROUPICON, 0, 0, 7, 6, 22, 20, FALSE},
    {kStaticClass, u"Group Name", IDC_GROUPNAMELABEL, kLabel, 0, 34, 6, 80, 8, FALSE},
    {kEditClass, nullptr, IDC_GROUPNAME, kEdit, 0, 34, 16, 140, 12, FALSE},
    {kStaticClass, u"Address Book", IDC_GROUPBOOKLABEL, kLabel, 0, 7, 34, 80, 8, FALSE},
    {kList, nullptr, IDC_BOOKLIST, kSortedList, 0, 7, 56, 280, 80, FALSE},
    {kButton, u"Add", IDC_ADD, kArrow, 0, 80, 140, 60, 14, FALSE},
    {kButton, u"Remove", IDC_REMOVE, kPush, 0, 150, 140, 60, 14, FALSE},
    {kStaticClass, u"Group Members", IDC_MEMBERSLABEL, kLabel, 0, 7, 158, 80, 8, FALSE},
    {kList, nullptr, IDC_MEMBERS, kSortedList, 0, 7, 180, 280, 70, FALSE},
    {kButton, u"OK", IDOK, kDefault, 0, 294, 6, 50, 14, FALSE},
    {kButton, u"Cancel", IDCANCEL, kPush, 0, 294, 24, 50, 14, FALSE},
};

// N is deduced from the array, so the item count follows the table when a row is added or removed.
// The points value affects more than the text: dialog units scale with the font, so the same
// numbers give a larger dialog at 9 points than at 8.
template <size_t N>
RES_DIALOG Dialog(const char16_t* caption, SHORT cx, SHORT cy, WORD points, const RES_DLGITEM (&items)[N]) {
  return RES_DIALOG{kDialogStyle, 0, caption, 0, 0, cx, cy, u"MS Sans Serif", points, items, static_cast<UINT>(N)};
}

// MF_END marks the last entry of a level. On the first row it closes the top level, which holds
// just the popup, and on Delete it closes the popup itself. A new last command must take the flag
// over from Delete.
const RES_MENUITEM kBookMenu[] = {
    {MF_POPUP | MF_END, 0, u"Address Book"},
    {MF_STRING, IDM_ADDTORECIPIENTS, u"Add To Recipients"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_EDIT, u"Edit"},
    {MF_STRING | MF_END, IDM_DELETE, u"Delete"},
};

}  // namespace

void RegisterDialogResources(HINSTANCE instance) {
  // Each size has to leave room for the rightmost and lowest items: in Fax Setup the book list
  // ends at x 7 + 326 = 333 of 340, and the recipients list at y 194 + 100 = 294 of 300.
  const std::pair<int, RES_DIALOG> dialogs[] = {
      {IDD_COVERSHEET, Dialog(u"Coversheet Setup", 260, 130, 9, kCoverSheetItems)},
      {IDD_FAXSETUP, Dialog(u"Fax Setup", 340, 300, 8, kFaxSetupItems)},
      {IDD_EDITBOOK, Dialog(u"Edit Address Book", 360, 150, 8, kEditBookItems)},
      {IDD_EDITPERSON, Dialog(u"Edit Person", 284, 200, 8, kEditPersonItems)},
      {IDD_EDITFAXNUMBER, Dialog(u"Edit Fax Number", 180, 62, 8, kEditFaxNumberItems)},
      {IDD_EDITGROUP, Dialog(u"Edit Group", 352, 256, 8, kEditGroupItems)},
  };
  // These records live only until the function returns, while the item tables they refer to are
  // static.
  for (const auto& [id, dialog] : dialogs) PlatAddDialog(instance, static_cast<UINT>(id), &dialog);
  PlatAddMenu(instance, IDM_BOOKMENU, kBookMenu, sizeof kBookMenu / sizeof kBookMenu[0]);
}

}  // namespace fax
