/*
 * Makes and destroys brushes that hold one rendered halftone cell for a gray level. The cell's
 * size and bits come from a replaceable source and the memory from a replaceable allocator; both
 * start out empty, so creation returns null until both have been set.
 */
#include "pdl/graybrush.h"

namespace {

GrayCellSource g_source{};
GrayBrushMemory g_memory{};

void* Alloc(DWORD bytes) { return g_memory.Alloc ? g_memory.Alloc(bytes) : nullptr; }
void Release(void* p) {
  if (p && g_memory.Free) g_memory.Free(p);
}

}  // namespace

void SetGrayCellSource(const GrayCellSource* source) { g_source = source ? *source : GrayCellSource{}; }
void SetGrayBrushMemory(const GrayBrushMemory* memory) { g_memory = memory ? *memory : GrayBrushMemory{}; }

GrayBrush* CreateGrayBrush(PDLCONTEXT* ctx, LONG level) {
  if (!ctx || !g_source.Geometry || !g_source.Render) return nullptr;
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  LONG w = 0, h = 0, rowBytes = 0;
  DWORD size = 0;
  // The geometry is asked first because it gives the size of the bits to allocate and render.
  if (!g_source.Geometry(ctx->ditherList, &w, &h, &rowBytes, &size) || !size) return nullptr;
  auto* brush = static_cast<GrayBrush*>(Alloc(sizeof(GrayBrush)));
  auto* bitmap = static_cast<GrayBrushBitmap*>(Alloc(sizeof(GrayBrushBitmap)));
  auto* bits = static_cast<BYTE*>(Alloc(size));
  // A failure at any step releases all three blocks; Release skips those that were never
  // allocated.
  if (!brush || !bitmap || !bits || !g_source.Render(ctx->ditherList, level, bits, size)) {
    Release(bits);
    Release(bitmap);
    Release(brush);
    return nullptr;
  }
  *bitmap = GrayBrushBitmap{w, h, rowBytes, 1, 1, bits};
  *brush = GrayBrush{kGrayBrushKind, 0, bitmap, DWORD(level)};
  return brush;
}

// The kind is checked before anything is freed, so a brush of another kind is left untouched. The
// bits go before the bitmap that holds their pointer.
BOOL DestroyGrayBrush(GrayBrush* brush) {
  if (!brush || brush->kind != kGrayBrushKind) return FALSE;
  if (brush->bitmap) {
    Release(brush->bitmap->bits);
    Release(brush->bitmap);
  }
  Release(brush);
  return TRUE;
}
