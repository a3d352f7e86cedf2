// Edit Group: the group's name and its members, picked from the address book. Members
// are copies of the entries they come from, numbered within the group.
#include <plat/strings.h>

#include <new>
#include <vector>

#include "fax/dlghelp.h"
#include "fax/editaddr.h"
#include "fax/ids.h"
#include "fax/module.h"
#include "fax/resources.h"

namespace fax {

namespace {

// Lets the user name a group and choose its members from the book list. When a named group is
// edited, its existing members appear as the book's own entries, while added ones are fresh
// copies, so the members list mixes two kinds of ownership. Whether the book holds an entry
// decides who deletes it. Nothing is written to the book here: on OK, Finish passes the members to
// the result list for the caller to merge, and otherwise it deletes the copies.
constexpr UINT kHeaderIds[] = {IDS_COLFAXNUMBER, IDS_COLCOMPANY, IDS_COLNAME};

HWND BookList(HWND dialog) { return GetDlgItem(dialog, IDC_BOOKLIST); }
HWND Members(HWND dialog) { return GetDlgItem(dialog, IDC_MEMBERS); }

void Evaluate(HWND dialog) {
  WCHAR name[kNameSize] = {};
  GetDlgItemTextW(dialog, IDC_GROUPNAME, name, kNameSize);
  EnableDlgItem(dialog, IDC_ADD, SendMessageW(BookList(dialog), LB_GETSELCOUNT, 0, 0) > 0);
  EnableDlgItem(dialog, IDC_REMOVE, SendMessageW(Members(dialog), LB_GETSELCOUNT, 0, 0) > 0);
  // OK needs a name with something other than spaces in it and at least one member.
  EnableDlgItem(dialog, IDOK, HasNonSpace(name) && RowCount(Members(dialog)) >= 1);
}

void AddMembers(HWND dialog, EditGroupParam& p) {
  HWND members = Members(dialog);
  OXObList expanded(10);
  ExpandSelection(BookList(dialog), *p.book, expanded, false);
  LONG c = RowCount(members), n = expanded.GetCount(), m = p.maxRecipients;
  // The whole selection is refused if it does not fit: with 8 members, 3 more and a limit of 10,
  // 11 is too many and none are added.
  if (m < c + n) {
    ShowLimitError(dialog, c, n, m);
    return;
  }
  // Numbering goes on from the highest PersonId in the list. Members 1 and 4 give 5 next, and an
  // empty list starts at 1; gaps are not refilled.
  DWORD next = 1;
  for (int row = 0; row < c; ++row)
    if (const auto* e = RowAs<PGEntry>(members, row); e && e->info.PersonId >= next) next = e->info.PersonId + 1;
  for (POSITION pos = expanded.FirstPosition(); pos;) {
    PGEntry* source = expanded.Next<PGEntry>(pos);
    if (!source) continue;
    PGInfo copy = source->info;
    // A member carries a single number: the slots are blanked, then the source's current number
    // and note go into slot 0.
    for (int i = 0; i < kMaxFaxNumbers; ++i) copy.FaxNumber[i][0] = copy.Notes[i][0] = '\0';
    CopyField(copy.FaxNumber[0], CurrentFaxNumber(*source));
    CopyField(copy.Notes[0], CurrentFaxNote(*source));
    copy.GroupId = p.group->info.GroupId;
    copy.PersonId = next++;
    auto* member = new (std::nothrow) PGEntry(copy);
    // A copy that gets no row has no other owner, so it is deleted at once.
    if (!member || AddRow(members, member) < 0) delete member;
  }
}

// A member row's entry belongs to it when the book does not hold it (a copy made here).
bool NotInBook(const ListObject* e, const void* book) { return !static_cast<const OXObList*>(book)->FindItem(e); }

// A book entry taken off the list stays alive here, because Cancel must leave the group as it was.
// After OK it is missing from the result, and EditGroup deletes it then.
void RemoveMembers(HWND dialog, EditGroupParam& p) { RemoveSelectedRows(Members(dialog), NotInBook, p.book); }

// Empties both lists; the members go to the result (OK) or, when made here, are deleted.
void Finish(HWND dialog, EditGroupParam& p, bool confirmed) {
  DropCombos(BookList(dialog), *p.book);
  SendMessageW(BookList(dialog), LB_RESETCONTENT, 0, 0);
  HWND members = Members(dialog);
  for (int row = 0, n = RowCount(members); row < n; ++row) {
    auto* e = RowAs<PGEntry>(members, row);
    if (!e) continue;
    if (confirmed) {
      // Book entries and copies both go into the result. If appending fails, only a copy may be
      // deleted, since the book still holds the other kind.
      if (!p.result->AppendItem(e) && !p.book->FindItem(e)) delete e;
    } else if (!p.book->FindItem(e)) {
      delete e;
    }
  }
  SendMessageW(members, LB_RESETCONTENT, 0, 0);
}

void Init(HWND dialog, EditGroupParam& p) {
  for (int id : {IDC_GROUPNAMELABEL, IDC_GROUPBOOKLABEL, IDC_MEMBERSLABEL}) CreateBoldFont(GetDlgItem(dialog, id));
  SetIconOf(GetDlgItem(dialog, IDC_GROUPICON), IDI_GROUP);
  HWND list = BookList(dialog), members = Members(dialog);
  CreateListHeader(dialog, list, IDC_BOOKHEADER, kHeaderIds, 3);
  CreateListHeader(dialog, members, IDC_MEMBERHEADER, kHeaderIds, 3);
  EvenColumnWidths(list, p.bookWidths, 3);
  EvenColumnWidths(members, p.memberWidths, 3);
  for (POSITION pos = p.book->FirstPosition(); pos;) AddRow(list, p.book->Next<PGEntry>(pos));
  // An empty name marks a new group: the members list stays empty and the window title is changed
  // instead.
  if (p.group->info.FirstName[0]) {
    SetDlgItemAnsi(dialog, IDC_GROUPNAME, p.group->info.FirstName);
    for (POSITION pos = p.book->FirstPosition(); pos;) {
      PGEntry* e = p.book->Next<PGEntry>(pos);
      if (e && e->IsGroupedPerson() && e->info.GroupId == p.group->info.GroupId) AddRow(members, e);
    }
  } else {
    SetWindowTextW(dialog, FaxStringW(IDS_NEWGROUP, "New Group").c_str());
  }
  // Leaves one place in the name buffer for the terminator.
  SendDlgItemMessageW(dialog, IDC_GROUPNAME, EM_LIMITTEXT, kNameSize - 1, 0);
  InstallBookListSubclass(list);
  Evaluate(dialog);
  // Sent rather than posted, so the combos are set up before the dialog is first shown.
  SendMessageW(dialog, UM_UPDATELIST, 0, 0);
  SetFocus(GetDlgItem(dialog, IDC_GROUPNAME));
}

}  // namespace

INT_PTR CALLBACK EditGroupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* p = DialogParam<EditGroupParam>(dialog);
  switch (msg) {
    case WM_INITDIALOG:
      if (!(p = BindDialogParam<EditGroupParam>(dialog, lParam))) return TRUE;
      Init(dialog, *p);
      return FALSE;  // the focus is on the name
    case WM_MEASUREITEM:
    // Member rows have their own drawing routine; the book list uses the default one.
    case WM_DRAWITEM: return OwnerDrawMessage(msg, lParam, IDC_MEMBERS, DrawMemberRow);
    case WM_COMPAREITEM:
      if (!p) return 0;
      return CompareBookEntries(reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam), *p->book);
    case WM_DELETEITEM: return TRUE;
    case UM_GETCOLWIDTH1:
    case UM_GETCOLWIDTH2:
    case UM_GETCOLWIDTH3: {
      auto* request = reinterpret_cast<ColWidthRequest*>(lParam);
      if (!p || !request) return TRUE;
      int column = static_cast<int>(msg - UM_GETCOLWIDTH1);
      if (request->list == BookList(dialog)) request->width = p->bookWidths[column];
      else if (request->list == Members(dialog)) request->width = p->memberWidths[column];
      return TRUE;
    }
    case UM_GETNUMCOLWIDTH1:
    case UM_GETNUMCOLWIDTH2: return TRUE;
    case UM_UPDATELIST:
      if (p) CreateFaxCombos(dialog, BookList(dialog), *p->book, p->bookWidths[0] + p->bookWidths[1] + 6);
      return TRUE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
      if (!p || !nm || nm->hdr.code != HDN_ITEMCHANGEDW) return FALSE;
      if (nm->hdr.idFrom == static_cast<UINT_PTR>(IDC_BOOKHEADER)) {
        // Only the book list carries combos that must follow its columns, so the members header
        // below posts no update.
        if (TrackHeader3(dialog, nm, p->bookWidths, BookList(dialog))) PostMessageW(dialog, UM_UPDATELIST, 0, 0);
      } else if (nm->hdr.idFrom == static_cast<UINT_PTR>(IDC_MEMBERHEADER)) {
        TrackHeader3(dialog, nm, p->memberWidths, Members(dialog));
      }
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!p) return FALSE;
      switch (id) {
        case IDC_GROUPNAME:
          if (code == EN_CHANGE) Evaluate(dialog);
          return TRUE;
        case IDC_BOOKLIST:
        case IDC_MEMBERS:
          if (code == LBN_SELCHANGE) Evaluate(dialog);
          return TRUE;
        case IDC_ADD: AddMembers(dialog, *p); break;
        case IDC_REMOVE: RemoveMembers(dialog, *p); break;
        case IDOK:
          // An OK command can come from the Enter key as well as from a click, so the button's
          // state is checked before the name is accepted.
          if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return TRUE;
          GetDlgItemAnsi(dialog, IDC_GROUPNAME, p->group->info.FirstName);
          // Must come before EndDialog: WM_DESTROY runs Finish as Cancel, which would delete the
          // copies if they were still in the list.
          Finish(dialog, *p, true);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          Finish(dialog, *p, false);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default: return FALSE;
      }
      Evaluate(dialog);
      return TRUE;
    }
    case WM_DESTROY:
      // Ended some other way than by its buttons: as Cancel.
      if (p) Finish(dialog, *p, false);
      return FALSE;
  }
  return FALSE;
}

}  // namespace fax
