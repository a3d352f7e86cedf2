// The Fax Setup dialog: the address-book list, the recipients, the typed recipient,
// the cover-sheet switch and the confirmation; RunFaxSetup and the FaxSetup export.
#include "fax/faxsetup.h"

#include <plat/registry.h>
#include <plat/strings.h>

#include <cstring>
#include <new>
#include <vector>

#include "fax/addrbook.h"
#include "fax/booklist.h"
#include "fax/cvrsheet.h"
#include "fax/dlghelp.h"
#include "fax/editaddr.h"
#include "fax/ids.h"
#include "fax/module.h"
#include "fax/resources.h"
#include "fax/telsend.h"

namespace fax {

namespace {

// Runs a modal dialog that turns address-book entries and typed numbers into a list of fax
// recipients and stores them in the registry. RunFaxSetup fills a FaxInst on its stack, and
// FaxSetupDlgProc reaches it through the dialog parameter and passes it to the helpers below.
// InitDialog must create inst.Entries before rows are added or commands run. Rows of the book list
// point at entries that inst.Entries owns, while each recipient row owns its Recipient. Drop-down
// lists belong to visible entries, so code that removes a book row drops the entry's combo first
// and later has the combos built again.
constexpr UINT kHeaderIds[] = {IDS_COLFAXNUMBER, IDS_COLCOMPANY, IDS_COLNAME};
constexpr size_t kDriverNameSize = 1024;

HWND BookList(HWND dialog) { return GetDlgItem(dialog, IDC_BOOKLIST); }
HWND Recipients(HWND dialog) { return GetDlgItem(dialog, IDC_RECIPIENTS); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// LB_GETSELCOUNT gives LB_ERR, a negative value, for a list that does not allow multiple
// selection; that counts as nothing selected.
LONG Selected(HWND list) {
  LRESULT n = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  return n > 0 ? static_cast<LONG>(n) : 0;
}

// The Evaluate functions derive a button's state from the controls as they are now, so they can be
// called in any order and as often as needed after a change.
void EvaluateFax(HWND dialog) { EnableDlgItem(dialog, IDC_FAX, RowCount(Recipients(dialog)) > 0); }
void EvaluateAdd(HWND dialog) { EnableDlgItem(dialog, IDC_ADD, Selected(BookList(dialog)) > 0); }
void EvaluateRemove(HWND dialog) { EnableDlgItem(dialog, IDC_REMOVE, Selected(Recipients(dialog)) > 0); }
// The number alone decides. An empty or all-blank number keeps the button disabled, whatever the
// name field holds.
void EvaluateTypedAdd(HWND dialog) {
  WCHAR number[kFaxNumberSize] = {};
  GetDlgItemTextW(dialog, IDC_TYPEDNUMBER, number, kFaxNumberSize);
  EnableDlgItem(dialog, IDC_TYPEDADD, HasNonSpace(number));
}
void EvaluateCoverSetup(HWND dialog) { EnableDlgItem(dialog, IDC_COVERSETUP, Checked(dialog, IDC_COVERSHEET)); }

// Posting instead of sending lets the current handler finish its changes to rows and widths first;
// the combos are then rebuilt once UM_UPDATELIST is taken from the queue.
void PostUpdate(HWND dialog) { PostMessageW(dialog, UM_UPDATELIST, 0, 0); }

// The last argument is the sum of the first two book columns plus 6, so widths of 100 and 80 give
// 186. Call it again after those widths or the rows change.
void RecreateCombos(HWND dialog, FaxInst& inst) {
  CreateFaxCombos(dialog, BookList(dialog), *inst.Entries, inst.ColumnWidths[0] + inst.ColumnWidths[1] + 6);
}

// Persons shown or hidden (People); true when a row came or went.
bool ShowPersons(HWND dialog, FaxInst& inst, bool show) {
  HWND list = BookList(dialog);
  bool changed = false;
  if (show) {
    for (POSITION pos = inst.Entries->FirstPosition(); pos;) {
      PGEntry* e = inst.Entries->Next<PGEntry>(pos);
      if (e && e->IsPerson() && FindRow(list, e) < 0 && AddRow(list, e) >= 0) changed = true;
    }
    return changed;
  }
  // Going from the last row up keeps the indexes still to be visited valid, because deleting row 5
  // moves the rows after it and not rows 0 to 4.
  for (int row = RowCount(list) - 1; row >= 0; --row) {
    auto* e = RowAs<PGEntry>(list, row);
    if (!e || !e->IsPerson()) continue;
    // The combo must go while the entry still has its row; deleting the row does not remove that
    // separate window.
    DropCombo(e);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    changed = true;
  }
  return changed;
}

// Groups, and the members of expanded groups, shown or hidden (Groups).
bool ShowGroups(HWND dialog, FaxInst& inst, bool show) {
  HWND list = BookList(dialog);
  OXObList& book = *inst.Entries;
  bool changed = false;
  if (show) {
    for (POSITION pos = book.FirstPosition(); pos;) {
      PGEntry* e = book.Next<PGEntry>(pos);
      if (!e || (!e->IsGroup() && !e->IsGroupedPerson()) || FindRow(list, e) >= 0) continue;
      if (e->IsGroupedPerson()) {
        // A member shows when the first entry with its group id is expanded.
        PGEntry* first = nullptr;
        for (POSITION g = book.FirstPosition(); g && !first;) {
          PGEntry* c = book.Next<PGEntry>(g);
          if (c && c->info.GroupId == e->info.GroupId) first = c;
        }
        if (first && first->m_bCollapsed) continue;
      }
      if (AddRow(list, e) >= 0) changed = true;
    }
    return changed;
  }
  for (int row = RowCount(list) - 1; row >= 0; --row) {
    auto* e = RowAs<PGEntry>(list, row);
    if (!e || (!e->IsGroup() && !e->IsGroupedPerson())) continue;
    DropCombo(e);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    changed = true;
  }
  return changed;
}

// Makes an independent copy, so later edits to or deletion of the book entry leave the recipient
// unchanged. The index is clamped before it selects from the entry's numbers. Null means no
// memory; otherwise the caller owns the result.
Recipient* RecipientFrom(PGEntry& e, int faxIndex) {
  auto* r = new (std::nothrow) Recipient;
  if (!r) return nullptr;
  CopyField(r->FirstName, e.info.FirstName);
  CopyField(r->LastName, e.info.LastName);
  CopyField(r->CompanyName, e.info.Company);
  CopyField(r->Department, e.info.Department);
  CopyField(r->FaxNumber, e.info.FaxNumber[ClampedFaxIndex(e, faxIndex)]);
  return r;
}

// Takes ownership of r. A successful row keeps it until the row is removed, a refused one frees it
// here, and null is accepted so that a failed allocation can be passed straight in.
void AddRecipientRow(HWND dialog, Recipient* r) {
  if (r && AddRow(Recipients(dialog), r) < 0) delete r;
}

// The limit is checked before anything is allocated: with a maximum of 50 and 50 rows present, the
// error reports 50 plus 1 and the typed text stays in the fields.
void TypedAdd(HWND dialog, FaxInst& inst) {
  LONG c = RowCount(Recipients(dialog));
  if (c >= inst.MaxRecipients) {
    ShowLimitError(dialog, c, 1, inst.MaxRecipients);
    return;
  }
  auto* r = new (std::nothrow) Recipient;
  if (!r) return;
  // The whole typed name goes into FirstName; it is not split into first and last name.
  GetDlgItemAnsi(dialog, IDC_TYPEDNAME, r->FirstName);
  GetDlgItemAnsi(dialog, IDC_TYPEDNUMBER, r->FaxNumber);
  AddRecipientRow(dialog, r);
  SetFocus(GetDlgItem(dialog, IDC_TYPEDNAME));
  SetDlgItemTextW(dialog, IDC_TYPEDNAME, u"");
  SetDlgItemTextW(dialog, IDC_TYPEDNUMBER, u"");
  EvaluateFax(dialog);
}

// Removal takes the selection away with the rows and may empty the list, so both dependent buttons
// are recomputed.
void RemoveRecipients(HWND dialog) {
  RemoveSelectedRows(Recipients(dialog));
  EvaluateRemove(dialog);
  EvaluateFax(dialog);
}

// Edit Address Book on a working copy; on OK the copy is merged back into the book.
void EditAddressBook(HWND dialog, FaxInst& inst) {
  HWND list = BookList(dialog);
  OXObList& book = *inst.Entries;
  // Selection and scroll position are remembered as entry pointers, since row numbers lose their
  // meaning when the list is rebuilt below.
  std::vector<PGEntry*> selected;
  for (int row : SelectedRows(list)) selected.push_back(RowAs<PGEntry>(list, row));
  PGEntry* top = RowCount(list) ? RowAs<PGEntry>(list, static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)))
                                : nullptr;

  OXObList copy(10);
  for (POSITION pos = book.FirstPosition(); pos;) {
    PGEntry* e = book.Next<PGEntry>(pos);
    if (!e) continue;
    // The copy is built from info alone, so the currently chosen fax number has to be carried over
    // separately.
    int current = e->GetCurFax();
    auto* c = new (std::nothrow) PGEntry(e->info);
    // A partial copy must never reach the merge, where every entry without a match is deleted from
    // the book. So the first failure discards the copy and leaves the book untouched.
    if (!c || !copy.AppendItem(c)) {
      delete c;
      copy.DeleteItems();
      return;
    }
    c->SetCurFax(current);
  }
  EditBookParam param{&copy, {}, inst.MaxRecipients};
  INT_PTR result = DialogBoxParamW(FaxInstance(), MAKEINTRESOURCEW(IDD_EDITBOOK), dialog, EditBookDlgProc,
                                   reinterpret_cast<LPARAM>(&param));
  if (result != IDOK) {
    copy.DeleteItems();
    PostUpdate(dialog);  // the editor's lists took the drop-down lists away
    return;
  }

  // The combos are dropped and the rows cleared before the merge, so that no row or combo refers
  // to an entry that the loop deletes.
  DropCombos(list, book);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (POSITION pos = book.FirstPosition(); pos;) {
    // Next moves pos on to the following element, so the current position is kept for
    // RemoveItemAt. Removing the element at that saved position then leaves the iteration standing
    // on the next one.
    POSITION at = pos;
    PGEntry* e = book.Next<PGEntry>(pos);
    if (!e) continue;
    PGEntry* match = nullptr;
    POSITION matchAt = nullptr;
    for (POSITION c = copy.FirstPosition(); c && !match;) {
      POSITION here = c;
      PGEntry* candidate = copy.Next<PGEntry>(c);
      // Group id and person id together identify an entry. A match is taken out of the copy once
      // used, so if two entries share both ids, the second pairs with the next candidate and not
      // the same one.
      if (candidate && candidate->info.GroupId == e->info.GroupId && candidate->info.PersonId == e->info.PersonId) {
        match = candidate;
        matchAt = here;
      }
    }
    if (match) {
      DropCombo(e);
      // The existing object is updated in place instead of being replaced, which keeps the
      // pointers saved in selected and top valid for entries that survive.
      e->info = match->info;
      e->m_iNumFax = match->m_iNumFax;
      // The edit may have left fewer numbers than before, so the old choice is clamped after the
      // new data is in place.
      e->SetCurFax(ClampedFaxIndex(*e, e->m_iCurFax));
      copy.RemoveItemAt(matchAt);
      delete match;
    } else {
      DropCombo(e);
      book.RemoveItemAt(at);
      delete e;
    }
  }
  book.AppendList(copy);  // the new entries, in their order
  // The appended entries now belong to the book, so the copy gives them up without deleting them.
  copy.ForgetAll();

  if (Checked(dialog, IDC_SHOWPEOPLE)) ShowPersons(dialog, inst, true);
  if (Checked(dialog, IDC_SHOWGROUPS)) ShowGroups(dialog, inst, true);
  PostUpdate(dialog);
  // The edited book is stored here already, so cancelling the setup dialog afterwards does not
  // undo it.
  SaveAddressBook(inst.BookName, book);
  for (PGEntry* e : selected) {
    // An entry deleted by the merge leaves a dangling pointer in selected. FindItem compares it
    // with the book's items before FindRow uses it, and -1 also covers entries hidden by the view
    // boxes.
    int row = book.FindItem(e) ? FindRow(list, e) : -1;
    if (row >= 0) SendMessageW(list, LB_SETSEL, TRUE, row);
  }
  if (top && book.FindItem(top)) {
    int row = FindRow(list, top);
    if (row >= 0) SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  }
  // LB_SETSEL sends no LBN_SELCHANGE, so the Add button has to be updated by hand.
  EvaluateAdd(dialog);
}

void Confirm(HWND dialog, FaxInst& inst, int code) {
  // The buttons of the other mode are not there; FAX needs recipients.
  if ((code == IDOK) != (inst.Mode == kSetupMode)) return;
  HWND recipients = Recipients(dialog);
  if (code == IDC_FAX && RowCount(recipients) == 0) return;
  // From here on the choice is accepted. Print stores the book, recipients and cover-sheet switch
  // just as Fax does, but it fills no output list and may run with no recipients.
  SaveAddressBook(inst.BookName, *inst.Entries);
  WriteRecipients(dialog, inst.JobKey);
  // The same list goes under the recall key too, which is where the Recall command reads it back
  // from.
  WriteRecipients(dialog, inst.RecallKey);
  WriteRegDword(inst.JobKey, u"CheckCoverSheet", Checked(dialog, IDC_COVERSHEET) ? 1 : 0);
  if (code == IDC_FAX && inst.Output) {
    for (int row = 0, n = RowCount(recipients); row < n; ++row) {
      const auto* r = RowAs<Recipient>(recipients, row);
      // The output gets copies because Destroy deletes the rows' own objects when the dialog
      // closes. A copy that the list refuses is freed at once.
      Recipient* copy = r ? CopyRecipient(*r) : nullptr;
      if (copy && !inst.Output->AppendItem(copy)) delete copy;
    }
  }
  // The button id becomes the return value of RunFaxSetup, which tells the caller which button
  // ended the dialog.
  EndDialog(dialog, code);
}

// The template's layout is that of setup mode; send mode swaps OK for Fax and Print. If the entry
// list cannot be allocated, the dialog still opens, but WM_COMMAND is then ignored.
void InitDialog(HWND dialog, FaxInst& inst) {
  for (int id : {IDC_BOOKLABEL, IDC_RECIPLABEL, IDC_VIEWBOX, IDC_ENTERBOX}) CreateBoldFont(GetDlgItem(dialog, id));
  if (inst.Mode == kSendMode) {
    ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_FAX), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, IDC_PRINT), SW_SHOW);
  }
  SetIconOf(GetDlgItem(dialog, IDC_PERSONICON), IDI_PERSON);
  SetIconOf(GetDlgItem(dialog, IDC_GROUPICON), IDI_GROUP);

  HWND list = BookList(dialog), recipients = Recipients(dialog);
  CreateListHeader(dialog, list, IDC_BOOKHEADER, kHeaderIds, 3);
  CreateListHeader(dialog, recipients, IDC_RECIPHEADER, kHeaderIds, 3);
  EnableDlgItem(dialog, IDC_ADD, false);
  EnableDlgItem(dialog, IDC_REMOVE, false);

  // The list must be in inst before the first AddRow, because WM_COMPAREITEM answers 0 for every
  // pair while Entries is null and sorting would have no effect.
  inst.Entries = new (std::nothrow) OXObList(10);
  EvenColumnWidths(list, inst.ColumnWidths, 3);
  // ColumnWidths holds both lists: elements 0 to 2 are for the book and 3 to 5 for the recipients.
  EvenColumnWidths(recipients, inst.ColumnWidths + 3, 3);
  if (inst.Entries) {
    LoadAddressBook(inst.BookName, *inst.Entries);
    for (POSITION pos = inst.Entries->FirstPosition(); pos;) AddRow(list, inst.Entries->Next<PGEntry>(pos));
  }
  ReadRecipientsToListBox(inst.JobKey, recipients);

  // CheckDlgButton sends no BN_CLICKED, so this does not run ShowPersons or ShowGroups; it brings
  // the boxes into line with the rows added above.
  CheckDlgButton(dialog, IDC_SHOWPEOPLE, BST_CHECKED);
  CheckDlgButton(dialog, IDC_SHOWGROUPS, BST_CHECKED);
  EvaluateTypedAdd(dialog);
  SendDlgItemMessageW(dialog, IDC_TYPEDNAME, EM_LIMITTEXT, kNameSize - 1, 0);
  // One less than the field size leaves room for the terminator, in agreement with the buffer in
  // EvaluateTypedAdd.
  SendDlgItemMessageW(dialog, IDC_TYPEDNUMBER, EM_LIMITTEXT, kFaxNumberSize - 1, 0);
  InstallBookListSubclass(list);
  PostUpdate(dialog);

  DWORD cover = 0;
  ReadRegDword(inst.JobKey, u"CheckCoverSheet", cover);
  // Just a stored 1 checks the box; other values leave it clear, and the cover setup button
  // follows it.
  CheckDlgButton(dialog, IDC_COVERSHEET, cover == 1 ? BST_CHECKED : BST_UNCHECKED);
  EvaluateCoverSetup(dialog);
  EvaluateFax(dialog);
}

// Runs on WM_DESTROY, when the child windows still exist and can take messages. Rows are cleared
// before the entries they point at are freed, and setting Entries to null makes the later handlers
// that test it do nothing.
void Destroy(HWND dialog, FaxInst& inst) {
  HWND list = BookList(dialog);
  if (inst.Entries) DropCombos(list, *inst.Entries);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  DeleteOwnedRows(Recipients(dialog));
  if (inst.Entries) {
    inst.Entries->DeleteItems();
    delete inst.Entries;
    inst.Entries = nullptr;
  }
}

// The caller must have checked inst.Entries, since it is dereferenced at once. True means that the
// id is known here, even when the notification code called for no action.
bool Command(HWND dialog, FaxInst& inst, int id, int code) {
  OXObList& book = *inst.Entries;
  switch (id) {
    case IDC_SHOWPEOPLE:
      if (code == BN_CLICKED && ShowPersons(dialog, inst, Checked(dialog, id))) RecreateCombos(dialog, inst);
      return true;
    case IDC_SHOWGROUPS:
      if (code == BN_CLICKED && ShowGroups(dialog, inst, Checked(dialog, id))) RecreateCombos(dialog, inst);
      return true;
    case IDC_COVERSHEET:
      if (code == BN_CLICKED) EvaluateCoverSetup(dialog);
      return true;
    case IDC_COVERSETUP:
      if (code == BN_CLICKED) RunCoverSheet(dialog, inst.FaxKey, inst.JobKey, Recipients(dialog));
      return true;
    case IDC_BOOKLIST:
      if (code == LBN_SELCHANGE) EvaluateAdd(dialog);
      if (code == LBN_DBLCLK) {
        EvaluateAdd(dialog);
        AddToRecipients(dialog);
      }
      return true;
    case IDC_ADD:
    case IDM_ADDTORECIPIENTS:
      AddToRecipients(dialog);
      return true;
    case IDC_REMOVE: RemoveRecipients(dialog); return true;
    case IDC_RECIPIENTS:
      if (code == LBN_SELCHANGE) EvaluateRemove(dialog);
      return true;
    case IDC_EDITBOOK: EditAddressBook(dialog, inst); return true;
    case IDC_TYPEDNUMBER:
      if (code == EN_CHANGE) EvaluateTypedAdd(dialog);
      return true;
    case IDC_TYPEDADD: TypedAdd(dialog, inst); return true;
    // Rows change here without a click in the list, so the buttons are recomputed as after any
    // other change.
    case IDC_RECALL:
      ReadRecipientsToListBox(inst.RecallKey, Recipients(dialog));
      EvaluateRemove(dialog);
      EvaluateFax(dialog);
      return true;
    case IDM_EDIT: EditEntry(dialog, book, inst.MaxRecipients); return true;
    case IDM_DELETE: DeleteEntries(dialog, book); return true;
    case IDOK:
    case IDC_FAX:
    case IDC_PRINT: Confirm(dialog, inst, id); return true;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return true;
  }
  return false;
}

}  // namespace

// Null means no memory. The caller owns the copy, which shares nothing with src.
Recipient* CopyRecipient(const Recipient& src) {
  auto* r = new (std::nothrow) Recipient;
  if (!r) return nullptr;
  CopyField(r->FirstName, src.FirstName);
  CopyField(r->LastName, src.LastName);
  CopyField(r->CompanyName, src.CompanyName);
  CopyField(r->FaxNumber, src.FaxNumber);
  CopyField(r->Department, src.Department);
  return r;
}

// Reached from the button, the menu and a double-click.
void AddToRecipients(HWND dialog) {
  FaxInst* inst = DialogParam<FaxInst>(dialog);
  if (!inst || !inst->Entries) return;
  OXObList expanded(10);
  ExpandSelection(BookList(dialog), *inst->Entries, expanded, false);
  LONG c = RowCount(Recipients(dialog)), n = expanded.GetCount(), m = inst->MaxRecipients;
  // All or nothing: with a maximum of 50, 48 recipients present and 3 selected, 50 is less than
  // 51, so the error is shown and none of the 3 is added.
  if (m < c + n) {
    ShowLimitError(dialog, c, n, m);
    return;
  }
  for (POSITION pos = expanded.FirstPosition(); pos;) {
    PGEntry* e = expanded.Next<PGEntry>(pos);
    if (!e) continue;
    // A row without a drop-down list (out of view) gives the first number.
    e->SetCurFax(e->m_hCombo ? e->GetCurFax() : 0);
    AddRecipientRow(dialog, RecipientFrom(*e, e->m_iCurFax));
  }
  EvaluateFax(dialog);
}

INT_PTR CALLBACK FaxSetupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages sent before WM_INITDIALOG find no bound parameter, so cases that use inst test it
  // first. WM_MEASUREITEM can come that early and is therefore handled without it.
  FaxInst* inst = DialogParam<FaxInst>(dialog);
  switch (msg) {
    case WM_INITDIALOG:
      if ((inst = BindDialogParam<FaxInst>(dialog, lParam))) InitDialog(dialog, *inst);
      return TRUE;
    case WM_MEASUREITEM:
    case WM_DRAWITEM: return OwnerDrawMessage(msg, lParam, IDC_RECIPIENTS, DrawRecipientRow);
    case WM_COMPAREITEM: {
      auto* item = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
      if (!item || !inst || !inst->Entries) return 0;
      if (item->CtlID == static_cast<UINT>(IDC_BOOKLIST)) return CompareBookEntries(item, *inst->Entries);
      return CompareRecipients(item);
    }
    case WM_DELETEITEM: return TRUE;  // the rows' objects are deleted by whoever removes a row
    case UM_GETCOLWIDTH1:
    case UM_GETCOLWIDTH2:
    case UM_GETCOLWIDTH3: {
      auto* request = reinterpret_cast<ColWidthRequest*>(lParam);
      if (!inst || !request) return TRUE;
      // The three messages have consecutive numbers: the third gives 2, which is element 2 for the
      // book and 3 + 2 = 5 for the recipients. The answer travels back in request->width.
      int column = static_cast<int>(msg - UM_GETCOLWIDTH1);
      if (request->list == BookList(dialog)) request->width = inst->ColumnWidths[column];
      else if (request->list == Recipients(dialog)) request->width = inst->ColumnWidths[3 + column];
      return TRUE;
    }
    case UM_GETNUMCOLWIDTH1:
    case UM_GETNUMCOLWIDTH2: return TRUE;
    case UM_UPDATELIST:
      if (inst && inst->Entries) RecreateCombos(dialog, *inst);
      return TRUE;
    case UM_LISTCLICK:
      if (inst && inst->Entries)
        HandleListClick(dialog, reinterpret_cast<ListClick*>(lParam), *inst->Entries, inst->ColumnWidths[0]);
      return TRUE;
    case UM_LISTCONTEXTMENU: ShowBookContextMenu(dialog, reinterpret_cast<const ListClick*>(lParam), true); return TRUE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
      if (!inst || !nm || nm->hdr.code != HDN_ITEMCHANGEDW) return FALSE;
      if (nm->hdr.idFrom == static_cast<UINT_PTR>(IDC_BOOKHEADER)) {
        // Just the book list holds combos, so a width change in the recipients list needs no
        // update.
        if (TrackHeader3(dialog, nm, inst->ColumnWidths, BookList(dialog))) PostUpdate(dialog);
      } else if (nm->hdr.idFrom == static_cast<UINT_PTR>(IDC_RECIPHEADER)) {
        TrackHeader3(dialog, nm, inst->ColumnWidths + 3, Recipients(dialog));
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (!inst || !inst->Entries) return FALSE;
      return Command(dialog, *inst, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_DESTROY:
      if (inst) Destroy(dialog, *inst);
      return FALSE;
  }
  return FALSE;
}

// Returns the id of the closing button, or -1 when the printer key is empty, too long or cannot be
// opened, or the dialog cannot be created.
int RunFaxSetup(HWND parent, const char* printerKey, DWORD jobId, DWORD mode, OXObList* output) {
  FaxInst inst;
  inst.Mode = mode;
  inst.Output = output;
  CleanupJobKeys(printerKey, jobId);
  if (!printerKey || !*printerKey || std::strlen(printerKey) > kMaxPrinterKey) return -1;
  RegKey printer;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, plat::AnsiToWide(printerKey).c_str(), 0, KEY_READ, printer.Out()) !=
      ERROR_SUCCESS)
    return -1;
  // Defaults go in first, so they stand when no driver name can be read and ReadPrinterFaxSettings
  // is not called.
  CopyField(inst.BookName, kDefaultBookName);
  inst.MaxRecipients = kDefaultMaxRecipients;
  char driver[kDriverNameSize];
  if (ReadRegString(printer.Get(), u"Printer Driver", driver, sizeof driver)) ReadPrinterFaxSettings(driver, inst);
  RegKey faxKey(CreateFaxKey(printerKey)), jobKey(CreateJobKey(printerKey, jobId)),
      recallKey(CreateRecallKey(printerKey));
  // inst borrows these handles; the RegKey locals own them. That works because the dialog is modal
  // and has closed before they go out of scope.
  inst.FaxKey = faxKey.Get();
  inst.JobKey = jobKey.Get();
  inst.RecallKey = recallKey.Get();
  return static_cast<int>(DialogBoxParamW(FaxInstance(), MAKEINTRESOURCEW(IDD_FAXSETUP), parent, FaxSetupDlgProc,
                                          reinterpret_cast<LPARAM>(&inst)));
}

}  // namespace fax

// In setup mode OK is the confirming button, and with no output list the recipients reach the
// caller through the registry alone.
DLL_EXPORT int FaxSetup(HWND hwndParent, LPCSTR szPrinterKey, DWORD dwJobId) {
  return fax::RunFaxSetup(hwndParent, szPrinterKey, dwJobId, fax::kSetupMode, nullptr);
}
