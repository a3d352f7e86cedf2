// Copies, orientation, duplex, collation and emulation of the settings API, and the
// layout words: N-up, sub-pages, booklet, covers, zoom, poster and sheet handling.
#include <iterator>

#include "ddi_internal.h"

using namespace ddi;

namespace {

// DMFlags bits of the layout.
constexpr DWORD kSubPageAdvance = 0x8;
constexpr DWORD kStartCornerMask = 0x30;
constexpr int kStartCornerShift = 4;
constexpr DWORD kDestPaperMask = 0xC0;
constexpr DWORD kSheetInsertion = 0x100;
constexpr DWORD kZoom = 0x20000;
constexpr DWORD kPoster = 0x40000;

// N-up byte.
constexpr BYTE kPagesMask = 0x3F;
// Bit 7 of the same byte that holds the page count in bits 0-5, so each setter has to mask its own
// part: 4 pages with a border is 0x84.
constexpr BYTE kPageBorder = 0x80;

// Cover words: bits 0-7 tray, bits 8-9 printing mode, bit 12 on.
constexpr WORD kCoverOn = 0x1000;
constexpr WORD kCoverTrayMask = 0x00FF;
constexpr WORD kCoverModeMask = 0x0300;

// EmulationFlags.
constexpr WORD kObjectOutput = 0x4000;
// The position in this table plus one is the emulation code of the API, so the order must stay as
// it is. For example, 0x8002 is fourth and has code 4. IsPostScript also counts on the last two
// entries having codes 9 and 10.
constexpr WORD kEmulationWords[] = {1, 2, 0x8001, 0x8002, 4, 0x8004, 8, 0x8008, 16, 0x8010};
constexpr LONG kEmulationUnknown = 11;

constexpr SHORT kDuplexNone = 0;

// Codes 9 and 10 come from the words 16 and 0x8010. The duplex functions ask this on each call, so
// their answer follows the emulation set at that moment.
bool IsPostScript(DriverDevmode* dm) {
  LONG e = DDIGetEmulation(dm);
  return e == 9 || e == 10;
}

// The value for a null devmode is chosen by the caller, because the flags differ there: zoom and
// poster give 0, sub-page advance and sheet insertion give 1.
LONG DmFlag(const DriverDevmode* dm, DWORD bit, LONG ifNull) { return dm ? ((dm->dmFlags & bit) ? 1 : 0) : ifNull; }

// Any non-zero value sets the bit. A caller that accepts nothing but 0 and 1 has to test that
// first, as DDISetSubP_Advance does.
LONG SetDmFlag(DriverDevmode* dm, DWORD bit, LONG on) {
  if (!dm) return 0;
  SetBits(dm->dmFlags, bit, on != 0);
  return 1;
}

// Returns a pointer to member, so that one set of helpers serves both cover words and the two
// covers cannot drift apart in layout or checks.
WORD DriverDevmode::*CoverWord(bool front) { return front ? &DriverDevmode::frontCover : &DriverDevmode::backCover; }

// A null devmode gives -1, which keeps it apart from a cover that is off.
LONG GetCover(const DriverDevmode* dm, bool front) { return dm ? ((dm->*CoverWord(front) & kCoverOn) ? 1 : 0) : -1; }

LONG SetCover(DriverDevmode* dm, bool front, LONG on) {
  if (!dm || (on != 0 && on != 1)) return 0;
  SetBits(dm->*CoverWord(front), kCoverOn, on == 1);
  return 1;
}

LONG GetCoverSource(const DriverDevmode* dm, bool front) { return dm ? LONG(dm->*CoverWord(front) & kCoverTrayMask) : -1; }

// There is no null test of its own here, so the range check has to refuse a null devmode before
// the word is reached.
LONG SetCoverSource(DriverDevmode* dm, bool front, LONG tray) {
  // The tray has eight bits in the word: a tray beyond them cannot be named there.
  if (!InRange(tray, Count(dm, SECT_TRAY_ID)) || tray > kCoverTrayMask) return 0;
  WORD& w = dm->*CoverWord(front);
  // Replaces the low byte alone. With 0x1203 and tray 5 the word becomes 0x1205, so the on bit and
  // printing mode 2 survive.
  w = WORD((w & ~kCoverTrayMask) | WORD(tray));
  return 1;
}

LONG GetCoverPrinting(const DriverDevmode* dm, bool front) {
  if (!dm) return -1;
  // Bit 12, the on bit, lands on bit 4 after the shift and is masked away: 0x1200 gives 0x12, then
  // 2. The other high bits stay in the value, so a word with one of them set, or with mode 3,
  // reads as -1.
  LONG mode = ((dm->*CoverWord(front)) >> 8) & ~(kCoverOn >> 8);
  return mode <= 2 ? mode : -1;
}

// The limit of 2 keeps the shifted value inside bits 8-9, so it cannot spill into the on bit or
// the tray.
LONG SetCoverPrinting(DriverDevmode* dm, bool front, LONG mode) {
  if (!dm || mode < 0 || mode > 2) return 0;
  WORD& w = dm->*CoverWord(front);
  w = WORD((w & ~kCoverModeMask) | WORD(mode << 8));
  return 1;
}

// The cast to WORD undoes the sign of the stored SHORT: 40000 is kept as -25536 and reads back as
// 40000. The index is not checked, and the callers pass 0 to 4.
LONG GetMargin(const DriverDevmode* dm, int i) { return dm ? LONG(WORD(dm->nupMargins[i])) : 1; }

LONG SetMargin(DriverDevmode* dm, int i, LONG value) {
  if (!dm) return 0;
  dm->nupMargins[i] = SHORT(WORD(value));
  return 1;
}

}  // namespace

LONG DDIGetCopies(DriverDevmode* dm) { return dm ? dm->dm.dmCopies : 1; }

// Zero and negative counts are refused and the old count stays.
LONG DDISetCopies(DriverDevmode* dm, SHORT copies) {
  if (!dm || copies <= 0) return 0;
  dm->dm.dmCopies = copies;
  return 1;
}

LONG DM2DDI_Orient(DriverDevmode* dm) {
  if (!dm) return 0;
  // Bit 0 of the variant gives 2 and landscape gives 1, so landscape with variant 3 is code 3. Bit
  // 1 of the variant does not count here.
  return 2 * (dm->orientVariant & 0x1) + (dm->dm.dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0);
}

LONG DDIGetPageOrient(DriverDevmode* dm) { return DM2DDI_Orient(dm); }

LONG DDISetPageOrient(DriverDevmode* dm, LONG code) {
  if (!dm) return 0;
  static constexpr struct {
    SHORT orientation;
    BYTE variant;
  } kCodes[] = {{DMORIENT_PORTRAIT, 0}, {DMORIENT_LANDSCAPE, 2}, {DMORIENT_PORTRAIT, 1}, {DMORIENT_LANDSCAPE, 3}};
  // An unknown code still changes the devmode: it resets to plain portrait and then returns 0, so
  // a 0 here does not mean that nothing happened.
  bool known = code >= 0 && code <= 3;
  dm->dm.dmOrientation = known ? kCodes[code].orientation : SHORT(DMORIENT_PORTRAIT);
  dm->orientVariant = known ? kCodes[code].variant : 0;
  return known ? 1 : 0;
}

// Takes the duplex value as a parameter, so a value other than the one stored in the devmode can
// be translated too. Values outside 0 to 3 give 0.
LONG DM2DDI_Duplex(DriverDevmode* dm, SHORT duplex) {
  if (!dm || duplex < 0 || duplex > 3) return 0;
  // PostScript numbers the two bindings the other way round.
  if (duplex >= 2 && IsPostScript(dm)) return duplex == 2 ? 3 : 2;
  return duplex;
}

LONG DDIGetDuplexMode(DriverDevmode* dm) { return dm ? DM2DDI_Duplex(dm, dm->dm.dmDuplex) : 0; }

// Returns the code itself on success and -1 on refusal, since 0 is a valid code here.
LONG DDISetDuplexMode(DriverDevmode* dm, LONG code) {
  if (!dm || code < 0 || code > 3) return -1;
  SHORT value = SHORT(code);
  // The same swap as in DM2DDI_Duplex, so a code survives the round trip: under PostScript code 2
  // is stored as 3 and read back as 2. If the emulation changes in between, the stored value stays
  // and the code read back is the other binding.
  if (code >= 2 && IsPostScript(dm)) value = code == 2 ? 3 : 2;
  // Code 0 also withdraws the DM_DUPLEX bit, so the public field no longer counts as set; codes 1
  // to 3 claim it.
  SetBits(dm->dm.dmFields, DWORD(DM_DUPLEX), code != 0);
  dm->dm.dmDuplex = code == 0 ? kDuplexNone : value;
  return code;
}

LONG DDIGetCollateMode(DriverDevmode* dm) { return dm ? dm->dm.dmCollate : 0; }

LONG DDISetCollateMode(DriverDevmode* dm, LONG value) {
  // Without DM_COLLATE in dmFields the setting is refused with 0. That is also the result of
  // switching collation off, so the caller cannot tell the two apart by the result.
  if (!dm || !(dm->dm.dmFields & DM_COLLATE)) return 0;
  if (value != 0 && value != 1) return -1;
  dm->dm.dmCollate = SHORT(value);
  return value;
}

LONG DDIGetEmulation(DriverDevmode* dm) {
  if (!dm) return 4;
  // The object output bit is independent of the emulation and must go before the lookup: 0x4010
  // becomes 16, the ninth entry, and gives code 9.
  LONG i = IndexIn(kEmulationWords, WORD(dm->emulation & ~kObjectOutput));
  return i < 0 ? kEmulationUnknown : i + 1;
}

LONG DDISetEmulation(DriverDevmode* dm, LONG code) {
  WORD c = WORD(code);
  if (!dm || c < 1 || c > std::size(kEmulationWords)) return 0;
  // The object output bit is carried over from the old word, so changing the emulation does not
  // switch it.
  dm->emulation = WORD(kEmulationWords[c - 1] | (dm->emulation & kObjectOutput));
  return 1;
}

LONG DDIGetPagesPerSheet(DriverDevmode* dm) { return dm ? dm->nup & kPagesMask : 1; }

LONG DDISetPagesPerSheet(DriverDevmode* dm, LONG pages) {
  // All these counts fit in the six bits of kPagesMask; a larger one added here must not exceed
  // 63.
  static constexpr LONG kAccepted[] = {1, 2, 4, 6, 8, 9, 16};
  if (!dm || IndexIn(kAccepted, pages) < 0) return 0;
  dm->nup = BYTE((dm->nup & ~kPagesMask) | BYTE(pages));
  return 1;
}

LONG DDIGetPageBorder(DriverDevmode* dm) { return dm && (dm->nup & kPageBorder) ? 1 : 0; }

LONG DDISetPageBorder(DriverDevmode* dm, LONG on) {
  if (!dm) return 0;
  SetBits(dm->nup, kPageBorder, on != 0);
  return 1;
}

LONG DDIGetNUP_LMargin(DriverDevmode* dm) { return GetMargin(dm, 0); }
LONG DDIGetNUP_RMargin(DriverDevmode* dm) { return GetMargin(dm, 1); }
LONG DDIGetNUP_TMargin(DriverDevmode* dm) { return GetMargin(dm, 2); }
LONG DDIGetNUP_BMargin(DriverDevmode* dm) { return GetMargin(dm, 3); }
LONG DDIGetNUP_CMargin(DriverDevmode* dm) { return GetMargin(dm, 4); }
LONG DDISetNUP_LMargin(DriverDevmode* dm, LONG value) { return SetMargin(dm, 0, value); }
LONG DDISetNUP_RMargin(DriverDevmode* dm, LONG value) { return SetMargin(dm, 1, value); }
LONG DDISetNUP_TMargin(DriverDevmode* dm, LONG value) { return SetMargin(dm, 2, value); }
LONG DDISetNUP_BMargin(DriverDevmode* dm, LONG value) { return SetMargin(dm, 3, value); }
LONG DDISetNUP_CMargin(DriverDevmode* dm, LONG value) { return SetMargin(dm, 4, value); }

LONG DDIGetSubP_StartCorner(DriverDevmode* dm) {
  return dm ? LONG((dm->dmFlags & kStartCornerMask) >> kStartCornerShift) : 1;
}

LONG DDISetSubP_StartCorner(DriverDevmode* dm, LONG corner) {
  if (!dm || corner < 0 || corner > 3) return 0;
  // The corner fills bits 4-5, so corner 2 becomes 0x20. The range check keeps it out of the
  // destination-paper bits just above.
  dm->dmFlags = (dm->dmFlags & ~kStartCornerMask) | (DWORD(corner) << kStartCornerShift);
  return 1;
}

LONG DDIGetSubP_Advance(DriverDevmode* dm) { return DmFlag(dm, kSubPageAdvance, 1); }

LONG DDISetSubP_Advance(DriverDevmode* dm, LONG advance) {
  if (advance != 0 && advance != 1) return 0;
  return SetDmFlag(dm, kSubPageAdvance, advance);
}

LONG DDIGetSheetInsertion(DriverDevmode* dm) { return DmFlag(dm, kSheetInsertion, 1); }
LONG DDISetSheetInsertion(DriverDevmode* dm, LONG on) { return SetDmFlag(dm, kSheetInsertion, on); }

LONG DDIGetBookletMode(DriverDevmode* dm) {
  if (!dm) return 0;
  // The mode lives in the low byte alone. The setter keeps the high byte, and a stored mode above
  // 4 reads as -1.
  LONG mode = dm->bookletMode & 0xFF;
  return mode <= 4 ? mode : -1;
}

LONG DDISetBookletMode(DriverDevmode* dm, LONG mode) {
  if (!dm || mode < 0 || mode > 4) return 0;
  dm->bookletMode = WORD((dm->bookletMode & 0xFF00) | WORD(mode));
  return 1;
}

LONG DDIGetBookletPaperID(DriverDevmode* dm) { return dm ? LONG(dm->bookletPaperId) : 0; }

LONG DDISetBookletPaperID(DriverDevmode* dm, LONG id) {
  if (!dm) return 0;
  dm->bookletPaperId = WORD(id);
  return 1;
}

// Destination-paper mode and its DMFlags bits, in the same pairing both ways.
static constexpr DWORD kDestPaperBits[] = {0, 0x80, 0x40, 0xC0};

LONG DDIGetDestPaper(DriverDevmode* dm) {
  if (!dm) return 0;
  // The mask leaves four possible patterns and the table holds them all, so the lookup finds each.
  // For example, 0x80 is mode 1 and 0x40 is mode 2.
  return IndexIn(kDestPaperBits, dm->dmFlags & kDestPaperMask);
}

LONG DDISetDestPaper(DriverDevmode* dm, LONG mode) {
  if (!dm || mode < 0 || mode > 3) return 0;
  dm->dmFlags = (dm->dmFlags & ~kDestPaperMask) | kDestPaperBits[mode];
  return 1;
}

LONG DDIGetOutputPapersize(DriverDevmode* dm) { return dm ? dm->outputPaperSize : 0; }

LONG DDISetOutputPapersize(DriverDevmode* dm, LONG value) {
  if (!dm) return 0;
  // Keeps the low byte alone, so 300 would be stored as 44.
  dm->outputPaperSize = BYTE(value);
  return 1;
}

LONG DDIGetZoom(DriverDevmode* dm) { return DmFlag(dm, kZoom, 0); }
LONG DDISetZoom(DriverDevmode* dm, LONG on) { return SetDmFlag(dm, kZoom, on); }

LONG DDIGetZoomPercent(DriverDevmode* dm) { return dm ? dm->zoomPercent : 0; }

// Stores the percent without a range check and leaves the zoom flag alone; DDISetZoom switches
// that separately.
LONG DDISetZoomPercent(DriverDevmode* dm, LONG percent) {
  if (!dm) return 0;
  dm->zoomPercent = SHORT(WORD(percent));
  return 1;
}

LONG DDIGetPoster(DriverDevmode* dm) { return DmFlag(dm, kPoster, 0); }
LONG DDISetPoster(DriverDevmode* dm, LONG on) { return SetDmFlag(dm, kPoster, on); }

LONG DDIGetFrontCover(DriverDevmode* dm) { return GetCover(dm, true); }
LONG DDISetFrontCover(DriverDevmode* dm, LONG on) { return SetCover(dm, true, on); }
LONG DDIGetBackCover(DriverDevmode* dm) { return GetCover(dm, false); }
LONG DDISetBackCover(DriverDevmode* dm, LONG on) { return SetCover(dm, false, on); }
LONG DDIGetFrontCoverSource(DriverDevmode* dm) { return GetCoverSource(dm, true); }
LONG DDISetFrontCoverSource(DriverDevmode* dm, LONG tray) { return SetCoverSource(dm, true, tray); }
LONG DDIGetBackCoverSource(DriverDevmode* dm) { return GetCoverSource(dm, false); }
LONG DDISetBackCoverSource(DriverDevmode* dm, LONG tray) { return SetCoverSource(dm, false, tray); }
LONG DDIGetFrontCoverPrinting(DriverDevmode* dm) { return GetCoverPrinting(dm, true); }
LONG DDISetFrontCoverPrinting(DriverDevmode* dm, LONG mode) { return SetCoverPrinting(dm, true, mode); }
LONG DDIGetBackCoverPrinting(DriverDevmode* dm) { return GetCoverPrinting(dm, false); }
LONG DDISetBackCoverPrinting(DriverDevmode* dm, LONG mode) { return SetCoverPrinting(dm, false, mode); }

LONG DDIGetPaperSourceControl(DriverDevmode* dm) {
  if (!dm) return -1;
  // A stored byte other than 0 or 1 is reported as -1, like a null devmode.
  return dm->paperSourceControl <= 1 ? dm->paperSourceControl : -1;
}

LONG DDISetPaperSourceControl(DriverDevmode* dm, LONG value) {
  if (!dm || (value != 0 && value != 1)) return 0;
  dm->paperSourceControl = BYTE(value);
  return 1;
}
