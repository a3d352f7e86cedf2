/*
 * Writes the pen, fill, colour, logical operation and clipping commands of a print stream that
 * moves between PCL and HP-GL/2. The attribute setters compare a request with the value cached in
 * the context, where a bit in validBits tells whether the cached value counts; a match writes no
 * command. Otherwise they enter the language the command belongs to, write it and record the new
 * state. Entering PCL drops the bits that are not kept there, so later HP-GL/2 setters write
 * again. Pen widths pass through the N-up scale before they become millimetres.
 */
#include "pdl/attrs.h"

#include <algorithm>

#include "../include/render/layout.h"
#include "pdl/writers.h"

// Indexed by ROP2 code, 0 to 16; SetLogicalOperator checks that range first.
const BYTE Rop2ToLogicalOp[17] = {0, 0, 5, 10, 15, 80, 85, 90, 95, 160, 165, 170, 175, 240, 245, 250, 255};

// Writes the switch even if the mode is already current; EnterPCL and EnterHPGL test first.
BOOL SetOutputMode(PDLCONTEXT* c, BYTE mode) {
  if (mode == OUTPUT_PCL) {
    EndPolyLineMode(c);
    c->validBits &= VALID_KEPT_IN_PCL;
    WriteEnterPCLMode(c);
  } else if (mode == OUTPUT_HPGL) {
    WriteEnterHPGLMode(c);
  }
  c->outputMode = mode;
  return TRUE;
}

void EnterHPGL(PDLCONTEXT* c) {
  if (c->outputMode != OUTPUT_HPGL) SetOutputMode(c, OUTPUT_HPGL);
}

void EnterPCL(PDLCONTEXT* c) {
  if (c->outputMode != OUTPUT_PCL) SetOutputMode(c, OUTPUT_PCL);
}

// A polyline needs no closing command: the hook is kept for the pen and line-type changes.
void EndPolyLineMode(PDLCONTEXT*) {}

void SetHPGLPen(PDLCONTEXT* c, SHORT pen) {
  if ((c->validBits & VALID_PEN) && c->pen == pen) return;
  EnterHPGL(c);
  EndPolyLineMode(c);
  // Without colour just pens 0 and 1 are selected, so pen 2 is written as SP1, while the cache
  // keeps the number asked for.
  WriteFormatted(c, "SP%d", IsColorDevice(c) ? pen : (pen == 0 ? 0 : 1));
  c->pen = pen;
  c->validBits |= VALID_PEN;
}

void SetHPGLFillType(PDLCONTEXT* c, LONG type, LONG parameter) {
  if ((c->validBits & VALID_FILLTYPE) && c->fillType == static_cast<BYTE>(type) &&
      c->fillParam == static_cast<BYTE>(parameter))
    return;
  EnterHPGL(c);
  if (type == 1) {
    WriteFormatted(c, IsColorDevice(c) ? "FT" : "FTSV");
  } else if (type == 21) {
    WriteFormatted(c, "FT21,%d", parameter);
  } else if (type == 22 || type == 222) {
    WriteFormatted(c, "FT22,%d", parameter);
  }
  c->fillType = static_cast<BYTE>(type);
  c->fillParam = static_cast<BYTE>(parameter);
  c->validBits |= VALID_FILLTYPE;
}

void SetHPGLPenColor(PDLCONTEXT* c, LONG pen, LONG color, LONG) {
  // Only pens 0 to 2 are cached (and defined by the set-up): any other becomes pen 0,
  // on every device.
  if (pen < 0 || pen > 2) pen = 0;
  bool color24 = IsColorDevice(c);
  enum { kPlain, kGray } kind = kPlain;
  DWORD rgb = static_cast<DWORD>(color) & 0xFFFFFF;
  // Without colour the pen follows from the colour: white takes pen 0, anything else pen 1.
  if (!color24) {
    if (rgb == 0xFFFFFF) {
      pen = 0;
    } else {
      pen = 1;
      if (rgb != 0) kind = kGray;
    }
  }
  if ((c->validBits & (VALID_PENCOLOR | VALID_PEN)) == (VALID_PENCOLOR | VALID_PEN) && c->pen == pen &&
      c->penColor[pen] == color)
    return;
  c->penColor[pen] = color;
  // The HP-GL/2 pen colour and the PCL foreground invalidate each other; SetPDLForeColor does the
  // reverse.
  c->validBits = (c->validBits | VALID_PENCOLOR) & ~VALID_FORECOLOR;
  EnterHPGL(c);
  EndPolyLineMode(c);
  if (color24) {
    // Red is the low byte: 0x0000FF on pen 1 gives PC1,255,0,0SP1.
    WriteFormatted(c, "PC%d,%u,%u,%uSP%d", pen, rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, pen);
  } else if (kind == kGray) {
    // The gray pattern needs a gray brush, which needs the device's dither; without one
    // nothing is written.
    return;
  } else {
    WriteFormatted(c, pen == 0 ? "SP0" : "SP1");
    SetHPGLFillType(c, 1, 1);
  }
  c->pen = static_cast<SHORT>(pen);
  c->validBits |= VALID_PEN;
}

namespace {

// Micrometres as HP-GL/2 millimetres: ".0NN", ".NNN" or "N.NNN" (w of 10 or more).
void WriteMillimetres(PDLCONTEXT* c, const char* before, LONG w, const char* after) {
  // 42 becomes .042, 350 becomes .350 and 1250 becomes 1.250. Below 10 a zero would be missing, so
  // both callers deal with those values first.
  if (w < 100) {
    WriteFormatted(c, "%s.0%d%s", before, w, after);
  } else if (w < 1000) {
    WriteFormatted(c, "%s.%d%s", before, w, after);
  } else {
    WriteFormatted(c, "%s%d.%03d%s", before, w / 1000, w % 1000, after);
  }
}

// Micrometres on the sheet: a sub-page of N-up is drawn smaller, and so are its pens.
LONG NupMicrometres(PDLCONTEXT* c, LONG dots, LONG xres) {
  // 3 dots at 600 dpi are 127 micrometres. xres must be above 0, which both callers check; a
  // negative width becomes 0.
  const LONG um = static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(dots) * 25400 / xres, 0, INT32_MAX));
  // A temporary context is enough, as the scaling reads just the devmode and the layout block.
  const LayoutContext lc{c->devmode, reinterpret_cast<LAYOUT*>(c->layout), nullptr, &c->pageFlags,
                         nullptr,    c,                                   nullptr, nullptr};
  return ScaleNupWd(&lc, um);
}

}  // namespace

void SetHPGLPenWidth(PDLCONTEXT* c, LONG width) {
  LONG xres = XResolution(c);
  if (xres <= 0) return;
  LONG w = NupMicrometres(c, width, xres);
  if ((c->validBits & VALID_PENWIDTH) && c->penWidth == w) return;
  c->penWidth = w;
  EnterHPGL(c);
  // At 600 dpi, unscaled, two dots are 84 and give PW0; three are 127 and give PW.127.
  if ((w < 100 && xres == 600) || w <= 9) {
    WriteFormatted(c, "PW0");
  } else {
    WriteMillimetres(c, "PW", w, "");
  }
  c->validBits |= VALID_PENWIDTH;
}

void SetHPGLPenStyle(PDLCONTEXT* c, LONG style) {
  if ((c->validBits & VALID_LINETYPE) && c->lineType == style) return;
  EnterHPGL(c);
  EndPolyLineMode(c);
  if (style == 0) {
    WriteFormatted(c, "LT;");
    c->lineType = 0;
  } else if (style == 7) {
    LONG len = c->lineTypeLength;
    if (c->geometricLines) {
      LONG xres = XResolution(c);
      LONG l = xres > 0 ? NupMicrometres(c, len, xres) : 0;
      if (l <= 9) {
        WriteFormatted(c, "LT8,10,0");
      } else {
        WriteMillimetres(c, "LT8,", l, ",1");
      }
    } else {
      WriteFormatted(c, "LT8,%d,1", len < 2 ? len : len / 2);
    }
    c->lineType = 7;
  }
  c->validBits |= VALID_LINETYPE;
}

void SetLogicalOperator(PDLCONTEXT* c, BYTE mode, LONG operation, BOOL isRop2) {
  // Switched before the cache test, because entering PCL can clear the bit tested there.
  if (c->outputMode != mode) SetOutputMode(c, mode);
  if (isRop2) {
    if (operation < 0 || operation > 16) return;
    operation = Rop2ToLogicalOp[operation];
  }
  if ((c->validBits & VALID_LOGICALOP) && c->logicalOp[0] == static_cast<BYTE>(operation)) return;
  WriteLogicalOp(c, mode, operation);
  c->logicalOp[0] = static_cast<BYTE>(operation);
  c->validBits |= VALID_LOGICALOP;
}

void SetPDLForeColor(PDLCONTEXT* c, LONG color) {
  if ((c->validBits & VALID_FORECOLOR) && c->foreColor == color) return;
  EnterPCL(c);
  LONG pattern = 0;
  DWORD rgb = static_cast<DWORD>(color) & 0xFFFFFF;
  if (IsColorDevice(c)) {
    WriteColorIndex(c, rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16);
  } else {
    // Gray needs a gray brush (the device's dither); without one it prints black.
    pattern = rgb == 0xFFFFFF ? 1 : 0;
    color = static_cast<LONG>(rgb);
  }
  WriteSelectPattern(c, pattern);
  c->foreColor = color;
  c->validBits = (c->validBits | VALID_FORECOLOR) & ~VALID_PENCOLOR;
}

void ClearHPGLClipping(PDLCONTEXT* c) {
  if (!(c->validBits & STATE_CLIPWINDOW)) return;
  // With this emulation bit set no command is written, but the window is still forgotten.
  if (!(c->devmode && (c->devmode->emulation & kEmulationObjects))) {
    EnterHPGL(c);
    WriteFormatted(c, "IW;");
  }
  c->validBits &= ~STATE_CLIPWINDOW;
}

void WriteComment(PDLCONTEXT* c, const char* name) {
  if (c->commentLevel == 0) return;
  EnterHPGL(c);
  // A name with a double quote would end the comment early: it is cut there.
  const char* n = name ? name : "";
  int len = 0;
  while (n[len] && n[len] != '"') ++len;
  // The precision stops the output at the cut, and a null name gives an empty comment.
  WriteFormatted(c, "CO\"%.*s\"", len, n);
}
