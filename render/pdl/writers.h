// The PCL 5 and HP-GL/2 command writers: each formats one command into the context's
// command buffer and hands it to the context's sink. Texts that come from outside (font
// names, symbol-set letters) are formatted with bounds: a command that would not fit the
// buffer is not written and the writer returns FALSE.
#pragma once
#include "pdl/context.h"

// Formats one command into the command buffer and writes it; FALSE when it does not fit.
BOOL WriteFormatted(PDLCONTEXT* c, const char* format, ...) __attribute__((format(printf, 2, 3)));
BOOL WriteBytes(PDLCONTEXT* c, const void* bytes, DWORD count);

// Cached HP-GL/2 line attributes (enter HP-GL/2 themselves).
BOOL SetHPGLLineCap(PDLCONTEXT* c, LONG cap);
BOOL SetHPGLLineJoin(PDLCONTEXT* c, LONG join);
BOOL SetHPGLMiterLimit(PDLCONTEXT* c, LONG limit);

// PCL colour and palette.
BOOL WriteColorIndexPal(PDLCONTEXT* c, BYTE red, BYTE green, BYTE blue, LONG index);
BOOL WriteColorIndex(PDLCONTEXT* c, BYTE red, BYTE green, BYTE blue);
BOOL WriteColorPaletteSave(PDLCONTEXT* c, LONG id);
BOOL WriteColorPaletteSelect(PDLCONTEXT* c, LONG id);
BOOL WriteRenderAlgorithm(PDLCONTEXT* c, LONG algorithm);
BOOL WriteColorGamma(PDLCONTEXT* c, LONG integer, LONG thousandths);
BOOL WriteColorMap(PDLCONTEXT* c, BYTE value);
BOOL WriteColorLightness(PDLCONTEXT* c, BYTE value);
BOOL WriteColorSaturation(PDLCONTEXT* c, BYTE value);
BOOL WriteSelectPattern(PDLCONTEXT* c, LONG pattern);
BOOL WriteSourceTransparency(PDLCONTEXT* c, WORD mode);
BOOL WritePatternTransparency(PDLCONTEXT* c, WORD mode);
BOOL WriteLogicalOp(PDLCONTEXT* c, LONG mode, LONG operation);

// Patterns: the header of a user-defined pattern; the caller writes the rows.
BOOL WritePattern1Data(PDLCONTEXT* c, DWORD count, const BYTE header[8], const BYTE extra[4], BOOL withExtra);
BOOL WritePattern2Data(PDLCONTEXT* c, DWORD count, const BYTE header[8], const BYTE extra[4], BOOL withExtra);

// Raster graphics.
BOOL WriteRasterGraphics(PDLCONTEXT* c, LONG mode);
BOOL WriteEndRasterGraphics(PDLCONTEXT* c);
BOOL WriteSrcExt(PDLCONTEXT* c, LONG width, LONG height);
BOOL WriteDstExt(PDLCONTEXT* c, LONG width, LONG widthTenths, LONG height, LONG heightTenths);
BOOL WriteCompressionMode(PDLCONTEXT* c, LONG method);
BOOL WriteAppendedCompressionData(PDLCONTEXT* c, DWORD count, char letter);
BOOL WriteRasterTemplate(PDLCONTEXT* c, DWORD count, char letter);
// The bytes of a row; 0 and nothing written for a count of 0.
DWORD WriteRowData(PDLCONTEXT* c, const BYTE* bytes, DWORD count);

// Fonts and characters.
inline constexpr DWORD kPclMaxTransfer = 32767;  // bytes of one ESC(s#W / ESC)s#W block
BOOL WriteDeleteAllFonts(PDLCONTEXT* c);
BOOL WriteFontID(PDLCONTEXT* c, LONG id);
BOOL WriteFontSelectionByID(PDLCONTEXT* c, LONG id);
BOOL WriteAssignTempFont(PDLCONTEXT* c, LONG id);
BOOL WriteAlphaNumericIDFont(PDLCONTEXT* c, DWORD count, const char* name);
BOOL WritePDLDefaultSymbolSet(PDLCONTEXT* c);
BOOL WriteSymbolSetChar(PDLCONTEXT* c, WORD set, const char* letters);
BOOL WritePitch(PDLCONTEXT* c, LONG integer, LONG hundredths);
BOOL WriteHeight(PDLCONTEXT* c, LONG integer, LONG hundredths);
BOOL WriteFixedSpaceCharAttrs(PDLCONTEXT* c, LONG pitch, LONG hundredths, WORD style, SHORT weight, WORD typeface);
BOOL WritePropSpaceCharAttrs(PDLCONTEXT* c, LONG height, LONG hundredths, WORD style, SHORT weight, WORD typeface);
BOOL WriteStarndardFontDefPitch(PDLCONTEXT* c, LONG integer, LONG hundredths);
BOOL WriteStandardFontDefHeight(PDLCONTEXT* c, LONG integer, LONG hundredths);
BOOL WriteTTFontDescriptor(PDLCONTEXT* c, DWORD size);
BOOL WriteTTFontDescriptorAndHeader(PDLCONTEXT* c, DWORD size, const BYTE header[64], const BYTE further[4]);
BOOL WriteCharCode(PDLCONTEXT* c, WORD code);
// FALSE with nothing written when header and data exceed one PCL transfer.
BOOL WriteCharDescription(PDLCONTEXT* c, DWORD dataSize, DWORD headerSize, const BYTE* header, const BYTE* data);
BOOL WriteCharCodeDescPart1(PDLCONTEXT* c, WORD code, DWORD size, const BYTE header[8]);
BOOL WriteCharCodeDescPart2(PDLCONTEXT* c, const BYTE* data, DWORD size, const BYTE trailer[2]);

// Cursor, direction and mode.
BOOL WriteXPos(PDLCONTEXT* c, LONG x);
BOOL WriteYPos(PDLCONTEXT* c, LONG y);
BOOL WriteXYPos(PDLCONTEXT* c, LONG x, LONG y);
BOOL WriteYXPos(PDLCONTEXT* c, LONG y, LONG x);
BOOL WriteXInc(PDLCONTEXT* c, LONG dx);
BOOL WriteYInc(PDLCONTEXT* c, LONG dy);
BOOL WritePrintDirection(PDLCONTEXT* c, LONG angle);
BOOL WriteRotateCoordSystem(PDLCONTEXT* c, LONG angle);
BOOL WriteEnterPCLMode(PDLCONTEXT* c);
BOOL WriteEnterHPGLMode(PDLCONTEXT* c);
