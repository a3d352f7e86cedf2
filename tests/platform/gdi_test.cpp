// Painting is recorded per surface; fonts are measured with FreeType.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include <string>
#include <vector>

#include "support/testroot.h"

using plat::gdi::DrawOp;
using plat::gdi::Op;

namespace {

// Drives the drawing calls of the plat layer and checks what they leave behind: the DrawOp entries
// kept for a window or bitmap, text measurements, the families a printer DC lists, and pixels made
// from a record. The tests draw through ordinary Win32 calls, read the record back and often
// filter it by kind with Of before looking at positions and colours. The fixture compares object
// and DC counts around a test, so whatever a test creates must be deselected and deleted before it
// ends. PaintProc reads its pen and font from these two globals, which therefore must be set
// before its window first paints.
HPEN g_pen = 0;
HFONT g_font = 0;

LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // The previous font and pen are kept and selected again before EndPaint. That leaves g_font
    // and g_pen out of the DC, so the test can delete them at its end.
    HGDIOBJ oldFont = SelectObject(hdc, g_font);
    SetTextColor(hdc, RGB(0, 0, 128));
    SetBkMode(hdc, TRANSPARENT);
    TextOutW(hdc, 28, 15, u"FAX", 3);
    HGDIOBJ oldPen = SelectObject(hdc, g_pen);
    // MoveToEx only sets the start point. LineTo supplies the end, so the two calls give one Line
    // entry with points (28,45) and (228,45).
    MoveToEx(hdc, 28, 45, nullptr);
    LineTo(hdc, 228, 45);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class GdiTest : public testing::Test {
 protected:
  void SetUp() override {
    objects_ = plat::gdi::ObjectCount();
    dcs_ = plat::gdi::DcCount();
  }
  // The counts must match exactly, so deleting one object too many fails just as a leak does.
  void TearDown() override {
    EXPECT_EQ(plat::gdi::ObjectCount(), objects_);
    EXPECT_EQ(plat::gdi::DcCount(), dcs_);
  }
  // Copies the entries of one kind and keeps their order, so an index into the result counts
  // within that kind and not within the whole record.
  static std::vector<DrawOp> Of(const std::vector<DrawOp>& ops, Op kind) {
    std::vector<DrawOp> out;
    for (auto& o : ops)
      if (o.op == kind) out.push_back(o);
    return out;
  }
  size_t objects_ = 0, dcs_ = 0;
};

TEST_F(GdiTest, PaintingOnWmPaintIsRecorded) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintProc;
  // Win32 takes a system colour index plus one in place of a brush handle. The erase with it is
  // what yields the single white Fill checked below.
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = u"PaintWnd";
  ASSERT_TRUE(RegisterClassW(&wc));
  // Both objects are created before the window, because a visible window may paint as soon as it
  // exists and PaintProc selects them.
  g_pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  // A negative height asks for a character height of 26 instead of a cell height, and the TRUE
  // after the weight is the italic flag. The record is expected to give back -26 unchanged.
  g_font = CreateFontW(-26, 0, 0, 0, FW_BOLD, TRUE, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, u"Times New Roman");
  HWND h = CreateWindowExW(0, u"PaintWnd", u"", WS_POPUP | WS_VISIBLE, 0, 0, 280, 384, 0, 0, 0, nullptr);
  // UpdateWindow sends WM_PAINT straight to the procedure, so the record can be read without
  // running the message loop.
  UpdateWindow(h);
  auto ops = plat::gdi::WindowRecord(h);
  auto fills = Of(ops, Op::Fill);
  ASSERT_EQ(fills.size(), 1u);  // the class background, erased first
  EXPECT_EQ(fills[0].color, 0xFFFFFFu);
  auto texts = Of(ops, Op::Text);
  // The size is asserted and not merely expected, since the checks that follow index element 0.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, u"FAX");
  EXPECT_EQ(texts[0].at.x, 28);
  EXPECT_EQ(texts[0].at.y, 15);
  EXPECT_EQ(texts[0].face, u"Times New Roman");
  EXPECT_EQ(texts[0].height, -26);
  EXPECT_EQ(texts[0].weight, FW_BOLD);
  EXPECT_TRUE(texts[0].italic);
  EXPECT_EQ(texts[0].color, RGB(0, 0, 128));
  EXPECT_FALSE(texts[0].opaque);
  auto lines = Of(ops, Op::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points[0].x, 28);
  EXPECT_EQ(lines[0].points[1].x, 228);
  EXPECT_EQ(lines[0].penWidth, 2);

  // A full repaint replaces the record rather than adding to it.
  InvalidateRect(h, nullptr, TRUE);
  // InvalidateRect only marks the area. WM_PAINT arrives when messages are pumped.
  plat::ui::Pump();
  EXPECT_EQ(Of(plat::gdi::WindowRecord(h), Op::Text).size(), 1u);
  // Nothing painted while hidden.
  ShowWindow(h, SW_HIDE);
  // Cleared after hiding, so an entry found below could only come from the invalidation that
  // follows.
  plat::gdi::ClearWindowRecord(h);
  InvalidateRect(h, nullptr, TRUE);
  plat::ui::Pump();
  EXPECT_TRUE(plat::gdi::WindowRecord(h).empty());
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(h);
  UnregisterClassW(u"PaintWnd", 0);
  DeleteObject(g_pen);
  DeleteObject(g_font);
}

TEST_F(GdiTest, TextExtentsGrowWithTextHeightAndWeight) {
  HDC hdc = GetDC(0);
  // Measures one string in a temporary font. The old font is selected again before the delete, so
  // repeated calls leave the object count unchanged.
  auto extent = [&](const char16_t* face, int height, int weight, const char16_t* text) {
    HFONT f = CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(hdc, f);
    SIZE s{};
    GetTextExtentPoint32W(hdc, text, (int)std::u16string(text).size(), &s);
    SelectObject(hdc, old);
    DeleteObject(f);
    return s;
  };
  SIZE a = extent(u"MS Sans Serif", -11, FW_NORMAL, u"Fax");
  SIZE b = extent(u"MS Sans Serif", -11, FW_NORMAL, u"Fax Number");
  SIZE c = extent(u"MS Sans Serif", -22, FW_NORMAL, u"Fax Number");
  SIZE d = extent(u"MS Sans Serif", -11, FW_BOLD, u"Fax Number");
  EXPECT_GT(a.cx, 0);
  EXPECT_GT(b.cx, a.cx);
  EXPECT_GT(c.cx, b.cx);
  EXPECT_GT(c.cy, b.cy);
  // Greater or equal, because a bold face need not be wider than the normal one. Only a narrower
  // result is wrong.
  EXPECT_GE(d.cx, b.cx);
  EXPECT_EQ(extent(u"MS Sans Serif", -11, FW_NORMAL, u"").cx, 0);
  SIZE unknown = extent(u"No Such Face At All", -11, FW_NORMAL, u"Fax Number");
  EXPECT_GT(unknown.cx, 0);  // fallback face, never a failure

  TEXTMETRICW tm{};
  EXPECT_TRUE(GetTextMetricsW(hdc, &tm));  // the system font
  EXPECT_GT(tm.tmHeight, 0);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  // A null string with a non-zero length must be refused. Reusing a as the output is harmless
  // here, as its checks are already done.
  EXPECT_FALSE(GetTextExtentPoint32W(hdc, nullptr, 3, &a));
  ReleaseDC(0, hdc);
}

TEST_F(GdiTest, DrawTextPlacesAndShortensLines) {
  HDC hdc = GetDC(0);
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP bmp = CreateCompatibleBitmap(hdc, 200, 40);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  SIZE shown{};
  // Measured in the font mem already has, which stays selected for all the DrawTextW calls, so
  // this width can be used to predict their positions.
  GetTextExtentPoint32W(mem, u"A&B", 3, &shown);  // "A&&B" as shown
  struct Case {
    const char16_t* text;
    UINT format;
    const char16_t* drawn;
  } cases[] = {
      {u"A&&B", DT_LEFT | DT_SINGLELINE, u"A&B"},
      {u"&File", DT_LEFT | DT_SINGLELINE, u"File"},
      {u"A&&B", DT_NOPREFIX | DT_SINGLELINE, u"A&&B"},
  };
  RECT box{10, 0, 190, 40};
  for (auto& c : cases) {
    // DrawTextW takes the rectangle by non-const pointer, so each call gets a fresh copy of box.
    RECT r = box;
    DrawTextW(mem, c.text, -1, &r, c.format);
  }
  RECT r = box;
  DrawTextW(mem, u"A&&B", -1, &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
  r = box;
  DrawTextW(mem, u"A&&B", -1, &r, DT_CENTER | DT_SINGLELINE);
  // Two hundred wide letters cannot fit the 180 pixels of box, which forces the ellipsis.
  std::u16string longText(200, u'W');
  r = box;
  DrawTextW(mem, longText.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  auto ops = Of(plat::gdi::BitmapRecord(bmp), Op::Text);
  // Entries 0 to 2 come from the cases; 3 is the right-aligned text, 4 the centred one and 5 the
  // shortened one.
  ASSERT_EQ(ops.size(), 6u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ops[i].text, cases[i].drawn) << i;
  TEXTMETRICW tm;
  GetTextMetricsW(mem, &tm);
  // Right alignment ends the text at the right edge of box. A text 30 wide would start at 160.
  EXPECT_EQ(ops[3].at.x, 190 - shown.cx);
  EXPECT_EQ(ops[3].at.y, (40 - tm.tmHeight) / 2);
  // Half of the free width is added to the left edge. A text 30 wide would start at 10 + 150 / 2 =
  // 85.
  EXPECT_EQ(ops[4].at.x, 10 + (180 - shown.cx) / 2);
  // At least one letter must remain in front of the three dots, and the substr below needs three
  // characters.
  ASSERT_GE(ops[5].text.size(), 4u);
  EXPECT_EQ(ops[5].text.substr(ops[5].text.size() - 3), u"...");
  SIZE cut{};
  GetTextExtentPoint32W(mem, ops[5].text.c_str(), (int)ops[5].text.size(), &cut);
  // The dots count towards the width, so the shortened text is measured with them.
  EXPECT_LE(cut.cx, 180);
  RECT calc{0, 0, 0, 0};
  // DT_CALCRECT measures without drawing. The line break gives two lines, and since calc starts at
  // 0 its bottom equals the returned height.
  EXPECT_EQ(DrawTextW(mem, u"A\nB", -1, &calc, DT_CALCRECT), 2 * tm.tmHeight);
  EXPECT_EQ(calc.bottom, 2 * tm.tmHeight);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(0, hdc);
}

TEST_F(GdiTest, OffScreenRowsCopiedOntoAWindowKeepTheirPlaces) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"BlitWnd";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, u"BlitWnd", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, 0, 0, 0, nullptr);
  // Lets the window's first paint happen before anything is drawn, so it cannot disturb the record
  // of the copy.
  plat::ui::Pump();
  HDC dc = GetDC(h);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 20);
  HGDIOBJ old = SelectObject(mem, bmp);
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(other, bmp), 0u) << "a bitmap belongs to one DC at a time";
  DeleteDC(other);
  RECT row{0, 0, 200, 20};
  // Brushes from GetSysColorBrush belong to the system, so this one is not deleted.
  FillRect(mem, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
  TextOutW(mem, 2, 3, u"Ann", 3);
  TextOutW(mem, 150, 3, u"outside", 7);
  // Copies the source area from (0,0) to (100,20). "Ann" moves from (2,3) to (12,43), and
  // "outside" at x 150 lies beyond the copied width.
  BitBlt(dc, 10, 40, 100, 20, mem, 0, 0, SRCCOPY);
  auto ops = plat::gdi::WindowRecord(h);
  auto texts = Of(ops, Op::Text);
  ASSERT_EQ(texts.size(), 1u);  // only what lies inside the copied part
  EXPECT_EQ(texts[0].text, u"Ann");
  EXPECT_EQ(texts[0].at.x, 12);
  EXPECT_EQ(texts[0].at.y, 43);
  auto fills = Of(ops, Op::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(fills[0].rect.top, 40);

  // What a DC still uses cannot be deleted.
  EXPECT_FALSE(DeleteObject(bmp));
  // With the bitmap out of mem, the delete that just failed now succeeds.
  SelectObject(mem, old);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_TRUE(GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(0x12345678));
  DeleteDC(mem);
  ReleaseDC(h, dc);
  DestroyWindow(h);
  UnregisterClassW(u"BlitWnd", 0);
}

TEST_F(GdiTest, PaintingOverARowReplacesWhatItCovered) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"RowWnd";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, u"RowWnd", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, 0, 0, 0, nullptr);
  plat::ui::Pump();
  // Draws a whole row off screen and copies it to height y in one step. It creates and frees its
  // own DC and bitmap, so it can be called for the same row repeatedly.
  auto drawRow = [&](int y, const char16_t* text, bool selected) {
    HDC dc = GetDC(h);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT row{0, 0, 200, 20};
    FillRect(mem, &row, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    TextOutW(mem, 2, 2, text, lstrlenW(text));
    BitBlt(dc, 0, y, 200, 20, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(h, dc);
  };
  drawRow(0, u"Ann", false);
  drawRow(20, u"Bob", false);
  drawRow(0, u"Ann", true);  // the row again, now selected
  // The second copy at y 0 covers the first "Ann" entirely and removes it. The new one is added at
  // the end, hence Bob before Ann.
  EXPECT_EQ(plat::gdi::WindowTexts(h), (std::vector<std::u16string>{u"Bob", u"Ann"}));
  auto fills = Of(plat::gdi::WindowRecord(h), Op::Fill);
  // The first row's old fill is gone too, leaving Bob's row at index 0 and the highlighted row at
  // index 1.
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].color, GetSysColor(COLOR_HIGHLIGHT));
  // A repaint of part of the window drops only what lay in that part.
  RECT second{0, 20, 200, 40};
  InvalidateRect(h, &second, FALSE);
  plat::ui::Pump();
  // The window's procedure is DefWindowProcW, which draws no rows, so Bob's row is dropped and
  // nothing puts it back.
  EXPECT_EQ(plat::gdi::WindowTexts(h), (std::vector<std::u16string>{u"Ann"}));
  DestroyWindow(h);
  UnregisterClassW(u"RowWnd", 0);
}

TEST_F(GdiTest, FontDescriptionRoundTripsForABoldCopy) {
  HFONT base = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"MS Sans Serif");
  LOGFONTW lf{};
  EXPECT_EQ(GetObjectW(base, sizeof lf, &lf), (int)sizeof lf);
  // With no buffer, GetObjectW returns the size it would need.
  EXPECT_EQ(GetObjectW(base, 0, nullptr), (int)sizeof lf);
  EXPECT_EQ(lf.lfHeight, -11);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&lf);
  LOGFONTW back{};
  GetObjectW(bold, sizeof back, &back);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"MS Sans Serif");
  // The bold copy must also resolve to an actual font file, even where the face itself is not
  // installed.
  EXPECT_FALSE(plat::gdi::FontFile(bold).empty());
  // A face field without a terminator is cut, never read past.
  LOGFONTW full{};
  for (auto& c : full.lfFaceName) c = u'X';
  HFONT f = CreateFontIndirectW(&full);
  GetObjectW(f, sizeof back, &back);
  // The field holds LF_FACESIZE characters including the terminator, so one fewer survives.
  EXPECT_EQ(std::u16string(back.lfFaceName).size(), (size_t)LF_FACESIZE - 1);
  DeleteObject(f);
  DeleteObject(bold);
  DeleteObject(base);
}

TEST_F(GdiTest, IconsAndShapesAreRecorded) {
  constexpr HINSTANCE inst = 0x5151;
  ASSERT_TRUE(PlatAddIcon(inst, 114, 32, 32));
  HDC hdc = GetDC(0);
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP bmp = CreateCompatibleBitmap(hdc, 64, 64);
  HGDIOBJ old = SelectObject(mem, bmp);
  EXPECT_TRUE(DrawIcon(mem, 0, 0, LoadIconW(inst, MAKEINTRESOURCEW(114))));
  // A null icon is refused and leaves no entry; the same goes for the polygon with a single point
  // below. This is why only five entries are expected.
  EXPECT_FALSE(DrawIcon(mem, 0, 0, 0));
  POINT tri[] = {{10, 6}, {20, 6}, {15, 11}};
  HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ oldBr = SelectObject(mem, br);
  EXPECT_TRUE(Polygon(mem, tri, 3));
  EXPECT_FALSE(Polygon(mem, tri, 1));
  // NULL_BRUSH makes the rectangle unfilled, and selecting it also takes br out of the DC.
  SelectObject(mem, GetStockObject(NULL_BRUSH));
  Rectangle(mem, 1, 1, 30, 30);
  SelectObject(mem, oldBr);
  DeleteObject(br);
  int saved = SaveDC(mem);
  HRGN rgn = CreateRectRgn(2, 2, 40, 20);
  SelectClipRgn(mem, rgn);
  DeleteObject(rgn);  // the DC kept its own copy
  // Narrows the region already set: {2,2,40,20} cut with {10,0,60,60} leaves {10,2,40,20}.
  IntersectClipRect(mem, 10, 0, 60, 60);
  TextOutW(mem, 0, 0, u"column", 6);
  // Going back to the saved state drops the clip, so the text after it is recorded unclipped.
  RestoreDC(mem, saved);
  TextOutW(mem, 0, 0, u"free", 4);
  auto ops = plat::gdi::BitmapRecord(bmp);
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_TRUE(ops[3].clipped);
  RECT wantClip{10, 2, 40, 20};
  EXPECT_TRUE(EqualRect(&ops[3].clip, &wantClip));
  EXPECT_FALSE(ops[4].clipped);
  EXPECT_EQ(ops[0].op, Op::Icon);
  EXPECT_EQ(ops[0].icon, 114u);
  EXPECT_EQ(ops[0].rect.right, 32);
  EXPECT_EQ(ops[1].op, Op::Polygon);
  EXPECT_TRUE(ops[1].filled);
  EXPECT_EQ(ops[1].fill, RGB(1, 2, 3));
  EXPECT_EQ(ops[1].points.size(), 3u);
  EXPECT_EQ(ops[2].op, Op::Rectangle);
  EXPECT_FALSE(ops[2].filled);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(0, hdc);
  PlatRemoveResources(inst);
}

// ---- printer DCs and font families ----

struct Families {
  // names and types grow together, so the same index in both describes one family.
  std::vector<std::string> names;
  std::vector<DWORD> types;
  // A negative value means the callback does not stop early.
  int stopAfter = -1;
};

// Fills the Families behind lp and returns non-zero to go on. The name is stored before the limit
// is tested, so a stopAfter of 2 yields two names and then returns 0.
int CALLBACK CollectFamily(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM lp) {
  auto* f = reinterpret_cast<Families*>(lp);
  f->names.push_back(plat::WideToUtf8(lf->lfFaceName));
  f->types.push_back(type);
  // The font type and the TrueType bit in the metrics tell the same fact and must agree for each
  // family reported.
  EXPECT_EQ((tm->tmPitchAndFamily & TMPF_TRUETYPE) != 0, type == TRUETYPE_FONTTYPE);
  return f->stopAfter < 0 || int(f->names.size()) < f->stopAfter;
}

class PrinterDcTest : public GdiTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that its counts are taken before the printer is added.
    GdiTest::SetUp();
    PlatPrinterSpec spec{u"Laser", u"Quadrell", u"C:\\d\\kmrender.dll", u"C:\\d\\P1.PDD", u"C:\\d\\uiconfig.dll",
                         u"C:\\port.prn"};
    // A failed assertion here keeps the test body from running without its printer.
    ASSERT_TRUE(PlatAddPrinter(&spec));
  }
  void TearDown() override {
    // A family list is set without naming a DC, so one left behind could reach the next test.
    PlatSetFontFamilies(nullptr, 0);
    GdiTest::TearDown();
  }
  // Passes the address of a local Families through the LPARAM. This works because the callbacks
  // run inside EnumFontFamiliesW, before f is returned.
  static Families Enumerate(HDC dc, LPCWSTR family = nullptr, int stopAfter = -1, int* result = nullptr) {
    Families f;
    f.stopAfter = stopAfter;
    int r = EnumFontFamiliesW(dc, family, CollectFamily, reinterpret_cast<LPARAM>(&f));
    if (result) *result = r;
    return f;
  }
};

TEST_F(PrinterDcTest, OnlyAnInstalledPrinterHasADc) {
  HDC dc = CreateDCW(u"WINSPOOL", u"Laser", nullptr, nullptr);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Missing", nullptr, nullptr), 0u);
  // Read directly after the failing call, before another call can change the last error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(CreateDCW(u"SOMETHING", u"Laser", nullptr, nullptr), 0u);
  EXPECT_EQ(CreateDCW(nullptr, u"Laser", nullptr, nullptr), 0u);
}

TEST_F(PrinterDcTest, FamiliesOfASetList) {
  // Out of order on purpose, with one name twice in different case and one over 31 characters. The
  // five entries come back as four, with the first spelling, "Arial", kept.
  const PlatFontFamily list[] = {{u"Courier New", TRUE}, {u"System", FALSE}, {u"Arial", TRUE}, {u"arial", TRUE},
                                 {u"A family name that is longer than thirty-one", TRUE}};
  PlatSetFontFamilies(list, 5);
  HDC dc = CreateDCW(u"WINSPOOL", u"Laser", nullptr, nullptr);
  int result = 0;
  Families f = Enumerate(dc, nullptr, -1, &result);
  // In order of the names, each once, cut to 31 characters.
  EXPECT_EQ(f.names, (std::vector<std::string>{"A family name that is longer th", "Arial", "Courier New", "System"}));
  EXPECT_EQ(f.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE, 0}));
  EXPECT_EQ(result, 1);
  // The callback's 0 stops the enumeration and is its result.
  f = Enumerate(dc, nullptr, 2, &result);
  EXPECT_EQ(f.names.size(), 2u);
  EXPECT_EQ(result, 0);
  // A named family gives its styles only.
  f = Enumerate(dc, u"COURIER NEW");
  // The name is matched without regard to case, and the result carries the spelling from the list.
  EXPECT_EQ(f.names, (std::vector<std::string>{"Courier New"}));
  EXPECT_TRUE(Enumerate(dc, u"Helvetica").names.empty());
  // CollectFamily would dereference the null lp, so the bad DC must be rejected before any
  // callback.
  EXPECT_EQ(EnumFontFamiliesW(0x1234, nullptr, CollectFamily, 0), 0);
  // An empty list is no families at all.
  PlatSetFontFamilies(list, 0);
  EXPECT_TRUE(Enumerate(dc).names.empty());
  DeleteDC(dc);
}

std::u16string W(const std::string& s) { return plat::Utf8ToWide(s); }

// A new root reports the installed fonts again: fontconfig's, each once and in order.
TEST_F(PrinterDcTest, InstalledFamilies) {
  // A made-up family that must have vanished once the new root is in place.
  const PlatFontFamily list[] = {{u"Only", TRUE}};
  PlatSetFontFamilies(list, 1);
  testsupport::MakeFreshRoot();
  PlatPrinterSpec spec{u"Laser", u"Quadrell", u"C:\\d\\kmrender.dll", u"C:\\d\\P1.PDD", u"C:\\d\\uiconfig.dll",
                       u"C:\\port.prn"};
  // The printer is added again under the new root, since CreateDCW needs it installed.
  ASSERT_TRUE(PlatAddPrinter(&spec));
  HDC dc = CreateDCW(u"WINSPOOL", u"Laser", nullptr, nullptr);
  Families f = Enumerate(dc);
  EXPECT_EQ(std::count(f.names.begin(), f.names.end(), "Only"), 0);
  for (size_t i = 0; i < f.names.size(); ++i) {
    EXPECT_LE(f.names[i].size(), 31u);
    if (i) {
      // Strictly less rules out duplicates as well as wrong order, and lstrcmpiW makes names
      // differing only in case count as duplicates.
      EXPECT_LT(lstrcmpiW(W(f.names[i - 1]).c_str(), W(f.names[i]).c_str()), 0) << f.names[i];
    }
  }
  DeleteDC(dc);
}


// A record rendered into pixels: fills, frames, lines and text land where the record
// says, clip rectangles cut, and what lies outside the area is not there.
TEST_F(GdiTest, RecordsRenderIntoPixels) {
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 100);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT box{10, 10, 30, 20};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &box, red);
  RECT frame{40, 10, 60, 30};
  FrameRect(mem, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HPEN blue = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
  HGDIOBJ oldPen = SelectObject(mem, blue);
  MoveToEx(mem, 10, 50, nullptr);
  LineTo(mem, 100, 50);
  SelectObject(mem, oldPen);
  HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, u"DejaVu Sans");
  HGDIOBJ oldFont = SelectObject(mem, font);
  SetBkMode(mem, TRANSPARENT);
  TextOutW(mem, 120, 10, u"MM", 2);
  int saved = SaveDC(mem);
  // Limits the wide fill to x below 50, so (20,80) turns red while (60,80) keeps the background.
  IntersectClipRect(mem, 0, 70, 50, 100);
  RECT wide{0, 70, 200, 90};
  FillRect(mem, &wide, red);
  RestoreDC(mem, saved);
  SelectObject(mem, oldFont);
  auto ops = plat::gdi::BitmapRecord(bmp);

  plat::gdi::Image img = plat::gdi::RenderRecord(ops, RECT{0, 0, 200, 100});
  ASSERT_EQ(img.cx, 200);
  ASSERT_EQ(img.cy, 100);
  EXPECT_EQ(img.Pixel(15, 15), RGB(255, 0, 0));
  EXPECT_EQ(img.Pixel(30, 15), RGB(255, 255, 255)) << "a fill stops before its right edge";
  EXPECT_EQ(img.Pixel(40, 20), RGB(0, 0, 0)) << "the frame's left side";
  EXPECT_EQ(img.Pixel(50, 20), RGB(255, 255, 255)) << "inside the frame";
  EXPECT_EQ(img.Pixel(50, 50), RGB(0, 0, 255));
  EXPECT_EQ(img.Pixel(100, 50), RGB(255, 255, 255)) << "a line ends before its last point";
  // Counts fully black pixels in the area around the text. Smoothed edges are not counted, and a
  // low threshold avoids depending on exact glyph shapes.
  int dark = 0;
  for (LONG y = 10; y < 35; ++y)
    for (LONG x = 120; x < 170; ++x) dark += img.Pixel(x, y) == RGB(0, 0, 0);
  EXPECT_GT(dark, 30) << "the text's glyphs";
  EXPECT_EQ(img.Pixel(20, 80), RGB(255, 0, 0));
  EXPECT_EQ(img.Pixel(60, 80), RGB(255, 255, 255)) << "cut by its clip rectangle";
  // Valid x values run from 0 to 199. A position outside the image gives CLR_INVALID instead of a
  // colour.
  EXPECT_EQ(img.Pixel(200, 0), CLR_INVALID);

  // An area elsewhere moves the origin.
  plat::gdi::Image part = plat::gdi::RenderRecord(ops, RECT{10, 10, 20, 20}, RGB(0, 255, 0));
  EXPECT_EQ(part.cx, 10);
  EXPECT_EQ(part.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(plat::gdi::RenderRecord(ops, RECT{5, 5, 5, 9}).cx, 0) << "an empty area gives no image";

  std::string file = plat::RootFolder() + "/record.png";
  ASSERT_TRUE(plat::gdi::WritePng(img, file));
  std::string png = testsupport::ReadHostFile(file);
  ASSERT_GT(png.size(), 24u);
  // The first eight bytes must be the PNG signature. The length is given explicitly so that
  // exactly eight bytes are compared.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_FALSE(plat::gdi::WritePng(img, plat::RootFolder() + "/no/such/folder/x.png"));
  // An image without pixels is refused even though the path can be written.
  EXPECT_FALSE(plat::gdi::WritePng(plat::gdi::Image{}, file));

  SelectObject(mem, old);
  DeleteObject(font);
  DeleteObject(blue);
  DeleteObject(red);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(0, screen);
}

// What a list row shows: the owner draws an owner-drawn row into a bitmap of its size.
LRESULT CALLBACK RowOwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    // The text is built from the item's data and not its index, so the test can tell the two
    // apart.
    std::u16string text = u"row " + plat::Utf8ToWide(std::to_string(d->itemData));
    if (d->itemState & ODS_SELECTED) text += u" selected";
    // Drawn relative to rcItem, so the recorded position shows which origin the row was given.
    TextOutW(d->hDC, d->rcItem.left + 3, d->rcItem.top + 1, text.c_str(), static_cast<int>(text.size()));
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(GdiTest, ListItemRecordAsksTheOwnerToDrawTheRow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RowOwnerProc;
  wc.hInstance = 0x4444;
  wc.lpszClassName = u"RowOwner";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND owner = CreateWindowExW(0, u"RowOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0x4444, nullptr);
  // Owner-drawn without LBS_HASSTRINGS, so the list keeps the number passed to LB_ADDSTRING as
  // item data. LBS_EXTENDEDSEL is needed because LB_SETSEL works only on multiple-selection lists.
  HWND drawn = CreateWindowExW(0, WC_LISTBOXW, nullptr, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL,
                               0, 0, 200, 40, owner, static_cast<HMENU>(7), 0x4444, nullptr);
  HWND plain = CreateWindowExW(0, WC_LISTBOXW, nullptr, WS_CHILD | WS_VISIBLE, 0, 50, 200, 40, owner,
                               static_cast<HMENU>(8), 0x4444, nullptr);
  // Data runs from 1 to 5 at indexes 0 to 4, so index 4 draws as "row 5".
  for (LPARAM i = 1; i <= 5; ++i) SendMessageW(drawn, LB_ADDSTRING, 0, i);
  SendMessageW(drawn, LB_SETSEL, TRUE, 4);
  SendMessageW(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"plain text"));

  auto row = plat::gdi::ListItemRecord(drawn, 4);  // scrolled out of view: drawn all the same
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].text, u"row 5 selected");
  EXPECT_EQ(row[0].at.x, 3);
  EXPECT_EQ(row[0].at.y, 1) << "in the row's own coordinates";
  // This list is not owner-drawn, so its row text comes without RowOwnerProc.
  auto text = plat::gdi::ListItemRecord(plain, 0);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].text, u"plain text");
  // With five items the last valid index is 4. Indexes past the end or negative give an empty
  // record.
  EXPECT_TRUE(plat::gdi::ListItemRecord(drawn, 5).empty());
  EXPECT_TRUE(plat::gdi::ListItemRecord(drawn, -1).empty());
  // Destroying the owner also destroys both child lists, after which the class can be
  // unregistered.
  DestroyWindow(owner);
  UnregisterClassW(u"RowOwner", 0x4444);
}

}  // namespace
