// Colour correction, fonts and output options of the settings API.
#include "ddi_internal.h"

using namespace ddi;

namespace {

// What byte 1 of a colour-correction record holds (low four bits of its flag word).
constexpr WORD kAlgColour = 0x0A;
constexpr WORD kAlgMonoHalftone = 0x05;
constexpr WORD kAlgPrinterDither = 0x06;
constexpr WORD kAlgKindMask = 0x000F;

constexpr WORD kColourDevice = 0x8000;
constexpr LONG kMaxColourAlgorithm = 4;
constexpr LONG kMaxCCType = 7;
constexpr LONG kNeutral = 100;  // lightness and saturation are stored plus 100
constexpr LONG kMaxGamma = 4000;
constexpr LONG kMaxHalftonePattern = 15;
constexpr LONG kFontMappingIds = 6;

// OutputFlags.
constexpr BYTE kOutputCapsMask = 0x03;
constexpr BYTE kTextClipping = 0x04;

// DMFlags.
constexpr DWORD kApplyInApps = 0x1;
constexpr DWORD kApplyInPrinters = 0x2;
constexpr DWORD kPrinterDithering = 0x200;
constexpr DWORD kLoadBalance = 0x400000;
constexpr DWORD kLoadBalanceParts = 0x80000 | 0x100000 | 0x200000;

// Decides how the mapOrType byte of a colour record is read: an index into the colour-map list
// when the configuration has one, a correction type when it has none.
bool HasColorMaps(const DriverDevmode* dm) { return Count(dm, SECT_COLORMAP_NAME) > 0; }

// Writes the number and its kind together, because the same number means something else under
// another kind. The upper twelve bits of the flag word survive: 0x1235 with kind 0x0A becomes
// 0x123A.
void SetAlgorithm(DRVCC_ENTRY* e, LONG value, WORD kind) {
  e->algorithm = BYTE(value);
  e->algorithmKind = WORD((e->algorithmKind & ~kAlgKindMask) | kind);
}

// Index of the first word of a section equal to value; -1 when none.
LONG FindWord(const DriverDevmode* dm, DWORD section, LONG value) {
  // Without a configuration Count answers 0, so the loop is skipped and the result is -1.
  LONG n = Count(dm, section);
  for (LONG i = 0; i < n; ++i) {
    WORD w;
    // An entry that cannot be read is passed over. The comparison is made in LONG, so a negative
    // value or one above 0xFFFF matches nothing.
    if (WordAt(dm, section, i, &w) && LONG(w) == value) return i;
  }
  return -1;
}

// value is allowed by a list whose display names are given and whose ids are words:
// any value when the list is empty, else one of its ids.
bool ListAllows(const DriverDevmode* dm, DWORD nameSection, DWORD idSection, LONG value) {
  // Emptiness is judged by the names and membership by the ids, so a list with names but no
  // readable ids refuses any value.
  return Count(dm, nameSection) == 0 || FindWord(dm, idSection, value) >= 0;
}

// Returns a copy of the flags, since the block is unlocked again when c goes out of scope. A null
// devmode and a missing configuration both read as no flags set.
DWORD CfgFlagWord(const DriverDevmode* dm) {
  DevCfg c(dm);
  return c ? c.hdr().flags : 0;
}

// The member pointer selects lightness or saturation, so both share one conversion: a stored 130
// reads as 30. An unknown class answers 0, which a caller cannot tell from neutral. The const_cast
// only satisfies CCRecord; nothing is written here.
LONG ShiftedByte(const DriverDevmode* dm, LONG ccClass, BYTE DRVCC_ENTRY::*field) {
  const DRVCC_ENTRY* e = CCRecord(const_cast<DriverDevmode*>(dm), ccClass);
  return e ? LONG(e->*field) - kNeutral : 0;
}

LONG SetShiftedByte(DriverDevmode* dm, LONG ccClass, BYTE DRVCC_ENTRY::*field, LONG value) {
  DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  // The range check comes before the narrowing store: -100 to 100 becomes 0 to 200, which fits the
  // byte.
  if (!e || value < -kNeutral || value > kNeutral) return 0;
  e->*field = BYTE(value + kNeutral);
  return 1;
}

}  // namespace

// ---- Fonts and output options ----

LONG DDIGetFontMapping(DriverDevmode* dm) {
  if (!dm) return -1;
  // A stored id outside 0-5 is reported as 0; the field itself is left as it is.
  return dm->fontMapping < kFontMappingIds ? dm->fontMapping : 0;
}

LONG DDISetFontMapping(DriverDevmode* dm, LONG id) {
  if (!dm || id < 0 || id >= kFontMappingIds) return 0;
  // Even an id in the fixed range is refused when the configuration lists font mappings and this
  // one is not among them.
  if (!ListAllows(dm, SECT_FONTMAP_NAME, SECT_FONTMAP_ID, id)) return 0;
  dm->fontMapping = BYTE(id);
  return 1;
}

LONG DDIGetFontMappingIndex(DriverDevmode* dm) {
  if (!dm) return -1;
  // Answers a position in the id list, not the id: with ids 0, 3, 5 and a stored 3 the result is
  // 1. The raw field is searched, and an id missing from the list gives -1.
  return FindWord(dm, SECT_FONTMAP_ID, dm->fontMapping);
}

LONG DDISetFontMappingByIndex(DriverDevmode* dm, LONG index) {
  WORD id;
  if (!WordAt(dm, SECT_FONTMAP_ID, index, &id)) return 0;
  dm->fontMapping = BYTE(id);
  return 1;
}

LONG DDIGetTTDownloadMethod(DriverDevmode* dm) { return dm ? dm->ttDownloadMethod : -1; }

LONG DDISetTTDownloadMethod(DriverDevmode* dm, LONG method) {
  // A null devmode or a method other than 0 and 1 answers -1, while a method the configuration
  // does not list answers 0. Callers should compare the result with 1 instead of testing for
  // nonzero.
  if (!dm || (method != 0 && method != 1)) return -1;
  if (!ListAllows(dm, SECT_DLMETHOD_NAME, SECT_DLMETHOD_ID, method)) return 0;
  dm->ttDownloadMethod = BYTE(method);
  return 1;
}

LONG DDIGetHideROMFontsFlag(DriverDevmode* dm) { return (CfgFlagWord(dm) & CFG_HIDE_ROM_FONTS) ? 1 : 0; }

LONG DDISetHideROMFontsFlag(DriverDevmode* dm, LONG on) {
  DevCfg c(dm);
  if (!c || (on != 0 && on != 1)) return 0;
  // The flag lives in the configuration block, not in the devmode, so each devmode holding the
  // same handle sees the change. The cast gives SetBits both arguments in one type, as its single
  // template parameter requires.
  SetBits(c.cfg()->hdr.flags, DWORD(CFG_HIDE_ROM_FONTS), on == 1);
  return 1;
}

LONG DDIGetTextClipping(DriverDevmode* dm) { return dm && (dm->outputFlags & kTextClipping) ? 1 : 0; }

LONG DDISetTextClipping(DriverDevmode* dm, LONG on) {
  if (!dm) return 0;
  // Any nonzero value switches clipping on, unlike the setters that accept just 0 and 1.
  SetBits(dm->outputFlags, kTextClipping, on != 0);
  return 1;
}

// Output capability codes and the OutputFlags bits 0-1 they stand for.
static constexpr BYTE kCapsBits[] = {0, 2, 3, 1};

LONG DDIGetOutputCaps(DriverDevmode* dm) {
  if (!dm) return 0;
  // The table is read backwards: bits 3 are found at position 2, so the code is 2. All four bit
  // patterns occur in it, so -1 cannot come out.
  return IndexIn(kCapsBits, BYTE(dm->outputFlags & kOutputCapsMask));
}

LONG DDISetOutputCaps(DriverDevmode* dm, LONG code) {
  if (!dm) return 0;
  // Code 0 clears bits 0-1 and keeps the rest of the byte, while 1-3 replace the byte. A caller
  // that wants both must therefore set text clipping after the output capability.
  if (code == 0)
    dm->outputFlags &= BYTE(~kOutputCapsMask);
  else if (code >= 1 && code <= 3)
    dm->outputFlags = kCapsBits[code];  // the whole byte: text clipping goes too
  return 1;
}

LONG DDIGetApplyVisibility(DriverDevmode* dm, LONG which) {
  if (!dm) return -1;
  // Zero selects the application flag; any other value selects the printer flag.
  return (dm->dmFlags & (which == 0 ? kApplyInApps : kApplyInPrinters)) ? 1 : 0;
}

LONG DDIGetLoadBalanceFlag(DriverDevmode* dm, DWORD bit) {
  if (!dm) return -1;
  bool balanced = (dm->dmFlags & kLoadBalance) != 0;
  // The main bit is tested first, so a mask holding it together with part bits answers for load
  // balancing as a whole.
  if (bit & kLoadBalance) return balanced ? 1 : 0;
  // A part counts only while load balancing itself is on: flags 0x480000 answer 1 for 0x80000, but
  // flags 0x80000 alone answer 0.
  if (bit & kLoadBalanceParts) return balanced && (dm->dmFlags & bit & kLoadBalanceParts) ? 1 : 0;
  return -1;
}

LONG DDISetLoadBalanceFlag(DriverDevmode* dm, DWORD bit, LONG value) {
  // The parts can be changed only while load balancing is on, and the main bit itself cannot be
  // changed through this setter.
  if (!dm || !(dm->dmFlags & kLoadBalance) || (value != 0 && value != 1)) return 0;
  // Exactly one part per call; a combination of part bits is refused.
  if (bit != 0x80000 && bit != 0x100000 && bit != 0x200000) return 0;
  SetBits(dm->dmFlags, bit, value == 1);
  return 1;
}

// ---- Colour correction ----

LONG DDIGetCCType(DriverDevmode* dm, LONG ccClass) {
  const DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  // Counterpart of DDIGetColorMapIndex: for a valid class one of the two answers the byte and the
  // other -1, depending on whether colour maps are listed.
  if (!e || HasColorMaps(dm)) return -1;
  return e->mapOrType;
}

LONG DDISetCCType(DriverDevmode* dm, LONG ccClass, LONG type) {
  // Answers -1 when the byte belongs to the colour maps, before the class and type are checked;
  // bad arguments answer 0.
  if (HasColorMaps(dm)) return -1;
  DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  if (!e || type < 0 || type > kMaxCCType) return 0;
  e->mapOrType = BYTE(type);
  return 1;
}

LONG DDIGetColorMapIndex(DriverDevmode* dm, LONG ccClass) {
  const DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  if (!e || !HasColorMaps(dm)) return -1;
  return e->mapOrType;
}

LONG DDISetColorMapByIndex(DriverDevmode* dm, LONG ccClass, LONG index) {
  DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  // An empty list has no valid index, so no separate test for colour maps is needed. The 0xFF
  // limit keeps the index within the one-byte field.
  if (!e || !InRange(index, Count(dm, SECT_COLORMAP_NAME)) || index > 0xFF) return 0;
  e->mapOrType = BYTE(index);
  return 1;
}

LONG DDIGetCCRendAlg(DriverDevmode* dm, LONG ccClass) {
  const DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  // Reports the number without its kind, so 3 may be a colour algorithm, a mono halftone or a
  // printer dither.
  return e ? e->algorithm : -1;
}

LONG DDISetCCRendAlg(DriverDevmode* dm, LONG ccClass, LONG value) {
  DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  if (!e) return 0;
  // The top bit of the emulation word decides what value means. Without it the device is treated
  // as monochrome and value is an index into the mono dither list, with that function's own
  // limits.
  if (!(dm->emulation & kColourDevice)) return DDISetMonoHTIndex(dm, ccClass, value);
  if (value < 0 || value > kMaxColourAlgorithm) return 0;
  SetAlgorithm(e, value, kAlgColour);
  return 1;
}

LONG DDISetMonoHTIndex(DriverDevmode* dm, LONG ccClass, LONG index) {
  DRVCC_ENTRY* e = CCRecord(dm, ccClass);
  if (!e) return 0;
  LONG n = Count(dm, SECT_MONODITHER_ID);
  // With no mono dithers listed, index 0 alone is still accepted; with three listed, 0 to 2 are.
  if (!(InRange(index, n) || (n == 0 && index == 0)) || index > 0xFF) return 0;
  SetAlgorithm(e, index, kAlgMonoHalftone);
  return 1;
}

LONG DDISetCCRendAlgByIndex(DriverDevmode* dm, LONG selector, LONG index) {
  static constexpr LONG kClassOf[] = {DDI_CC_ALL, DDI_CC_TEXT, DDI_CC_GRAPHICS, DDI_CC_IMAGES};
  // The selector is the keyword number itself. This check must precede the subtraction below,
  // which turns it into an index of the four-entry class table.
  if (selector < LONG(DDI_PRNDITHER_ALL) || selector > LONG(DDI_PRNDITHER_IMAGES)) return 0;
  DRVCC_ENTRY* e = CCRecord(dm, kClassOf[selector - DDI_PRNDITHER_ALL]);
  if (!e || !InRange(index, Count(dm, SECT_PRNDITHER_NAME)) || index > 0xFF) return 0;
  SetAlgorithm(e, index, kAlgPrinterDither);
  return 1;
}

LONG DDIGetCCLightness(DriverDevmode* dm, LONG ccClass) { return ShiftedByte(dm, ccClass, &DRVCC_ENTRY::lightness); }
LONG DDISetCCLightness(DriverDevmode* dm, LONG ccClass, LONG value) {
  return SetShiftedByte(dm, ccClass, &DRVCC_ENTRY::lightness, value);
}
LONG DDIGetCCSaturation(DriverDevmode* dm, LONG ccClass) {
  return ShiftedByte(dm, ccClass, &DRVCC_ENTRY::saturation);
}
LONG DDISetCCSaturation(DriverDevmode* dm, LONG ccClass, LONG value) {
  return SetShiftedByte(dm, ccClass, &DRVCC_ENTRY::saturation, value);
}

LONG DDIGetColorSpaceIndex(DriverDevmode* dm) {
  const DRVCC_ENTRY* e = CCRecord(dm, DDI_CC_ALL);
  // One record is enough to read, because DDISetColorSpaceByIndex writes the same index to all of
  // them.
  if (!e || Count(dm, SECT_COLORSPACE_NAME) == 0) return -1;
  return e->colorSpace;
}

LONG DDISetColorSpaceByIndex(DriverDevmode* dm, LONG index) {
  if (!dm || !InRange(index, Count(dm, SECT_COLORSPACE_NAME)) || index > 0xFF) return 0;
  for (DRVCC_ENTRY& e : dm->cc) e.colorSpace = BYTE(index);
  return 1;
}

LONG DDIGetGrayscaleColorMapIndex(DriverDevmode* dm) {
  LONG n = Count(dm, SECT_COLORMAP_GRAY);
  for (LONG i = 0; i < n; ++i) {
    WORD gray;
    // Each word marks whether the colour map at that position is a gray one, and the first marked
    // position is the answer: words 0, 0, 1 give 2.
    if (WordAt(dm, SECT_COLORMAP_GRAY, i, &gray) && gray) return i;
  }
  return -1;
}

LONG DDIGetPreset(DriverDevmode* dm) { return dm ? LONG(dm->colorPreset) : -1; }

LONG DDISetPreset(DriverDevmode* dm, LONG preset) {
  if (!dm) return 0;
  // Stored unchecked; the cast back in DDIGetPreset restores the same number, negative ones
  // included.
  dm->colorPreset = DWORD(preset);
  return 1;
}

LONG DDIGetCCGamma(DriverDevmode* dm) { return dm ? dm->gamma : -1; }

LONG DDISetCCGamma(DriverDevmode* dm, LONG gamma) {
  // The upper limit of 4000 also keeps the value inside the signed 16-bit field.
  if (!dm || gamma < 0 || gamma > kMaxGamma) return 0;
  dm->gamma = SHORT(gamma);
  return 1;
}

LONG DDIGetCC_Mode(DriverDevmode* dm) { return dm ? dm->ccMode : -1; }

LONG DDISetCC_Mode(DriverDevmode* dm, LONG mode) {
  if (!dm || (mode != 0 && mode != 1)) return 0;
  dm->ccMode = WORD(mode);
  return 1;
}

// A null devmode answers 0 here, which is also a valid stored size.
LONG DDIGetHalftonePattern(DriverDevmode* dm) { return dm ? LONG(dm->htPatternSize) : 0; }

LONG DDISetHalftonePattern(DriverDevmode* dm, LONG size) {
  if (!dm || size < 0 || size > kMaxHalftonePattern) return 0;
  dm->htPatternSize = DWORD(size);
  return 1;
}

LONG DDIGetMonoDitherOptions(DriverDevmode* dm) {
  DWORD f = CfgFlagWord(dm) & (CFG_PRINTER_DITHERS | CFG_DRIVER_DITHERS);
  // Answers 1 for printer dithers alone and 2 for printer and driver dithers. Driver dithers
  // alone, neither kind, or no configuration all give 0.
  if (f == CFG_PRINTER_DITHERS) return 1;
  if (f == (CFG_PRINTER_DITHERS | CFG_DRIVER_DITHERS)) return 2;
  return 0;
}

LONG DDIGetMonoDitherDefault(DriverDevmode* dm) { return (CfgFlagWord(dm) & CFG_PRINTER_DITHER_DEFAULT) ? 1 : 0; }

LONG DDIGetMonoDitherCurrent(DriverDevmode* dm) { return dm && (dm->dmFlags & kPrinterDithering) ? 1 : 0; }

LONG DDISetMonoDitherCurrent(DriverDevmode* dm, LONG value) {
  DevCfg c(dm);
  if (!c || (value != 0 && value != 1)) return 0;
  DWORD f = c.hdr().flags;
  // A kind of dithering that the configuration does not offer leaves the flag as it was, and the
  // answer is still 1. Read DDIGetMonoDitherCurrent to learn what is in force.
  if (value == 1 && (f & CFG_PRINTER_DITHERS)) dm->dmFlags |= kPrinterDithering;
  if (value == 0 && (f & CFG_DRIVER_DITHERS)) dm->dmFlags &= ~kPrinterDithering;
  return 1;
}
