// The "Edit" control: single- and multi-line text with a selection, a text limit
// that typed input cannot pass, and the EN_* notifications.
#include <plat/win32.h>

#include <algorithm>

#include "user/user_internal.h"

using namespace plat::internal::user;

namespace {

// EditProc hangs an EditState on the window at WM_NCCREATE and routes later messages to it.
// Typing, Backspace, Delete and EM_REPLACESEL all end in Replace, which enforces the limit,
// splices w.text, moves the caret and reports through Changed. WM_SETTEXT writes the text directly
// and is not cut to the limit. Selection offsets count UTF-16 units and can outlive the text they
// were taken from, so Normalize clamps them before they are used as indexes.
constexpr size_t kDefaultLimit = 32767;
constexpr size_t kSingleMax = 0x7FFFFFFE;
constexpr size_t kMultiMax = 0xFFFFFFFF;

struct EditState : ControlState {
  // The two may be in either order: EM_SETSEL with 5 and 2 stores them as given, so users of the
  // range take min and max first.
  size_t selStart = 0, selEnd = 0;  // selEnd is the caret
  size_t limit = kDefaultLimit;
  bool focused = false;
};

bool Multi(const Window& w) { return (w.style & ES_MULTILINE) != 0; }

void Changed(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

void Normalize(Window& w, EditState& s) {
  size_t n = w.text.size();
  s.selStart = std::min(s.selStart, n);
  s.selEnd = std::min(s.selEnd, n);
}

// Replaces the selection with text as far as the limit allows (typed input is
// refused whole; a programmatic replacement is cut to fit). Returns false when
// nothing could be put in.
bool Replace(HWND hwnd, Window& w, EditState& s, std::u16string text, bool typed) {
  Normalize(w, s);
  size_t a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
  size_t kept = w.text.size() - (b - a);
  // With limit 10, 8 units of text and 3 selected, kept is 5 and room is 5. A limit lowered below
  // the kept text gives 0 here, where the unsigned subtraction would wrap to a huge room.
  size_t room = s.limit > kept ? s.limit - kept : 0;
  if (text.size() > room) {
    if (typed) {
      NotifyParent(hwnd, EN_MAXTEXT);
      MessageBeep(0);
      return false;
    }
    text.resize(room);
    NotifyParent(hwnd, EN_MAXTEXT);
  }
  // Empty text over a real selection is a deletion and goes on; only an empty text at a bare caret
  // changes nothing and sends no notifications.
  if (text.empty() && a == b) return false;
  // Case is mapped unit by unit, so the length checked against the limit stays the same.
  if (w.style & ES_UPPERCASE)
    for (auto& c : text) c = towupper16(c);
  if (w.style & ES_LOWERCASE)
    for (auto& c : text) c = towlower16(c);
  w.text.replace(a, b - a, text);
  s.selStart = s.selEnd = a + text.size();
  Changed(hwnd);
  return true;
}

void OnChar(HWND hwnd, Window& w, EditState& s, WCHAR c) {
  if (w.style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  Normalize(w, s);
  if (c == VK_BACK) {
    // Without a selection, Backspace makes one that reaches back from the caret and lets Replace
    // delete it. For "a\r\n" with the caret at 3, selStart becomes 1 and "a" is left.
    if (s.selStart == s.selEnd) {
      if (s.selEnd == 0) return;
      // A CR LF pair goes as one.
      size_t from = s.selEnd - 1;
      if (from > 0 && w.text[from] == u'\n' && w.text[from - 1] == u'\r') --from;
      s.selStart = from;
    }
    Replace(hwnd, w, s, u"", true);
    return;
  }
  if (c == u'\r' || c == u'\n') {
    // The pair takes two units of the limit. As typed text is refused whole, room for one unit
    // inserts nothing rather than a lone CR.
    if (Multi(w)) Replace(hwnd, w, s, u"\r\n", true);
    else MessageBeep(0);
    return;
  }
  if (c == u'\t' && Multi(w)) {
    Replace(hwnd, w, s, u"\t", true);
    return;
  }
  // This must follow the Backspace, Enter and tab cases, which are also below 0x20. A tab in a
  // single-line control ends here, without a beep.
  if (c < 0x20) return;  // other control characters do not type
  // The digit rule binds typed characters only; WM_SETTEXT and EM_REPLACESEL do not pass through
  // here.
  if ((w.style & ES_NUMBER) && (c < u'0' || c > u'9')) {
    MessageBeep(0);
    return;
  }
  Replace(hwnd, w, s, std::u16string(1, c), true);
}

void OnKey(HWND hwnd, Window& w, EditState& s, UINT vk) {
  Normalize(w, s);
  size_t n = w.text.size();
  switch (vk) {
    case VK_DELETE:
      if (w.style & ES_READONLY) return;
      // The mirror of Backspace: the selection is stretched forward over one unit, or over a whole
      // CR LF, and the caret ends where it began.
      if (s.selStart == s.selEnd) {
        if (s.selEnd >= n) return;
        size_t to = s.selEnd + 1;
        if (w.text[s.selEnd] == u'\r' && to < n && w.text[to] == u'\n') ++to;
        s.selStart = s.selEnd;
        s.selEnd = to;
      }
      Replace(hwnd, w, s, u"", true);
      return;
    // Movement starts from the caret, not from the selection's edge: with 2 to 5 selected and the
    // caret at 5, Left gives 4.
    case VK_LEFT: s.selStart = s.selEnd = s.selEnd ? s.selEnd - 1 : 0; break;
    case VK_RIGHT: s.selStart = s.selEnd = std::min(n, s.selEnd + 1); break;
    case VK_HOME: s.selStart = s.selEnd = 0; break;
    case VK_END: s.selStart = s.selEnd = n; break;
    default: return;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd, Window& w, HDC hdc) {
  bool inactive = (w.style & ES_READONLY) || !IsWindowEnabled(hwnd);
  // Read-only and disabled controls ask for the static colours, so the parent can tell them from
  // editable ones.
  ControlDc dc(hwnd, inactive ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, hdc);
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (dc.background) FillRect(hdc, &rc, dc.background);
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  std::u16string shown = w.text;
  // Only the copy is masked, one star per unit; w.text keeps the real characters.
  if (w.style & ES_PASSWORD) shown.assign(shown.size(), u'*');
  RECT t = rc;
  InflateRect(&t, -1, -1);
  UINT fmt = DT_NOPREFIX | (Multi(w) ? DT_WORDBREAK : DT_SINGLELINE);
  if (w.style & ES_CENTER) fmt |= DT_CENTER;
  else if (w.style & ES_RIGHT) fmt |= DT_RIGHT;
  if (!shown.empty()) DrawTextW(hdc, shown.c_str(), (int)shown.size(), &t, fmt);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto wp_ = Get(hwnd);
  if (!wp_) return 0;
  Window& w = *wp_;
  if (msg == WM_NCCREATE) {
    auto st = std::make_unique<EditState>();
    if (Multi(w)) st->limit = kDefaultLimit;
    w.ctl = std::move(st);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  auto s = dynamic_cast<EditState*>(w.ctl.get());
  // Messages that arrive before WM_NCCREATE has attached the state get default handling.
  if (!s) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SETTEXT:
      w.text = ToString((LPCWSTR)lp);
      s->selStart = s->selEnd = 0;
      // A single-line control reports EN_UPDATE and EN_CHANGE for a set text; a multiline one only
      // repaints.
      if (Multi(w)) InvalidateRect(hwnd, nullptr, TRUE);
      else Changed(hwnd);
      return TRUE;
    case WM_SETFONT:
      s->font = (HFONT)wp;
      if (lp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return (LRESULT)s->font;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit of the control's kind. Lowering the limit does not shorten
      // text already present.
      s->limit = wp ? (size_t)wp : (Multi(w) ? kMultiMax : kSingleMax);
      return 0;
    case EM_GETLIMITTEXT: return (LRESULT)s->limit;
    case EM_GETSEL: {
      Normalize(w, *s);
      DWORD a = (DWORD)std::min(s->selStart, s->selEnd), b = (DWORD)std::max(s->selStart, s->selEnd);
      if (wp) *(DWORD*)wp = a;
      if (lp) *(DWORD*)lp = b;
      // The packed result holds 16 bits per offset, so 70000 comes back as 0xFFFF; the pointers
      // receive the full values.
      return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
      LONG a = (LONG)wp, b = (LONG)lp;
      size_t n = w.text.size();
      // A negative start drops the selection at the caret, and a negative end means the end of the
      // text: 0 and -1 select everything.
      if (a < 0) {
        s->selStart = s->selEnd = std::min(s->selEnd, n);
      } else {
        s->selStart = std::min((size_t)a, n);
        s->selEnd = b < 0 ? n : std::min((size_t)b, n);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL: Replace(hwnd, w, *s, ToString((LPCWSTR)lp), false); return 0;
    case EM_SETREADONLY:
      if (wp) w.style |= ES_READONLY;
      else w.style &= ~ES_READONLY;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case EM_GETLINECOUNT: {
      if (!Multi(w)) return 1;
      return 1 + (LRESULT)std::count(w.text.begin(), w.text.end(), u'\n');
    }
    case WM_CHAR: OnChar(hwnd, w, *s, (WCHAR)wp); return 0;
    case WM_KEYDOWN: OnKey(hwnd, w, *s, (UINT)wp); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      // SetFocus sends focus messages whose handlers may destroy this window, hence the check
      // before the state is written.
      if (IsWindow(hwnd)) s->selStart = s->selEnd = w.text.size();
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    // In a dialog, a multiline control must claim all keys, or Enter and Tab would go to the
    // default button and to navigation.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | (Multi(w) ? DLGC_WANTALLKEYS : 0);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, w, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

namespace plat::internal::user {
void RegisterEditClass() { RegisterSystemClass(WC_EDITW, EditProc, CS_DBLCLKS, 0, 0); }
}  // namespace plat::internal::user
