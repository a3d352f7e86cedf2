// The command writers: each writer's bytes, read back as tokens; the attribute cache.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "pdl/attrs.h"
#include "pdl/writers.h"
#include "render_fixture.h"

namespace {

// Checks the bytes sent for PCL and HP-GL/2 commands at two levels. The Write functions put out
// the command they are asked for, while the Set functions compare with state kept in the context,
// switch outputMode where the command needs the other language, and skip what the printer already
// has. validBits says which cached values count, so clearing it makes the next Set write again.
// Tokens and Data flush and empty the job, so a check sees just the bytes written since the one
// before.
class Writers : public RenderFixture {};

const BYTE kHeader[64] = {1, 2, 3, 4, 5, 6, 7, 8};
const BYTE kExtra[4] = {9, 9, 9, 9};

// The expected text joins the tokens with spaces and shows binary data by its length alone;
// DataBlocksCarryWhatWasGiven looks at what such bytes hold.
struct W {
  const char* name;
  std::function<void(PDLCONTEXT*)> write;
  const char* tokens;
};

TEST_F(Writers, WriteTheirCommands) {
  const W cases[] = {
      {"ColorIndexPal", [](PDLCONTEXT* c) { WriteColorIndexPal(c, 255, 0, 7, 3); }, "ESC*v255a0b7c3I"},
      {"ColorIndex", [](PDLCONTEXT* c) { WriteColorIndex(c, 1, 2, 3); }, "ESC*v1a2b3c0i0S"},
      {"PaletteSave", [](PDLCONTEXT* c) { WriteColorPaletteSave(c, 4); }, "ESC&p4I ESC&p6C"},
      {"PaletteSelect", [](PDLCONTEXT* c) { WriteColorPaletteSelect(c, 4); }, "ESC&p4S"},
      {"RenderAlgorithm", [](PDLCONTEXT* c) { WriteRenderAlgorithm(c, 15); }, "ESC*t15J"},
      {"Gamma", [](PDLCONTEXT* c) { WriteColorGamma(c, 2, 5); }, "ESC*t2.005I"},
      {"ColorMap", [](PDLCONTEXT* c) { WriteColorMap(c, 7); }, "ESC*o3W[3 bytes]"},
      {"Lightness", [](PDLCONTEXT* c) { WriteColorLightness(c, 7); }, "ESC*o3W[3 bytes]"},
      {"Saturation", [](PDLCONTEXT* c) { WriteColorSaturation(c, 7); }, "ESC*o3W[3 bytes]"},
      {"SelectPattern", [](PDLCONTEXT* c) { WriteSelectPattern(c, 4); }, "ESC*v4T"},
      {"SourceTransparency", [](PDLCONTEXT* c) { WriteSourceTransparency(c, 1); }, "ESC*v1N"},
      {"PatternTransparency", [](PDLCONTEXT* c) { WritePatternTransparency(c, 0); }, "ESC*v0O"},
      {"LogicalOpPcl", [](PDLCONTEXT* c) { WriteLogicalOp(c, 0, 252); }, "ESC*l252O"},
      {"Pattern1", [](PDLCONTEXT* c) { WritePattern1Data(c, 12, kHeader, kExtra, TRUE); }, "ESC*c1g12W[12 bytes]"},
      {"Pattern2", [](PDLCONTEXT* c) { WritePattern2Data(c, 8, kHeader, kExtra, FALSE); }, "ESC*c2g8W[8 bytes]"},
      {"RasterGraphics", [](PDLCONTEXT* c) { WriteRasterGraphics(c, 1); }, "ESC*r1A"},
      {"EndRaster", [](PDLCONTEXT* c) { WriteEndRasterGraphics(c); }, "ESC*rC"},
      {"SrcExt", [](PDLCONTEXT* c) { WriteSrcExt(c, 100, 200); }, "ESC*r100s200T"},
      {"DstExt", [](PDLCONTEXT* c) { WriteDstExt(c, 7, 2, 8, 5); }, "ESC*t7.2h8.5V"},
      {"CompressionThenRow",
       [](PDLCONTEXT* c) {
         // The mode command ends in a lower-case m and so stays open; the count and W complete the
         // same sequence, and the row must follow at once as its 3 data bytes.
         WriteCompressionMode(c, 2);
         WriteAppendedCompressionData(c, 3, 'W');
         WriteRowData(c, kHeader, 3);
       },
       "ESC*b2m3W[3 bytes]"},
      {"RasterTemplate",
       [](PDLCONTEXT* c) {
         // The 2 announced here must match the length of the row that follows, or the printer
         // would take later commands as data.
         WriteRasterTemplate(c, 2, 'V');
         WriteRowData(c, kHeader, 2);
       },
       "ESC*b2V[2 bytes]"},
      {"DeleteAllFonts", [](PDLCONTEXT* c) { WriteDeleteAllFonts(c); }, "ESC*c1F"},
      {"FontID", [](PDLCONTEXT* c) { WriteFontID(c, 50); }, "ESC*c50D"},
      {"FontSelection", [](PDLCONTEXT* c) { WriteFontSelectionByID(c, 50); }, "ESC(50X"},
      {"AssignTemp", [](PDLCONTEXT* c) { WriteAssignTempFont(c, 50); }, "ESC*c50d6F"},
      {"AlphaNumericID", [](PDLCONTEXT* c) { WriteAlphaNumericIDFont(c, 6, "Arial"); }, "ESC&n6W[6 bytes]"},
      {"DefaultSymbolSet", [](PDLCONTEXT* c) { WritePDLDefaultSymbolSet(c); }, "ESC(19U"},
      {"SymbolSetChar", [](PDLCONTEXT* c) { WriteSymbolSetChar(c, 10, "U"); }, "ESC(10U"},
      {"Pitch", [](PDLCONTEXT* c) { WritePitch(c, 10, 5); }, "ESC(s10.05H"},
      {"Height", [](PDLCONTEXT* c) { WriteHeight(c, 12, 0); }, "ESC(s12.00V"},
      {"FixedAttrs", [](PDLCONTEXT* c) { WriteFixedSpaceCharAttrs(c, 10, 0, 1, -3, 4099); }, "ESC(s0p10.00h1s-3b4099T"},
      {"PropAttrs", [](PDLCONTEXT* c) { WritePropSpaceCharAttrs(c, 12, 50, 0, 3, 4101); }, "ESC(s1p12.50v0s3b4101T"},
      {"FontDefs",
       [](PDLCONTEXT* c) {
         // SD is an HP-GL/2 instruction, so that mode has to be entered first.
         WriteEnterHPGLMode(c);
         WriteStarndardFontDefPitch(c, 10, 0);
         WriteStandardFontDefHeight(c, 12, 25);
       },
       "ESC%0B SD3,10.00 SD4,12.25"},
      {"TTHeader64", [](PDLCONTEXT* c) { WriteTTFontDescriptorAndHeader(c, 64, kHeader, kExtra); }, "ESC)s64W[64 bytes]"},
      {"CharCode", [](PDLCONTEXT* c) { WriteCharCode(c, 65); }, "ESC*c65E"},
      {"CharDescription",
       [](PDLCONTEXT* c) { WriteCharDescription(c, 4, 16, kHeader, kExtra); }, "ESC(s20W[20 bytes]"},
      {"CharCodeDesc",
       [](PDLCONTEXT* c) {
         // Two calls make one block: the announced 10 bytes are complete only after part 2. The
         // data count of 4 grows by 6 on the way.
         WriteCharCodeDescPart1(c, 66, 4, kHeader);
         WriteCharCodeDescPart2(c, kExtra, 0, kExtra);
       },
       "ESC*c66E ESC(s10W[10 bytes]"},
      {"XPosNegative", [](PDLCONTEXT* c) { WriteXPos(c, -30); }, "ESC*p-30X"},
      {"YPos", [](PDLCONTEXT* c) { WriteYPos(c, 30); }, "ESC*p30Y"},
      {"XYPos", [](PDLCONTEXT* c) { WriteXYPos(c, 1, 2); }, "ESC*p1x2Y"},
      {"YXPos", [](PDLCONTEXT* c) { WriteYXPos(c, 2, 1); }, "ESC*p2y1X"},
      {"XInc", [](PDLCONTEXT* c) { WriteXInc(c, 5); }, "ESC*p+5X"},
      {"YInc", [](PDLCONTEXT* c) { WriteYInc(c, 5); }, "ESC*p+5Y"},
      {"PrintDirection", [](PDLCONTEXT* c) { WritePrintDirection(c, 90); }, "ESC&a90P"},
      {"Modes",
       [](PDLCONTEXT* c) {
         WriteEnterHPGLMode(c);
         WriteRotateCoordSystem(c, 90);
         // The second argument picks the language: 1 gives the HP-GL/2 form MC1,252, where 0 in
         // the LogicalOpPcl case gives ESC*l252O.
         WriteLogicalOp(c, 1, 252);
         WriteEnterPCLMode(c);
       },
       "ESC%0B RO90 MC1,252 ESC%0A"},
  };
  for (const W& w : cases) {
    w.write(C());
    // Reading starts in PCL for each case, also after one such as FontDefs that ended in HP-GL/2.
    EXPECT_EQ(Tokens(), w.tokens) << w.name;
  }
}

TEST_F(Writers, DataBlocksCarryWhatWasGiven) {
  // Of the 72 bytes announced, 64 come from kHeader and 4 from kExtra; the last 4 are left to the
  // caller.
  WriteTTFontDescriptorAndHeader(C(), 72, kHeader, kExtra);
  WriteBytes(C(), kExtra, 4);  // the caller's segment data completes the header
  pcltok::Result r = pcltok::Tokenize(Data());
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.tokens.size(), 1u);
  EXPECT_EQ(r.tokens[0].text, "ESC)s72W[72 bytes]");
  EXPECT_EQ(r.tokens[0].data.substr(64), std::string(8, '\x09'));
  WriteColorLightness(C(), 200);
  // The length of 8 is given because the data holds a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(Data(), std::string("\x1B*o3W\x06\x00\xC8", 8));
  WriteAlphaNumericIDFont(C(), 6, "Arial");
  // The count of 6 covers the leading 1 byte and five letters. The literal is split since the A
  // would otherwise join the hex escape.
  EXPECT_EQ(Data(), std::string("\x1B&n6W\x01" "Arial"));
  // The descriptor alone: its count is the caller's, whole, beyond 16 bits.
  WriteTTFontDescriptor(C(), 70000);
  // Cut to 16 bits, the count would read 4464.
  EXPECT_EQ(Data(), "\x1B)s70000W");
}

TEST_F(Writers, OutsideTextsNeverPassTheCommandBuffer) {
  std::string longName(2000, 'N');
  EXPECT_FALSE(WriteSymbolSetChar(C(), 10, longName.c_str()));
  // 2001 is the right count for 2000 letters and the lead byte, so here it is the length itself
  // that is refused.
  EXPECT_FALSE(WriteAlphaNumericIDFont(C(), 2001, longName.c_str()));
  EXPECT_FALSE(WriteAlphaNumericIDFont(C(), 10, "short"));  // the count promises more than there is
  EXPECT_EQ(Data(), "");
  pdev_.ctx.commentLevel = 1;
  WriteComment(C(), longName.c_str());
  EXPECT_EQ(Data(), "\x1B%0B");  // the comment did not fit; only the switch went out
}

TEST_F(Writers, CountsAreNotCutToSixteenBits) {
  std::string row(70000, 'r');
  EXPECT_EQ(WriteRowData(C(), reinterpret_cast<const BYTE*>(row.data()), 70000), 70000u);
  EXPECT_EQ(Data().size(), 70000u);
  EXPECT_EQ(WriteRowData(C(), nullptr, 0), 0u);
  // A character block larger than one PCL transfer is refused, not wrapped.
  EXPECT_FALSE(WriteCharDescription(C(), 70000, 16, kHeader, reinterpret_cast<const BYTE*>(row.data())));
  // The block is 6 bytes longer than the data count, as 4 gave 10 in the command table, so this
  // one would announce 32773.
  EXPECT_FALSE(WriteCharCodeDescPart1(C(), 65, 32767, kHeader));
  EXPECT_EQ(Data(), "");
  // 32751 and the 16 header bytes make exactly 32767, the largest block accepted.
  EXPECT_TRUE(WriteCharDescription(C(), 32751, 16, kHeader, reinterpret_cast<const BYTE*>(row.data())));
  EXPECT_EQ(Tokens(), "ESC(s32767W[32767 bytes]");
}

TEST_F(Writers, LineAttributesAreCached) {
  SetHPGLLineCap(C(), 2);
  SetHPGLLineCap(C(), 2);
  SetHPGLLineJoin(C(), 1);
  SetHPGLMiterLimit(C(), 0);  // nothing, cache unchanged
  EXPECT_EQ(pdev_.ctx.miterLimit, 10);
  SetHPGLMiterLimit(C(), 5);
  EXPECT_EQ(Tokens(), "ESC%0B LA1,2 LA2,1 LA3,5");
  SetOutputMode(C(), OUTPUT_PCL);  // the line attributes survive the switch
  SetHPGLLineCap(C(), 2);
  // The cached cap stops the call before it would switch back to HP-GL/2, so only the switch to
  // PCL shows.
  EXPECT_EQ(Tokens(), "ESC%0A");
  // The cap asked for next is the same 2, but without its valid bit the cached value no longer
  // counts and is sent again.
  pdev_.ctx.validBits = 0;  // a new page
  SetHPGLLineCap(C(), 2);
  EXPECT_EQ(Tokens(), "ESC%0B LA1,2");
}

TEST_F(Writers, PenAndFillCache) {
  SetOutputMode(C(), OUTPUT_HPGL);
  SetHPGLPen(C(), 1);
  SetHPGLPen(C(), 1);
  SetOutputMode(C(), OUTPUT_PCL);
  SetHPGLPen(C(), 1);  // the pen survives the switch: nothing, not even the switch
  EXPECT_EQ(Tokens(), "ESC%0B SP1 ESC%0A");
  SetHPGLFillType(C(), 5, 0);  // nothing written, but cached
  SetHPGLFillType(C(), 5, 0);
  SetHPGLFillType(C(), 21, 3);
  // The fixture's devmode starts zeroed, so emulation lacks the colour bit 0x8000 and the
  // monochrome path runs.
  SetHPGLFillType(C(), 1, 1);  // monochrome: screened vectors off too
  EXPECT_EQ(Tokens(), "ESC%0B FT21,3 FT SV");
}

TEST_F(Writers, PenColorClampsThePenOnEveryDevice) {
  dm_.emulation = 0x8002;  // colour
  // Pen 7 becomes pen 0. The colour has red in its low byte, so 0x0000FF is sent as 255,0,0.
  SetHPGLPenColor(C(), 7, 0x0000FF, 1);
  EXPECT_EQ(Tokens(), "ESC%0B PC0,255,0,0 SP0");
  EXPECT_EQ(pdev_.ctx.penColor[0], 0xFF);
  // The comparison uses the clamped pen, so 0 matches the 7 asked for before.
  SetHPGLPenColor(C(), 0, 0x0000FF, 1);  // cached
  EXPECT_EQ(Data(), "");
  dm_.emulation = 2;  // monochrome: white and black are plain pens
  // Drops the cached pen and colour but not outputMode: the printer stays in HP-GL/2, no switch is
  // written, and the bytes are read in that mode.
  pdev_.ctx.validBits = 0;
  SetHPGLPenColor(C(), 2, 0xFFFFFF, 1);
  SetHPGLPenColor(C(), 2, 0x000000, 1);
  EXPECT_EQ(Tokens(pcltok::Mode::Hpgl), "SP0 FT SV SP1");
}

// The width is dots * 25.4 / dpi, cut to three decimals and without a leading zero: 10 dots at 300
// dpi are 0.8466 and give .846. One dot at 600 or at 5080 dpi is expected as PW0.
TEST_F(Writers, PenWidthInMillimetres) {
  struct {
    LONG dpi, dots;
    const char* tokens;
  } cases[] = {{600, 1, "PW0"}, {300, 1, "PW.084"}, {300, 30, "PW2.540"}, {300, 10, "PW.846"}, {2540, 1, "PW.010"}, {5080, 1, "PW0"}};
  for (const auto& c : cases) {
    dm_.dm.dmPrintQuality = static_cast<SHORT>(c.dpi);
    // Each case must write afresh, whatever width the one before left in the cache.
    pdev_.ctx.validBits = 0;
    // Set by hand so that no mode switch comes before PW.
    pdev_.ctx.outputMode = OUTPUT_HPGL;
    SetHPGLPenWidth(C(), c.dots);
    EXPECT_EQ(Tokens(pcltok::Mode::Hpgl), c.tokens) << c.dpi << " " << c.dots;
  }
}

TEST_F(Writers, LineTypesAndLogicalOperations) {
  pdev_.ctx.outputMode = OUTPUT_HPGL;
  SetHPGLPenStyle(C(), 0);
  SetHPGLPenStyle(C(), 0);
  pdev_.ctx.lineTypeLength = 10;
  SetHPGLPenStyle(C(), 7);
  SetHPGLPenStyle(C(), 3);  // unknown: nothing, type kept
  EXPECT_EQ(pdev_.ctx.lineType, 7);
  SetLogicalOperator(C(), OUTPUT_HPGL, 17, TRUE);  // not a ROP2: nothing
  // ROP2 codes run from 1 to 16. 13 is R2_COPYPEN, whose three-operand form is the pattern copy
  // 0xF0, hence the 240 in MC1,240; the repeat is cached.
  SetLogicalOperator(C(), OUTPUT_HPGL, 13, TRUE);
  SetLogicalOperator(C(), OUTPUT_HPGL, 13, TRUE);
  EXPECT_EQ(Tokens(pcltok::Mode::Hpgl), "LT; LT8,5,1 MC1,240");
  pdev_.ctx.geometricLines = TRUE;
  pdev_.ctx.validBits = 0;
  // At 300 dpi the pattern length of 10 dots is 10 * 25.4 / 300 = 0.846 mm, which geometric lines
  // send in place of the 5 above.
  dm_.dm.dmPrintQuality = 300;
  SetHPGLPenStyle(C(), 7);
  EXPECT_EQ(Tokens(pcltok::Mode::Hpgl), "LT8,.846,1");
}

TEST_F(Writers, ForeColorClippingAndComments) {
  pdev_.ctx.outputMode = OUTPUT_HPGL;
  // The foreground colour is a PCL command, so the call leaves HP-GL/2 first. The bytes still
  // begin in HP-GL/2, hence the mode given to Tokens.
  SetPDLForeColor(C(), 0xFFFFFF);
  SetPDLForeColor(C(), 0xFFFFFF);
  EXPECT_EQ(Tokens(pcltok::Mode::Hpgl), "ESC%0A ESC*v1T");
  ClearHPGLClipping(C());  // no window set: nothing
  // The bit alone stands for a window that is set, so no window command has to be sent first.
  pdev_.ctx.validBits |= STATE_CLIPWINDOW;
  ClearHPGLClipping(C());
  EXPECT_EQ(Tokens(), "ESC%0B IW;");
  pdev_.ctx.validBits |= STATE_CLIPWINDOW;
  dm_.emulation = 0x4001;  // object output: the state goes, nothing is written
  ClearHPGLClipping(C());
  EXPECT_FALSE(pdev_.ctx.validBits & STATE_CLIPWINDOW);
  // Back to PCL by hand, so that an unwanted switch to HP-GL/2 would show in the check after the
  // level 0 comment.
  pdev_.ctx.outputMode = OUTPUT_PCL;
  WriteComment(C(), "DrvBitBlt");  // level 0: nothing, mode unchanged
  EXPECT_EQ(pdev_.ctx.outputMode, OUTPUT_PCL);
  pdev_.ctx.commentLevel = 1;
  WriteComment(C(), "DrvBitBlt");
  // Nothing was read since the IW; check, so this also shows that the object-output clear and the
  // level 0 comment wrote no bytes.
  EXPECT_EQ(Tokens(), "ESC%0B CO\"DrvBitBlt\"");
}

}  // namespace
