/*
 * Turns printer settings and data into PCL escape sequences and HP-GL/2 commands and passes them
 * to the context's DevWrite callback. Text goes through WriteFormatted and its shared command
 * buffer, binary data through WriteBytes. A command that announces a byte count is followed by its
 * payload in separate writes, so nothing else may be sent in between. Only the line attributes
 * switch the printer language and remember what was sent; the other writers rely on the caller to
 * be in the right mode.
 */
#include "pdl/writers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pdl/attrs.h"

// Text that does not fit is refused whole, since half a command would corrupt the stream. The
// context must not be null, and no argument may point into the command buffer, which is
// overwritten here.
BOOL WriteFormatted(PDLCONTEXT* c, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(c->commandBuffer, kCommandBufferSize, format, ap);
  va_end(ap);
  if (n < 0 || static_cast<size_t>(n) >= kCommandBufferSize) return FALSE;
  return c->DevWrite(c, c->commandBuffer, n);
}

BOOL WriteBytes(PDLCONTEXT* c, const void* bytes, DWORD count) {
  // DevWrite takes a signed length, so a count above the LONG range is refused rather than turned
  // negative.
  if (count > 0x7FFFFFFFu) return FALSE;
  return c->DevWrite(c, bytes, static_cast<LONG>(count));
}

namespace {

BOOL CachedLineAttr(PDLCONTEXT* c, DWORD bit, BYTE* cached, LONG value, int which) {
  // The stored byte counts only while its valid bit is set, so clearing the bit forces the next
  // call to write. Setting cap 2 twice sends LA1,2 once, and the second call does not even switch
  // to HP-GL/2.
  if ((c->validBits & bit) && *cached == static_cast<BYTE>(value)) return TRUE;
  EnterHPGL(c);
  BOOL ok = WriteFormatted(c, "LA%d,%d", which, value);
  *cached = static_cast<BYTE>(value);
  c->validBits |= bit;
  return ok;
}

// ESC*o3W with the two selector bytes and the value; the rest is skipped after a failed
// first write where the command says so.
BOOL DriverConfig(PDLCONTEXT* c, BYTE function, BYTE value, bool stopEarly) {
  BOOL ok = WriteFormatted(c, "\x1B*o3W");
  if (!ok && stopEarly) return FALSE;
  const BYTE bytes[3] = {6, function, value};
  // The payload is sent before ok is looked at, so it goes out even after a failed first write,
  // and the failure is still reported.
  return WriteBytes(c, bytes, 3) && ok;
}

}  // namespace

BOOL SetHPGLLineCap(PDLCONTEXT* c, LONG cap) { return CachedLineAttr(c, VALID_LINECAP, &c->lineCap, cap, 1); }
BOOL SetHPGLLineJoin(PDLCONTEXT* c, LONG join) { return CachedLineAttr(c, VALID_LINEJOIN, &c->lineJoin, join, 2); }
BOOL SetHPGLMiterLimit(PDLCONTEXT* c, LONG limit) {
  // A limit of zero or less is ignored and counts as success.
  if (limit <= 0) return TRUE;
  return CachedLineAttr(c, VALID_MITERLIMIT, &c->miterLimit, limit, 3);
}

// In PCL a lower-case final letter lets the next parameter share the prefix, and an upper-case one
// ends the sequence. The three components and the index thus travel as one command.
BOOL WriteColorIndexPal(PDLCONTEXT* c, BYTE r, BYTE g, BYTE b, LONG index) {
  return WriteFormatted(c, "\x1B*v%da%db%dc%dI", r, g, b, index);
}
// Stores the colour at index 0 and then selects that index as the foreground.
BOOL WriteColorIndex(PDLCONTEXT* c, BYTE r, BYTE g, BYTE b) {
  return WriteFormatted(c, "\x1B*v%da%db%dc0i0S", r, g, b);
}
// The first sequence names the target id, the second copies the active palette to it, so their
// order matters.
BOOL WriteColorPaletteSave(PDLCONTEXT* c, LONG id) { return WriteFormatted(c, "\x1B&p%dI\x1B&p6C", id); }
BOOL WriteColorPaletteSelect(PDLCONTEXT* c, LONG id) { return WriteFormatted(c, "\x1B&p%dS", id); }
BOOL WriteRenderAlgorithm(PDLCONTEXT* c, LONG a) { return WriteFormatted(c, "\x1B*t%dJ", a); }
// The second number is thousandths and needs its leading zeros: a gamma of 1050 arrives as 1 and
// 50 and must print as 1.050, not 1.50.
BOOL WriteColorGamma(PDLCONTEXT* c, LONG i, LONG t) { return WriteFormatted(c, "\x1B*t%d.%03dI", i, t); }
BOOL WriteColorMap(PDLCONTEXT* c, BYTE v) { return DriverConfig(c, 4, v, false); }
// PDL_InitPalette passes a difference from neutral cut to a byte, so 3 below neutral travels as
// 253.
BOOL WriteColorLightness(PDLCONTEXT* c, BYTE v) { return DriverConfig(c, 0, v, true); }
BOOL WriteColorSaturation(PDLCONTEXT* c, BYTE v) { return DriverConfig(c, 1, v, true); }
BOOL WriteSelectPattern(PDLCONTEXT* c, LONG p) { return WriteFormatted(c, "\x1B*v%dT", p); }
BOOL WriteSourceTransparency(PDLCONTEXT* c, WORD m) { return WriteFormatted(c, "\x1B*v%dN", m); }
BOOL WritePatternTransparency(PDLCONTEXT* c, WORD m) { return WriteFormatted(c, "\x1B*v%dO", m); }
// The caller picks the language: mode 1 gives the HP-GL/2 form, any other value the PCL form. No
// mode switch is made here.
BOOL WriteLogicalOp(PDLCONTEXT* c, LONG mode, LONG op) {
  return mode == 1 ? WriteFormatted(c, "MC1,%d", op) : WriteFormatted(c, "\x1B*l%dO", op);
}

BOOL WritePattern1Data(PDLCONTEXT* c, DWORD count, const BYTE header[8], const BYTE extra[4], BOOL withExtra) {
  // The count covers the header, the optional four bytes and the pattern data that the caller
  // sends next. The first failure ends the call.
  if (!WriteFormatted(c, "\x1B*c1g%uW", count) || !WriteBytes(c, header, 8)) return FALSE;
  return withExtra ? WriteBytes(c, extra, 4) : TRUE;
}
BOOL WritePattern2Data(PDLCONTEXT* c, DWORD count, const BYTE header[8], const BYTE extra[4], BOOL withExtra) {
  BOOL ok = WriteFormatted(c, "\x1B*c2g%uW", count);
  // Unlike WritePattern1Data, this goes on after a failure and reports it at the end.
  ok = WriteBytes(c, header, 8) && ok;
  if (withExtra) ok = WriteBytes(c, extra, 4) && ok;
  return ok;
}

BOOL WriteRasterGraphics(PDLCONTEXT* c, LONG mode) { return WriteFormatted(c, "\x1B*r%dA", mode); }
BOOL WriteEndRasterGraphics(PDLCONTEXT* c) { return WriteFormatted(c, "\x1B*rC"); }
BOOL WriteSrcExt(PDLCONTEXT* c, LONG w, LONG h) { return WriteFormatted(c, "\x1B*r%ds%dT", w, h); }
// The fractions are printed without padding, so 7 and 5 give 7.5.
BOOL WriteDstExt(PDLCONTEXT* c, LONG w, LONG wt, LONG h, LONG ht) {
  return WriteFormatted(c, "\x1B*t%d.%dh%d.%dV", w, wt, h, ht);
}
// The lower-case m leaves the sequence open. WriteAppendedCompressionData must complete it, as in
// mode 2 followed by 40 and W, which reads ESC*b2m40W.
BOOL WriteCompressionMode(PDLCONTEXT* c, LONG m) { return WriteFormatted(c, "\x1B*b%dm", m); }
BOOL WriteAppendedCompressionData(PDLCONTEXT* c, DWORD n, char letter) {
  return WriteFormatted(c, "%u%c", n, letter);
}
// Carries its own prefix, so it needs no open sequence before it.
BOOL WriteRasterTemplate(PDLCONTEXT* c, DWORD n, char letter) { return WriteFormatted(c, "\x1B*b%u%c", n, letter); }
// Returns the bytes sent, not a BOOL; 0 means either an empty row or a failed write.
DWORD WriteRowData(PDLCONTEXT* c, const BYTE* bytes, DWORD count) {
  if (count == 0) return 0;
  return WriteBytes(c, bytes, count) ? count : 0;
}

BOOL WriteDeleteAllFonts(PDLCONTEXT* c) { return WriteFormatted(c, "\x1B*c1F"); }
BOOL WriteFontID(PDLCONTEXT* c, LONG id) { return WriteFormatted(c, "\x1B*c%dD", id); }
BOOL WriteFontSelectionByID(PDLCONTEXT* c, LONG id) { return WriteFormatted(c, "\x1B(%dX", id); }
BOOL WriteAssignTempFont(PDLCONTEXT* c, LONG id) { return WriteFormatted(c, "\x1B*c%dd6F", id); }
BOOL WriteAlphaNumericIDFont(PDLCONTEXT* c, DWORD count, const char* name) {
  // The count covers the operation byte and the name; a name shorter than that is refused.
  if (!name || count == 0 || strnlen(name, count) < count - 1) return FALSE;
  // Count 6 with the name Arial sends the operation byte 1 and five letters. A longer name is cut
  // to count - 1.
  return WriteFormatted(c, "\x1B&n%uW\x01%.*s", count, static_cast<int>(count - 1), name);
}
BOOL WritePDLDefaultSymbolSet(PDLCONTEXT* c) {
  WriteFormatted(c, "\x1B(19U");
  return TRUE;
}
BOOL WriteSymbolSetChar(PDLCONTEXT* c, WORD set, const char* letters) {
  return WriteFormatted(c, "\x1B(%u%s", set, letters ? letters : "");
}
// The second number is hundredths, padded to two digits: 10 and 5 give 10.05.
BOOL WritePitch(PDLCONTEXT* c, LONG i, LONG h) { return WriteFormatted(c, "\x1B(s%d.%02dH", i, h); }
BOOL WriteHeight(PDLCONTEXT* c, LONG i, LONG h) { return WriteFormatted(c, "\x1B(s%d.%02dV", i, h); }
// Fixed spacing is chosen by 0p and sized by pitch; WritePropSpaceCharAttrs uses 1p and a height
// instead.
BOOL WriteFixedSpaceCharAttrs(PDLCONTEXT* c, LONG p, LONG h, WORD style, SHORT weight, WORD face) {
  return WriteFormatted(c, "\x1B(s0p%d.%02dh%us%db%uT", p, h, style, weight, face);
}
BOOL WritePropSpaceCharAttrs(PDLCONTEXT* c, LONG ht, LONG h, WORD style, SHORT weight, WORD face) {
  return WriteFormatted(c, "\x1B(s1p%d.%02dv%us%db%uT", ht, h, style, weight, face);
}
BOOL WriteStarndardFontDefPitch(PDLCONTEXT* c, LONG i, LONG h) { return WriteFormatted(c, "SD3,%d.%02d", i, h); }
BOOL WriteStandardFontDefHeight(PDLCONTEXT* c, LONG i, LONG h) { return WriteFormatted(c, "SD4,%d.%02d", i, h); }
BOOL WriteTTFontDescriptor(PDLCONTEXT* c, DWORD size) { return WriteFormatted(c, "\x1B)s%uW", size); }
BOOL WriteTTFontDescriptorAndHeader(PDLCONTEXT* c, DWORD size, const BYTE header[64], const BYTE further[4]) {
  BOOL ok = WriteTTFontDescriptor(c, size);
  ok = WriteBytes(c, header, 64) && ok;
  // With a size of exactly 64 the header is the whole payload, so the four further bytes would
  // overrun the announced count.
  if (size != 64) ok = WriteBytes(c, further, 4) && ok;
  return ok;
}
BOOL WriteCharCode(PDLCONTEXT* c, WORD code) { return WriteFormatted(c, "\x1B*c%uE", code); }
BOOL WriteCharDescription(PDLCONTEXT* c, DWORD dataSize, DWORD headerSize, const BYTE* header, const BYTE* data) {
  // Subtracting from the limit, instead of adding the sizes, keeps a huge dataSize from wrapping
  // past the check.
  if (headerSize > 16 || dataSize > kPclMaxTransfer - headerSize) return FALSE;
  if (!WriteFormatted(c, "\x1B(s%uW", headerSize + dataSize)) return FALSE;
  if (headerSize && !WriteBytes(c, header, headerSize)) return FALSE;
  return dataSize ? WriteBytes(c, data, dataSize) : TRUE;
}
BOOL WriteCharCodeDescPart1(PDLCONTEXT* c, WORD code, DWORD size, const BYTE header[8]) {
  if (size > kPclMaxTransfer - 6) return FALSE;
  // The count balances when WriteCharCodeDescPart2 gets four bytes fewer than size: for 104 it
  // announces 110, which is 8 of header, 100 of data and 2 of trailer.
  BOOL ok = WriteFormatted(c, "\x1B*c%uE\x1B(s%uW", code, size + 6);
  return WriteBytes(c, header, 8) && ok;
}
BOOL WriteCharCodeDescPart2(PDLCONTEXT* c, const BYTE* data, DWORD size, const BYTE trailer[2]) {
  // Empty data is skipped, but the trailer still follows.
  if (size && !WriteBytes(c, data, size)) return FALSE;
  return WriteBytes(c, trailer, 2);
}

BOOL WriteXPos(PDLCONTEXT* c, LONG x) { return WriteFormatted(c, "\x1B*p%dX", x); }
BOOL WriteYPos(PDLCONTEXT* c, LONG y) { return WriteFormatted(c, "\x1B*p%dY", y); }
BOOL WriteXYPos(PDLCONTEXT* c, LONG x, LONG y) { return WriteFormatted(c, "\x1B*p%dx%dY", x, y); }
BOOL WriteYXPos(PDLCONTEXT* c, LONG y, LONG x) { return WriteFormatted(c, "\x1B*p%dy%dX", y, x); }
// The plus sign makes the move relative to the current position. The format supplies it, so dx is
// taken as non-negative.
BOOL WriteXInc(PDLCONTEXT* c, LONG dx) { return WriteFormatted(c, "\x1B*p+%dX", dx); }
BOOL WriteYInc(PDLCONTEXT* c, LONG dy) { return WriteFormatted(c, "\x1B*p+%dY", dy); }
BOOL WritePrintDirection(PDLCONTEXT* c, LONG a) { return WriteFormatted(c, "\x1B&a%dP", a); }
BOOL WriteRotateCoordSystem(PDLCONTEXT* c, LONG a) { return WriteFormatted(c, "RO%d", a); }
// Sent as raw bytes because WriteFormatted would read the percent sign as a conversion. The length
// 4 leaves out the terminating null.
BOOL WriteEnterPCLMode(PDLCONTEXT* c) { return WriteBytes(c, "\x1B%0A", 4); }
BOOL WriteEnterHPGLMode(PDLCONTEXT* c) { return WriteBytes(c, "\x1B%0B", 4); }
