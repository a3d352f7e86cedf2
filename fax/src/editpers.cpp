// Edit Person and Edit Fax Number, and the fax-number edit's keystroke filter.
#include <plat/strings.h>

#include <cstring>
#include <new>
#include <vector>

#include "fax/dlghelp.h"
#include "fax/editaddr.h"
#include "fax/ids.h"
#include "fax/module.h"
#include "fax/resources.h"

namespace fax {

namespace {

// Runs two modal dialogs: one edits a person record with its list of fax numbers, the other edits
// a single number and its note. EditPersonDlgProc fills the controls from the caller's PGInfo and
// passes each button to a helper, which opens EditFaxNumberDlgProc for an add or an edit. A listed
// number lives twice, as a heap FaxNumberItem behind its row and as a slot in PGInfo, and the
// helpers update both. Slots change as soon as an add, edit or delete is done, while names and
// comments are written back only on IDOK.
constexpr UINT kNumberHeaderIds[] = {IDS_COLNOTES, IDS_COLFAXNUMBER};
constexpr char16_t kFaxNumberChars[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ^,#*&0123456789";
constexpr size_t kPersonCommentsSize = kCommentsSize;  // 200 characters and the zero

WNDPROC g_editProc = nullptr;  // the standard edit procedure, kept by the filter

HWND NumberList(HWND dialog) { return GetDlgItem(dialog, IDC_NUMBERLIST); }

bool TextHasNonSpace(HWND dialog, int id) {
  WCHAR text[kNameSize] = {};
  GetDlgItemTextW(dialog, id, text, kNameSize);
  return HasNonSpace(text);
}

// Sets the buttons from the current rows, selection and first name, so it has to run after a
// change to any of these. LB_GETSELCOUNT gives LB_ERR, which is -1, for a single-selection list,
// and both row buttons would then stay disabled.
void EvaluatePerson(HWND dialog) {
  HWND list = NumberList(dialog);
  int rows = RowCount(list);
  LRESULT selected = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  EnableDlgItem(dialog, IDC_ADD, rows < kMaxFaxNumbers);
  EnableDlgItem(dialog, IDC_DELETEENTRY, selected >= 1);
  EnableDlgItem(dialog, IDC_EDITENTRY, selected == 1);
  EnableDlgItem(dialog, IDOK, TextHasNonSpace(dialog, IDC_FIRSTNAME) && rows >= 1);
}

// An index outside the array is ignored, so AddNumber can pass on a search that found no empty
// slot.
void PutSlot(PGInfo& info, int slot, const FaxNumberItem& item) {
  if (slot < 0 || slot >= kMaxFaxNumbers) return;
  CopyField(info.FaxNumber[slot], item.number);
  CopyField(info.Notes[slot], item.note);
}

// The dialog works on item itself and changes it only on IDOK. If the dialog cannot be created the
// result is not IDOK, so callers treat that as a cancel.
INT_PTR RunEditFaxNumber(HWND dialog, FaxNumberItem& item) {
  return DialogBoxParamW(FaxInstance(), MAKEINTRESOURCEW(IDD_EDITFAXNUMBER), dialog, EditFaxNumberDlgProc,
                         reinterpret_cast<LPARAM>(&item));
}

// The new item is owned here until AddRow takes it; a cancel or a refused row deletes it.
void AddNumber(HWND dialog, PGInfo& info) {
  HWND list = NumberList(dialog);
  if (RowCount(list) >= kMaxFaxNumbers) return;
  auto* item = new (std::nothrow) FaxNumberItem;
  if (!item) return;
  if (RunEditFaxNumber(dialog, *item) != IDOK) {
    delete item;
    return;
  }
  // The first empty slot is used because readers such as InitPerson stop at the first empty one: a
  // number behind a gap would not be seen.
  int slot = 0;
  while (slot < kMaxFaxNumbers && info.FaxNumber[slot][0]) ++slot;
  PutSlot(info, slot, *item);
  if (AddRow(list, item) < 0) delete item;
}

void EditNumber(HWND dialog, PGInfo& info) {
  HWND list = NumberList(dialog);
  std::vector<int> rows = SelectedRows(list);
  if (rows.size() != 1) return;
  auto* item = RowAs<FaxNumberItem>(list, rows[0]);
  if (!item || RunEditFaxNumber(dialog, *item) != IDOK) return;
  PutSlot(info, rows[0], *item);
  // The item belongs to the row and was changed in place, so the list only has to be repainted.
  InvalidateRect(list, nullptr, TRUE);
}

void DeleteNumbers(HWND dialog, PGInfo& info) {
  HWND list = NumberList(dialog);
  RemoveSelectedRows(list);
  // All slots are rebuilt from the remaining rows to close gaps. With three numbers and row 0
  // deleted, the old rows 1 and 2 go to slots 0 and 1, and slot 2 is left empty.
  for (int slot = 0; slot < kMaxFaxNumbers; ++slot) {
    info.FaxNumber[slot][0] = info.Notes[slot][0] = '\0';
    if (const auto* item = slot < RowCount(list) ? RowAs<FaxNumberItem>(list, slot) : nullptr) PutSlot(info, slot, *item);
  }
}

void InitPerson(HWND dialog, EditPersonParam& p) {
  PGInfo& info = *p.info;
  for (int id : {IDC_FIRSTNAMELABEL, IDC_LASTNAMELABEL, IDC_COMPANYLABEL, IDC_DEPARTMENTLABEL, IDC_PERSONCOMMENTSLABEL})
    CreateBoldFont(GetDlgItem(dialog, id));
  SetIconOf(GetDlgItem(dialog, IDC_PERSONICON), IDI_PERSON);
  // A record confirmed here has a first name, so an empty one is taken to mean a new person.
  if (!info.FirstName[0]) SetWindowTextW(dialog, FaxStringW(IDS_NEWPERSON, "New Person").c_str());
  const std::pair<int, const char*> fields[] = {{IDC_FIRSTNAME, info.FirstName},
                                                {IDC_LASTNAME, info.LastName},
                                                {IDC_COMPANY, info.Company},
                                                {IDC_DEPARTMENT, info.Department}};
  for (const auto& [id, text] : fields) {
    SetDlgItemAnsi(dialog, id, text);
    // EM_LIMITTEXT does not count the terminator, hence the size less one.
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kNameSize - 1, 0);
  }
  SetDlgItemAnsi(dialog, IDC_PERSONCOMMENTS, info.Comments);
  SendDlgItemMessageW(dialog, IDC_PERSONCOMMENTS, EM_LIMITTEXT, kPersonCommentsSize - 1, 0);
  HWND list = NumberList(dialog);
  for (int slot = 0; slot < kMaxFaxNumbers && info.FaxNumber[slot][0]; ++slot) {
    auto* item = new (std::nothrow) FaxNumberItem;
    if (!item) break;
    CopyField(item->number, info.FaxNumber[slot]);
    CopyField(item->note, info.Notes[slot]);
    if (AddRow(list, item) < 0) delete item;
  }
  EvenColumnWidths(list, p.widths, 2);
  CreateListHeader(dialog, list, IDC_NUMBERHEADER, kNumberHeaderIds, 2);
  // Setting the first name can already send EN_CHANGE and evaluate an empty list, so the buttons
  // are set again once the rows are in.
  EvaluatePerson(dialog);
  SetFocus(GetDlgItem(dialog, IsKanjiMode() ? IDC_LASTNAME : IDC_FIRSTNAME));
}

void ConfirmPerson(HWND dialog, PGInfo& info) {
  // The button's enabled state is the validity check: an IDOK command that arrives while
  // EvaluatePerson has it disabled is ignored and the dialog stays open.
  if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return;
  GetDlgItemAnsi(dialog, IDC_FIRSTNAME, info.FirstName);
  GetDlgItemAnsi(dialog, IDC_LASTNAME, info.LastName);
  GetDlgItemAnsi(dialog, IDC_COMPANY, info.Company);
  GetDlgItemAnsi(dialog, IDC_DEPARTMENT, info.Department);
  GetDlgItemAnsi(dialog, IDC_PERSONCOMMENTS, info.Comments, true);
  EndDialog(dialog, IDOK);
}

}  // namespace

// The length passed to find() leaves out the array's closing zero. The result is the address of
// the match turned into a bool.
bool IsFaxNumberChar(WCHAR c) { return c != 0 && std::char_traits<char16_t>::find(kFaxNumberChars, sizeof kFaxNumberChars / 2 - 1, c); }

// Swallows a typed character that IsFaxNumberChar refuses and hands all other messages to the kept
// procedure. Backspace also arrives as WM_CHAR and is let through by name, since the set does not
// hold it.
LRESULT CALLBACK FaxNumberFilterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC base = g_editProc ? g_editProc : DefWindowProcW;
  if (msg == WM_CHAR && wParam != VK_BACK && !IsFaxNumberChar(static_cast<WCHAR>(wParam))) return 0;
  return CallWindowProcW(base, hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK EditPersonDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has bound the parameter; messages can arrive before that, hence the
  // tests of p below.
  auto* p = DialogParam<EditPersonParam>(dialog);
  switch (msg) {
    case WM_INITDIALOG:
      if (!(p = BindDialogParam<EditPersonParam>(dialog, lParam))) return TRUE;
      InitPerson(dialog, *p);
      return FALSE;  // the focus is set
    case WM_DRAWITEM:
      DrawNumberRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DELETEITEM: return TRUE;
    case UM_GETNUMCOLWIDTH1:
    case UM_GETNUMCOLWIDTH2: {
      auto* request = reinterpret_cast<ColWidthRequest*>(lParam);
      // The two messages need consecutive numbers: subtracting the first gives column index 0 or
      // 1.
      if (p && request && request->list == NumberList(dialog)) request->width = p->widths[msg - UM_GETNUMCOLWIDTH1];
      return TRUE;
    }
    case UM_GETCOLWIDTH1:
    case UM_GETCOLWIDTH2:
    case UM_GETCOLWIDTH3: return TRUE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<const NMHEADERW*>(lParam);
      if (p && nm && nm->hdr.code == HDN_ITEMCHANGEDW && nm->hdr.idFrom == static_cast<UINT_PTR>(IDC_NUMBERHEADER))
        TrackHeader2(dialog, nm, p->widths, NumberList(dialog));
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!p) return FALSE;
      switch (id) {
        case IDC_FIRSTNAME:
          if (code == EN_CHANGE) EvaluatePerson(dialog);
          return TRUE;
        case IDC_NUMBERLIST:
          if (code == LBN_SELCHANGE) EvaluatePerson(dialog);
          return TRUE;
        case IDC_ADD: AddNumber(dialog, *p->info); break;
        case IDC_EDITENTRY: EditNumber(dialog, *p->info); break;
        case IDC_DELETEENTRY: DeleteNumbers(dialog, *p->info); break;
        case IDOK: ConfirmPerson(dialog, *p->info); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
      // Add, edit and delete break out to here because they can change the rows or the selection.
      EvaluatePerson(dialog);
      return TRUE;
    }
    // WM_DESTROY reaches the dialog while its child windows still exist, so the rows can still be
    // read and their items freed.
    case WM_DESTROY: DeleteOwnedRows(NumberList(dialog)); return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK EditFaxNumberDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* item = DialogParam<FaxNumberItem>(dialog);
  switch (msg) {
    case WM_INITDIALOG: {
      if (!(item = BindDialogParam<FaxNumberItem>(dialog, lParam))) return TRUE;
      SetDlgItemAnsi(dialog, IDC_NUMBER, item->number);
      SetDlgItemAnsi(dialog, IDC_NOTE, item->note);
      SendDlgItemMessageW(dialog, IDC_NUMBER, EM_LIMITTEXT, kFaxNumberSize - 1, 0);
      SendDlgItemMessageW(dialog, IDC_NOTE, EM_LIMITTEXT, kFaxNumberSize - 1, 0);
      HWND edit = GetDlgItem(dialog, IDC_NUMBER);
      auto old = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FaxNumberFilterProc)));
      // If the control already had the filter, storing it as the base would make the filter call
      // itself without end.
      if (old && old != &FaxNumberFilterProc) g_editProc = old;
      EnableDlgItem(dialog, IDOK, TextHasNonSpace(dialog, IDC_NUMBER));
      SetFocus(edit);
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_NUMBER && code == EN_CHANGE) {
        EnableDlgItem(dialog, IDOK, TextHasNonSpace(dialog, IDC_NUMBER));
        return TRUE;
      }
      if (id == IDOK && item) {
        if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return TRUE;
        GetDlgItemAnsi(dialog, IDC_NUMBER, item->number);
        GetDlgItemAnsi(dialog, IDC_NOTE, item->note);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace fax
