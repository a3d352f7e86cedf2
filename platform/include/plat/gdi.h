// Headless GDI: device contexts of windows and memory bitmaps, pens, brushes, fonts
// and the drawing calls. Drawing is not rasterised as it happens: every DC records what
// is drawn on it (plat::gdi at the end), so tests check painting as a list of
// operations; a record can be rendered into pixels afterwards (RenderRecord). Fonts are
// matched through fontconfig and measured with FreeType; logical units are pixels at
// 96 dpi.
#pragma once
#include "devmode.h"
#include "types.h"
#include "errors.h"

#include <string>
#include <vector>

typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define CLR_INVALID 0xFFFFFFFFu

#define LF_FACESIZE 32
typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92);

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN;
typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH;
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// Weights, character sets, pitch and family.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

#define TRANSPARENT 1
#define OPAQUE 2
#define TA_LEFT 0
#define TA_TOP 0
#define TA_UPDATECP 1
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_WORD_ELLIPSIS 0x00040000

#define SRCCOPY 0x00CC0020u
#define PATCOPY 0x00F00021u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define TECHNOLOGY 2
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define DT_RASDISPLAY 1

// Device contexts.
PLAT_API HDC GetDC(HWND hwnd);  // null: the screen
PLAT_API int ReleaseDC(HWND hwnd, HDC hdc);
PLAT_API HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
PLAT_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
PLAT_API HDC CreateCompatibleDC(HDC hdc);
PLAT_API BOOL DeleteDC(HDC hdc);
PLAT_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
PLAT_API int GetDeviceCaps(HDC hdc, int index);
PLAT_API HWND WindowFromDC(HDC hdc);
PLAT_API int SaveDC(HDC hdc);
PLAT_API BOOL RestoreDC(HDC hdc, int saved);

// Printer device contexts: the driver "WINSPOOL" and the name of an installed printer
// (ERROR_INVALID_PRINTER_NAME when there is none); "DISPLAY" gives the screen's. The
// output name and the devmode are not used. Deleted with DeleteDC.
PLAT_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode);

// Font families. The families are those fontconfig lists (or the list a test set,
// plat/testing.h), in order of their names; a family is TrueType when one of its fonts
// is a TrueType or OpenType file. Without a family name the callback runs once per
// family, with one it runs once per style of that family. The enumeration stops when
// the callback returns 0; the result is the callback's last result (1 when it never
// ran, 0 for a DC that does not exist).
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
typedef int (CALLBACK* FONTENUMPROCW)(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam);
PLAT_API int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);

// Objects.
PLAT_API HFONT CreateFontIndirectW(const LOGFONTW* lf);
PLAT_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                           DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                           DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                           DWORD pitchAndFamily, LPCWSTR faceName);
PLAT_API HPEN CreatePen(int style, int width, COLORREF color);
PLAT_API HBRUSH CreateSolidBrush(COLORREF color);
PLAT_API HGDIOBJ GetStockObject(int index);
PLAT_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
PLAT_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
PLAT_API BOOL DeleteObject(HGDIOBJ obj);
PLAT_API int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
PLAT_API DWORD GetObjectType(HGDIOBJ obj);

// Attributes.
PLAT_API COLORREF SetTextColor(HDC hdc, COLORREF color);
PLAT_API COLORREF GetTextColor(HDC hdc);
PLAT_API COLORREF SetBkColor(HDC hdc, COLORREF color);
PLAT_API COLORREF GetBkColor(HDC hdc);
PLAT_API int SetBkMode(HDC hdc, int mode);
PLAT_API int GetBkMode(HDC hdc);
PLAT_API UINT SetTextAlign(HDC hdc, UINT align);
PLAT_API UINT GetTextAlign(HDC hdc);

// Drawing.
PLAT_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
PLAT_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                          const INT* dx);
PLAT_API int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
PLAT_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
PLAT_API BOOL LineTo(HDC hdc, int x, int y);
PLAT_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
PLAT_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
PLAT_API int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
PLAT_API BOOL DrawFocusRect(HDC hdc, const RECT* rect);
PLAT_API BOOL Polygon(HDC hdc, const POINT* pts, int count);
PLAT_API BOOL Polyline(HDC hdc, const POINT* pts, int count);
PLAT_API BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop);
PLAT_API BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);
PLAT_API BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// Clipping is not applied to the record; each operation carries the clip rectangle in
// force when it was drawn.
typedef HANDLE HRGN;
PLAT_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
PLAT_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
PLAT_API HRGN CreateRectRgnIndirect(const RECT* rect);
PLAT_API int SelectClipRgn(HDC hdc, HRGN region);

// Text measurement.
PLAT_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
PLAT_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm);
PLAT_API int GetTextFaceW(HDC hdc, int cch, LPWSTR face);

// Rectangles.
PLAT_API BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom);
PLAT_API BOOL SetRectEmpty(LPRECT rc);
PLAT_API BOOL CopyRect(LPRECT dst, const RECT* src);
PLAT_API BOOL InflateRect(LPRECT rc, int dx, int dy);
PLAT_API BOOL OffsetRect(LPRECT rc, int dx, int dy);
PLAT_API BOOL IsRectEmpty(const RECT* rc);
PLAT_API BOOL PtInRect(const RECT* rc, POINT pt);
PLAT_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
PLAT_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
PLAT_API BOOL EqualRect(const RECT* a, const RECT* b);
PLAT_API int MulDiv(int number, int numerator, int denominator);

namespace plat::gdi {

enum class Op { Text, Line, Rectangle, Fill, Frame, FocusRect, Polygon, Polyline, Icon, PatBlt };

// One drawing operation as it reached the surface, in the surface's coordinates (a
// window's client area, or a memory bitmap). A copy from a memory DC onto another DC
// (BitBlt) replays the copied bitmap's operations there, moved by the copy's offset.
// What a later fill, copy or repaint covers wholly leaves the record, so the record
// holds what the surface shows.
struct DrawOp {
  Op op = Op::Text;
  RECT rect{};                // Rectangle/Fill/Frame/FocusRect/PatBlt; DrawText's and
                              // ExtTextOut's rectangle; the icon's box
  std::vector<POINT> points;  // Line: from, to; Polygon/Polyline
  POINT at{};                 // Text: reference point as drawn (after alignment)
  std::u16string text;        // Text: what is shown (prefix marks removed, ellipsis added)
  SIZE extent{};              // Text: its measured width and height
  UINT format = 0;            // Text: DrawText format or ExtTextOut options
  COLORREF color = 0;         // Text: text colour; Line/Polygon/Rectangle: pen colour;
                              // Fill/Frame/PatBlt: brush colour
  COLORREF fill = 0;          // Rectangle/Polygon: brush colour; Text: background colour
  bool filled = false;        // Rectangle/Polygon: a brush was selected (not NULL_BRUSH)
  bool opaque = false;        // Text: background mode OPAQUE (or ETO_OPAQUE)
  int penWidth = 1;
  std::u16string face;        // Text: the requested face name
  LONG height = 0;            // Text: the font's requested height (LOGFONT lfHeight)
  LONG weight = 0;
  bool italic = false;
  UINT icon = 0;              // Icon: the icon's resource id
  bool clipped = false;       // a clip rectangle was in force
  RECT clip{};
};

// Everything drawn on a window's client area since its last full repaint (or clear).
// Records of destroyed windows stay readable until the next root reset.
std::vector<DrawOp> WindowRecord(HWND hwnd);
void ClearWindowRecord(HWND hwnd);
std::vector<DrawOp> BitmapRecord(HBITMAP bitmap);
// Texts drawn on a window, in order (a short form for tests).
std::vector<std::u16string> WindowTexts(HWND hwnd);
// Objects alive that the program made (no stock objects), and DCs not yet released.
size_t ObjectCount();
size_t DcCount();
// The font file a font resolves to (empty when no font could be found).
std::string FontFile(HFONT font);

// What one row of a list box shows: an owner-drawn row is drawn by the list's owner
// (WM_DRAWITEM) into a bitmap of the row's size, so the operations are in the row's
// coordinates; a row with a string gives one Text operation. Empty for a bad index.
std::vector<DrawOp> ListItemRecord(HWND list, int index);

// A record drawn into pixels, for a person to look at or a test to sample. area is the
// part of the surface to draw, in the record's coordinates; what lies outside is cut.
// Icons appear as framed gray boxes (their pictures are not kept).
struct Image {
  LONG cx = 0, cy = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row
  // The pixel's colour, CLR_INVALID outside the image.
  COLORREF Pixel(LONG x, LONG y) const;
};
Image RenderRecord(const std::vector<DrawOp>& ops, const RECT& area, COLORREF background = 0xFFFFFF);
// Writes the image as a PNG file (host path); false when it cannot be written.
bool WritePng(const Image& image, const std::string& hostPath);

}  // namespace plat::gdi
