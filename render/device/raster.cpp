/*
 * Encodes rows of pixels as PCL raster transfers and decodes 8-bit run-length source bitmaps. A
 * raster is positioned, opened by its header, fed one row at a time and closed by its footer, with
 * the compression buffers allocated before the first row. The seed row, compression method, start
 * position and row count in pdev->raster mirror what the printer holds, so code that begins a
 * raster must reset them. The run-length reader stands apart: it indexes the lines once, then
 * decodes a line on request.
 */
#include "device/raster.h"

#include <algorithm>
#include <cstring>

#include "device/layout_ctx.h"
#include "pdl/attrs.h"
#include "pdl/writers.h"

namespace {

constexpr DWORD kCompSlack = 8;
constexpr DWORD kMaxRun = 128;       // bytes of one PackBits record
constexpr DWORD kMaxReplace = 8;     // bytes of one delta-row record
constexpr DWORD kOffsetInCommand = 31;

const RasterColorSelect* g_colorSelect = nullptr;

void FreeBlock(BYTE*& p) {
  if (p) EngFreeMem(p);
  p = nullptr;
}

// PackBits records with a running total; false as soon as the total reaches the limit.
struct PackBitsOut {
  BYTE* out;
  DWORD limit;
  DWORD n = 0;
  // Each record is a count byte of k - 1 followed by k bytes, so 130 bytes go out as 127 with 128
  // bytes and 1 with 2 bytes. The limit is tested before each record, which keeps n below it and
  // the copy inside the buffer.
  bool Literal(const BYTE* bytes, DWORD count) {
    while (count) {
      DWORD k = std::min(count, kMaxRun);
      if (n + 1 + k >= limit) return false;
      out[n++] = BYTE(k - 1);
      memcpy(out + n, bytes, k);
      n += k;
      bytes += k;
      count -= k;
    }
    return true;
  }
  // The count must be 2 to 128: 3 is stored as 254 and 128 as 129, while 1 would wrap to 0 and
  // read as a literal record.
  bool Repeat(BYTE value, DWORD count) {
    if (n + 2 >= limit) return false;
    out[n++] = BYTE(257 - count);
    out[n++] = value;
    return true;
  }
};

// Delta-row records with a running total; false once the total reaches the limit.
struct DeltaOut {
  BYTE* out;
  DWORD limit;
  DWORD n = 0;
  bool Put(BYTE b) {
    if (n + 1 >= limit) return false;
    out[n++] = b;
    return true;
  }
  // The command byte holds count - 1 in its top three bits and the offset in the low five, so 3
  // bytes at offset 5 start with 0x45. An offset of 31 or more stores 31 there and continues in
  // further bytes: 300 leaves 269, written as 255 and 14.
  bool Record(DWORD offset, const BYTE* bytes, DWORD count) {
    if (!Put(BYTE((count - 1) << 5 | std::min(offset, kOffsetInCommand)))) return false;
    if (offset >= kOffsetInCommand) {
      DWORD rest = offset - kOffsetInCommand;
      for (; rest >= 255; rest -= 255)
        if (!Put(255)) return false;
      // The last offset byte is needed even when it is 0, since 31 in the command or 255 in an
      // offset byte announces another.
      if (!Put(BYTE(rest))) return false;
    }
    for (DWORD i = 0; i < count; ++i)
      if (!Put(bytes[i])) return false;
    return true;
  }
};

LayoutContext Layout(PCLPDEV* pdev) { return PdevLayoutContext(pdev); }

// ESC*p with the raster's corner, turned for a rotated sub-page, and the sub-page's
// print direction.
void MoveToRaster(PCLPDEV* pdev, LONG x, LONG y) {
  PDLCONTEXT* c = &pdev->ctx;
  c->validBits &= ~(VALID_CURSORX | VALID_CURSORY);
  const LAYOUT* l = PdevLayout(pdev);
  if (NupOn(pdev) && l->rotated == 1)
    WriteXYPos(c, y, x);
  else
    WriteXYPos(c, x, y);
  LayoutContext lc = Layout(pdev);
  SetNupPrintDirection(&lc, l->angle, FALSE);
}

// A row too long for one transfer: each strip of whole pixels, at most one transfer
// long, is a one-row raster of its own at the row's place.
BOOL WriteRowInStrips(PCLPDEV* pdev, const BYTE* row, DWORD length, ULONG bitsPerPixel) {
  RasterOutput& r = pdev->raster;
  PDLCONTEXT* c = &pdev->ctx;
  if (r.mode != RASTER_AT_CURSOR || !r.seed || length > r.rowBytes) return FALSE;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
    return FALSE;
  const DWORD unit = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
  // Rounding down to whole pixels keeps a pixel from being split between strips. With a limit of
  // 100 bytes and 3-byte pixels a strip would be 99 bytes, and the second strip would start 33
  // pixels to the right.
  const DWORD stripBytes = kPclMaxTransfer - kPclMaxTransfer % unit;
  const LONG y = r.y + LONG(r.rows);
  BOOL ok = TRUE;
  for (DWORD done = 0; done < length; done += stripBytes) {
    const DWORD n = std::min(stripBytes, length - done);
    const LONG x = r.x + LONG(uint64_t(done) * 8 / bitsPerPixel);
    ok = WriteEndRasterGraphics(c) && ok;
    MoveToRaster(pdev, x, y);
    ok = WriteSrcExt(c, LONG(uint64_t(n) * 8 / bitsPerPixel), 1) && ok;
    ok = WriteRasterGraphics(c, RASTER_AT_CURSOR) && ok;
    // The printer starts each raster with an empty seed and no method.
    r.method = RASTER_UNKNOWN;
    // A strip uses the front of the seed buffer as its own seed, which may still hold the strip
    // before it and must be cleared to match the printer.
    memset(r.seed, 0, n);
    ok = PDLWriteCompressedScan(pdev, row + done, r.seed, n, FALSE) && ok;
  }
  ok = WriteEndRasterGraphics(c) && ok;
  memset(r.seed, 0, r.rowBytes);
  return ok;
}

}  // namespace

// Returns length as soon as the encoding would not be shorter. For AA AA AA AA 01 02 the run
// becomes FD AA and the rest the literal 01 01 02, five bytes for six.
DWORD TIFFComp(BYTE* out, const BYTE* row, DWORD length) {
  if (length == 0) return 0;
  if (length == 1) {
    out[0] = 0;
    out[1] = row[0];
    return 2;
  }
  PackBitsOut w{out, length};
  DWORD literal = 0;  // start of the bytes not yet written
  DWORD i = 0;
  while (i < length) {
    DWORD run = 1;
    while (i + run < length && row[i + run] == row[i]) ++run;
    // A run of two costs as much as a repeat record, so short runs stay in the pending literal
    // instead of breaking it up.
    if (run < 3) {
      i += run;
      continue;
    }
    if (!w.Literal(row + literal, i - literal)) return length;
    while (run >= 3) {
      DWORD k = std::min(run, kMaxRun);
      if (!w.Repeat(row[i], k)) return length;
      i += k;
      run -= k;
    }
    // One or two bytes left of a long run open the next literal.
    literal = i;
    i += run;
  }
  if (!w.Literal(row + literal, length - literal)) return length;
  return w.n;
}

// Walks the row in spans that differ from the seed; equal bytes are only counted into the next
// offset. With a zero seed and 07 08 at columns 3 and 4 of a ten-byte row, the output is 23 07 08.
DWORD DeltaRowComp(BYTE* out, const BYTE* seed, const BYTE* row, DWORD length) {
  DeltaOut w{out, length > 0 ? length - 1 : 0};
  DWORD last = 0;  // end of the previous replacement
  DWORD i = 0;
  while (i < length) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    DWORD end = i;
    while (end < length && row[end] != seed[end]) ++end;
    DWORD offset = i - last;
    while (i < end) {
      DWORD k = std::min(end - i, kMaxReplace);
      if (!w.Record(offset, row + i, k)) return length;
      // Records of one span adjoin, so those after the first have offset 0: a span of 10 bytes
      // becomes 8 and 2.
      offset = 0;
      i += k;
    }
    last = end;
  }
  return w.n;
}

// Replaces buffers of an earlier size, all or nothing. The memory comes zeroed, so a seed
// allocated after the raster header already equals the printer's empty seed row.
BOOL PDL_InitCompBuffers(PCLPDEV* pdev, DWORD rowBytes) {
  PDL_FreeCompBuffers(pdev);
  if (rowBytes > 0x7FFFFFFFu - kCompSlack) return FALSE;
  RasterOutput& r = pdev->raster;
  const ULONG size = rowBytes + kCompSlack;
  r.seed = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, size, kPoolTag));
  r.packBits = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, size, kPoolTag));
  r.delta = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, size, kPoolTag));
  if (!r.seed || !r.packBits || !r.delta) {
    PDL_FreeCompBuffers(pdev);
    return FALSE;
  }
  r.rowBytes = rowBytes;
  return TRUE;
}

void PDL_FreeCompBuffers(PCLPDEV* pdev) {
  RasterOutput& r = pdev->raster;
  FreeBlock(r.seed);
  FreeBlock(r.packBits);
  FreeBlock(r.delta);
  r.rowBytes = 0;
}

BOOL SetPCLRastComp(PCLPDEV* pdev, BYTE method) {
  if (pdev->raster.method == method) return FALSE;
  WriteCompressionMode(&pdev->ctx, method);
  pdev->raster.method = method;
  return TRUE;
}

BOOL PDLWriteCompressedScan(PCLPDEV* pdev, const BYTE* row, BYTE* seed, DWORD length, BOOL morePlanes) {
  RasterOutput& r = pdev->raster;
  if (!r.packBits || !r.delta || !seed || (length && !row) || length > r.rowBytes) return FALSE;
  const DWORD d = DeltaRowComp(r.delta, seed, row, length);
  // A delta of 0 bytes means the row equals the seed and cannot be beaten, so PackBits is not
  // tried. On a tie, such as 40 bytes each for a 100-byte row, delta row is taken.
  const DWORD p = d != 0 ? TIFFComp(r.packBits, row, length) : length;
  BYTE method;
  const BYTE* data;
  DWORD n;
  if (p >= length && d >= length) {
    method = RASTER_UNCOMPRESSED, data = row, n = length;
  } else if (p < d) {
    method = RASTER_PACKBITS, data = r.packBits, n = p;
  } else {
    method = RASTER_DELTAROW, data = r.delta, n = d;
  }
  // The smallest method is the one chosen: when it does not fit, none does.
  if (n > kPclMaxTransfer) return FALSE;
  const char letter = morePlanes ? 'V' : 'W';
  PDLCONTEXT* c = &pdev->ctx;
  BOOL ok = SetPCLRastComp(pdev, method) ? WriteAppendedCompressionData(c, n, letter)
                                         : WriteRasterTemplate(c, n, letter);
  WriteRowData(c, data, n);
  if (length) memmove(seed, row, length);
  return ok;
}

BOOL PDLWriteRasterScan(PCLPDEV* pdev, const BYTE* row, DWORD length, BOOL, ULONG bitsPerPixel) {
  BOOL ok = length > kPclMaxTransfer ? WriteRowInStrips(pdev, row, length, bitsPerPixel)
                                     : PDLWriteCompressedScan(pdev, row, pdev->raster.seed, length, FALSE);
  // The count advances even after a failure, because WriteRowInStrips takes the row's vertical
  // position from it.
  ++pdev->raster.rows;
  return ok;
}

void PositionRasterStart(PCLPDEV* pdev, LONG x, LONG y) {
  x = std::max<LONG>(x, 0);
  y = std::max<LONG>(y, 0);
  pdev->raster.x = x;
  pdev->raster.y = y;
  MoveToRaster(pdev, x, y);
}

BOOL SetPDLRastGraphicsHdr(PCLPDEV* pdev, LONG mode, const void*) {
  RasterOutput& r = pdev->raster;
  WriteRasterGraphics(&pdev->ctx, mode);
  // The printer begins every raster with an empty seed row and no method.
  r.method = RASTER_UNKNOWN;
  if (r.seed) memset(r.seed, 0, r.rowBytes);
  r.mode = mode;
  r.rows = 0;
  return TRUE;
}

BOOL SetPDLRastGraphicsFooter(PCLPDEV* pdev) {
  PDLCONTEXT* c = &pdev->ctx;
  WriteEndRasterGraphics(c);
  pdev->raster.mode = 0;
  if (NupOn(pdev)) {
    EnterHPGL(c);
    SetOutputMode(c, OUTPUT_PCL);
  }
  return TRUE;
}

// Only the pointer is kept, in one variable for all devices, so the structure must outlive its
// use.
void SetRasterColorSelect(const RasterColorSelect* select) { g_colorSelect = select; }

BOOL SetRasterPalette(PCLPDEV* pdev, ULONG bitsPerPixel, const ULONG* table, ULONG entries) {
  BYTE type;
  switch (bitsPerPixel) {
    case 1: type = 3; break;
    case 4: type = 4; break;
    case 8: type = 5; break;
    case 24:
    case 32: type = 2; break;
    default: return TRUE;  // 16 bits: nothing to select
  }
  if (!g_colorSelect || !g_colorSelect->SetObjectType || !g_colorSelect->SetObjectType(pdev, type)) return FALSE;
  if ((bitsPerPixel == 4 || bitsPerPixel == 8) && IsColorDevice(&pdev->ctx) && table)
    DownloadPaletteColors(pdev, bitsPerPixel, table, entries);
  return TRUE;
}

RasterPaletteCache LoadPaletteCache(const PCLPDEV* pdev) {
  RasterPaletteCache cache;
  memcpy(&cache, pdev->paletteCache, sizeof cache);
  return cache;
}

void StorePaletteCache(PCLPDEV* pdev, const RasterPaletteCache& cache) {
  memcpy(pdev->paletteCache, &cache, sizeof cache);
}

void DownloadPaletteColors(PCLPDEV* pdev, ULONG bitsPerPixel, const ULONG* colors, ULONG count) {
  if ((bitsPerPixel != 4 && bitsPerPixel != 8) || !colors) return;
  RasterPaletteCache cache = LoadPaletteCache(pdev);
  const bool four = bitsPerPixel == 4;
  const WORD bit = four ? kPalette4Valid : kPalette8Valid;
  ULONG* cached = four ? cache.colors4 : cache.colors8;
  WORD& sent = four ? cache.sent4 : cache.sent8;
  const ULONG size = four ? 16 : 256;
  const bool valid = cache.valid & bit;
  if (!valid) memset(cached, 0, size * sizeof(ULONG));
  // A count of 0 means the full palette, so colors must then hold 16 or 256 entries.
  const ULONG n = count == 0 ? size : std::min(count, size);
  for (ULONG i = 0; i < n; ++i) {
    // An entry is skipped only if it was also part of the last download. After palettes of 16 and
    // then 4 colors, entries 4 to 15 are sent again even when unchanged.
    if (valid && cached[i] == colors[i] && i < sent) continue;
    BYTE bytes[4];
    memcpy(bytes, &colors[i], 4);
    SetPaletteColor(pdev, LONG(i), bytes);
    cached[i] = colors[i];
  }
  sent = WORD(n);
  cache.valid |= bit;
  StorePaletteCache(pdev, cache);
}

LONG SetPaletteColor(PCLPDEV* pdev, LONG index, const BYTE* colorBytes) {
  WriteColorIndexPal(&pdev->ctx, colorBytes[0], colorBytes[1], colorBytes[2], index);
  return 0;
}

// ---- 8-bit run-length sources ----

namespace {

// Reads one code pair, false past the end of the codes.
bool NextPair(const BYTE* codes, DWORD size, DWORD& pos, BYTE& a, BYTE& b) {
  if (size < 2 || pos > size - 2) return false;
  a = codes[pos];
  b = codes[pos + 1];
  pos += 2;
  return true;
}

}  // namespace

RLEReader* StartRLEAccess(const SURFOBJ* so) {
  if (!so || !so->pvBits || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0) return nullptr;
  const ULONG lines = ULONG(so->sizlBitmap.cy);
  if (lines > 0x7FFFFFFFu / sizeof(LONG)) return nullptr;
  auto* r = static_cast<RLEReader*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(RLEReader), kPoolTag));
  if (!r) return nullptr;
  r->lineOffsets = static_cast<LONG*>(EngAllocMem(FL_ZERO_MEMORY, lines * sizeof(LONG), kPoolTag));
  r->lineSkips = static_cast<LONG*>(EngAllocMem(FL_ZERO_MEMORY, lines * sizeof(LONG), kPoolTag));
  if (!r->lineOffsets || !r->lineSkips) {
    EndRLEAccess(r);
    return nullptr;
  }
  r->start = static_cast<const BYTE*>(so->pvBits);
  r->position = r->start;
  r->lineCount = LONG(lines);
  r->size = so->cjBits;
  GetRLEOffsets8(so, r);
  return r;
}

LONG GetRLEOffsets8(const SURFOBJ* so, RLEReader* r) {
  if (!so || !r || !r->lineOffsets || !r->lineSkips) return 0;
  const int64_t width = so->sizlBitmap.cx;
  const BYTE* codes = r->start;
  DWORD pos = 0;
  int64_t carry = 0;  // pixels of a delta still to skip
  bool ended = false;
  for (LONG encoded = 0; encoded < r->lineCount; ++encoded) {
    const LONG line = r->lineCount - 1 - encoded;  // the codes begin with the bottom line
    r->lineOffsets[line] = LONG(pos);
    // Lines after the end of the codes, or wholly jumped over by a delta, get a skip of the full
    // width, which makes GetRLEScanLine8 leave them blank.
    if (ended || carry >= width) {
      r->lineSkips[line] = LONG(width);
      if (!ended) carry -= width;
      continue;
    }
    r->lineSkips[line] = LONG(carry);
    int64_t covered = carry;
    carry = 0;
    BYTE a, b;
    while (covered < width) {
      if (!NextPair(codes, r->size, pos, a, b)) {
        ended = true;
        break;
      }
      if (a) {
        covered += a;
      } else if (b == 0) {
        continue;  // line ends are counted by pixels, not by codes
      } else if (b == 1) {
        ended = true;
        break;
      } else if (b == 2) {
        BYTE dx, dy;
        if (!NextPair(codes, r->size, pos, dx, dy)) {
          ended = true;
          break;
        }
        // A delta may cross lines. At column 40 of a 100-pixel line, dx 10 and dy 2 give 250, so
        // 150 is carried: the next line is skipped whole and the one after starts at 50.
        int64_t to = covered + int64_t(dy) * width + dx;
        if (to >= width) carry = to - width;
        covered = to;
      } else {
        // Literal bytes are padded to an even count, so 3 take 4 bytes, and the cap keeps pos
        // inside the codes.
        pos = std::min<DWORD>(r->size, pos + b + (b & 1));
        covered += b;
      }
    }
  }
  r->position = codes + pos;
  r->ready = 1;
  return 1;
}

LONG GetRLEScanLine8(const SURFOBJ* so, RLEReader* r, BYTE* buf, LONG width, LONG line) {
  if (!so || !r || !buf || !r->ready || width <= 0 || line < 0 || line >= r->lineCount) return 0;
  const int64_t sourceWidth = so->sizlBitmap.cx;
  const int64_t skip = r->lineSkips[line];
  if (skip >= width) return width;
  DWORD pos = DWORD(r->lineOffsets[line]);
  int64_t x = skip;
  BYTE a, b;
  while (x < width && NextPair(r->start, r->size, pos, a, b)) {
    r->count = a;
    r->value = b;
    if (a) {
      memset(buf + x, b, size_t(std::min<int64_t>(a, width - x)));
      x += a;
    } else if (b == 0) {
      continue;
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      BYTE dx, dy;
      if (!NextPair(r->start, r->size, pos, dx, dy)) break;
      // A jump past the line ends the loop; the remainder is already in the skips of the lines it
      // reaches.
      x += int64_t(dy) * sourceWidth + dx;
    } else {
      const DWORD available = r->size - pos;
      memcpy(buf + x, r->start + pos, size_t(std::min<int64_t>({b, width - x, available})));
      pos = std::min<DWORD>(r->size, pos + b + (b & 1));
      x += b;
    }
  }
  r->position = r->start + pos;
  return LONG(std::min<int64_t>(x, width));
}

void EndRLEAccess(RLEReader* r) {
  if (!r) return;
  if (r->lineOffsets) EngFreeMem(r->lineOffsets);
  if (r->lineSkips) EngFreeMem(r->lineSkips);
  EngFreeMem(r);
}

// The product is formed in floating point, so it may exceed 32 bits: 1000000 x 7200 / 600 gives
// 12000000.
LONG PCLRealToPixel(LONG value, LONG multiplier, LONG divisor) {
  if (divisor == 0) return 0;
  FLOATOBJ f;
  FLOATOBJ_SetLong(&f, value);
  FLOATOBJ_MulLong(&f, multiplier);
  FLOATOBJ_DivLong(&f, divisor);
  return FLOATOBJ_GetLong(&f);
}

LONG PCLRealToMicron(LONG value, LONG resolution) {
  if (resolution == 0) return 0;
  FLOATOBJ f;
  FLOATOBJ_SetLong(&f, value);
  FLOATOBJ_MulLong(&f, 2540);
  FLOATOBJ_DivLong(&f, resolution);
  FLOATOBJ_DivLong(&f, 100);
  return FLOATOBJ_GetLong(&f);
}
