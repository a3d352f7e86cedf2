// Rendering a drawing record into pixels with cairo, and writing it as PNG. Text uses
// the font file that fontconfig chose for the record's font, at the size GDI measured,
// so what is rendered lines up with what the record says was drawn.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <plat/win32.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "gdi/gdi_internal.h"

using plat::gdi::DrawOp;
using plat::gdi::Op;

namespace {

// Replays a list of drawing operations onto a cairo image surface and copies the result into an
// Image, which Pixel reads and WritePng saves. RenderRecord drives it: it paints the background,
// moves the origin to the corner of the area, then sets each operation's clip and hands it to
// DrawOne, which picks a shape helper or DrawText. Operations run in list order, so later ones
// cover earlier ones. A save and restore around each keeps its clip, font and line settings from
// reaching the next.
constexpr LONG kMaxSide = 16384;  // larger images are refused, not allocated
constexpr COLORREF kIconFace = 0xC0C0C0, kIconFrame = 0x808080;

std::once_flag g_cleanupOnce;

// cairo keeps font faces in caches of its own; they go before fontconfig is shut down
// (handlers registered later run earlier).
void ResetCairo() { cairo_debug_reset_static_data(); }

void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void FillBox(cairo_t* cr, const RECT& r, COLORREF c) {
  // Empty and inverted rectangles draw nothing.
  if (IsRectEmpty(&r)) return;
  SetColor(cr, c);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

// A one-pixel frame just inside the rectangle, as FrameRect draws it.
void FrameBox(cairo_t* cr, const RECT& r, COLORREF c, int width) {
  if (IsRectEmpty(&r)) return;
  SetColor(cr, c);
  // cairo centres a stroke on its path, so the path moves in by half the width. For 0..10 and
  // width 1 it runs from 0.5 to 9.5 and the ink covers exactly 0..10.
  double inset = width / 2.0;
  cairo_set_line_width(cr, width);
  cairo_rectangle(cr, r.left + inset, r.top + inset, r.right - r.left - width, r.bottom - r.top - width);
  cairo_stroke(cr);
}

// Pixel centres for odd pen widths, so that a one-pixel line covers one pixel row.
double Centre(LONG v, int width) { return v + ((width % 2) ? 0.5 : 0.0); }

// Only builds the path; the caller fills or strokes it.
void Path(cairo_t* cr, const std::vector<POINT>& pts, int width, bool close) {
  if (pts.empty()) return;
  cairo_move_to(cr, Centre(pts[0].x, width), Centre(pts[0].y, width));
  for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, Centre(pts[i].x, width), Centre(pts[i].y, width));
  if (close) cairo_close_path(cr);
}

// A line as LineTo draws it: from the start up to, not including, the end point.
void StrokeLine(cairo_t* cr, const DrawOp& op) {
  if (op.points.size() < 2) return;
  int w = std::max(op.penWidth, 1);
  POINT a = op.points[0], b = op.points[1];
  SetColor(cr, op.color);
  cairo_set_line_width(cr, w);
  // A butt cap stops at the end coordinate, which leaves the last pixel out: a one-pixel line from
  // x 2 to x 6 covers pixels 2 to 5.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // On straight lines only the cross axis is centred. Shifting the long axis by half a pixel as
  // well would move both ends off the pixel edges.
  if (a.y == b.y) {
    cairo_move_to(cr, a.x, Centre(a.y, w));
    cairo_line_to(cr, b.x, Centre(b.y, w));
  } else if (a.x == b.x) {
    cairo_move_to(cr, Centre(a.x, w), a.y);
    cairo_line_to(cr, Centre(b.x, w), b.y);
  } else {
    cairo_move_to(cr, Centre(a.x, w), Centre(a.y, w));
    cairo_line_to(cr, Centre(b.x, w), Centre(b.y, w));
  }
  cairo_stroke(cr);
}

LOGFONTW FontOf(const DrawOp& op) {
  LOGFONTW lf{};
  lf.lfHeight = op.height;
  lf.lfWeight = op.weight;
  lf.lfItalic = op.italic ? 1 : 0;
  wcscpy_cap(lf.lfFaceName, LF_FACESIZE, op.face.c_str());
  return lf;
}

void DrawText(cairo_t* cr, const DrawOp& op) {
  // The background covers the recorded extent and comes before the empty-text return, so an opaque
  // record without characters still paints its box.
  if (op.opaque && op.extent.cx > 0)
    FillBox(cr, RECT{op.at.x, op.at.y, op.at.x + op.extent.cx, op.at.y + op.extent.cy}, op.fill);
  if (op.text.empty()) return;
  LOGFONTW lf = FontOf(op);
  TEXTMETRICW tm;
  plat::internal::gdi::FontMetrics(lf, &tm);
  std::string file = plat::internal::gdi::FontFileFor(lf);
  // cairo sizes a font by its em, so the internal leading is taken off the cell: 19 - 3 = 16.
  double em = std::max<LONG>(tm.tmHeight - tm.tmInternalLeading, 1);
  cairo_font_face_t* face = nullptr;
  if (!file.empty()) {
    // Naming just the file makes cairo load the very font that was measured, with no second match
    // by family.
    if (FcPattern* p = FcPatternCreate()) {
      FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
      face = cairo_ft_font_face_create_for_pattern(p);
      FcPatternDestroy(p);
    }
  }
  if (face) {
    cairo_set_font_face(cr, face);
  } else {
    cairo_select_font_face(cr, "sans-serif", op.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           op.weight >= FW_SEMIBOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  cairo_set_font_size(cr, em);
  SetColor(cr, op.color);
  // The record gives the top of the cell while cairo places text on the baseline: top 10 with
  // ascent 13 draws at y 23.
  cairo_move_to(cr, op.at.x, op.at.y + tm.tmAscent);
  std::string utf8 = plat::WideToUtf8(op.text);
  cairo_show_text(cr, utf8.c_str());
  // cairo_show_text leaves a current point behind the text; this drops it so that no later path
  // starts there.
  cairo_new_path(cr);
  if (face) cairo_font_face_destroy(face);
}

void DrawOne(cairo_t* cr, const DrawOp& op) {
  switch (op.op) {
    case Op::Fill:
    case Op::PatBlt: FillBox(cr, op.rect, op.color); break;
    case Op::Frame: FrameBox(cr, op.rect, op.color, 1); break;
    case Op::FocusRect: {
      // A single dash length serves for both on and off, giving one unit drawn and one skipped.
      static const double dash[] = {1.0};
      cairo_save(cr);
      cairo_set_dash(cr, dash, 1, 0);
      FrameBox(cr, op.rect, 0x000000, 1);
      cairo_restore(cr);
      break;
    }
    case Op::Rectangle: {
      // The pen draws inside the rectangle's right and bottom edges, the brush fills
      // what the pen leaves.
      if (op.filled) FillBox(cr, op.rect, op.fill);
      FrameBox(cr, op.rect, op.color, std::max(op.penWidth, 1));
      break;
    }
    case Op::Line: StrokeLine(cr, op); break;
    case Op::Polygon:
    case Op::Polyline: {
      int w = std::max(op.penWidth, 1);
      bool closed = op.op == Op::Polygon;
      if (closed && op.filled) {
        // cairo_fill consumes the path, so it is built again below for the outline.
        Path(cr, op.points, w, true);
        SetColor(cr, op.fill);
        cairo_fill(cr);
      }
      Path(cr, op.points, w, closed);
      SetColor(cr, op.color);
      cairo_set_line_width(cr, w);
      cairo_stroke(cr);
      break;
    }
    case Op::Icon:
      // An icon is shown as a grey box with a darker frame, which marks its place and size.
      FillBox(cr, op.rect, kIconFace);
      FrameBox(cr, op.rect, kIconFrame, 1);
      break;
    case Op::Text: DrawText(cr, op); break;
  }
}

}  // namespace

namespace plat::gdi {

COLORREF Image::Pixel(LONG x, LONG y) const {
  // The buffer length is checked along with the coordinates, so an Image whose pixels do not fill
  // its stated size yields CLR_INVALID.
  if (x < 0 || y < 0 || x >= cx || y >= cy || pixels.size() < static_cast<size_t>(cx) * static_cast<size_t>(cy))
    return CLR_INVALID;
  // Pixels hold red in the high byte and a COLORREF holds it in the low one: 0x112233 comes back
  // as 0x332211.
  uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

Image RenderRecord(const std::vector<DrawOp>& ops, const RECT& area, COLORREF background) {
  Image img;
  LONG cx = area.right - area.left, cy = area.bottom - area.top;
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) return img;
  std::call_once(g_cleanupOnce, [] {
    // The font layer registers its own shutdown on first use; ours must come after it
    // so that it runs before.
    LOGFONTW lf{};
    TEXTMETRICW tm;
    plat::internal::gdi::FontMetrics(lf, &tm);
    std::atexit(ResetCairo);
  });
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cx, cy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return img;
  }
  cairo_t* cr = cairo_create(surface);
  // Without antialiasing, shape edges keep the exact colours of the record and do not blend with
  // what lies beneath.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Painted before the translation, so this rectangle is in surface coordinates. Afterwards record
  // coordinates apply: with area.left 100, x 120 lands in column 20.
  FillBox(cr, RECT{0, 0, cx, cy}, background);
  cairo_translate(cr, -area.left, -area.top);
  for (const DrawOp& op : ops) {
    cairo_save(cr);
    if (op.clipped) {
      // An empty clip hides the whole operation. The restore before continue keeps the saves
      // balanced.
      if (IsRectEmpty(&op.clip)) {
        cairo_restore(cr);
        continue;
      }
      cairo_rectangle(cr, op.clip.left, op.clip.top, op.clip.right - op.clip.left, op.clip.bottom - op.clip.top);
      cairo_clip(cr);
    }
    DrawOne(cr, op);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  // Pending drawing has to reach the surface memory before it is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  img.cx = cx;
  img.cy = cy;
  img.pixels.resize(static_cast<size_t>(cx) * static_cast<size_t>(cy));
  for (LONG y = 0; y < cy; ++y) {
    // Rows are found by stride, which may be larger than four bytes per pixel.
    const unsigned char* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (LONG x = 0; x < cx; ++x) {
      uint32_t p;
      std::memcpy(&p, row + static_cast<size_t>(x) * 4, 4);
      // The top byte of an RGB24 pixel is unused by cairo and is masked off, so equal colours
      // compare equal.
      img.pixels[static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)] = p & 0xFFFFFF;
    }
  }
  cairo_surface_destroy(surface);
  return img;
}

bool WritePng(const Image& image, const std::string& hostPath) {
  // The exact size match keeps the row copies below within the pixel vector.
  if (image.cx <= 0 || image.cy <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.cx) * static_cast<size_t>(image.cy))
    return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.cx, image.cy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (LONG y = 0; y < image.cy; ++y)
    std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.cx),
                static_cast<size_t>(image.cx) * 4);
  // Tells cairo that the memory was changed behind its back, so the PNG is written from the new
  // pixels.
  cairo_surface_mark_dirty(surface);
  bool ok = cairo_surface_write_to_png(surface, hostPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace plat::gdi
