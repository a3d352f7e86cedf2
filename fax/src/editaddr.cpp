// Edit Address Book, and the operations on a dialog's address-book list and its book:
// new persons and groups, editing and deleting entries.
#include "fax/editaddr.h"

#include <plat/strings.h>

#include <new>
#include <vector>

#include "fax/addrbook.h"
#include "fax/dlghelp.h"
#include "fax/ids.h"
#include "fax/module.h"
#include "fax/resources.h"

namespace fax {

namespace {

// Runs the address book dialog and keeps its list and its book in step. The book owns the entries,
// and the list rows point to them, so an entry's combo and row are removed before the entry is
// deleted. The commands open a nested modal dialog or ask for confirmation, change book and list
// once the user agrees, and then post UM_UPDATELIST, whose handler sets up the fax number combos
// again. Column widths are kept in the dialog's parameter block and answered on request through
// the UM_GETCOLWIDTH messages.
constexpr UINT kHeaderIds[] = {IDS_COLFAXNUMBER, IDS_COLCOMPANY, IDS_COLNAME};

HWND BookList(HWND dialog) { return GetDlgItem(dialog, IDC_BOOKLIST); }
// Posted rather than sent, so the combos are rebuilt after the current message has been dealt
// with.
void PostUpdate(HWND dialog) { PostMessageW(dialog, UM_UPDATELIST, 0, 0); }

void SelectRow(HWND list, int row) {
  // Accepts the result of AddRow directly; a negative row means that nothing was added, and
  // nothing is selected.
  if (row >= 0) SendMessageW(list, LB_SETSEL, TRUE, row);
}

void EvaluateButtons(HWND dialog) {
  LRESULT n = SendMessageW(BookList(dialog), LB_GETSELCOUNT, 0, 0);
  EnableDlgItem(dialog, IDC_DELETEENTRY, n >= 1);
  EnableDlgItem(dialog, IDC_EDITENTRY, n == 1);
}

// Removes an entry from the list and the book and deletes it.
void Discard(HWND list, OXObList& book, PGEntry* e) {
  // The entry is deleted last, since the combo, the row and the book position are each looked up
  // through its pointer.
  DropCombo(e);
  RemoveRow(list, e);
  if (POSITION at = book.FindItem(e)) book.RemoveItemAt(at);
  delete e;
}

bool HasMembers(const OXObList& book, DWORD groupId) {
  for (POSITION pos = book.FirstPosition(); pos;) {
    const PGEntry* e = book.Next<PGEntry>(pos);
    if (e && e->IsGroupedPerson() && e->info.GroupId == groupId) return true;
  }
  return false;
}

INT_PTR RunEditGroup(HWND dialog, OXObList& book, PGEntry* group, OXObList& result, LONG maxRecipients) {
  // The parameter block can live on the stack because DialogBoxParamW returns only after the
  // dialog has ended.
  EditGroupParam param{&book, group, &result, {}, {}, maxRecipients};
  return DialogBoxParamW(FaxInstance(), MAKEINTRESOURCEW(IDD_EDITGROUP), dialog, EditGroupDlgProc,
                         reinterpret_cast<LPARAM>(&param));
}

INT_PTR RunEditPerson(HWND dialog, PGInfo& info) {
  EditPersonParam param{&info, {}};
  return DialogBoxParamW(FaxInstance(), MAKEINTRESOURCEW(IDD_EDITPERSON), dialog, EditPersonDlgProc,
                         reinterpret_cast<LPARAM>(&param));
}

}  // namespace

void NewPerson(HWND dialog, OXObList& book) {
  PGInfo info{};
  info.PersonId = NextEntryId(book);
  if (info.PersonId == 0) return;  // the ids are used up
  INT_PTR result = RunEditPerson(dialog, info);
  if (result == IDOK) {
    auto* e = new (std::nothrow) PGEntry(info);
    // The row is added only after the book has taken the entry. If either allocation or append
    // fails, the entry is deleted, and deleting null does nothing.
    if (e && book.AppendItem(e)) AddRow(BookList(dialog), e);
    else delete e;
  }
  PostUpdate(dialog);
}

void NewGroup(HWND dialog, OXObList& book, LONG maxRecipients) {
  PGInfo info{};
  info.GroupId = NextEntryId(book);
  if (info.GroupId == 0) return;
  // The group must exist before the dialog opens: the dialog writes the name into it and gives its
  // GroupId to the members.
  auto* group = new (std::nothrow) PGEntry(info);
  if (!group) return;
  OXObList result(10);
  HWND list = BookList(dialog);
  if (RunEditGroup(dialog, book, group, result, maxRecipients) == IDOK && book.AppendItem(group)) {
    AddRow(list, group);
    for (POSITION pos = result.FirstPosition(); pos;) {
      PGEntry* member = result.Next<PGEntry>(pos);
      if (member && book.AppendItem(member)) AddRow(list, member);
      else delete member;
    }
  } else {
    // Reached on Cancel or when the book could not take the group. A new group starts with no
    // members from the book, so result holds nothing but copies and can be deleted whole.
    result.DeleteItems();
    delete group;
  }
  PostUpdate(dialog);
}

// Works on exactly one selected row. A person inside a group is edited as a person, not through
// the group.
void EditEntry(HWND dialog, OXObList& book, LONG maxRecipients) {
  HWND list = BookList(dialog);
  std::vector<int> rows = SelectedRows(list);
  if (rows.size() != 1) return;
  PGEntry* e = RowAs<PGEntry>(list, rows[0]);
  if (!e) return;
  if (e->IsGroup()) EditGroup(dialog, e, book, maxRecipients);
  else EditPerson(dialog, e);
}

void EditGroup(HWND dialog, PGEntry* group, OXObList& book, LONG maxRecipients) {
  if (!group) return;
  HWND list = BookList(dialog);
  OXObList result(10);
  if (RunEditGroup(dialog, book, group, result, maxRecipients) == IDOK) {
    // The dialog has already changed the group's name, so the row is taken out and added again
    // below to be sorted under the new one.
    RemoveRow(list, group);
    DWORD id = group->info.GroupId;
    for (POSITION pos = book.FirstPosition(); pos;) {
      // Next moves pos on, so the entry's own position is kept for RemoveItemAt, and the loop goes
      // on from a node that is still in the list.
      POSITION at = pos;
      PGEntry* e = book.Next<PGEntry>(pos);
      if (!e || !e->IsGroupedPerson() || e->info.GroupId != id) continue;
      DropCombo(e);
      RemoveRow(list, e);
      book.RemoveItemAt(at);
      // Members that were kept are the same objects in result and are appended again below; the
      // others end here. With old members A and B and result B and C, A is deleted, B leaves the
      // book and returns, and C is added.
      if (!result.FindItem(e)) delete e;
    }
    group->m_bCollapsed = FALSE;  // its members are shown again
    SelectRow(list, AddRow(list, group));
    for (POSITION pos = result.FirstPosition(); pos;) {
      PGEntry* member = result.Next<PGEntry>(pos);
      if (member && book.AppendItem(member)) AddRow(list, member);
      else delete member;
    }
  }
  PostUpdate(dialog);
}

void EditPerson(HWND dialog, PGEntry* entry) {
  if (!entry) return;
  // The dialog edits a copy, so cancelling leaves the entry untouched.
  PGInfo copy = entry->info;
  if (RunEditPerson(dialog, copy) == IDOK) {
    HWND list = BookList(dialog);
    DropCombo(entry);  // its choice still refers to the old numbers
    entry->info = copy;
    TerminateFields(entry->info);
    RemoveRow(list, entry);
    SelectRow(list, AddRow(list, entry));
    entry->m_iNumFax = PGEntry::CountFaxNumbers(entry->info);
    // Keeps the current number within the new count: if the third was chosen (index 2) and two
    // remain, index 1 is set; with none left, index 0.
    if (entry->m_iCurFax > entry->m_iNumFax - 1) entry->SetCurFax(entry->m_iNumFax > 0 ? entry->m_iNumFax - 1 : 0);
  }
  PostUpdate(dialog);
}

void DeleteEntries(HWND dialog, OXObList& book) {
  std::u16string text = FaxStringW(IDS_CONFIRMDELETE, "Are you sure you want to delete selected persons/groups ?");
  std::u16string caption = FaxStringW(IDS_CONFIRMATION, "Confirmation");
  if (MessageBoxW(0, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  HWND list = BookList(dialog);
  OXObList expanded(10);
  // Passing true keeps the selected groups themselves in the expanded list, so that they are
  // deleted too.
  ExpandSelection(list, book, expanded, true);
  for (POSITION pos = expanded.FirstPosition(); pos;) {
    PGEntry* e = expanded.Next<PGEntry>(pos);
    if (e && book.FindItem(e)) Discard(list, book, e);  // each entry once
  }
  // Second pass: a group whose last member has just been deleted goes as well, even if it was not
  // selected. pos has already moved on when Discard removes the node.
  for (POSITION pos = book.FirstPosition(); pos;) {
    PGEntry* e = book.Next<PGEntry>(pos);
    if (e && e->IsGroup() && !HasMembers(book, e->info.GroupId)) Discard(list, book, e);
  }
  PostUpdate(dialog);
}

INT_PTR CALLBACK EditBookDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Owner-draw messages can arrive before WM_INITDIALOG has bound the parameter block, so the
  // cases that use p test it first.
  auto* p = DialogParam<EditBookParam>(dialog);
  switch (msg) {
    case WM_INITDIALOG: {
      if (!(p = BindDialogParam<EditBookParam>(dialog, lParam))) return TRUE;
      HWND list = BookList(dialog);
      for (POSITION pos = p->book->FirstPosition(); pos;) AddRow(list, p->book->Next<PGEntry>(pos));
      // The header shows these ids from right to left: name, company, fax number.
      CreateListHeader(dialog, list, IDC_BOOKHEADER, kHeaderIds, 3);
      EvenColumnWidths(list, p->widths, 3);
      InstallBookListSubclass(list);
      PostUpdate(dialog);
      EvaluateButtons(dialog);
      return TRUE;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM: return OwnerDrawMessage(msg, lParam);
    case WM_COMPAREITEM:
      if (!p) return 0;
      return CompareBookEntries(reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam), *p->book);
    case WM_DELETEITEM: return TRUE;  // the book owns its entries
    case UM_GETCOLWIDTH1:
    case UM_GETCOLWIDTH2:
    case UM_GETCOLWIDTH3: {
      auto* request = reinterpret_cast<ColWidthRequest*>(lParam);
      // The index relies on the three messages having consecutive numbers.
      if (p && request && request->list == BookList(dialog)) request->width = p->widths[msg - UM_GETCOLWIDTH1];
      return TRUE;
    }
    case UM_GETNUMCOLWIDTH1:
    case UM_GETNUMCOLWIDTH2: return TRUE;
    case UM_UPDATELIST:
      // The last argument is the width of the first two columns plus 6; with 120 each it is 246.
      if (p) CreateFaxCombos(dialog, BookList(dialog), *p->book, p->widths[0] + p->widths[1] + 6);
      return TRUE;
    case UM_LISTCLICK:
      if (p) HandleListClick(dialog, reinterpret_cast<ListClick*>(lParam), *p->book, p->widths[0]);
      return TRUE;
    case UM_LISTCONTEXTMENU:
      ShowBookContextMenu(dialog, reinterpret_cast<const ListClick*>(lParam), false);
      return TRUE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
      // When TrackHeader3 returns false nothing is posted, because a correcting notification has
      // been handled already.
      if (p && nm && nm->hdr.code == HDN_ITEMCHANGEDW && nm->hdr.idFrom == static_cast<UINT_PTR>(IDC_BOOKHEADER) &&
          TrackHeader3(dialog, nm, p->widths, BookList(dialog)))
        PostUpdate(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!p) return FALSE;
      switch (id) {
        case IDC_BOOKLIST:
          if (code == LBN_SELCHANGE) EvaluateButtons(dialog);
          return TRUE;
        case IDC_NEWGROUP: NewGroup(dialog, *p->book, p->maxRecipients); break;
        case IDC_NEWPERSON: NewPerson(dialog, *p->book); break;
        case IDC_EDITENTRY:
        case IDM_EDIT: EditEntry(dialog, *p->book, p->maxRecipients); break;
        case IDC_DELETEENTRY:
        case IDM_DELETE: DeleteEntries(dialog, *p->book); break;
        case IDOK: EndDialog(dialog, IDOK); return TRUE;
        // The commands change the book directly as they run, so OK and Cancel differ here only in
        // the value returned.
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
      // Selecting a row from code sends no LBN_SELCHANGE, so the buttons are brought up to date
      // after each command.
      EvaluateButtons(dialog);
      return TRUE;
    }
    case WM_DESTROY:
      if (p) DropCombos(BookList(dialog), *p->book);
      SendMessageW(BookList(dialog), LB_RESETCONTENT, 0, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace fax
