// The cover-sheet dialog, the comment's display lines and the preview.
#include "fax/cvrsheet.h"

#include <plat/strings.h>

#include <new>

#include "fax/booklist.h"
#include "fax/dlghelp.h"
#include "fax/ids.h"
#include "fax/jobtext.h"
#include "fax/module.h"
#include "fax/resources.h"

namespace fax {

namespace {

// Lets the user edit a cover sheet and shows a live preview of it in the same dialog. The caller's
// record is loaded before the modal dialog opens and is bound to the window at initialisation.
// While the dialog is open, the preview takes check marks and sender texts straight from the
// controls, and recipients and wrapped comment lines from the record. Edits and clicks therefore
// just invalidate the preview, except that a changed comment is wrapped again first. OK copies the
// controls into the record, which is then written back.
constexpr LONG kMargin = 28;
constexpr LONG kRuleRight = 228;
constexpr LONG kRuleHeight = 2;
constexpr int kPreviewRecipients = 10;
constexpr int kPreviewCommentLines = 9;

// A sender field: its check box, its edit and its line on the preview.
struct SenderField {
  int check;
  int edit;
  LONG y;
  // Buffer size including the terminator, so the edit control is limited to one character less.
  size_t cap;
};
constexpr SenderField kSenderFields[] = {
    {IDC_CHECKSENDERNAME, IDC_SENDERNAME, 156, kNameSize},
    {IDC_CHECKSENDERFAX, IDC_SENDERFAX, 170, kFaxNumberSize},
    {IDC_CHECKSENDERBUS, IDC_SENDERBUS, 184, kFaxNumberSize},
    {IDC_CHECKSENDERHOME, IDC_SENDERHOME, 198, kFaxNumberSize},
};
constexpr LONG kDateY = 212;

struct Label {
  UINT id;
  const char* english;
  LONG y;
};
// The heights of the first four labels equal those in kSenderFields, so that a value stands beside
// its label. A change in one table has to be made in the other.
constexpr Label kSenderLabels[] = {
    {IDS_FROM, "From:", 156},           {IDS_FAXNUMBERLABEL, "Fax Number:", 170},
    {IDS_BUSINESSPHONE, "Business Phone:", 184}, {IDS_HOMEPHONE, "Home Phone:", 198},
    {IDS_DATETIME, "Date & Time:", kDateY},
};

constexpr char16_t kKanjiFace[] = u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF";  // MS Gothic

enum class FontRole { Title, Label, Value, Comment };

HFONT PreviewFont(FontRole role, bool kanji) {
  struct Choice {
    LONG english, kanji;
    bool bold, italic;
  };
  // Indexed by FontRole, so the entries must stay in the order of that enum.
  static const Choice kChoices[] = {{26, 22, true, true}, {14, 9, true, false}, {12, 8, false, false}, {8, 8, false, false}};
  const Choice& s = kChoices[static_cast<int>(role)];
  // The caller owns the new font and has to delete it once it is no longer selected.
  return CreateFontW(kanji ? s.kanji : s.english, 0, 0, 0, s.bold ? FW_BOLD : FW_NORMAL, s.italic ? 1 : 0, 0, 0,
                     kanji ? SHIFTJIS_CHARSET : ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, kanji ? kKanjiFace : u"Times New Roman");
}

void Text(HDC dc, LONG x, LONG y, const std::string& ansi) {
  std::u16string w = plat::AnsiToWide(ansi);
  TextOutW(dc, x, y, w.c_str(), static_cast<int>(w.size()));
}

void Rule(HDC dc, LONG y) {
  RECT rc{kMargin, y, kRuleRight, y + kRuleHeight};
  FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// What the preview shows of a recipient: the checked fields, each followed by a blank.
std::string RecipientLine(HWND dialog, const Recipient& r, bool kanji) {
  std::string line;
  if (Checked(dialog, IDC_CHECKRECIPNAME)) {
    // One check box governs both names. In kanji mode the last name comes first; otherwise the
    // first name does.
    line += kanji ? std::string(r.LastName) + " " + r.FirstName : std::string(r.FirstName) + " " + r.LastName;
    line += ' ';
  }
  if (Checked(dialog, IDC_CHECKRECIPFAX)) line += std::string(r.FaxNumber) + " ";
  if (Checked(dialog, IDC_CHECKRECIPCOMPANY)) line += std::string(r.CompanyName) + " ";
  if (Checked(dialog, IDC_CHECKRECIPDEPT)) line += std::string(r.Department) + " ";
  return line;
}

// The preview area in the dialog's client coordinates.
RECT PreviewArea(HWND dialog) {
  RECT rc{};
  HWND area = GetDlgItem(dialog, IDC_PREVIEW);
  if (!area) return rc;
  GetWindowRect(area, &rc);
  // The two corners of the rectangle are converted as two points. A missing control leaves the
  // rectangle empty, which makes the painting code skip the preview.
  MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void InvalidatePreview(HWND dialog) {
  RECT rc = PreviewArea(dialog);
  // No background erase is asked for, because the preview repaints its whole area from a bitmap
  // and erasing first would flicker.
  InvalidateRect(dialog, &rc, FALSE);
}

void EnableSenderEdits(HWND dialog) {
  for (const auto& f : kSenderFields) EnableDlgItem(dialog, f.edit, Checked(dialog, f.check));
}

// The check boxes of the record's nine flags, in the record's order.
struct Flag {
  int id;
  DWORD CoverSheetInfo::*field;
};
// The member pointers let one table serve both directions: initialisation sets the boxes from the
// record and OK stores them back.
constexpr Flag kFlags[] = {
    {IDC_CHECKRECIPNAME, &CoverSheetInfo::CheckRecipName},
    {IDC_CHECKRECIPFAX, &CoverSheetInfo::CheckRecipFaxNumber},
    {IDC_CHECKRECIPCOMPANY, &CoverSheetInfo::CheckRecipCompany},
    {IDC_CHECKRECIPDEPT, &CoverSheetInfo::CheckRecipDept},
    {IDC_CHECKSENDERNAME, &CoverSheetInfo::CheckSenderName},
    {IDC_CHECKSENDERFAX, &CoverSheetInfo::CheckSenderFaxNumber},
    {IDC_CHECKSENDERBUS, &CoverSheetInfo::CheckSenderBusNumber},
    {IDC_CHECKSENDERHOME, &CoverSheetInfo::CheckSenderHomeNumber},
    {IDC_CHECKDATETIME, &CoverSheetInfo::CheckDateTime},
};

// Gives the record's own buffer, used both for filling the edit and for reading it back. An id
// without a case falls to the home number, so a new sender field needs a case of its own.
char* SenderText(CoverSheetInfo& info, int edit) {
  switch (edit) {
    case IDC_SENDERNAME: return info.SenderName;
    case IDC_SENDERFAX: return info.SenderFaxNumber;
    case IDC_SENDERBUS: return info.SenderBusNumber;
    default: return info.SenderHomeNumber;
  }
}

void InitDialog(HWND dialog, CoverSheetInfo& info) {
  for (int id : {IDC_RECIPBOX, IDC_SENDERBOX, IDC_COMMENTSLABEL, IDC_DATELABEL}) CreateBoldFont(GetDlgItem(dialog, id));
  const std::pair<int, int> icons[] = {
      {IDC_RECIPICON, IDI_RECIPIENT}, {IDC_SENDERICON, IDI_SENDER}, {IDC_DATEICON, IDI_DATETIME}, {IDC_PERSONICON, IDI_COMMENTS}};
  for (const auto& [control, icon] : icons) SetIconOf(GetDlgItem(dialog, control), static_cast<UINT>(icon));

  for (const auto& f : kFlags) CheckDlgButton(dialog, f.id, info.*f.field ? BST_CHECKED : BST_UNCHECKED);
  for (const auto& f : kSenderFields) {
    SetDlgItemAnsi(dialog, f.edit, SenderText(info, f.edit));
    SendDlgItemMessageW(dialog, f.edit, EM_LIMITTEXT, f.cap - 1, 0);
  }
  SetDlgItemAnsi(dialog, IDC_COMMENTS, info.SenderComments);
  SendDlgItemMessageW(dialog, IDC_COMMENTS, EM_LIMITTEXT, kCommentSize - 1, 0);
  // Has to follow the loop over the flags, since it takes the enabled state from the check boxes.
  EnableSenderEdits(dialog);
  // Wraps the loaded comment now so that the first paint has its lines; afterwards a change notice
  // from the edit does it.
  SplitCommentLines(info.SenderComments, info.TextLines);

  // The preview area takes its fixed size; the dialog and its buttons follow.
  HWND area = GetDlgItem(dialog, IDC_PREVIEW);
  RECT old = PreviewArea(dialog);
  // Measured before the control is resized. If the area was 10 narrower than kPreviewWidth, dx is
  // 10, and the dialog widens and the buttons move by the same 10.
  LONG dx = kPreviewWidth - (old.right - old.left), dy = kPreviewHeight - (old.bottom - old.top);
  if (area) SetWindowPos(area, 0, 0, 0, kPreviewWidth, kPreviewHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, 0, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int id : {IDOK, IDCANCEL}) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) continue;
    RECT rc{};
    GetWindowRect(button, &rc);
    MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(button, 0, rc.left + dx, rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Confirm(HWND dialog, CoverSheetInfo& info) {
  for (const auto& f : kFlags) info.*f.field = Checked(dialog, f.id) ? 1 : 0;
  GetDlgItemAnsi(dialog, IDC_COMMENTS, info.SenderComments, kCommentSize, true);
  // Disabled edits are read as well, so a sender text survives while its box is unchecked.
  for (const auto& f : kSenderFields) GetDlgItemAnsi(dialog, f.edit, SenderText(info, f.edit), f.cap);
  EndDialog(dialog, IDOK);
}

void PaintPreview(HWND dialog, const CoverSheetInfo& info) {
  PAINTSTRUCT ps;
  // BeginPaint also marks the window as painted, so EndPaint is reached even when there is nothing
  // to draw. Without the pair Windows would keep sending paint messages.
  HDC dc = BeginPaint(dialog, &ps);
  RECT area = PreviewArea(dialog);
  LONG cx = area.right - area.left, cy = area.bottom - area.top;
  if (dc && cx > 0 && cy > 0) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, cx, cy);
    // The page is drawn with its origin at 0, 0 in the bitmap and moved to its place by the copy.
    // The old bitmap is put back afterwards so that this one can be deleted.
    HGDIOBJ old = SelectObject(mem, bitmap);
    PaintCoverPreview(mem, dialog, info);
    BitBlt(dc, area.left, area.top, cx, cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
  }
  EndPaint(dialog, &ps);
}


}  // namespace

// Cuts one line without line breaks into pieces and appends them to lines. A rest of at most
// kWrapLast bytes is taken whole; a longer one is cut after the last blank within kWrapWidth, or
// between characters if there is none.
void WrapCommentLine(const char* line, size_t length, OXObList& lines, UINT codePage) {
  if (!line) return;
  size_t pos = 0;
  while (pos < length) {
    size_t rest = length - pos, cut = rest;
    if (rest > kWrapLast) {
      cut = 0;
      // Searches backwards for the last blank. One at index 7 gives a cut of 8, so the next piece
      // starts with the character after it.
      for (size_t i = kWrapWidth; i-- > 0;)
        if (line[pos + i] == ' ') {
          cut = i + 1;  // the blank stays at the end of the line
          break;
        }
      if (cut == 0) {
        // No blank: as many whole characters as fit in the width.
        for (size_t i = 0; i < kWrapWidth;) {
          // A lead byte takes its trail byte along, but one at the very end counts as a single
          // byte so that nothing past the text is used.
          size_t n = IsLeadByteOf(codePage, static_cast<BYTE>(line[pos + i])) && pos + i + 1 < length ? 2 : 1;
          // A two-byte character that would cross the limit goes to the next piece: a width of 5
          // holds two of them, 4 bytes. The width must be at least 2, or such a character would
          // leave the cut at 0 and the loop would not advance.
          if (i + n > kWrapWidth) break;
          i += n;
          cut = i;
        }
      }
    }
    auto* t = new (std::nothrow) TextLine(line + pos, cut);
    // When memory runs out or the list refuses the item, the piece is freed and the rest of the
    // line is dropped. Pieces already appended stay.
    if (!t || !lines.AppendItem(t)) {
      delete t;
      return;
    }
    pos += cut;
  }
}

void WrapCommentLine(const char* line, OXObList& lines) {
  if (line) WrapCommentLine(line, std::char_traits<char>::length(line), lines, GetACP());
}

void SplitCommentLines(const char* text, OXObList& lines, UINT codePage) {
  // The old lines go before the text is copied, so text must not point into one of them. A null
  // text leaves the list empty.
  lines.DeleteItems();
  if (!text) return;
  std::string copy(text);
  size_t pos = 0;
  while (pos < copy.size()) {
    size_t end = copy.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = copy.size();
    if (end > pos) WrapCommentLine(copy.data() + pos, end - pos, lines, codePage);
    // A run of line-break characters counts as one break, so blank lines disappear: "a\r\n\r\nb"
    // gives the two lines "a" and "b".
    pos = copy.find_first_not_of("\r\n", end);
    if (pos == std::string::npos) break;
  }
}

void SplitCommentLines(const char* text, OXObList& lines) { SplitCommentLines(text, lines, GetACP()); }

std::string FormatDateTime() {
  SYSTEMTIME now{};
  // Read at each call, so the time on the preview moves on with its repaints.
  GetLocalTime(&now);
  return FormatDateText(now, IsKanjiMode());
}

void PaintCoverPreview(HDC dc, HWND dialog, const CoverSheetInfo& info) {
  const bool kanji = IsKanjiMode();
  RECT page{0, 0, kPreviewWidth, kPreviewHeight};
  FillRect(dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &page, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);

  HFONT title = PreviewFont(FontRole::Title, kanji), label = PreviewFont(FontRole::Label, kanji);
  HFONT value = PreviewFont(FontRole::Value, kanji), comment = PreviewFont(FontRole::Comment, kanji);
  HGDIOBJ old = SelectObject(dc, title);
  Text(dc, kMargin, 15, FaxString(IDS_FAX, "FAX"));
  Rule(dc, 45);

  SelectObject(dc, label);
  Text(dc, kMargin, 51, FaxString(IDS_TO, "To:"));
  for (const auto& l : kSenderLabels) Text(dc, kMargin, l.y, FaxString(l.id, l.english));
  Rule(dc, 226);

  SelectObject(dc, value);
  int shown = 0;
  for (POSITION pos = info.Recipients.FirstPosition(); pos && shown < kPreviewRecipients;) {
    const Recipient* r = info.Recipients.Next<Recipient>(pos);
    if (!r) continue;
    // Rows are 10 apart: the first stands at 51 and the tenth at 141, just above the sender block
    // at 156. Null items are not counted and leave no gap.
    Text(dc, 61, 51 + 10 * shown, RecipientLine(dialog, *r, kanji));
    ++shown;
  }
  for (const auto& f : kSenderFields)
    if (Checked(dialog, f.check)) Text(dc, 128, f.y, GetDlgItemAnsi(dialog, f.edit, f.cap));
  if (Checked(dialog, IDC_CHECKDATETIME)) Text(dc, 128, kDateY, FormatDateTime());

  SelectObject(dc, comment);
  int line = 0;
  for (POSITION pos = info.TextLines.FirstPosition(); pos && line < kPreviewCommentLines;) {
    const TextLine* t = info.TextLines.Next<TextLine>(pos);
    if (!t) continue;
    // Lines are 14 apart, so the ninth stands at 230 + 14 * 8 = 342 and still clears the closing
    // rule at 356. Further lines stay in the record without being shown.
    Text(dc, kMargin, 230 + 14 * line, t->Text());
    ++line;
  }
  Rule(dc, 356);

  // The last font is deselected before the loop deletes all four, since a selected font can't be
  // deleted.
  SelectObject(dc, old);
  for (HFONT f : {title, label, value, comment}) DeleteObject(f);
}

INT_PTR CALLBACK CoverSheetDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has bound the record. Messages that arrive earlier are left to the
  // default handling.
  auto* info = DialogParam<CoverSheetInfo>(dialog);
  switch (msg) {
    case WM_INITDIALOG:
      if ((info = BindDialogParam<CoverSheetInfo>(dialog, lParam))) InitDialog(dialog, *info);
      return TRUE;
    case WM_PAINT:
      if (!info) return FALSE;
      PaintPreview(dialog, *info);
      return TRUE;
    case WM_COMMAND: {
      if (!info) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK: Confirm(dialog, *info); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_COMMENTS:
          if (code == EN_CHANGE) {
            // Takes the text from the edit and renews just the display lines; SenderComments in
            // the record stays as it was until OK.
            SplitCommentLines(GetDlgItemAnsi(dialog, IDC_COMMENTS, kCommentSize, true).c_str(), info->TextLines);
            InvalidatePreview(dialog);
          }
          return TRUE;
        case IDC_CHECKRECIPNAME:
        case IDC_CHECKRECIPFAX:
        case IDC_CHECKRECIPCOMPANY:
        case IDC_CHECKRECIPDEPT:
        case IDC_CHECKDATETIME:
          if (code == BN_CLICKED) InvalidatePreview(dialog);
          return TRUE;
        case IDC_CHECKSENDERNAME:
        case IDC_CHECKSENDERFAX:
        case IDC_CHECKSENDERBUS:
        case IDC_CHECKSENDERHOME:
          if (code == BN_CLICKED) {
            EnableSenderEdits(dialog);
            InvalidatePreview(dialog);
          }
          return TRUE;
        case IDC_SENDERNAME:
        case IDC_SENDERFAX:
        case IDC_SENDERBUS:
        case IDC_SENDERHOME:
          if (code == EN_CHANGE) InvalidatePreview(dialog);
          return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // The display lines exist for the dialog alone and are freed with it, whichever way it was
      // closed.
      if (info) info->TextLines.DeleteItems();
      return FALSE;
  }
  return FALSE;
}

// Lends the rows' recipients to the record by pointer, in list order, without copying them. The
// dialog is modal, so the record on this stack frame outlives it. Cancel, or a dialog that could
// not be opened, skips the writing.
INT_PTR RunCoverSheet(HWND owner, HKEY faxKey, HKEY jobKey, HWND recipientsList) {
  CoverSheetInfo info;
  for (int row = 0, n = RowCount(recipientsList); row < n; ++row)
    if (ListObject* r = RowObject(recipientsList, row)) info.Recipients.AppendItem(r);
  ReadCoverSheet(faxKey, jobKey, info);
  INT_PTR result =
      DialogBoxParamW(FaxInstance(), MAKEINTRESOURCEW(IDD_COVERSHEET), owner, CoverSheetDlgProc,
                      reinterpret_cast<LPARAM>(&info));
  if (result == IDOK) WriteCoverSheet(faxKey, jobKey, info);
  info.Recipients.ForgetAll();  // the rows keep their recipients
  return result;
}

}  // namespace fax
