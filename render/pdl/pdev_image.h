// The device-record image: the wire format in which the graphics DLL hands its device
// record to the spooler side (the payload of every device-record spool record). Fields
// stand at fixed byte offsets, little-endian; native pointers never travel (their slots
// are 0), except that the transfer-table slots say whether the tables exist.
// The graphics DLL writes it (device/image.cpp); the spooler side reads it with
// PdevImageReader.
#pragma once
#include <plat/types.h>

#include <cstring>

namespace pdevimage {

inline constexpr DWORD kSize = 11952;
inline constexpr DWORD kSignature = 0x50434C58;

// Offsets the spooler side reads (and the ones the writer fills beside them).
enum : DWORD {
  kSignature1 = 0,
  kPrinter = 12,
  kPaperFormat = 28,       // 8 x LONG
  kReserved160 = 160,      // 5 x DWORD, zero
  kJobFlags = 220,
  kPageCount = 228,
  kNupPageCount = 232,
  kCommentLevel = 236,
  kOutFill = 268,
  kCursorX = 272,
  kCursorY = 276,
  kReserved280 = 280,      // WORD, zero
  kReserved282 = 282,      // WORD
  kClipState = 320,
  kXferRed = 7840,
  kXferGreen = 7844,
  kXferBlue = 7848,
  kReserved7852 = 7852,
  kReserved7856 = 7856,
  kReserved7907 = 7907,    // 3 bytes
  kReserved7912 = 7912,
  kReserved7916 = 7916,
  kResetByte = 7920,
  kPageFlags = 7921,
  kOutputMode = 7928,
  kModeByte = 7929,
  kValidBits = 7932,
  kLineTypeLength = 7936,
  kPenColors = 7940,       // 3 x LONG
  kForeColor = 7952,
  kPenWidth = 7956,
  kPen = 7960,             // SHORT
  kLineType = 7964,
  kLogicalOp = 7968,       // 4 bytes
  kGridX = 7972,
  kGridY = 7973,
  kLineCap = 8004,
  kLineJoin = 8005,
  kMiterLimit = 8006,
  kRasterState = 8012,
  kCcObjType = 8016,
  kPatternId = 8048,
  kNextPattern = 8050,
  kLayout = 8056,          // 592 bytes, the layout engine's block
  kPaletteCache = 8648,    // 1096 bytes
  kSignature2 = 9824,
  kOutBuf = 9904,          // 2048 bytes, last
};
inline constexpr DWORD kLayoutSize = 592;
inline constexpr DWORD kPaletteCacheSize = 1096;
inline constexpr DWORD kOutBufSize = 2048;
static_assert(kOutBuf + kOutBufSize == kSize, "the output buffer ends the image");
static_assert(kLayout + kLayoutSize == kPaletteCache, "the palette cache follows the layout");
static_assert(kPaletteCache + kPaletteCacheSize <= 9748, "the palette cache ends before the raster state");
static_assert(kPaletteCache + kPaletteCacheSize <= kSignature2);
static_assert(kPen % 2 == 0 && kReserved282 % 2 == 0 && kPatternId % 2 == 0 && kNextPattern % 2 == 0);
static_assert(kJobFlags % 4 == 0 && kValidBits % 4 == 0 && kPenColors % 4 == 0 && kXferRed % 4 == 0);

// Reads fields of an image; every read is bounded by the image's size.
class PdevImageReader {
 public:
  PdevImageReader(const BYTE* image, DWORD size) : p_(image), n_(size) {}
  // A whole image with both signature copies.
  bool Valid() const { return p_ && n_ >= kSize && U32(kSignature1) == kSignature && U32(kSignature2) == kSignature; }
  DWORD U32(DWORD off) const { return Get<DWORD>(off); }
  LONG I32(DWORD off) const { return static_cast<LONG>(Get<DWORD>(off)); }
  WORD U16(DWORD off) const { return Get<WORD>(off); }
  SHORT I16(DWORD off) const { return static_cast<SHORT>(Get<WORD>(off)); }
  BYTE U8(DWORD off) const { return Get<BYTE>(off); }
  const BYTE* Block(DWORD off, DWORD size) const { return p_ && off <= n_ && size <= n_ - off ? p_ + off : nullptr; }
  DWORD JobFlags() const { return U32(kJobFlags); }
  DWORD PageCount() const { return U32(kPageCount); }
  BYTE CommentLevel() const { return U8(kCommentLevel); }
  DWORD Printer() const { return U32(kPrinter); }
  LONG Paper(DWORD i) const { return i < 8 ? I32(kPaperFormat + 4 * i) : 0; }
  bool HasXferTables() const { return U32(kXferRed) && U32(kXferGreen) && U32(kXferBlue); }
  BYTE OutputMode() const { return U8(kOutputMode); }
  DWORD ValidBits() const { return U32(kValidBits); }
  LONG PenColor(DWORD i) const { return i < 3 ? I32(kPenColors + 4 * i) : -1; }
  SHORT Pen() const { return I16(kPen); }
  BYTE CcObjType() const { return U8(kCcObjType); }
  WORD PatternId() const { return U16(kPatternId); }
  const BYTE* Layout() const { return Block(kLayout, kLayoutSize); }

 private:
  template <class T>
  T Get(DWORD off) const {
    T v{};
    if (p_ && off <= n_ && sizeof(T) <= n_ - off) memcpy(&v, p_ + off, sizeof(T));
    return v;
  }
  const BYTE* p_;
  DWORD n_;
};

}  // namespace pdevimage
