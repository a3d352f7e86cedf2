// Section readers over the cached configuration. Every reader locks the configuration
// and the one section it reads for the duration of the call, and reads only inside the
// bytes the section holds: records and texts that do not lie wholly inside fail.
#include <settings/devinfo.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr DWORD kDimsRecordSize = 28;  // seven 32-bit values per orientation
constexpr DWORD kPixEntrySize = 8;     // width and height
constexpr DWORD kDpiEntrySize = 8;
// Paper sizes are held in 1/720 inch; the conversions to pixels and to tenths of a millimetre
// divide by this.
constexpr LONG kUnitsPerInch = 720;

// One paper-geometry record.
struct DimsRecord {
  LONG width, length, feed, left, top, imgWidth, imgLength;
};
// DimsOf copies sizeof(DimsRecord) bytes from a record requested as kDimsRecordSize bytes, so the
// two must agree or the copy would leave the checked range.
static_assert(sizeof(DimsRecord) == kDimsRecordSize);

// Copied bytewise because a record may start at any offset, where a direct LONG read could be
// misaligned.
LONG ReadLong(const BYTE* p) {
  LONG v;
  memcpy(&v, p, sizeof v);
  return v;
}

WORD ReadWord(const BYTE* p) {
  WORD v;
  memcpy(&v, p, sizeof v);
  return v;
}

// The decimal value of the leading digits of a wide slot (bounded by the slot).
DWORD LeadingNumber(const BYTE* slot, DWORD bytes) {
  DWORD v = 0;
  // Needs a whole character within the slot, so an odd last byte is ignored. "260A" gives 260, and
  // a slot that does not start with a digit gives 0.
  for (DWORD i = 0; i + sizeof(WCHAR) <= bytes; i += sizeof(WCHAR)) {
    WCHAR c;
    memcpy(&c, slot + i, sizeof c);
    if (c < u'0' || c > u'9') break;
    v = v * 10 + DWORD(c - u'0');
  }
  return v;
}

// Copies an ANSI text of at most srcBytes (terminated or not) into buf: at most
// size - 1 characters and a terminator. Returns the number copied.
DWORD CopyAnsi(char* buf, DWORD size, const BYTE* src, DWORD srcBytes) {
  // With size 5 the text ABCDEFG becomes ABCD and the result is 4. A text that has no terminator
  // ends at srcBytes.
  if (!buf || size == 0) return 0;
  DWORD n = 0;
  while (n < srcBytes && src[n] && n + 1 < size) {
    buf[n] = static_cast<char>(src[n]);
    ++n;
  }
  buf[n] = 0;
  return n;
}

DWORD AnsiLen(const BYTE* src, DWORD bytes) {
  DWORD n = 0;
  while (n < bytes && src[n]) ++n;
  return n;
}

// Select code of entry index of a wide value section.
DWORD SelectCode(DriverDevmode* dm, DWORD section, DWORD index) {
  // A failed lock, an index out of range and a slot without digits all give 0, which callers
  // cannot tell from a stored 0.
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView v(lock.cfg(), section);
  const BYTE* e = index < v.count() ? v.Entry(index) : nullptr;
  return e ? LeadingNumber(e, v.entrySize()) : 0;
}

// 16-bit entry index of a section, or a fallback.
WORD WordEntry(DriverDevmode* dm, DWORD section, DWORD index, WORD fallback) {
  CfgLock lock(dm);
  if (!lock) return fallback;
  SectionView v(lock.cfg(), section);
  // The size test comes before ReadWord, which takes two bytes whatever the entry size is.
  if (index >= v.count() || v.entrySize() < sizeof(WORD)) return fallback;
  const BYTE* e = v.Entry(index);
  return e ? ReadWord(e) : fallback;
}

// Index of the first 16-bit entry equal to id, else 0.
WORD FindWord(DriverDevmode* dm, DWORD section, WORD id) {
  // The result 0 stands for a match in the first entry as well as for no match or no
  // configuration, so an unknown id ends up at the first entry.
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView v(lock.cfg(), section);
  if (v.entrySize() < sizeof(WORD)) return 0;
  // The index is returned as a WORD, so the search ends at 0xFFFF instead of wrapping round.
  for (DWORD i = 0; i < v.count() && i <= 0xFFFF; ++i) {
    const BYTE* e = v.Entry(i);
    if (!e) break;
    if (ReadWord(e) == id) return static_cast<WORD>(i);
  }
  return 0;
}

// The paper-geometry record of paper index in orientation o (0 portrait, 1 landscape).
bool DimsOf(const DeviceConfig* cfg, LONG index, int o, DimsRecord* out) {
  SectionView v(cfg, SECT_PAPER_DIMS);
  // Tested against the paper count and not the record count; otherwise a portrait request past the
  // last paper would land in the landscape records.
  if (index < 0 || DWORD(index) >= v.count()) return false;
  // All portrait records come first, then all landscape ones: with 10 papers, paper 3 is record 3
  // in portrait and record 13 in landscape.
  const BYTE* r = v.Record(DWORD(index) + (o ? v.count() : 0), kDimsRecordSize);
  if (!r) return false;
  memcpy(out, r, sizeof *out);
  return true;
}

// A paper index names a paper of the geometry section; the custom paper is one of them
// even when the devmode gives its size.
bool IsPaperIndex(const DeviceConfig* cfg, LONG index) {
  return index >= 0 && DWORD(index) < cfg->sect[SECT_PAPER_DIMS].count;
}

// A negative index is never the custom paper, whatever the header holds.
bool IsCustomIndex(const DeviceConfig* cfg, LONG index) {
  return index >= 0 && index == cfg->hdr.customPaperIndex;
}

// The devmode's custom size, each 0 taken from the paper's portrait record.
bool CustomSize(const DriverDevmode* dm, const DeviceConfig* cfg, LONG index, LONG* w, LONG* l) {
  *w = dm->customWidth;
  *l = dm->customLength;
  // The geometry record is needed only when a side is missing. A devmode width of 0 and length of
  // 7920 with a record width of 6120 gives 6120 x 7920.
  if (*w && *l) return true;
  DimsRecord r;
  if (!DimsOf(cfg, index, 0, &r)) return false;
  if (!*w) *w = r.width;
  if (!*l) *l = r.length;
  return true;
}

// Lets callers pass null for results they do not want.
void Put(LONG* out, LONG v) {
  if (out) *out = v;
}

// A custom side less its two margins. Stored margins may be anything, so the difference
// is taken in 64 bits rather than overflowing.
LONG LessMargins(LONG side, DWORD margin1, DWORD margin2) {
  return static_cast<LONG>(int64_t(side) - LONG(margin1) - LONG(margin2));
}

// An inch is 254 tenths of a millimetre, so 6120 units give 6120 * 254 / 720 = 2159. Multiplying
// first keeps the precision, and 64 bits keep the product from overflowing.
LONG ToTenthsMm(LONG v) { return static_cast<LONG>(int64_t(v) * 254 / kUnitsPerInch); }

}  // namespace

WORD GetPaperIndex(DriverDevmode* dm, WORD paperId) { return FindWord(dm, SECT_PAPER_ID, paperId); }

WORD GetPaperID(DriverDevmode* dm, DWORD paperIndex) { return WordEntry(dm, SECT_PAPER_ID, paperIndex, 0); }

WORD GetTrayIndex(DriverDevmode* dm, WORD binId) { return FindWord(dm, SECT_TRAY_ID, binId); }

// Gives the slot twice: as text in buf and as its leading number in the result. The cap does not
// count the terminator, so buf must hold cap + 1 bytes. With a null buf only the number is read.
DWORD GetPaperSelect(DriverDevmode* dm, DWORD paperIndex, char* buf, DWORD cap) {
  if (buf) buf[0] = 0;
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView v(lock.cfg(), SECT_PAPER_VALUE);
  const BYTE* e = paperIndex < v.count() ? v.Entry(paperIndex) : nullptr;
  if (!e) return 0;
  DWORD chars = v.entrySize() / sizeof(WCHAR);
  if (buf) {
    std::u16string text;
    // The slot may be filled to its end without a terminator, so the character count bounds the
    // loop.
    for (DWORD i = 0; i < chars; ++i) {
      WCHAR c;
      memcpy(&c, e + i * sizeof(WCHAR), sizeof c);
      if (!c) break;
      text.push_back(c);
    }
    std::string ansi = plat::WideToAnsi(text);
    // The limit applies to the converted bytes, whose number can differ from the number of wide
    // characters.
    if (ansi.size() > cap) ansi.resize(cap);
    memcpy(buf, ansi.data(), ansi.size());
    buf[ansi.size()] = 0;
  }
  return LeadingNumber(e, v.entrySize());
}

DWORD GetTraySelect(DriverDevmode* dm, DWORD trayIndex) { return SelectCode(dm, SECT_TRAY_VALUE, trayIndex); }

DWORD GetDstTraySelect(DriverDevmode* dm, DWORD binIndex) { return SelectCode(dm, SECT_DBIN_VALUE, binIndex); }

// Bit 0 of the bin's flag word; GetDstTrayStapleDir reads bit 1 of the same word. Flags of 2 give
// 0 here and 1 there.
DWORD GetDstTrayStackOrder(DriverDevmode* dm, DWORD binIndex) {
  return WordEntry(dm, SECT_DBIN_FLAGS, binIndex, 0) & 0x1;
}

DWORD GetDstTrayStapleDir(DriverDevmode* dm, DWORD binIndex) {
  return (WordEntry(dm, SECT_DBIN_FLAGS, binIndex, 0) >> 1) & 0x1;
}

BOOL IsCustomPaperID(WORD paperId) { return paperId == 256; }

BOOL IsCustomPaperIndex(DriverDevmode* dm, LONG paperIndex) {
  if (paperIndex < 0) return FALSE;
  CfgLock lock(dm);
  if (!lock) return FALSE;
  const CfgHeader& h = lock.cfg()->hdr;
  // An alias of -1 means that there is none. The alias counts only here: the size functions treat
  // just customPaperIndex as custom and read the alias from its geometry record.
  return paperIndex == h.customPaperIndex || (h.customAliasIndex != -1 && paperIndex == h.customAliasIndex);
}

BOOL GetCustPaperMargins(DriverDevmode* dm, LONG* left, LONG* top, LONG* right, LONG* bottom) {
  CfgLock lock(dm);
  if (!lock) return FALSE;
  const CfgHeader& h = lock.cfg()->hdr;
  Put(left, LONG(h.customLeftMargin));
  Put(top, LONG(h.customTopMargin));
  Put(right, LONG(h.customRightMargin));
  Put(bottom, LONG(h.customBottomMargin));
  return TRUE;
}

// Takes no lock of its own, so the caller must hold the configuration for the whole call. It reads
// the portrait record and ignores any custom size in the devmode.
BOOL CfgPaperRecordSize(const DeviceConfig* cfg, LONG paperIndex, LONG* width, LONG* length) {
  DimsRecord r;
  if (!cfg || !DimsOf(cfg, paperIndex, 0, &r)) return FALSE;
  Put(width, r.width);
  Put(length, r.length);
  return TRUE;
}

// The caller must hold the configuration lock, as with CfgPaperRecordSize. The custom paper is
// worked out from the devmode and the header margins; every other paper comes straight from its
// geometry record. Any result pointer may be null.
BOOL CfgPaperDimensions(const DriverDevmode* dm, const DeviceConfig* cfg, LONG paperIndex, SHORT orientation,
                        LONG* width, LONG* length, LONG* imgWidth, LONG* imgLength, LONG* left, LONG* top,
                        LONG* feed) {
  if (!dm || !cfg || !IsPaperIndex(cfg, paperIndex)) return FALSE;
  if (IsCustomIndex(cfg, paperIndex)) {
    LONG cw, cl;
    if (!CustomSize(dm, cfg, paperIndex, &cw, &cl)) return FALSE;
    const CfgHeader& h = cfg->hdr;
    Put(width, orientation == DMORIENT_LANDSCAPE ? cw : cl);
    Put(length, orientation == DMORIENT_LANDSCAPE ? cl : cw);
    Put(imgWidth, LessMargins(cw, h.customLeftMargin, h.customRightMargin));
    Put(imgLength, LessMargins(cl, h.customTopMargin, h.customBottomMargin));
    Put(left, LONG(h.customLeftMargin));
    Put(top, LONG(h.customTopMargin));
    DimsRecord portrait;
    // The devmode has no feed value, so it comes from the portrait record. That record may be
    // unreadable even here, because CustomSize skips it when both sides are given; the feed is
    // then 0.
    Put(feed, DimsOf(cfg, paperIndex, 0, &portrait) ? portrait.feed : 0);
    return TRUE;
  }
  // Landscape records are used only for header versions above 8. Before that the portrait record
  // serves both orientations.
  int o = orientation == DMORIENT_LANDSCAPE && cfg->hdr.version > 8 ? 1 : 0;
  DimsRecord r;
  if (!DimsOf(cfg, paperIndex, o, &r)) return FALSE;
  Put(width, r.width);
  Put(length, r.length);
  Put(imgWidth, r.imgWidth);
  Put(imgLength, r.imgLength);
  Put(left, r.left);
  Put(top, r.top);
  Put(feed, r.feed);
  return TRUE;
}

BOOL GetPaperDimensionsEx(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* length, LONG* imgWidth,
                          LONG* imgLength, LONG* left, LONG* top, SHORT orientation) {
  CfgLock lock(dm);
  if (!lock) return FALSE;
  return CfgPaperDimensions(dm, lock.cfg(), paperIndex, orientation, width, length, imgWidth, imgLength, left, top,
                            nullptr);
}

BOOL GetPaperDimensions(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* length, LONG* imgWidth,
                        LONG* imgLength, LONG* left, LONG* top) {
  // The devmode is read for its orientation before any lock could reject a null pointer.
  if (!dm) return FALSE;
  return GetPaperDimensionsEx(dm, paperIndex, width, length, imgWidth, imgLength, left, top,
                              dm->dm.dmOrientation);
}

// Works out the printable pixels from the image size and the resolution: 5760 units at 600 dpi
// give 5760 * 600 / 720 = 4800. Fractions are dropped.
BOOL CalcApproxPaperPixels(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* height, SHORT orientation) {
  if (paperIndex < 0) return FALSE;
  CfgLock lock(dm);
  if (!lock) return FALSE;
  const DeviceConfig* cfg = lock.cfg();
  if (!IsPaperIndex(cfg, paperIndex)) return FALSE;
  LONG xdpi, ydpi;
  {
    SectionView dpi(cfg, SECT_RES_DPI);
    // The entry holds the horizontal dpi in its first four bytes and the vertical dpi in the next
    // four. Without a valid resolution index there is nothing to scale by, so the call fails.
    const BYTE* e = dm->resIndex < dpi.count() ? dpi.Record(dm->resIndex, kDpiEntrySize) : nullptr;
    if (!e) return FALSE;
    xdpi = ReadLong(e);
    ydpi = ReadLong(e + 4);
  }
  LONG pw, ph;
  if (IsCustomIndex(cfg, paperIndex)) {
    LONG cw, cl;
    if (!CustomSize(dm, cfg, paperIndex, &cw, &cl)) return FALSE;
    // The sides are swapped before the margins come off, so in landscape the left and right
    // margins reduce what was the length.
    if (orientation == DMORIENT_LANDSCAPE) std::swap(cw, cl);
    const CfgHeader& h = cfg->hdr;
    pw = LessMargins(cw, h.customLeftMargin, h.customRightMargin);
    ph = LessMargins(cl, h.customTopMargin, h.customBottomMargin);
  } else {
    DimsRecord r;
    if (!DimsOf(cfg, paperIndex, orientation == DMORIENT_LANDSCAPE ? 1 : 0, &r)) return FALSE;
    pw = r.imgWidth;
    ph = r.imgLength;
  }
  Put(width, static_cast<LONG>(int64_t(pw) * xdpi / kUnitsPerInch));
  Put(height, static_cast<LONG>(int64_t(ph) * ydpi / kUnitsPerInch));
  return TRUE;
}

// Prefers the stored pixel table and falls back to the calculation when the table has no usable
// entry. The custom paper always goes to the calculation, since its size can change with the
// devmode.
BOOL GetPaperPixels(DriverDevmode* dm, LONG paperIndex, LONG* width, LONG* height, SHORT orientation) {
  if ((!width && !height) || paperIndex < 0) return FALSE;
  {
    // The inner block releases this lock before CalcApproxPaperPixels takes its own.
    CfgLock lock(dm);
    if (!lock) return FALSE;
    const DeviceConfig* cfg = lock.cfg();
    SectionView pix(cfg, SECT_PAGEPIX);
    DWORD resolutions = cfg->sect[SECT_RES_DPI].count;
    if (!IsCustomIndex(cfg, paperIndex) && pix.data() && resolutions && dm->resIndex < resolutions) {
      // Entries are grouped by paper: with 3 resolutions, paper 2 at resolution 1 is entry 2 * 3 +
      // 1 = 7. Landscape entries follow after all portrait ones, so with a count of 30 that one is
      // entry 37.
      uint64_t entry = uint64_t(paperIndex) * resolutions + dm->resIndex;
      // Checked before the landscape offset is added, so that a portrait entry past the end cannot
      // be read from the landscape half.
      if (entry < pix.count()) {
        if (orientation == DMORIENT_LANDSCAPE) entry += pix.count();
        // Record takes a DWORD, and a larger sum would be cut to some other, valid-looking entry.
        const BYTE* e = entry <= 0xFFFFFFFFu ? pix.Record(DWORD(entry), kPixEntrySize) : nullptr;
        // A zero side counts as not stored and leads to the calculation.
        if (e && ReadLong(e) && ReadLong(e + 4)) {
          Put(width, ReadLong(e));
          Put(height, ReadLong(e + 4));
          return TRUE;
        }
      }
    }
  }
  return CalcApproxPaperPixels(dm, paperIndex, width, height, orientation);
}

// Both sides and the tolerance are in tenths of a millimetre. The first paper whose two sides are
// within the tolerance wins, even if a later one is closer; -1 means none.
LONG GetPaperIndexFromLengthAndWidthEx(DriverDevmode* dm, LONG shortSide, LONG longSide, LONG tolerance) {
  DWORD papers;
  {
    // Held only to read the count; GetPaperDimensions locks again for each paper.
    CfgLock lock(dm);
    if (!lock) return -1;
    papers = lock.cfg()->sect[SECT_PAPER_DIMS].count;
  }
  for (DWORD i = 0; i < papers && i <= 0x7FFF; ++i) {
    LONG a = 0, b = 0;
    // A paper whose record cannot be read is passed over and does not end the search.
    if (!GetPaperDimensions(dm, LONG(i), &a, &b, nullptr, nullptr, nullptr, nullptr)) continue;
    // Taken in 64 bits because the caller's sides may be any LONG. A width of 6120 units is 2159,
    // so a request for 2160 gives -1 and passes with a tolerance of 1.
    int64_t da = int64_t(ToTenthsMm(a)) - shortSide, db = int64_t(ToTenthsMm(b)) - longSide;
    const int64_t tol = tolerance;
    if (da >= -tol && da <= tol && db >= -tol && db <= tol) return LONG(WORD(i));
  }
  return -1;
}

DWORD GetDefaultPlugInName(WCHAR* buf, DWORD cap) {
  DWORD n = static_cast<DWORD>(wcslen16(DEFAULT_PLUGIN_NAME));
  // The name is copied whole or not at all: cap counts characters and must leave room for the
  // terminator. On failure buf is not touched.
  if (!buf || cap <= n) return 0;
  wcscpy_cap(buf, cap, DEFAULT_PLUGIN_NAME);
  return n;
}

// The caller's buffer must hold PLUGIN_NAME_CHARS + 1 characters, as no size is passed. A missing
// or empty section gives the default name, but a failed lock gives 0 and an empty buffer.
DWORD GetPlugInName(DriverDevmode* dm, WCHAR* buf) {
  if (!buf) return 0;
  buf[0] = 0;
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView v(lock.cfg(), SECT_PLUGIN);
  DWORD n = 0;
  if (const BYTE* p = v.data()) {
    // Stops at the name limit or at the last whole character of the section, so a text without a
    // terminator is fine.
    for (; n < PLUGIN_NAME_CHARS && (n + 1) * sizeof(WCHAR) <= v.size(); ++n) {
      WCHAR c;
      memcpy(&c, p + n * sizeof(WCHAR), sizeof c);
      if (!c) break;
      buf[n] = c;
    }
    buf[n] = 0;
  }
  if (n == 0) return GetDefaultPlugInName(buf, PLUGIN_NAME_CHARS + 1);
  return n;
}

// The buffer must hold PDD_VERSION_CHARS + 1 bytes. Success is reported as PDD_VERSION_CHARS, not
// as the number of characters copied; an empty text gives 0.
DWORD GetPDDVersionString(DriverDevmode* dm, char* buf) {
  if (!buf) return 0;
  buf[0] = 0;
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView v(lock.cfg(), SECT_FILEVERSION);
  if (!v.data()) return 0;
  return CopyAnsi(buf, PDD_VERSION_CHARS + 1, v.data(), v.size()) ? PDD_VERSION_CHARS : 0;
}

DWORD GetPJLOrientString(DriverDevmode* dm, char* buf, DWORD cap) {
  if (!buf || cap == 0) return 0;
  buf[0] = 0;
  if (!dm) return 0;
  DWORD section;
  if (dm->dm.dmOrientation == DMORIENT_PORTRAIT)
    section = SECT_ORIENT_PORTRAIT;
  else if (dm->dm.dmOrientation == DMORIENT_LANDSCAPE)
    section = SECT_ORIENT_LANDSCAPE;
  else
    return 0;
  CfgLock lock(dm);
  if (!lock) return 0;
  SectionView v(lock.cfg(), section);
  if (!v.data()) return 0;
  // A cut command would be sent as a wrong one, so a text that does not fit is none.
  DWORD n = AnsiLen(v.data(), v.size());
  // A text of 5 characters needs a cap of 6.
  if (n + 1 > cap) return 0;
  return CopyAnsi(buf, cap, v.data(), n);
}

// TRUE means only that the section exists; the text may be empty, or cut to size - 1 characters.
BOOL GetInsertionKey(DriverDevmode* dm, char* buf, DWORD size) {
  if (!buf || size == 0) return FALSE;
  buf[0] = 0;
  CfgLock lock(dm);
  if (!lock) return FALSE;
  SectionView v(lock.cfg(), SECT_INSKEY);
  if (!v.data()) return FALSE;
  CopyAnsi(buf, size, v.data(), v.size());
  return TRUE;
}

BOOL GetInsertionCode(DriverDevmode* dm, DWORD pageType, char* buf, DWORD size) {
  if (!buf || size == 0) return FALSE;
  buf[0] = 0;
  CfgLock lock(dm);
  if (!lock) return FALSE;
  SectionView v(lock.cfg(), SECT_INSCODES);
  // The page type is used directly as the entry index. Each entry is a fixed slot that the text
  // may fill without a terminator.
  const BYTE* e = pageType < v.count() ? v.Entry(pageType) : nullptr;
  if (!e) return FALSE;
  CopyAnsi(buf, size, e, v.entrySize());
  return TRUE;
}
