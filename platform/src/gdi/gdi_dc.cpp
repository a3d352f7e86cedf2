// GDI objects, device contexts and the drawing calls. Every drawing call appends an
// operation to its surface's record: the window's client area for window DCs, the
// selected bitmap for memory DCs.
#include <plat/win32.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "base/handles.h"
#include "gdi/gdi_internal.h"
#include "user/user_internal.h"

using plat::gdi::DrawOp;
using plat::gdi::Op;

namespace {

// Stock objects and system colour brushes have fixed handles, a base plus their index, so
// GetStockObject and GetSysColorBrush work the handle out by addition and MakeStock files the
// objects under the same sums.
constexpr HGDIOBJ kStockBase = 0x003F0000;
constexpr HGDIOBJ kSysBrushBase = 0x003E0000;
constexpr int kStockCount = 18;
// When a record already holds 200000 operations, Emit drops the first 100000 before it appends, so
// the record goes on with 100001. Dropping half at a time keeps the costly shift of the vector
// rare.
constexpr size_t kMaxRecord = 200000;  // oldest half dropped beyond this
constexpr int kSysColors = 25;

// A bitmap has no pixels. It is a size and the list of operations drawn into it, which BitBlt
// replays on the destination and BitmapRecord hands out.
struct Bitmap {
  LONG cx = 1, cy = 1;
  std::vector<DrawOp> ops;
};

// One struct serves every kind of object; type tells which of the members counts, and the others
// keep their defaults. A stock object is never erased by DeleteObject and is left out of
// ObjectCount.
struct Object {
  DWORD type = 0;
  LOGFONTW font{};
  LOGPEN pen{};
  LOGBRUSH brush{};
  Bitmap bitmap;
  RECT region{};
  bool stock = false;
};

DrawOp MakeOp(Op kind) {
  DrawOp o;
  o.op = kind;
  return o;
}

// All that SaveDC and RestoreDC copy. The four handles have no initializers, so a state must start
// from DefaultState. They are handles and not pointers, and each use looks the object up again
// through Obj.
struct DcState {
  HFONT font;
  HPEN pen;
  HBRUSH brush;
  HBITMAP bitmap;
  COLORREF text = 0, bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  POINT cur{0, 0};
  bool hasClip = false;
  RECT clip{};
};

// Where drawing goes follows from memory and hwnd, see Target. A printer's DC is made with memory
// set as well, so with its stock bitmap its output is discarded.
struct Dc {
  HWND hwnd = 0;
  bool memory = false;
  bool printer = false;  // a printer's DC: no window, drawn into nothing
  DcState s;
  std::vector<DcState> saved;
};

// The state shared by all calls, guarded by lock. The mutex is recursive because G() locks it too,
// and a thread that already holds it may come through G() again. The maps keep element addresses
// stable on insertion, so an Object or Dc pointer holds until that entry is erased.
struct Gdi {
  std::recursive_mutex lock;
  std::map<HGDIOBJ, Object> objects;
  std::map<HDC, Dc> dcs;
  // An entry appears with the first drawing or BeginPaint on a window, and stays after the window
  // is destroyed until ClearWindowRecord or ResetGdi removes it.
  std::map<HWND, std::vector<DrawOp>> windows;
  std::vector<DrawOp> sink;  // the screen and bitmap-less memory DCs
  plat::internal::HandleRange objectHandles{plat::internal::kGdiObjectHandles};
  plat::internal::HandleRange dcHandles{plat::internal::kDcHandles};
  bool stockMade = false;
};

// Indexed by system colour number, for both GetSysColor and the brushes of MakeStock. A COLORREF
// has red in its low byte: the last entry, 0xE1FFFF, is red 0xFF, green 0xFF and blue 0xE1.
const COLORREF kSysColor[kSysColors] = {
    0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xDFDFDF, 0x000000, 0xE1FFFF};

void SetFace(LOGFONTW& lf, const char16_t* face) { wcscpy_cap(lf.lfFaceName, LF_FACESIZE, face); }

// Fills the object table once; G() calls it under the lock on every entry, and stockMade turns the
// later calls into a quick return. The objects go in under fixed handles, without asking
// objectHandles.
void MakeStock(Gdi& g) {
  if (g.stockMade) return;
  g.stockMade = true;
  auto brush = [&](int i, UINT style, COLORREF c) {
    Object o;
    o.type = OBJ_BRUSH;
    o.brush = LOGBRUSH{style, c, 0};
    o.stock = true;
    g.objects[kStockBase + i] = o;
  };
  brush(WHITE_BRUSH, BS_SOLID, 0xFFFFFF);
  brush(LTGRAY_BRUSH, BS_SOLID, 0xC0C0C0);
  brush(GRAY_BRUSH, BS_SOLID, 0x808080);
  brush(DKGRAY_BRUSH, BS_SOLID, 0x404040);
  brush(BLACK_BRUSH, BS_SOLID, 0x000000);
  brush(NULL_BRUSH, BS_NULL, 0);
  auto pen = [&](int i, UINT style, COLORREF c) {
    Object o;
    o.type = OBJ_PEN;
    o.pen = LOGPEN{style, POINT{1, 0}, c};
    o.stock = true;
    g.objects[kStockBase + i] = o;
  };
  pen(WHITE_PEN, PS_SOLID, 0xFFFFFF);
  pen(BLACK_PEN, PS_SOLID, 0);
  pen(NULL_PEN, PS_NULL, 0);
  // A positive height is the height of the character cell, a negative one the height of the
  // characters alone, as in any LOGFONT.
  auto font = [&](int i, LONG h, LONG weight, BYTE pitch, const char16_t* face) {
    Object o;
    o.type = OBJ_FONT;
    o.font.lfHeight = h;
    o.font.lfWeight = weight;
    o.font.lfPitchAndFamily = pitch;
    o.font.lfCharSet = ANSI_CHARSET;
    SetFace(o.font, face);
    o.stock = true;
    g.objects[kStockBase + i] = o;
  };
  font(OEM_FIXED_FONT, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Terminal");
  font(ANSI_FIXED_FONT, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Courier");
  font(ANSI_VAR_FONT, 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif");
  font(SYSTEM_FONT, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System");
  font(DEVICE_DEFAULT_FONT, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System");
  font(SYSTEM_FIXED_FONT, 16, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Fixedsys");
  font(DEFAULT_GUI_FONT, -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg");
  {
    // Index 15 is used here for the bitmap that DefaultState selects. As it is stock, Target sends
    // what is drawn on it to the sink, and GetStockObject does not give its handle out.
    Object o;
    o.type = OBJ_BITMAP;
    o.stock = true;
    g.objects[kStockBase + 15] = o;  // the 1x1 bitmap of a new memory DC
  }
  for (int i = 0; i < kSysColors; ++i) {
    Object o;
    o.type = OBJ_BRUSH;
    o.brush = LOGBRUSH{BS_SOLID, kSysColor[i], 0};
    o.stock = true;
    g.objects[kSysBrushBase + i] = o;
  }
}

// The next free handle of a range, 0 when all are in use.
template <class Map>
HANDLE NextHandle(plat::internal::HandleRange& range, const Map& used) {
  return range.Next([&](HANDLE v) { return used.count(v) != 0; });
}

// The state is allocated once and never freed, so it can still be used while other static objects
// are being destroyed. The lock taken here ends with the return: a caller must lock g.lock itself
// before it touches the maps.
Gdi& G() {
  static Gdi* g = new Gdi;
  std::lock_guard l(g->lock);
  MakeStock(*g);
  return *g;
}

// Finds an object, or null for 0 and unknown handles. The pointer is good while the caller holds
// the lock and the object is not erased.
Object* Obj(Gdi& g, HGDIOBJ h) {
  // Class backgrounds and FillRect accept a system colour + 1 as a brush.
  if (h >= 1 && h <= (HGDIOBJ)kSysColors) h = kSysBrushBase + h - 1;
  auto it = g.objects.find(h);
  return it == g.objects.end() ? nullptr : &it->second;
}

Dc* DcOf(Gdi& g, HDC h) {
  auto it = g.dcs.find(h);
  return it == g.dcs.end() ? nullptr : &it->second;
}

// All four handles are stock, so a fresh DC never names an object that someone could delete.
DcState DefaultState() {
  DcState s;
  s.font = kStockBase + SYSTEM_FONT;
  s.pen = kStockBase + BLACK_PEN;
  s.brush = kStockBase + WHITE_BRUSH;
  s.bitmap = kStockBase + 15;
  return s;
}

// The caller must hold the lock. On failure the last error is set here, so callers can pass the 0
// straight on.
HDC NewDc(Gdi& g, HWND hwnd, bool memory) {
  HDC h = NextHandle(g.dcHandles, g.dcs);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  Dc d;
  d.hwnd = hwnd;
  d.memory = memory;
  d.s = DefaultState();
  g.dcs[h] = d;
  return h;
}

// Picks the record that a DC draws into. The reference points into the shared state, so the lock
// must be held for as long as it is used. The sink is emptied each time it is asked for, so
// discarded drawing does not pile up.
std::vector<DrawOp>& Target(Gdi& g, Dc& d) {
  if (d.memory) {
    Object* b = Obj(g, d.s.bitmap);
    // A memory DC draws into the selected bitmap; with the shared stock bitmap there is no surface
    // of its own to record on.
    if (b && !b->stock) return b->bitmap.ops;
    g.sink.clear();
    return g.sink;
  }
  if (!d.hwnd) {
    g.sink.clear();
    return g.sink;
  }
  // The index operator creates the window's record when this is the first drawing on it.
  return g.windows[d.hwnd];
}

RECT Bounds(const DrawOp& op);
void Cover(std::vector<DrawOp>& v, const RECT& r);
RECT Clipped(const Dc& d, RECT r);

// The one way by which drawing calls add to a record. The DC's clip is stored with the operation
// and does not cut its coordinates. An operation that already carries a clip, such as one replayed
// by BitBlt, keeps it.
void Emit(Gdi& g, Dc& d, DrawOp op) {
  if (d.s.hasClip && !op.clipped) {
    op.clipped = true;
    op.clip = d.s.clip;
  }
  auto& v = Target(g, d);
  // This must come before the append, or the new operation would lie inside its own rectangle and
  // be removed at once. With a clip of 0 to 10 and a fill of 0 to 100, only what lies within 0 to
  // 10 is dropped.
  if (op.op == Op::Fill || op.op == Op::PatBlt) Cover(v, Clipped(d, op.rect));
  if (v.size() >= kMaxRecord) v.erase(v.begin(), v.begin() + (long)(kMaxRecord / 2));
  v.push_back(std::move(op));
}

// Looks through every live DC for the handle. A stored alias of 1 to 25 would escape this
// comparison, which is why SelectObject stores the full handle.
bool IsSelected(Gdi& g, HGDIOBJ h) {
  for (auto& [k, d] : g.dcs) {
    if (d.s.font == h || d.s.pen == h || d.s.brush == h || d.s.bitmap == h) return true;
    // Saved states count as well, since RestoreDC would bring their handles back into use.
    for (auto& s : d.saved)
      if (s.font == h || s.pen == h || s.brush == h || s.bitmap == h) return true;
  }
  return false;
}

// Falls back to the system font when the selected one is not in the table. The reference points
// into that table, so callers that go on without the lock copy the LOGFONT first.
const LOGFONTW& FontOf(Gdi& g, Dc& d) {
  Object* f = Obj(g, d.s.font);
  return f ? f->font : Obj(g, kStockBase + SYSTEM_FONT)->font;
}

// A pen of width 0 draws one pixel wide, so the recorded width is at least 1.
void PenOf(Gdi& g, Dc& d, DrawOp& op) {
  Object* p = Obj(g, d.s.pen);
  if (p) {
    op.color = p->pen.lopnColor;
    op.penWidth = std::max<LONG>(p->pen.lopnWidth.x, 1);
  }
}

// False means that nothing is to be painted, either for a null brush or for a handle that is no
// brush, and leaves *color alone. Rectangle and Polygon use the result directly as their filled
// flag.
bool BrushOf(Gdi& g, HBRUSH b, COLORREF* color) {
  Object* o = Obj(g, b);
  if (!o || o->type != OBJ_BRUSH || o->brush.lbStyle == BS_NULL) return false;
  *color = o->brush.lbColor;
  return true;
}

void TextOp(Gdi& g, Dc& d, DrawOp& op) {
  const LOGFONTW& lf = FontOf(g, d);
  // One character longer than the face field and zeroed, so the copied name has a terminator even
  // when it fills the whole field.
  WCHAR face[LF_FACESIZE + 1] = {};
  memcpy(face, lf.lfFaceName, sizeof lf.lfFaceName);
  op.face = face;
  op.height = lf.lfHeight;
  op.weight = lf.lfWeight;
  op.italic = lf.lfItalic != 0;
  op.color = d.s.text;
  op.fill = d.s.bk;
  op.opaque = d.s.bkMode == OPAQUE;
}

// The rectangle that Cover and BitBlt test an operation by. Points are pixels while a rectangle
// excludes its right and bottom edge, hence the added 1: a line from (2,3) to (10,3) gives 2, 3,
// 11, 4.
RECT Bounds(const DrawOp& op) {
  if (op.op == Op::Line || op.op == Op::Polygon || op.op == Op::Polyline) {
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (auto& p : op.points) {
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x + 1);
      r.bottom = std::max(r.bottom, p.y + 1);
    }
    return op.points.empty() ? RECT{} : r;
  }
  // Text is at least one pixel each way; with an empty rectangle, Cover would never remove an
  // empty string.
  if (op.op == Op::Text)
    return RECT{op.at.x, op.at.y, op.at.x + std::max<LONG>(op.extent.cx, 1), op.at.y + std::max<LONG>(op.extent.cy, 1)};
  return op.rect;
}

// Painting over a rectangle hides what lay wholly inside it: those operations leave
// the record, so that it shows what the surface shows.
void Cover(std::vector<DrawOp>& v, const RECT& r) {
  if (IsRectEmpty(&r)) return;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const DrawOp& op) {
                           RECT b = Bounds(op);
                           // The operation must lie inside on all four sides. Filling 0,0 to
                           // 100,100 removes a text spanning 10 to 60, but one that runs on to 120
                           // stays. Operations with empty bounds stay too.
                           return !IsRectEmpty(&b) && b.left >= r.left && b.top >= r.top && b.right <= r.right &&
                                  b.bottom <= r.bottom;
                         }),
          v.end());
}

// The part of a rectangle that the DC's clip lets through.
RECT Clipped(const Dc& d, RECT r) {
  // The same rectangle is source and destination here, which works because IntersectRect builds
  // its result in a local before storing it.
  if (d.s.hasClip && !IntersectRect(&r, &r, &d.s.clip)) return RECT{};
  return r;
}

// Shifts all the coordinates an operation can have, whatever its kind, so the caller need not know
// which ones are in use.
void Move(DrawOp& op, LONG dx, LONG dy) {
  OffsetRect(&op.rect, dx, dy);
  OffsetRect(&op.clip, dx, dy);
  op.at.x += dx;
  op.at.y += dy;
  for (auto& p : op.points) p.x += dx, p.y += dy;
}

// Removes the marks of access keys: "&Open" becomes "Open", "A && B" becomes "A & B", and a single
// ampersand at the end disappears.
std::u16string StripPrefix(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 < s.size() && s[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Declares g, lk and d in the block where it stands, so it fits once per block and holds the lock
// until that block ends. It returns fail for an unknown DC; past it, d is not null and stays valid
// while the lock is held.
#define LOCKED_DC(hdc, fail)           \
  Gdi& g = G();                        \
  std::lock_guard lk(g.lock);          \
  Dc* d = DcOf(g, hdc);                \
  if (!d) {                            \
    SetLastError(ERROR_INVALID_HANDLE); \
    return fail;                       \
  }

}  // namespace

namespace plat::internal::gdi {

// The DCs stay in the table so that their owners can still release them, and the window's record
// is left as it is.
void WindowDestroyed(HWND hwnd) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  for (auto& [h, d] : g.dcs)
    if (!d.memory && d.hwnd == hwnd) d.hwnd = 0;  // later drawing goes nowhere
}

// Clears what was drawn. Objects and DCs survive, so handles kept across a reset go on working.
void ResetGdi() {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  g.windows.clear();
  g.sink.clear();
}

}  // namespace plat::internal::gdi

// ---- device contexts ----

PLAT_API HDC GetDC(HWND hwnd) {
  // Window 0 stands for the screen and passes; drawing on it ends up in the sink.
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  return NewDc(g, hwnd, false);
}

// The window is not compared. Memory and printer DCs are refused and must go through DeleteDC.
PLAT_API int ReleaseDC(HWND, HDC hdc) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  auto it = g.dcs.find(hdc);
  if (it == g.dcs.end() || it->second.memory) return 0;
  g.dcs.erase(it);
  return 1;
}

PLAT_API HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = plat::internal::user::Get(hwnd);
  if (!w || !ps) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  memset(ps, 0, sizeof *ps);
  // The rectangle and the two flags are taken before Validate is called, so nothing below depends
  // on what it leaves in the window.
  RECT client = plat::internal::user::ClientRect(*w);
  RECT upd = w->invalid ? w->update : client;
  bool erase = w->erase;
  bool whole = !w->invalid || EqualRect(&upd, &client);
  plat::internal::user::Validate(hwnd);
  HDC hdc;
  {
    // The lock covers just this block. The window procedure called below draws through the new DC,
    // and other threads should not wait for it.
    Gdi& g = G();
    std::lock_guard lk(g.lock);
    // A repaint replaces what the window showed in the repainted part.
    if (whole) g.windows[hwnd].clear();
    else Cover(g.windows[hwnd], upd);
    hdc = NewDc(g, hwnd, false);
  }
  ps->hdc = hdc;
  ps->rcPaint = upd;
  ps->fErase = TRUE;
  // The message needs a working DC, so it is sent after hdc is made. A handler that returns
  // nonzero has erased the background, which leaves nothing for the painter to erase: fErase
  // becomes FALSE.
  if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0) ? FALSE : TRUE;
  return hdc;
}

// Returns FALSE when the DC is no longer there, for example on a second EndPaint with the same
// structure.
PLAT_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  return ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
}

// The given DC is checked but nothing is taken over from it, and 0 is accepted. Drawing on the new
// DC is discarded until a bitmap is selected into it.
PLAT_API HDC CreateCompatibleDC(HDC hdc) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  if (hdc && !DcOf(g, hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return NewDc(g, 0, true);
}

PLAT_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW*) {
  if (!driver) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (wcsicmp16(driver, u"DISPLAY") == 0) return GetDC(0);
  if (wcsicmp16(driver, u"WINSPOOL") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only an installed printer has a DC.
  HANDLE printer = 0;
  // OpenPrinterW takes a pointer to non-const text, so the name is copied. The printer is opened
  // as a test that it exists and is closed at once, before the GDI lock is taken.
  std::u16string name = device ? device : u"";
  if (name.empty() || !OpenPrinterW(name.data(), &printer, nullptr)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return 0;
  }
  ClosePrinter(printer);
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  HDC h = NewDc(g, 0, true);
  // The flag makes GetObjectType report an ordinary DC although memory is set.
  if (h) g.dcs[h].printer = true;
  return h;
}

// Returns what the last callback returned, 0 as soon as a callback returns 0, and 1 when no family
// matches the name.
PLAT_API int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
  {
    Gdi& g = G();
    std::lock_guard lk(g.lock);
    if (!DcOf(g, hdc)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  }
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The callback runs without the GDI lock: it may draw or enumerate again.
  int result = 1;
  for (const plat::internal::gdi::FontFamily& f : plat::internal::gdi::FontFamilies()) {
    if (family && *family && wcsicmp16(family, f.face.c_str()) != 0) continue;
    LOGFONTW lf{};
    wcscpy_cap(lf.lfFaceName, LF_FACESIZE, f.face.c_str());
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = f.trueType ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS;
    lf.lfPitchAndFamily = BYTE(f.fixedPitch ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_DONTCARE);
    TEXTMETRICW tm{};
    tm.tmCharSet = ANSI_CHARSET;
    // As on Windows, the pitch bit is set for variable-pitch fonts.
    tm.tmPitchAndFamily = BYTE((f.fixedPitch ? 0 : TMPF_FIXED_PITCH) | (f.trueType ? TMPF_VECTOR | TMPF_TRUETYPE : 0) |
                               (lf.lfPitchAndFamily & 0xF0));
    const DWORD type = f.trueType ? TRUETYPE_FONTTYPE : 0;
    // One call per family, or one per style when a family was named.
    std::vector<plat::internal::gdi::FontStyle> styles = f.styles;
    // Without a name, the family's own styles are replaced by one normal style: a family with four
    // styles gives one call here and four when it is asked for by name.
    if (!family || !*family) styles = {{FW_NORMAL, false}};
    for (const auto& st : styles) {
      lf.lfWeight = st.weight;
      lf.lfItalic = st.italic;
      tm.tmWeight = st.weight;
      tm.tmItalic = st.italic;
      result = proc(&lf, &tm, type, lParam);
      if (!result) return 0;
    }
  }
  return result;
}

// Accepts every kind of DC. What was selected into it stays in the object table and can be deleted
// from then on, as IsSelected no longer finds it here.
PLAT_API BOOL DeleteDC(HDC hdc) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  auto it = g.dcs.find(hdc);
  if (it == g.dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  g.dcs.erase(it);
  return TRUE;
}

PLAT_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  if (!DcOf(g, hdc) || cx < 0 || cy < 0 || cx > 32767 || cy > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Object o;
  o.type = OBJ_BITMAP;
  // A size of 0 is accepted and stored as 1, so a bitmap is never empty.
  o.bitmap.cx = std::max(cx, 1);
  o.bitmap.cy = std::max(cy, 1);
  HGDIOBJ h = NextHandle(g.objectHandles, g.objects);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g.objects[h] = std::move(o);
  return h;
}

PLAT_API int GetDeviceCaps(HDC hdc, int index) {
  // The macro declares d, which is not needed here beyond the check of the handle.
  LOCKED_DC(hdc, 0);
  (void)d;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // The sizes in millimetres belong to the 1024 by 768 screen at 96 dots per inch: 1024 / 96 *
    // 25.4 is 270.9 and 768 / 96 * 25.4 is 203.2, both cut. A change to one of these values should
    // take the others along.
    case HORZSIZE: return 270;
    case VERTSIZE: return 203;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
  }
  return 0;
}

PLAT_API HWND WindowFromDC(HDC hdc) {
  LOCKED_DC(hdc, 0);
  return d->hwnd;
}

// Returns the new depth, counted from 1, which RestoreDC accepts as its argument; 0 means failure,
// also once 256 states are stored.
PLAT_API int SaveDC(HDC hdc) {
  LOCKED_DC(hdc, 0);
  if (d->saved.size() >= 256) return 0;
  d->saved.push_back(d->s);
  return (int)d->saved.size();
}

PLAT_API BOOL RestoreDC(HDC hdc, int saved) {
  LOCKED_DC(hdc, FALSE);
  int n = (int)d->saved.size();
  // A negative number counts back from the newest state: with three saved, -1 becomes 3 and -3
  // becomes 1.
  if (saved < 0) saved = n + 1 + saved;
  if (saved < 1 || saved > n) return FALSE;
  d->s = d->saved[(size_t)saved - 1];
  // The restored state and all newer ones are dropped. Restoring 2 of 3 leaves one.
  d->saved.resize((size_t)saved - 1);
  return TRUE;
}

// ---- objects ----

PLAT_API HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Object o;
  o.type = OBJ_FONT;
  o.font = *lf;
  o.font.lfFaceName[LF_FACESIZE - 1] = 0;  // a full face field is cut, never read past
  HGDIOBJ h = NextHandle(g.objectHandles, g.objects);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g.objects[h] = o;
  return h;
}

PLAT_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                           DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                           DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = (BYTE)italic;
  lf.lfUnderline = (BYTE)underline;
  lf.lfStrikeOut = (BYTE)strikeOut;
  lf.lfCharSet = (BYTE)charSet;
  lf.lfOutPrecision = (BYTE)outPrecision;
  lf.lfClipPrecision = (BYTE)clipPrecision;
  lf.lfQuality = (BYTE)quality;
  lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
  if (faceName) wcscpy_cap(lf.lfFaceName, LF_FACESIZE, faceName);
  return CreateFontIndirectW(&lf);
}

// A negative width is stored as 0, which PenOf later records as 1.
PLAT_API HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Object o;
  o.type = OBJ_PEN;
  o.pen = LOGPEN{(UINT)style, POINT{std::max(width, 0), 0}, color};
  HGDIOBJ h = NextHandle(g.objectHandles, g.objects);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g.objects[h] = o;
  return h;
}

PLAT_API HBRUSH CreateSolidBrush(COLORREF color) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Object o;
  o.type = OBJ_BRUSH;
  // The mask keeps the three colour bytes: 0x02000005 is stored as 0x000005.
  o.brush = LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0};
  HGDIOBJ h = NextHandle(g.objectHandles, g.objects);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g.objects[h] = o;
  return h;
}

PLAT_API HGDIOBJ GetStockObject(int index) {
  G();
  // Index 9 has no object, and 15 is the bitmap kept for memory DCs.
  if (index < 0 || index >= kStockCount || index == 9 || index == 15) return 0;
  return kStockBase + (HGDIOBJ)index;
}

PLAT_API HBRUSH GetSysColorBrush(int index) {
  G();
  if (index < 0 || index >= kSysColors) return 0;
  return kSysBrushBase + (HGDIOBJ)index;
}

// Returns the handle that was selected before, for the caller to put back later. A failure returns
// 0 and changes nothing; a region takes no branch of the switch and also gives 0.
PLAT_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  LOCKED_DC(hdc, 0);
  Object* o = Obj(g, obj);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A colour alias is turned into the brush's real handle before it is stored, so that
  // GetCurrentObject reports that handle and comparisons between handles work.
  if (obj >= 1 && obj <= (HGDIOBJ)kSysColors) obj = kSysBrushBase + obj - 1;
  HGDIOBJ old = 0;
  switch (o->type) {
    case OBJ_FONT: old = d->s.font, d->s.font = obj; break;
    case OBJ_PEN: old = d->s.pen, d->s.pen = obj; break;
    case OBJ_BRUSH: old = d->s.brush, d->s.brush = obj; break;
    case OBJ_BITMAP:
      if (!d->memory) return 0;
      // A bitmap can be selected into one memory DC at a time.
      if (!o->stock)
        for (auto& [k, other] : g.dcs)
          if (k != hdc && other.s.bitmap == obj) return 0;
      // The stock bitmap skips the check above, as many memory DCs hold it at the same time.
      old = d->s.bitmap, d->s.bitmap = obj;
      break;
  }
  return old;
}

PLAT_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  LOCKED_DC(hdc, 0);
  switch (type) {
    case OBJ_FONT: return d->s.font;
    case OBJ_PEN: return d->s.pen;
    case OBJ_BRUSH: return d->s.brush;
    case OBJ_BITMAP: return d->s.bitmap;
  }
  return 0;
}

PLAT_API BOOL DeleteObject(HGDIOBJ obj) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Object* o = Obj(g, obj);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object reports success and does nothing, so a caller may delete whatever
  // brush it was given. The aliases 1 to 25 also end here, which leaves obj as the true key for
  // the erase below.
  if (o->stock) return TRUE;
  // Deleting what a DC still uses would leave the DC pointing at nothing.
  if (IsSelected(g, obj)) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  g.objects.erase(obj);
  return TRUE;
}

// With no buffer it returns the size needed; a smaller buffer gets the first bytes and their
// count. A region has no data to give and returns 0.
PLAT_API int GetObjectW(HGDIOBJ obj, int size, LPVOID out) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Object* o = Obj(g, obj);
  if (!o || size < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const void* src = nullptr;
  int need = 0;
  // Declared outside the switch because src points to it until the copy at the end.
  BITMAP bm{};
  switch (o->type) {
    case OBJ_FONT: src = &o->font, need = sizeof(LOGFONTW); break;
    case OBJ_PEN: src = &o->pen, need = sizeof(LOGPEN); break;
    case OBJ_BRUSH: src = &o->brush, need = sizeof(LOGBRUSH); break;
    case OBJ_BITMAP:
      // The row length follows from 32 bits a pixel: a width of 10 gives 40 bytes. The pointer to
      // the bits is null as there are none.
      bm = BITMAP{0, o->bitmap.cx, o->bitmap.cy, o->bitmap.cx * 4, 1, 32, nullptr};
      src = &bm, need = sizeof(BITMAP);
      break;
  }
  if (!src) return 0;
  if (!out) return need;
  int n = std::min(size, need);
  memcpy(out, src, (size_t)n);
  return n;
}

PLAT_API DWORD GetObjectType(HGDIOBJ obj) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  // DC handles are looked up before objects.
  if (Dc* d = DcOf(g, obj)) return d->memory && !d->printer ? OBJ_MEMDC : OBJ_DC;
  Object* o = Obj(g, obj);
  return o ? o->type : 0;
}

// ---- attributes ----

PLAT_API COLORREF SetTextColor(HDC hdc, COLORREF color) {
  // The setters of this group return the old value so that a caller can put it back. For colours a
  // failure is CLR_INVALID, because 0 is a real colour, black.
  LOCKED_DC(hdc, CLR_INVALID);
  COLORREF old = d->s.text;
  d->s.text = color;
  return old;
}
PLAT_API COLORREF GetTextColor(HDC hdc) {
  LOCKED_DC(hdc, CLR_INVALID);
  return d->s.text;
}
PLAT_API COLORREF SetBkColor(HDC hdc, COLORREF color) {
  LOCKED_DC(hdc, CLR_INVALID);
  COLORREF old = d->s.bk;
  d->s.bk = color;
  return old;
}
PLAT_API COLORREF GetBkColor(HDC hdc) {
  LOCKED_DC(hdc, CLR_INVALID);
  return d->s.bk;
}
PLAT_API int SetBkMode(HDC hdc, int mode) {
  LOCKED_DC(hdc, 0);
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int old = d->s.bkMode;
  d->s.bkMode = mode;
  return old;
}
PLAT_API int GetBkMode(HDC hdc) {
  LOCKED_DC(hdc, 0);
  return d->s.bkMode;
}
PLAT_API UINT SetTextAlign(HDC hdc, UINT align) {
  // All bits set marks the failure, since 0 is a valid alignment (left and top).
  LOCKED_DC(hdc, 0xFFFFFFFFu);
  UINT old = d->s.align;
  d->s.align = align;
  return old;
}
PLAT_API UINT GetTextAlign(HDC hdc) {
  LOCKED_DC(hdc, 0xFFFFFFFFu);
  return d->s.align;
}

// ---- drawing ----

namespace {

// Shared by TextOutW and ExtTextOutW. It measures the text, shifts the reference point by the DC's
// alignment and records an optional background and then the text. The lock is held throughout, as
// lf refers to the object table.
bool PutText(HDC hdc, int x, int y, UINT options, const RECT* rect, std::u16string_view text) {
  LOCKED_DC(hdc, false);
  const LOGFONTW& lf = FontOf(g, *d);
  SIZE ext = plat::internal::gdi::MeasureText(lf, text);
  TEXTMETRICW tm;
  plat::internal::gdi::FontMetrics(lf, &tm);
  // With TA_UPDATECP the text starts at the current position and the coordinates passed in are
  // ignored.
  if (d->s.align & TA_UPDATECP) x = d->s.cur.x, y = d->s.cur.y;
  POINT at{x, y};
  // TA_CENTER contains the bit of TA_RIGHT, so the masked value is compared as a whole. For x =
  // 100 and a text 40 wide, centred text starts at 80 and right-aligned text at 60.
  UINT h = d->s.align & TA_CENTER;
  if (h == TA_CENTER) at.x -= ext.cx / 2;
  else if (h == TA_RIGHT) at.x -= ext.cx;
  // TA_BASELINE contains the bit of TA_BOTTOM, so it has to be tested for first and in full.
  if ((d->s.align & TA_BASELINE) == TA_BASELINE) at.y -= tm.tmAscent;
  else if (d->s.align & TA_BOTTOM) at.y -= ext.cy;
  if (d->s.align & TA_UPDATECP) d->s.cur.x = x + ext.cx;
  if ((options & ETO_OPAQUE) && rect) {
    // The background is an operation of its own and goes first: its fill removes older operations
    // under it, and would remove this text as well if the order were turned round.
    DrawOp f = MakeOp(Op::Fill);
    f.rect = *rect;
    f.color = d->s.bk;
    Emit(g, *d, f);
  }
  DrawOp op = MakeOp(Op::Text);
  TextOp(g, *d, op);
  op.at = at;
  op.text = std::u16string(text);
  op.extent = ext;
  op.format = options;
  if (rect) op.rect = *rect;
  if (options & ETO_OPAQUE) op.opaque = true;
  Emit(g, *d, op);
  return true;
}

}  // namespace

PLAT_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0 || (count && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null text is allowed when count is 0; the view then gets an empty literal instead of a null
  // pointer.
  return PutText(hdc, x, y, 0, nullptr, std::u16string_view(text ? text : u"", (size_t)count));
}

PLAT_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                          const INT*) {
  if ((count && !text) || count > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return PutText(hdc, x, y, options, rect, std::u16string_view(text ? text : u"", count));
}

// Lays the text out in steps: strip prefixes, split into lines, wrap, shorten, measure. Then it
// either reports the size for DT_CALCRECT or records one text operation per line.
PLAT_API int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!rect || (!text && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative count means that the text ends at its terminator.
  std::u16string_view src = text ? (count < 0 ? std::u16string_view(text) : std::u16string_view(text, (size_t)count))
                                 : std::u16string_view();
  // The font is copied in a short locked block, so the layout below runs without the lock and
  // without a reference into the object table.
  LOGFONTW lf;
  {
    LOCKED_DC(hdc, 0);
    lf = FontOf(g, *d);
  }
  std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(src) : StripPrefix(src);
  auto width = [&](std::u16string_view s) { return plat::internal::gdi::MeasureText(lf, s).cx; };
  TEXTMETRICW tm;
  plat::internal::gdi::FontMetrics(lf, &tm);
  LONG lineH = tm.tmHeight;
  LONG boxW = rect->right - rect->left;

  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : shown)
      if (c != u'\r' && c != u'\n') one += c;
    lines.push_back(one);
  } else {
    std::u16string cur;
    // The loop runs one step past the end to store the last line. Empty text therefore gives one
    // empty line, and "a" with a line feed gives "a" and an empty line.
    for (size_t i = 0; i <= shown.size(); ++i) {
      if (i == shown.size() || shown[i] == u'\n') {
        if (!cur.empty() && cur.back() == u'\r') cur.pop_back();
        lines.push_back(cur);
        cur.clear();
      } else {
        cur += shown[i];
      }
    }
    if (format & DT_WORDBREAK) {
      std::vector<std::u16string> wrapped;
      for (auto& l : lines) {
        std::u16string rest = l;
        // Each round moves one line from rest to wrapped. If the box holds "one two" but not "one
        // two three", cut goes from 13 to the space at 7, "one two" is stored, and rest becomes
        // "three" once the space is skipped.
        while (!rest.empty() && width(rest) > boxW) {
          size_t cut = rest.size();
          while (cut > 0 && width(std::u16string_view(rest).substr(0, cut)) > boxW) {
            size_t sp = rest.rfind(u' ', cut - 1);
            // A space at the very start is no use as a break, since it would leave an empty line.
            // If no space is left to try, cut stays at the last one found, so a word that is too
            // wide gets a line to itself.
            if (sp == std::u16string::npos || sp == 0) break;
            cut = sp;
          }
          if (cut == 0 || cut == rest.size()) break;  // one word wider than the box stays whole
          wrapped.push_back(rest.substr(0, cut));
          size_t next = cut;
          while (next < rest.size() && rest[next] == u' ') ++next;
          rest = rest.substr(next);
        }
        wrapped.push_back(rest);
      }
      lines = wrapped;
    }
  }
  if (format & DT_END_ELLIPSIS) {
    for (auto& l : lines) {
      if (width(l) <= boxW) continue;
      // Characters come off the end until the rest fits together with the dots. In a box narrower
      // than the dots, the dots alone remain.
      std::u16string t = l;
      while (!t.empty() && width(t + u"...") > boxW) t.pop_back();
      l = t + u"...";
    }
  }
  LONG maxW = 0;
  for (auto& l : lines) maxW = std::max(maxW, width(l));
  LONG totalH = lineH * (LONG)lines.size();
  // Nothing is drawn, and left and top stay. The width is that of the widest line after wrapping
  // and shortening.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + maxW;
    rect->bottom = rect->top + totalH;
    return (int)totalH;
  }
  LONG top = rect->top;
  // Vertical placement applies to single lines alone. With top 10, bottom 50 and a line of 16,
  // centred text starts at 10 + (40 - 16) / 2 = 22 and bottom text at 34.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineH) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineH;
  }
  // The lock was let go during the layout, so the DC is looked up afresh and may be gone by now.
  LOCKED_DC(hdc, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    LONG w = width(lines[i]);
    LONG x = rect->left;
    if (format & DT_CENTER) x = rect->left + (boxW - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    DrawOp op = MakeOp(Op::Text);
    TextOp(g, *d, op);
    op.at = POINT{x, top + (LONG)i * lineH};
    op.text = lines[i];
    op.extent = SIZE{w, lineH};
    op.format = format;
    op.rect = *rect;
    Emit(g, *d, op);
  }
  // The height from the top of the rectangle to the end of the last line: in the centred example,
  // 12 + 16 = 28.
  return (int)((top - rect->top) + totalH);
}

PLAT_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  LOCKED_DC(hdc, FALSE);
  if (old) *old = d->s.cur;
  d->s.cur = POINT{x, y};
  return TRUE;
}

PLAT_API BOOL LineTo(HDC hdc, int x, int y) {
  LOCKED_DC(hdc, FALSE);
  Object* p = Obj(g, d->s.pen);
  // A null pen records no line, but the current position still moves to the end point.
  if (p && p->pen.lopnStyle != PS_NULL) {
    DrawOp op = MakeOp(Op::Line);
    PenOf(g, *d, op);
    op.points = {d->s.cur, POINT{x, y}};
    Emit(g, *d, op);
  }
  d->s.cur = POINT{x, y};
  return TRUE;
}

PLAT_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  LOCKED_DC(hdc, FALSE);
  DrawOp op = MakeOp(Op::Rectangle);
  PenOf(g, *d, op);
  op.rect = RECT{left, top, right, bottom};
  // With a null brush only the outline is recorded. A rectangle, even a filled one, does not make
  // Emit drop the operations beneath it.
  op.filled = BrushOf(g, d->s.brush, &op.fill);
  Emit(g, *d, op);
  return TRUE;
}

PLAT_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  LOCKED_DC(hdc, 0);
  DrawOp op = MakeOp(Op::Fill);
  // A null brush has nothing to paint and counts as success; an unknown handle returns 0.
  if (!BrushOf(g, brush, &op.color)) return Obj(g, brush) ? 1 : 0;
  op.rect = *rect;
  Emit(g, *d, op);
  return 1;
}

PLAT_API int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  LOCKED_DC(hdc, 0);
  DrawOp op = MakeOp(Op::Frame);
  if (!BrushOf(g, brush, &op.color)) return Obj(g, brush) ? 1 : 0;
  op.rect = *rect;
  Emit(g, *d, op);
  return 1;
}

PLAT_API BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  LOCKED_DC(hdc, FALSE);
  DrawOp op = MakeOp(Op::FocusRect);
  op.rect = *rect;
  Emit(g, *d, op);
  return TRUE;
}

namespace {
// The points are copied into the operation, so the caller's array is free after the call. A
// polyline has no inside, so the brush is looked up for polygons alone.
BOOL Poly(HDC hdc, const POINT* pts, int count, Op kind, int minimum) {
  if (!pts || count < minimum || count > 65536) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LOCKED_DC(hdc, FALSE);
  DrawOp op = MakeOp(kind);
  PenOf(g, *d, op);
  if (kind == Op::Polygon) op.filled = BrushOf(g, d->s.brush, &op.fill);
  op.points.assign(pts, pts + count);
  Emit(g, *d, op);
  return TRUE;
}
}  // namespace

PLAT_API BOOL Polygon(HDC hdc, const POINT* pts, int count) { return Poly(hdc, pts, count, Op::Polygon, 2); }
PLAT_API BOOL Polyline(HDC hdc, const POINT* pts, int count) { return Poly(hdc, pts, count, Op::Polyline, 2); }

PLAT_API BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop) {
  LOCKED_DC(hdc, FALSE);
  DrawOp op = MakeOp(Op::PatBlt);
  op.rect = RECT{x, y, x + cx, y + cy};
  // These two codes set a colour of their own and take no notice of the brush.
  if (rop == BLACKNESS) op.color = 0;
  else if (rop == WHITENESS) op.color = 0xFFFFFF;
  else BrushOf(g, d->s.brush, &op.color);
  op.format = rop;
  Emit(g, *d, op);
  return TRUE;
}

PLAT_API BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop) {
  // Without a source there is nothing to replay, so the call is a pattern fill.
  if (!src) return PatBlt(dst, x, y, cx, cy, rop);
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Dc* dd = DcOf(g, dst);
  Dc* sd = DcOf(g, src);
  if (!dd || !sd) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!sd->memory) return TRUE;  // copies from the screen bring nothing along
  Object* b = Obj(g, sd->s.bitmap);
  if (!b || b->stock) return TRUE;
  RECT from{sx, sy, sx + cx, sy + cy};
  // The operations are gathered before anything is changed, because source and destination may be
  // the same bitmap, and Cover and Emit would then alter the vector this loop walks.
  std::vector<DrawOp> copy;
  for (const DrawOp& op : b->bitmap.ops) {
    RECT bb = Bounds(op), tmp;
    if (!IntersectRect(&tmp, &bb, &from)) continue;
    DrawOp o = op;
    // An operation that touches the source rectangle is copied whole, shifted by the difference of
    // the corners: from (10,10) to (100,50), a text at (15,12) moves by 90 and 40 to (105,52).
    Move(o, x - sx, y - sy);
    copy.push_back(std::move(o));
  }
  // The destination is cleared even when nothing was gathered, since an empty part of the source
  // still covers what was there.
  Cover(Target(g, *dd), Clipped(*dd, RECT{x, y, x + cx, y + cy}));
  for (auto& o : copy) Emit(g, *dd, std::move(o));
  return TRUE;
}

PLAT_API BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  // The icon's number and size are fetched before the lock is taken; the record holds the number
  // and no image.
  UINT id = plat::res::IconId(icon);
  if (!id) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SIZE sz = plat::res::IconSize(icon);
  LOCKED_DC(hdc, FALSE);
  DrawOp op = MakeOp(Op::Icon);
  op.icon = id;
  op.rect = RECT{x, y, x + sz.cx, y + sz.cy};
  Emit(g, *d, op);
  return TRUE;
}

PLAT_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  LOCKED_DC(hdc, 0);
  RECT r{left, top, right, bottom};
  // The clip can only shrink here. An empty overlap leaves an empty clip switched on, which is not
  // the same as no clip; SelectClipRgn with 0 or RestoreDC widens it again.
  if (d->s.hasClip) IntersectRect(&r, &r, &d->s.clip);
  d->s.hasClip = true;
  d->s.clip = r;
  return IsRectEmpty(&r) ? 1 /*NULLREGION*/ : 2 /*SIMPLEREGION*/;
}

PLAT_API HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Object o;
  o.type = OBJ_REGION;
  // The corners may come in any order: 50, 60, 10, 20 is stored as 10, 20, 50, 60.
  o.region = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  HGDIOBJ h = NextHandle(g.objectHandles, g.objects);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g.objects[h] = o;
  return h;
}

PLAT_API HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

PLAT_API int SelectClipRgn(HDC hdc, HRGN region) {
  LOCKED_DC(hdc, 0);
  // No region removes the clip altogether. A region given below replaces the old clip and is not
  // intersected with it.
  if (!region) {
    d->s.hasClip = false;
    return 2;
  }
  Object* o = Obj(g, region);
  if (!o || o->type != OBJ_REGION) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The DC keeps a copy: the region may be deleted at once.
  d->s.hasClip = true;
  d->s.clip = o->region;
  return IsRectEmpty(&o->region) ? 1 : 2;
}

PLAT_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  if (!size || count < 0 || (count && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LOGFONTW lf;
  {
    LOCKED_DC(hdc, FALSE);
    lf = FontOf(g, *d);
  }
  *size = plat::internal::gdi::MeasureText(lf, std::u16string_view(text ? text : u"", (size_t)count));
  return TRUE;
}

PLAT_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  if (!tm) return FALSE;
  LOGFONTW lf;
  {
    LOCKED_DC(hdc, FALSE);
    lf = FontOf(g, *d);
  }
  plat::internal::gdi::FontMetrics(lf, tm);
  return TRUE;
}

PLAT_API int GetTextFaceW(HDC hdc, int cch, LPWSTR face) {
  LOCKED_DC(hdc, 0);
  const LOGFONTW& lf = FontOf(g, *d);
  int n = (int)wcslen16(lf.lfFaceName);
  // Without a buffer the result counts the terminator, with one it does not: "System" gives 7 and
  // then 6. With room for 4 the buffer gets "Sys" and the result is 3.
  if (!face) return n + 1;
  if (cch <= 0) return 0;
  lstrcpynW(face, lf.lfFaceName, cch);
  return lstrlenW(face);
}

// ---- rectangles ----

PLAT_API BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  *rc = RECT{left, top, right, bottom};
  return TRUE;
}
PLAT_API BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }
PLAT_API BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
PLAT_API BOOL InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left -= dx, rc->right += dx, rc->top -= dy, rc->bottom += dy;
  return TRUE;
}
PLAT_API BOOL OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left += dx, rc->right += dx, rc->top += dy, rc->bottom += dy;
  return TRUE;
}
// A null pointer counts as empty, and so does a rectangle whose edges are the wrong way round.
PLAT_API BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }
PLAT_API BOOL PtInRect(const RECT* rc, POINT pt) {
  // Left and top belong to the rectangle, right and bottom do not, so a point on the edge shared
  // by two neighbours is in exactly one of them.
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
PLAT_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local so that dst may be one of the sources. Rectangles that merely touch, one
  // ending at 10 where the other starts, have no overlap: dst is zeroed and the result is FALSE.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
PLAT_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle adds nothing to the union, wherever it lies. If both are empty, dst gets a
  // copy of b and the result is FALSE.
  if (IsRectEmpty(a)) return CopyRect(dst, b) && !IsRectEmpty(b);
  if (IsRectEmpty(b)) return CopyRect(dst, a);
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}
PLAT_API BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
PLAT_API int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product is formed in 64 bits, as two ints can overflow 32. For 5 * 1 / 2 the quotient is 2
  // and the remainder 1; twice 1 reaches 2, so the result is 3, and -5 gives -3.
  long long v = (long long)number * numerator;
  long long q = v / denominator, r = v % denominator;
  // Rounded half away from zero, as the system does.
  if (2 * (r < 0 ? -r : r) >= (denominator < 0 ? -(long long)denominator : denominator))
    q += ((v < 0) != (denominator < 0)) ? -1 : 1;
  // A quotient outside the range of int returns -1, like a zero denominator; a caller cannot tell
  // either from a true result of -1.
  if (q > 0x7FFFFFFF || q < -0x7FFFFFFFLL - 1) return -1;
  return (int)q;
}

// ---- fixed system values ----

PLAT_API int GetSystemMetrics(int index) {
  // GetDeviceCaps takes its resolution from the screen size here, and an index that is not listed
  // gives 0.
  switch (index) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
  }
  return 0;
}

PLAT_API DWORD GetSysColor(int index) {
  // The 0 for a bad index looks the same as black.
  if (index < 0 || index >= kSysColors) return 0;
  return kSysColor[index];
}

namespace plat::gdi {

// Returns a copy, so the caller can go through it without the lock while drawing goes on. The
// lookup does not create a record for a window that has none.
std::vector<DrawOp> WindowRecord(HWND hwnd) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  auto it = g.windows.find(hwnd);
  return it == g.windows.end() ? std::vector<DrawOp>{} : it->second;
}

void ClearWindowRecord(HWND hwnd) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  g.windows.erase(hwnd);
}

std::vector<DrawOp> BitmapRecord(HBITMAP bitmap) {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  Object* o = Obj(g, bitmap);
  // The stock bitmap gives an empty list, as Target never lets anything be drawn into it.
  return o && o->type == OBJ_BITMAP ? o->bitmap.ops : std::vector<DrawOp>{};
}

// The texts come in the order they were drawn, without those that a later fill has covered.
std::vector<std::u16string> WindowTexts(HWND hwnd) {
  std::vector<std::u16string> out;
  for (auto& op : WindowRecord(hwnd))
    if (op.op == Op::Text) out.push_back(op.text);
  return out;
}

size_t ObjectCount() {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  size_t n = 0;
  // Stock objects are left out, so the count goes back to its earlier value when everything
  // created since has been deleted.
  for (auto& [h, o] : g.objects)
    if (!o.stock) ++n;
  return n;
}

size_t DcCount() {
  Gdi& g = G();
  std::lock_guard lk(g.lock);
  return g.dcs.size();
}

// Shows what one row of a list box displays. It works by messages and public calls and holds no
// GDI lock, because the window procedures it reaches draw through GDI themselves.
std::vector<DrawOp> ListItemRecord(HWND list, int index) {
  std::vector<DrawOp> ops;
  LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  RECT row{};
  if (index < 0 || count == LB_ERR || index >= count ||
      SendMessageW(list, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&row) == LB_ERR)
    return ops;
  LONG style = GetWindowLongW(list, GWL_STYLE);
  HFONT font = (HFONT)SendMessageW(list, WM_GETFONT, 0, 0);
  // A list that keeps strings is asked for its text, which becomes a single text operation without
  // a position.
  if (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS)) {
    LRESULT n = SendMessageW(list, LB_GETTEXTLEN, (WPARAM)index, 0);
    // One extra character makes room for the terminator, and an error from the length query counts
    // as 0. The resize below then cuts the text to what was really copied.
    std::u16string text((size_t)std::max<LRESULT>(n, 0) + 1, u'\0');
    LRESULT got = SendMessageW(list, LB_GETTEXT, (WPARAM)index, (LPARAM)text.data());
    text.resize((size_t)std::max<LRESULT>(got, 0));
    DrawOp op = MakeOp(Op::Text);
    op.text = text;
    ops.push_back(op);
    return ops;
  }
  // The owner draws the row as the list would, into a bitmap of the row's size.
  LONG cx = std::max<LONG>(row.right - row.left, 1), cy = std::max<LONG>(row.bottom - row.top, 1);
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bmp = CreateCompatibleBitmap(dc, cx, cy);
  // Until the bitmap is selected, drawing on this DC would be discarded and the record would stay
  // empty.
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : 0;
  UINT state = SendMessageW(list, LB_GETSEL, (WPARAM)index, 0) > 0 ? ODS_SELECTED : 0;
  if (!IsWindowEnabled(list)) state |= ODS_DISABLED;
  DRAWITEMSTRUCT d{ODT_LISTBOX, (UINT)GetDlgCtrlID(list), (UINT)index, ODA_DRAWENTIRE, state, list, dc,
                   RECT{0, 0, cx, cy}, (ULONG_PTR)SendMessageW(list, LB_GETITEMDATA, (WPARAM)index, 0)};
  // SendMessageW returns after the owner has drawn, so the structure can live on the stack and the
  // record is complete on the next line. A list without a parent gives an empty record.
  if (HWND parent = GetParent(list)) SendMessageW(parent, WM_DRAWITEM, (WPARAM)d.CtlID, (LPARAM)&d);
  ops = BitmapRecord(bmp);
  if (oldFont) SelectObject(dc, oldFont);
  // The old bitmap has to go back first: DeleteObject refuses one that is still selected.
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  return ops;
}

std::string FontFile(HFONT font) {
  LOGFONTW lf;
  {
    Gdi& g = G();
    std::lock_guard lk(g.lock);
    Object* o = Obj(g, font);
    if (!o || o->type != OBJ_FONT) return "";
    // The font is copied so that the search for its file runs after the lock is released.
    lf = o->font;
  }
  return plat::internal::gdi::FontFileFor(lf);
}

}  // namespace plat::gdi
