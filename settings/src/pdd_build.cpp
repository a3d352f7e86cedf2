// The configuration builder: sizes, allocates and fills the 53 sections of a compiled
// configuration from a parse record, and fills the header.
#include <settings/formsdb.h>
#include <settings/memblock.h>
#include <settings/pdd.h>
#include <settings/pdd_keywords.h>

#include <cstddef>
#include <cstring>
#include <set>

namespace {

// Which text of an entry a section holds.
enum class Field { Display, Name, Value };

// Display text falls back to the name when an entry has no translation, so each list entry still
// yields a display string. Longest and FillTexts both fetch their text here, which keeps the width
// that was measured and the text that is written in step. Change one without the other and slots
// can end up too narrow.
const char* TextOf(const PddListEntry* e, Field f) {
  switch (f) {
    case Field::Display: return e->translation.length ? e->translation.text : e->name.text;
    case Field::Name: return e->name.text;
    case Field::Value: return e->value.text;
  }
  return "";
}

// Counts ANSI bytes without the terminator; an empty list gives 0. The same number serves for wide
// sections, because converting from CP_ACP yields no more WCHARs than there were input bytes.
DWORD Longest(const PddList& list, Field f) {
  DWORD n = 0;
  for (const PddListEntry* e = list.head; e; e = e->next) {
    DWORD len = static_cast<DWORD>(strlen(TextOf(e, f)));
    if (len > n) n = len;
  }
  return n;
}

// Bounds guard for the fillers: no memory, a zero entry width or an index past the count all give
// null, so callers can walk a whole list without checking the section first. entrySize is in bytes
// by this point. The cast to size_t comes before the multiplication, so the offset is not computed
// in 32 bits on a 64-bit build.
BYTE* Slot(const SectionInfo& s, DWORD i) {
  if (!s.pointer || !s.entrySize || i >= s.count) return nullptr;
  return static_cast<BYTE*>(s.pointer) + static_cast<size_t>(i) * s.entrySize;
}

// Writes text into a fixed-width slot, wide or ANSI, terminated.
void PutText(const SectionInfo& s, DWORD i, const char* text, bool wide) {
  BYTE* slot = Slot(s, i);
  if (!slot) return;
  int len = static_cast<int>(strlen(text));
  if (wide) {
    // A 12-byte slot gives a cap of 6, that is five characters and the terminator. Text that does
    // not fit is cut, not rejected.
    int cap = static_cast<int>(s.entrySize / sizeof(WCHAR));
    if (cap < 1) return;
    if (len > cap - 1) len = cap - 1;
    auto* w = reinterpret_cast<WCHAR*>(slot);
    // With an explicit source length the call writes no terminator, so the next line adds it at
    // the returned position. Empty text skips the call, since MultiByteToWideChar treats a source
    // length of 0 as an error. A failed conversion returns 0 and leaves an empty string in the
    // slot.
    int n = len ? MultiByteToWideChar(CP_ACP, 0, text, len, w, cap - 1) : 0;
    w[n < 0 ? 0 : n] = 0;
  } else {
    // Slot has already refused a zero entrySize, so the cap is at least 1 and there is room for
    // the terminator.
    int cap = static_cast<int>(s.entrySize);
    if (len > cap - 1) len = cap - 1;
    memcpy(slot, text, len);
    slot[len] = 0;
  }
}

// Writes two bytes whatever the section's width, so the target section must have been sized with a
// unit of at least 2. memcpy spares the slot any alignment requirement.
void PutWord(const SectionInfo& s, DWORD i, WORD v) {
  if (BYTE* slot = Slot(s, i)) memcpy(slot, &v, sizeof v);
}

// Entry k of the list lands in slot k of the section. The other fillers count the same way, and
// that shared index ties the name, value and id sections of a group together. Text is written
// wide, so a section passed here needs a unit of 2 in its size row.
void FillTexts(SectionInfo* si, DWORD section, const PddList& list, Field f) {
  DWORD i = 0;
  for (const PddListEntry* e = list.head; e; e = e->next, i++) PutText(si[section], i, TextOf(e, f), true);
}

// The default is kept as a list position, repeated in each section named by the caller. A negative
// index leaves those sections' dflt as it was.
void MarkDefault(SectionInfo* si, const PddList& list, const PddListEntry* dflt, std::initializer_list<DWORD> sections) {
  int i = ListIndexOf(&list, dflt);
  if (i < 0) return;
  for (DWORD s : sections) si[s].dflt = static_cast<DWORD>(i);
}

// Sizes a group: measured text lengths for the text sections, preset sizes for the rest.
struct Measure {
  DWORD section;
  // Ignored when preset is nonzero, which is why the callers pass an empty initializer for the
  // fixed-size sections.
  Field field;  // for text sections
  DWORD preset; // fixed-size entries: 1 (or 2 for the paper records); 0 for a text section
};

// Works in two steps whose order matters: entrySize first receives a bare count, then SetSizeInfo
// gets the rows and the number of entries. A longest text of 9 characters is stored as 9 here,
// with neither the character width nor the terminator in it; those are what the 2 and 1 of a wide
// text row stand for.
void SizeGroup(SectionInfo* si, const PddList& list, std::initializer_list<Measure> measures, const SizeRow* rows,
               DWORD nRows) {
  for (const Measure& m : measures) si[m.section].entrySize = m.preset ? m.preset : Longest(list, m.field);
  SetSizeInfo(si, rows, nRows, list.count);
}

// Size calculators.

BOOL CalcResolutionSizes(PddData* pdd, SectionInfo* si) {
  // A configuration needs at least one resolution. SizeFailure looks at this same count again to
  // name the reason, so the two tests must stay alike.
  if (!pdd->resolutions.count) return FALSE;
  // The 8 in the DPI row is the room for the two LONGs that GetResolutionData copies into a slot.
  static const SizeRow rows[] = {
      {SECT_RES_NAME, 2, 1}, {SECT_RES_INTNAME, 2, 1}, {SECT_RES_VALUE, 2, 1}, {SECT_RES_DPI, 8, 0}};
  SizeGroup(si, pdd->resolutions,
            {{SECT_RES_NAME, Field::Display, 0},
             {SECT_RES_INTNAME, Field::Name, 0},
             {SECT_RES_VALUE, Field::Value, 0},
             {SECT_RES_DPI, {}, 1}},
            rows, 4);
  return TRUE;
}

BOOL CalcPaperSizes(PddData* pdd, SectionInfo* si) {
  if (!pdd->papers.count) return FALSE;
  // A paper record is seven LONGs, hence 28 bytes. The preset of 2 below reserves a portrait and a
  // landscape record per paper, while the id section needs one WORD.
  static const SizeRow rows[] = {{SECT_PAPER_NAME, 2, 1},
                                 {SECT_PAPER_INTNAME, 2, 1},
                                 {SECT_PAPER_DIMS, 28, 0},
                                 {SECT_PAPER_VALUE, 2, 1},
                                 {SECT_PAPER_ID, 2, 0}};
  SizeGroup(si, pdd->papers,
            {{SECT_PAPER_NAME, Field::Display, 0},
             {SECT_PAPER_INTNAME, Field::Name, 0},
             {SECT_PAPER_DIMS, {}, 2},
             {SECT_PAPER_VALUE, Field::Value, 0},
             {SECT_PAPER_ID, {}, 1}},
            rows, 5);
  return TRUE;
}

BOOL CalcTraySizes(PddData* pdd, SectionInfo* si) {
  // The last of the three groups that may not be empty, after resolutions and papers.
  if (!pdd->inputSlots.count) return FALSE;
  static const SizeRow rows[] = {
      {SECT_TRAY_NAME, 2, 1}, {SECT_TRAY_INTNAME, 2, 1}, {SECT_TRAY_VALUE, 2, 1}, {SECT_TRAY_ID, 2, 0}};
  SizeGroup(si, pdd->inputSlots,
            {{SECT_TRAY_NAME, Field::Display, 0},
             {SECT_TRAY_INTNAME, Field::Name, 0},
             {SECT_TRAY_VALUE, Field::Value, 0},
             {SECT_TRAY_ID, {}, 1}},
            rows, 4);
  return TRUE;
}

// Returns TRUE whatever the count: a printer without output bins still compiles. The same holds
// for the media, font mapping, download method, environment and colour groups.
BOOL CalcDBinSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {
      {SECT_DBIN_NAME, 2, 1}, {SECT_DBIN_INTNAME, 2, 1}, {SECT_DBIN_VALUE, 2, 1}, {SECT_DBIN_FLAGS, 2, 0}};
  SizeGroup(si, pdd->outputBins,
            {{SECT_DBIN_NAME, Field::Display, 0},
             {SECT_DBIN_INTNAME, Field::Name, 0},
             {SECT_DBIN_VALUE, Field::Value, 0},
             {SECT_DBIN_FLAGS, {}, 1}},
            rows, 4);
  return TRUE;
}

BOOL CalcMediaSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{SECT_MEDIA_NAME, 2, 1}, {SECT_MEDIA_INTNAME, 2, 1}, {SECT_MEDIA_VALUE, 2, 1}};
  SizeGroup(
      si, pdd->mediaTypes,
      {{SECT_MEDIA_NAME, Field::Display, 0}, {SECT_MEDIA_INTNAME, Field::Name, 0}, {SECT_MEDIA_VALUE, Field::Value, 0}},
      rows, 3);
  return TRUE;
}

// These texts exist once each, so the count is 1 and the stored length takes the place of a search
// for the longest. The unit in each row, 1 for ANSI and 2 for wide, must agree with the last
// argument GetMiscData passes to PutText for that section.
BOOL CalcMiscSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{SECT_PRODUCT, 1, 1},         {SECT_FILEVERSION, 1, 1},      {SECT_PLUGIN, 2, 1},
                                 {SECT_ORIENT_PORTRAIT, 1, 1}, {SECT_ORIENT_LANDSCAPE, 1, 1}, {SECT_ADSRENDERER, 2, 1}};
  si[SECT_PRODUCT].entrySize = pdd->product.length;
  si[SECT_FILEVERSION].entrySize = pdd->fileVersion.length;
  si[SECT_PLUGIN].entrySize = pdd->plugIn.length;
  si[SECT_ORIENT_PORTRAIT].entrySize = pdd->portraitText.length;
  si[SECT_ORIENT_LANDSCAPE].entrySize = pdd->landscapeText.length;
  si[SECT_ADSRENDERER].entrySize = pdd->renderer.length;
  SetSizeInfo(si, rows, 6, 1);
  return TRUE;
}

BOOL CalcFontMappingSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {
      {SECT_FONTMAP_NAME, 2, 1}, {SECT_FONTMAP_INTNAME, 2, 1}, {SECT_FONTMAP_VALUE, 2, 1}, {SECT_FONTMAP_ID, 2, 0}};
  SizeGroup(si, pdd->fontMappings,
            {{SECT_FONTMAP_NAME, Field::Display, 0},
             {SECT_FONTMAP_INTNAME, Field::Name, 0},
             {SECT_FONTMAP_VALUE, Field::Value, 0},
             {SECT_FONTMAP_ID, {}, 1}},
            rows, 4);
  return TRUE;
}

BOOL CalcDownloadMethodSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{SECT_DLMETHOD_NAME, 2, 1}, {SECT_DLMETHOD_INTNAME, 2, 1}, {SECT_DLMETHOD_ID, 2, 0}};
  SizeGroup(
      si, pdd->downloadMethods,
      {{SECT_DLMETHOD_NAME, Field::Display, 0}, {SECT_DLMETHOD_INTNAME, Field::Name, 0}, {SECT_DLMETHOD_ID, {}, 1}},
      rows, 3);
  return TRUE;
}

// extraKind says what extra points to, so the cast is valid only after this test. Entries with
// another kind of extra, or none, count as having no matrix.
const PddDitherMatrix* MatrixOf(const PddListEntry* e) {
  return e->extraKind == PDD_EXTRA_MATRIX ? static_cast<const PddDitherMatrix*>(e->extra) : nullptr;
}

BOOL CalcMonoDitherSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{SECT_MONODITHER_NAME, 2, 1},
                                 {SECT_MONODITHER_INTNAME, 2, 1},
                                 {SECT_MONODITHER_ID, 2, 0},
                                 {SECT_MONODITHER_MATRIX, 16, 0}};
  SizeGroup(si, pdd->driverDithers,
            {{SECT_MONODITHER_NAME, Field::Display, 0},
             {SECT_MONODITHER_INTNAME, Field::Name, 0},
             {SECT_MONODITHER_ID, {}, 1},
             {SECT_MONODITHER_MATRIX, {}, 1}},
            rows, 4);
  // The sum is kept in 64 bits so that large dimensions cannot wrap round to a small number and
  // slip under the cap. An 8 x 8 and a 4 x 4 matrix give 64 + 16 = 80 bytes, one byte per cell.
  unsigned long long bytes = 0;
  for (const PddListEntry* e = pdd->driverDithers.head; e; e = e->next)
    if (const PddDitherMatrix* m = MatrixOf(e)) bytes += static_cast<unsigned long long>(m->width) * m->height;
  if (bytes > PDD_MAX_SECTION_BYTES) return FALSE;
  if (bytes) {
    // All matrices share one entry; the offsets in the matrix records divide it up. Without any
    // matrix the section keeps its initial state, and GetMonoDitherData tests the pointer before
    // it copies.
    si[SECT_MONODITHER_DATA].count = 1;
    si[SECT_MONODITHER_DATA].entrySize = si[SECT_MONODITHER_DATA].total = static_cast<DWORD>(bytes);
  }
  return TRUE;
}

BOOL CalcInsKeySize(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{SECT_INSKEY, 1, 1}};
  si[SECT_INSKEY].entrySize = pdd->insertionKey.length;
  SetSizeInfo(si, rows, 1, 1);
  return TRUE;
}

BOOL CalcInsCodesSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{SECT_INSCODES, 1, 1}};
  si[SECT_INSCODES].entrySize = Longest(pdd->insertionCodes, Field::Value);
  SetSizeInfo(si, rows, 1, pdd->insertionCodes.count);
  return TRUE;
}

BOOL CalcPagePixSizes(PddData* pdd, SectionInfo* si) {
  // Without a single page-pixel record the section is left out, which is not an error. One record
  // is enough to get the full table of papers by resolutions.
  if (!pdd->pagePixels.count) return TRUE;
  // Three papers and two resolutions give n = 6 and a total of 96 bytes. The multiplication is
  // done in 64 bits so that the comparison with the cap sees the true product.
  unsigned long long n = static_cast<unsigned long long>(pdd->papers.count) * pdd->resolutions.count;
  if (!n) return TRUE;
  if (n * 16 > PDD_MAX_SECTION_BYTES) return FALSE;
  si[SECT_PAGEPIX].count = static_cast<DWORD>(n);
  // An entry is one width and height pair of LONGs. The total is twice count x entrySize because a
  // landscape table of the same shape follows the portrait one, so code that derives the size from
  // the count would miss half of it.
  si[SECT_PAGEPIX].entrySize = 8;
  si[SECT_PAGEPIX].total = static_cast<DWORD>(n * 16);
  return TRUE;
}

BOOL CalcEnvironmentSizes(PddData* pdd, SectionInfo* si) {
  // Keys come from the name, not the display text, so a translation cannot change an environment
  // key.
  static const SizeRow rows[] = {{SECT_ENV_KEY, 2, 1}, {SECT_ENV_VALUE, 2, 1}};
  SizeGroup(si, pdd->environment, {{SECT_ENV_KEY, Field::Name, 0}, {SECT_ENV_VALUE, Field::Value, 0}}, rows, 2);
  return TRUE;
}

BOOL CalcColorMapSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{SECT_COLORMAP_NAME, 2, 1},
                                 {SECT_COLORMAP_INTNAME, 2, 1},
                                 {SECT_COLORMAP_VALUE, 2, 1},
                                 {SECT_COLORMAP_GRAY, 2, 0}};
  SizeGroup(si, pdd->colorMaps,
            {{SECT_COLORMAP_NAME, Field::Display, 0},
             {SECT_COLORMAP_INTNAME, Field::Name, 0},
             {SECT_COLORMAP_VALUE, Field::Value, 0},
             {SECT_COLORMAP_GRAY, {}, 1}},
            rows, 4);
  return TRUE;
}

BOOL CalcColorSpaceSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {
      {SECT_COLORSPACE_NAME, 2, 1}, {SECT_COLORSPACE_INTNAME, 2, 1}, {SECT_COLORSPACE_VALUE, 2, 1}};
  SizeGroup(si, pdd->colorSpaces,
            {{SECT_COLORSPACE_NAME, Field::Display, 0},
             {SECT_COLORSPACE_INTNAME, Field::Name, 0},
             {SECT_COLORSPACE_VALUE, Field::Value, 0}},
            rows, 3);
  return TRUE;
}

BOOL CalcPrnDitherSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {
      {SECT_PRNDITHER_NAME, 2, 1}, {SECT_PRNDITHER_INTNAME, 2, 1}, {SECT_PRNDITHER_VALUE, 2, 1}};
  SizeGroup(si, pdd->printerDithers,
            {{SECT_PRNDITHER_NAME, Field::Display, 0},
             {SECT_PRNDITHER_INTNAME, Field::Name, 0},
             {SECT_PRNDITHER_VALUE, Field::Value, 0}},
            rows, 3);
  return TRUE;
}

// Data fillers.

void GetResolutionData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->resolutions;
  FillTexts(si, SECT_RES_NAME, l, Field::Display);
  FillTexts(si, SECT_RES_INTNAME, l, Field::Name);
  FillTexts(si, SECT_RES_VALUE, l, Field::Value);
  // Horizontal DPI goes first in the pair, then vertical.
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++)
    if (BYTE* slot = Slot(si[SECT_RES_DPI], i)) {
      LONG dpi[2] = {e->xdpi, e->ydpi};
      memcpy(slot, dpi, sizeof dpi);
    }
  MarkDefault(si, l, pdd->defaultResolution, {SECT_RES_NAME, SECT_RES_INTNAME, SECT_RES_VALUE, SECT_RES_DPI});
}

// A null on either side counts as different, so a form without a name can still match by size but
// not by name.
bool SameName(const WCHAR* a, const WCHAR* b) { return a && b && wcscmp16(a, b) == 0; }

void GetPaperIDs(PddData* pdd, SectionInfo* si) {
  DWORD nForms = 0;
  FORM_INFO_1W* forms = GetDatabaseForms(pdd->printer, &nForms);
  if (!forms) return;  // every id stays 0
  // Fallback ids are handed out from just above PDD_NO_ID, so the first one cannot be mistaken for
  // the "no id" value.
  WORD counter = PDD_NO_ID + 1;
  std::set<WORD> taken;
  DWORD i = 0;
  for (const PddListEntry* e = pdd->papers.head; e; e = e->next, i++) {
    WORD id;
    // The custom paper gets its fixed id without any comparison against the forms, whatever its
    // dimensions happen to be.
    if (e == pdd->customPaper) {
      id = PDD_CUSTOM_PAPER_ID;
    } else {
      WCHAR name[PDD_TEXT_SIZE];
      // The length of -1 makes the call convert the terminator too. Text that is too long or
      // cannot be converted gives 0, and the name is then emptied, leaving the size as the means
      // of matching.
      int n = MultiByteToWideChar(CP_ACP, 0, TextOf(e, Field::Display), -1, name, PDD_TEXT_SIZE);
      if (n <= 0) name[0] = 0;
      id = PDD_GetWinPaper(name, forms, nForms, e->width, e->length);
      // Two papers of the same size can both resolve to the same form. The first in list order
      // keeps the form's id and the later one takes a number from the counter, so list order
      // decides who gets the form.
      if (id == PDD_NO_ID || taken.count(id)) id = counter++;
    }
    taken.insert(id);
    PutWord(si[SECT_PAPER_ID], i, id);
  }
  FreeDatabaseForms(forms);
}

void GetPaperData(PddData* pdd, SectionInfo* si, DeviceConfig* cfg) {
  const PddList& l = pdd->papers;
  FillTexts(si, SECT_PAPER_NAME, l, Field::Display);
  FillTexts(si, SECT_PAPER_INTNAME, l, Field::Name);
  FillTexts(si, SECT_PAPER_VALUE, l, Field::Value);
  // Portrait records first, then landscape: record i + o x count, 28 bytes each.
  if (BYTE* dims = static_cast<BYTE*>(si[SECT_PAPER_DIMS].pointer)) {
    DWORD i = 0;
    for (const PddListEntry* e = l.head; e && i < si[SECT_PAPER_DIMS].count; e = e->next, i++) {
      LONG p[7] = {e->width, e->length, e->feed, e->portrait[0], e->portrait[1], e->portrait[2], e->portrait[3]};
      LONG q[7] = {e->width, e->length, e->feed, e->landscape[0], e->landscape[1], e->landscape[2], e->landscape[3]};
      // With three papers, paper 1 has its portrait record at byte 28 and its landscape record at
      // (3 + 1) x 28 = 112. Width, length and feed are the same in both records; just the last
      // four values differ.
      memcpy(dims + static_cast<size_t>(i) * 28, p, 28);
      memcpy(dims + (static_cast<size_t>(l.count) + i) * 28, q, 28);
    }
  }
  MarkDefault(si, l, pdd->defaultPaper, {SECT_PAPER_NAME, SECT_PAPER_INTNAME, SECT_PAPER_DIMS, SECT_PAPER_VALUE});
  // These two positions live in the header instead of a section. Build overwrites both with -1
  // when the build fails.
  cfg->hdr.customPaperIndex = ListIndexOf(&l, pdd->customPaper);
  cfg->hdr.customAliasIndex = ListIndexOf(&l, pdd->customAlias);
  GetPaperIDs(pdd, si);
}

void GetTrayData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->inputSlots;
  FillTexts(si, SECT_TRAY_NAME, l, Field::Display);
  FillTexts(si, SECT_TRAY_INTNAME, l, Field::Name);
  FillTexts(si, SECT_TRAY_VALUE, l, Field::Value);
  MarkDefault(si, l, pdd->defaultInputSlot, {SECT_TRAY_NAME, 6, 7});
  WORD counter = PDD_NO_ID;  // the first tray without a bin id takes this number itself
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) {
    // The lookup uses the internal name, not the translated text, so the id does not depend on the
    // language of the file.
    WORD id = PDD_GetWinTray(e->name.text);
    PutWord(si[SECT_TRAY_ID], i, id == PDD_NO_ID ? counter++ : id);
  }
}

void GetDBinData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->outputBins;
  FillTexts(si, SECT_DBIN_NAME, l, Field::Display);
  FillTexts(si, SECT_DBIN_INTNAME, l, Field::Name);
  FillTexts(si, SECT_DBIN_VALUE, l, Field::Value);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) {
    // The kind is tested before extra is read as a DWORD. A bin without flags gets 0, and of the
    // flags present the lowest two bits are kept: 6 is stored as 2.
    DWORD bits = e->extraKind == PDD_EXTRA_BINFLAGS && e->extra ? *static_cast<const DWORD*>(e->extra) : 0;
    PutWord(si[SECT_DBIN_FLAGS], i, static_cast<WORD>(bits & 3));
  }
  MarkDefault(si, l, pdd->defaultOutputBin, {SECT_DBIN_NAME, SECT_DBIN_INTNAME, SECT_DBIN_VALUE, SECT_DBIN_FLAGS});
}

void GetMediaData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->mediaTypes;
  FillTexts(si, SECT_MEDIA_NAME, l, Field::Display);
  FillTexts(si, SECT_MEDIA_INTNAME, l, Field::Name);
  FillTexts(si, SECT_MEDIA_VALUE, l, Field::Value);
  MarkDefault(si, l, pdd->defaultMediaType, {SECT_MEDIA_NAME, 21, 22});
}

// Single texts go into slot 0. The wide or ANSI choice on each line mirrors the unit in
// CalcMiscSizes; a wide write into a section sized for ANSI would cut the text to about half.
void GetMiscData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  PutText(si[SECT_PRODUCT], 0, pdd->product.text, false);
  PutText(si[SECT_FILEVERSION], 0, pdd->fileVersion.text, false);
  PutText(si[SECT_PLUGIN], 0, pdd->plugIn.text, true);
  PutText(si[SECT_ORIENT_PORTRAIT], 0, pdd->portraitText.text, false);
  PutText(si[SECT_ORIENT_LANDSCAPE], 0, pdd->landscapeText.text, false);
  PutText(si[SECT_ADSRENDERER], 0, pdd->renderer.text, true);
}

void GetFontMappingData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->fontMappings;
  FillTexts(si, SECT_FONTMAP_NAME, l, Field::Display);
  FillTexts(si, SECT_FONTMAP_INTNAME, l, Field::Name);
  FillTexts(si, SECT_FONTMAP_VALUE, l, Field::Value);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++)
    PutWord(si[SECT_FONTMAP_ID], i, GetFontMappingID(e->name.text));
  MarkDefault(si, l, pdd->defaultFontMapping,
              {SECT_FONTMAP_NAME, SECT_FONTMAP_INTNAME, SECT_FONTMAP_VALUE, SECT_FONTMAP_ID});
}

void GetDownloadMethodData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->downloadMethods;
  FillTexts(si, SECT_DLMETHOD_NAME, l, Field::Display);
  FillTexts(si, SECT_DLMETHOD_INTNAME, l, Field::Name);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++)
    PutWord(si[SECT_DLMETHOD_ID], i, GetDownloadMethodID(e->name.text));
  MarkDefault(si, l, pdd->defaultDownloadMethod, {SECT_DLMETHOD_NAME, SECT_DLMETHOD_INTNAME});
}

// Writes a descriptor per matrix and packs the matrix bytes end to end in the shared data section,
// in list order. The offset is the running sum of the sizes before it: after an 8 x 8 matrix the
// next record says 64.
void GetMonoDitherData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->driverDithers;
  FillTexts(si, SECT_MONODITHER_NAME, l, Field::Display);
  FillTexts(si, SECT_MONODITHER_INTNAME, l, Field::Name);
  DWORD i = 0, offset = 0;
  WORD counter = PDD_NO_ID + 1;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) {
    if (const PddDitherMatrix* m = MatrixOf(e)) {
      DWORD size = m->width * m->height;
      // Entries without a matrix leave their descriptor slot untouched, so record i still belongs
      // to dither i.
      if (BYTE* slot = Slot(si[SECT_MONODITHER_MATRIX], i)) {
        DWORD rec[4] = {m->width, m->height, 0, offset};
        memcpy(slot, rec, sizeof rec);
      }
      // Compared in 64 bits, so the end of the matrix cannot wrap and pass the test. The total was
      // computed from the same list, which is why the packed matrices fill it exactly.
      if (si[SECT_MONODITHER_DATA].pointer &&
          static_cast<unsigned long long>(offset) + size <= si[SECT_MONODITHER_DATA].total)
        memcpy(static_cast<BYTE*>(si[SECT_MONODITHER_DATA].pointer) + offset, m->data, size);
      offset += size;
    }
    // A name outside the built-in table is numbered from just above PDD_NO_ID, in list order.
    // Inserting such a dither earlier in the list therefore shifts the ids of the later ones.
    WORD id = PDD_GetIntMonoDither(e->name.text);
    PutWord(si[SECT_MONODITHER_ID], i, id == PDD_NO_ID ? counter++ : id);
  }
  MarkDefault(si, l, pdd->defaultDither,
              {SECT_MONODITHER_NAME, SECT_MONODITHER_INTNAME, SECT_MONODITHER_ID, SECT_MONODITHER_MATRIX});
}

void GetInsKeyData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  PutText(si[SECT_INSKEY], 0, pdd->insertionKey.text, false);
}

void GetInsCodesData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  for (const PddListEntry* e = pdd->insertionCodes.head; e; e = e->next) {
    int type = getInsCodeIndex(e->name.text);
    if (type < 14) PutText(si[SECT_INSCODES], static_cast<DWORD>(type), e->value.text, false);
  }
}

// Lays out a table with papers as rows and resolutions as columns, then the same table again for
// landscape. Pairs for which FindPagePixels returns null are written as zeros.
void GetPagePixData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  BYTE* base = static_cast<BYTE*>(si[SECT_PAGEPIX].pointer);
  if (!base) return;
  const DWORD P = pdd->papers.count, R = pdd->resolutions.count;
  DWORD p = 0;
  for (const PddListEntry* paper = pdd->papers.head; paper && p < P; paper = paper->next, p++) {
    DWORD r = 0;
    for (const PddListEntry* res = pdd->resolutions.head; res && r < R; res = res->next, r++) {
      const PddPagePixels* rec = FindPagePixels(pdd, paper, res);
      LONG portrait[2] = {rec ? rec->portraitWidth : 0, rec ? rec->portraitHeight : 0};
      LONG landscape[2] = {rec ? rec->landscapeWidth : 0, rec ? rec->landscapeHeight : 0};
      // With P = 3 and R = 2, paper 1 at resolution 1 has at = (1 x 2 + 1) x 8 = 24. Its landscape
      // pair is 3 x 2 x 8 = 48 bytes further on, at 72, within the 96 bytes CalcPagePixSizes set
      // aside.
      size_t at = (static_cast<size_t>(p) * R + r) * 8;
      memcpy(base + at, portrait, 8);
      memcpy(base + static_cast<size_t>(P) * R * 8 + at, landscape, 8);
    }
  }
}

void GetEnvironmentData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  FillTexts(si, SECT_ENV_KEY, pdd->environment, Field::Name);
  FillTexts(si, SECT_ENV_VALUE, pdd->environment, Field::Value);
}

void GetColorMapData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->colorMaps;
  FillTexts(si, SECT_COLORMAP_NAME, l, Field::Display);
  FillTexts(si, SECT_COLORMAP_INTNAME, l, Field::Name);
  FillTexts(si, SECT_COLORMAP_VALUE, l, Field::Value);
  // The stored word is a plain 1 or 0: it tells whether the entry has a gray extra, and the
  // extra's contents are not read.
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++)
    PutWord(si[SECT_COLORMAP_GRAY], i, e->extraKind == PDD_EXTRA_GRAY && e->extra ? 1 : 0);
  MarkDefault(si, l, pdd->defaultColorMap,
              {SECT_COLORMAP_INTNAME, SECT_COLORMAP_NAME, SECT_COLORMAP_VALUE, SECT_COLORMAP_GRAY});
}

void GetColorSpaceData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->colorSpaces;
  FillTexts(si, SECT_COLORSPACE_NAME, l, Field::Display);
  FillTexts(si, SECT_COLORSPACE_INTNAME, l, Field::Name);
  FillTexts(si, SECT_COLORSPACE_VALUE, l, Field::Value);
  MarkDefault(si, l, pdd->defaultColorSpace, {SECT_COLORSPACE_INTNAME, 48, 49});
}

// Looks for the same defaultDither as GetMonoDitherData, but in the printer's own list. The list
// that does not contain the entry gives a negative index, so its sections keep the default they
// had.
void GetPrnDitherData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->printerDithers;
  FillTexts(si, SECT_PRNDITHER_NAME, l, Field::Display);
  FillTexts(si, SECT_PRNDITHER_INTNAME, l, Field::Name);
  FillTexts(si, SECT_PRNDITHER_VALUE, l, Field::Value);
  MarkDefault(si, l, pdd->defaultDither, {SECT_PRNDITHER_NAME, 51, 52});
}

typedef BOOL (*SizeCalculator)(PddData*, SectionInfo*);
typedef void (*DataGrabber)(PddData*, SectionInfo*, DeviceConfig*);

// The calculators for the three mandatory groups come first, in the order SizeFailure tests them.
// Build stops at the first FALSE, so moving these entries can change which reason is reported.
const SizeCalculator pSizeCalculators[16] = {
    CalcResolutionSizes, CalcPaperSizes,       CalcTraySizes,     CalcDBinSizes,           CalcMediaSizes,
    CalcMiscSizes,       CalcFontMappingSizes, CalcDownloadMethodSizes, CalcMonoDitherSizes, CalcInsKeySize,
    CalcInsCodesSizes,   CalcPagePixSizes,     CalcEnvironmentSizes, CalcColorMapSizes,   CalcColorSpaceSizes,
    CalcPrnDitherSizes};
// Runs after all the calculators have succeeded and the sections are allocated and locked. A new
// group needs an entry in both tables, and both array sizes have to grow with it.
const DataGrabber pDataGrabbers[16] = {
    GetResolutionData, GetPaperData,       GetTrayData,           GetDBinData,       GetMediaData,
    GetMiscData,       GetFontMappingData, GetDownloadMethodData, GetMonoDitherData, GetInsKeyData,
    GetInsCodesData,   GetPagePixData,     GetEnvironmentData,    GetColorMapData,   GetColorSpaceData,
    GetPrnDitherData};

// PddFlags bit to CfgFlags bit.
struct FlagMap {
  DWORD pdd, cfg;
};
// Source and target bits are paired by name because their positions need not agree. A source bit
// without a row here does not reach the configuration, except for the default-dither bit that
// MapFlags handles itself.
const FlagMap kFlagMap[] = {
    {PDDF_APPLY_IN_APPS, CFG_APPLY_IN_APPS},         {PDDF_APPLY_IN_PRINTERS, CFG_APPLY_IN_PRINTERS},
    {PDDF_HIDE_ROM_FONTS, CFG_HIDE_ROM_FONTS},       {PDDF_PRINTER_DITHERS, CFG_PRINTER_DITHERS},
    {PDDF_DRIVER_DITHERS, CFG_DRIVER_DITHERS},       {PDDF_DUPLEX, CFG_DUPLEX},
    {PDDF_COLLATE, CFG_COLLATE},                     {PDDF_TEXT_CLIPPING, CFG_TEXT_CLIPPING},
    {PDDF_LANDSCAPE_MINUS90, CFG_LANDSCAPE_MINUS90}, {PDDF_NOT_ENGLISH, CFG_NOT_ENGLISH},
    {PDDF_LOCK_BOOKLET, CFG_LOCK_BOOKLET},           {PDDF_LOCK_ZOOM, CFG_LOCK_ZOOM},
    {PDDF_LOCK_FIT, CFG_LOCK_FIT},                   {PDDF_LOCK_BINDING, CFG_LOCK_BINDING},
    {PDDF_LOCK_NUP, CFG_LOCK_NUP},                   {PDDF_SCALING, CFG_SCALING},
    {PDDF_TRANSLATION, CFG_TRANSLATION},             {PDDF_STAPLER, CFG_STAPLER},
    {PDDF_FILL_TRAPS, CFG_FILL_TRAPS},               {PDDF_RASTER_ROTATION, CFG_RASTER_ROTATION},
    {PDDF_STROKE_TRAPS, CFG_STROKE_TRAPS},           {PDDF_LOAD_BALANCING, CFG_LOAD_BALANCING},
    {PDDF_RESTRICT_CLIENT, CFG_RESTRICT_CLIENT},
};

DWORD MapFlags(DWORD f) {
  DWORD out = 0;
  for (const FlagMap& m : kFlagMap)
    if (f & m.pdd) out |= m.cfg;
  // The default-dither bit is meaningful only together with printer dithers, so it needs both
  // source bits and cannot be a plain row in the table.
  if ((f & PDDF_PRINTER_DITHERS) && (f & PDDF_PRINTER_DITHER_DEFAULT)) out |= CFG_PRINTER_DITHER_DEFAULT;
  return out;
}

void CopyCustPaperInfo(const PddData* pdd, CfgHeader* h) {
  // The ten values lie one after another in the packed header, from the minimum width on.
  DWORD values[10] = {};
  // Without a custom paper the ten header fields are written as zeros instead of being left as
  // they were.
  if (pdd->customPaper)
    for (int i = 0; i < 10; i++) values[i] = static_cast<DWORD>(pdd->custom[i]);
  // Ten DWORDs from first to last put the last one 9 x 4 = 36 bytes after the first. Adding or
  // moving a field between the two stops the build here, before the block copy could write across
  // the wrong fields.
  static_assert(offsetof(CfgHeader, customBottomMargin) - offsetof(CfgHeader, customMinWidth) == 9 * sizeof(DWORD));
  memcpy(reinterpret_cast<BYTE*>(h) + offsetof(CfgHeader, customMinWidth), values, sizeof values);
}

struct NameId {
  const char* name;
  WORD id;
};

// A linear search in which the first match wins. Each caller picks its own answer for an unknown
// name.
WORD IdByName(const NameId* table, size_t n, const char* name, WORD otherwise) {
  for (size_t i = 0; i < n; i++)
    if (txtcmpi(table[i].name, name) == 0) return table[i].id;
  return otherwise;
}

// Several names may share an id, which is how alternative spellings are accepted: "cassette" and
// "casette" both give 14, "manual" and "manual feed" both give 4.
const NameId kWinTrays[] = {{"upper", 1},       {"onlyone", 1},     {"lower", 2},
                            {"middle", 3},      {"manual", 4},      {"envelope", 5},
                            {"man_env", 6},     {"autoselect", 7},  {"tractor", 8},
                            {"small_fmt", 9},   {"large_fmt", 10},  {"large_cap", 11},
                            {"cassette", 14},   {"formsource", 15}, {"manual feed", 4},
                            {"manual envelope feed", 6}, {"auto", 7}, {"large capacity", 11},
                            {"casette", 14}};

const NameId kIntMonoDithers[] = {{"OXN_Fine", 0}, {"LJ_HighContrast", 1}, {"MS_None", 2},    {"MS_Coarse", 3},
                                  {"MS_Fine", 4},  {"MS_LineArt", 5},      {"PS_Cluster", 6}, {"OXN_Gray64", 7}};

const NameId kFontMappingIds[] = {{"AutoMatchROM", 0}, {"ForceHost", 1}, {"ForceROM", 2},
                                  {"UserSub", 3},      {"AutoMatchHost", 4}, {"Suppress", 5}};

const NameId kDownloadMethodIds[] = {{"Outline", 1}, {"Bitmap", 0}};

}  // namespace

// An unknown tray yields PDD_NO_ID, which tells GetTrayData to number it itself.
WORD PDD_GetWinTray(const char* name) { return IdByName(kWinTrays, std::size(kWinTrays), name, PDD_NO_ID); }
WORD PDD_GetIntMonoDither(const char* name) {
  return IdByName(kIntMonoDithers, std::size(kIntMonoDithers), name, PDD_NO_ID);
}
// Unknown names get 0, the same id as AutoMatchROM, so a caller cannot tell the two apart.
WORD GetFontMappingID(const char* name) { return IdByName(kFontMappingIds, std::size(kFontMappingIds), name, 0); }
// Unknown names get 0 here as well, which makes them equal to Bitmap.
WORD GetDownloadMethodID(const char* name) {
  return IdByName(kDownloadMethodIds, std::size(kDownloadMethodIds), name, 0);
}

// Matches built-in forms by size, then prefers one that also has the display name. The id is the
// form's position in the array plus 1, so the array must be passed in the order it was enumerated;
// sorting or filtering it would change the ids.
WORD PDD_GetWinPaper(LPCWSTR displayName, const FORM_INFO_1W* forms, DWORD count, LONG width, LONG length) {
  if (!forms) return PDD_NO_ID;
  long long firstMatch = -1;
  // The limit keeps i + 1 within 65535, the largest value a WORD can return.
  for (DWORD i = 0; i < count && i < 0xFFFF; i++) {
    const FORM_INFO_1W& f = forms[i];
    if (!(f.Flags & FORM_BUILTIN)) continue;
    // 1/1000 mm to 1/720 inch, in the same truncating steps as the forms' own tables.
    long long w = static_cast<long long>(f.Size.cx) / 254 * 720 / 100;
    // For a form 297000 high: 297000 / 254 = 1169, x 720 = 841680, / 100 = 8416. Dividing first
    // drops fractions on purpose to agree with the tables; regrouping the operations would give
    // slightly different results.
    long long l = static_cast<long long>(f.Size.cy) / 254 * 720 / 100;
    long long dw = w - width, dl = l - length;
    // Differences of up to 9 units, 1/80 inch, count as the same size in either direction. A paper
    // length of 8420 against the 8416 above differs by 4 and matches.
    if (dw <= -10 || dw >= 10 || dl <= -10 || dl >= 10) continue;
    if (SameName(f.pName, displayName)) return static_cast<WORD>(i + 1);
    // Remembers the first form of the right size but keeps searching, since a later one may match
    // by name too.
    if (firstMatch < 0) firstMatch = i;
  }
  return firstMatch < 0 ? PDD_NO_ID : static_cast<WORD>(firstMatch + 1);
}

namespace {

// Why a size calculator refused: a group the configuration cannot do without is empty,
// or else a section would pass the size cap.
PddBuildResult SizeFailure(const PddData* pdd) {
  // Tested in the order the calculators run, so the first empty group is the one reported. When
  // none is empty, the refusal came from the dither matrices or the page-pixel table, the two
  // other calculators that can return FALSE.
  if (!pdd->resolutions.count) return PDD_BUILD_NO_RESOLUTION;
  if (!pdd->papers.count) return PDD_BUILD_NO_PAPER;
  if (!pdd->inputSlots.count) return PDD_BUILD_NO_TRAY;
  return PDD_BUILD_TOO_LARGE;
}

// PDD_GetConfig, telling why it failed.
PddBuildResult Build(HGLOBAL hCfg) {
  auto* cfg = static_cast<DeviceConfig*>(MemLock(hCfg));
  if (!cfg) return PDD_BUILD_MEMORY;
  // The parse record is reached through the header, so hPddData has to be set before Build is
  // called.
  HGLOBAL hPdd = cfg->hdr.hPddData;
  auto* pdd = static_cast<PddData*>(MemLock(hPdd));
  if (!pdd) {
    MemUnlock(hCfg);
    return PDD_BUILD_MEMORY;
  }
  SectionInfo* si = cfg->sect;
  InitSectionInfo(si, CFG_SECTION_COUNT);
  PddBuildResult result = PDD_BUILD_OK;
  // All sizes must be known before anything is allocated, so this loop finishes before the first
  // filler runs.
  for (SizeCalculator calc : pSizeCalculators)
    if (!calc(pdd, si)) {
      result = SizeFailure(pdd);
      break;
    }
  // The tests on result rely on PDD_BUILD_OK being 0. Locking is attempted only after a successful
  // allocation, and it gives the sections the pointers that Slot depends on.
  if (!result && !(AllocSectionHandles(si, CFG_SECTION_COUNT) && LockSectionHandles(si, CFG_SECTION_COUNT)))
    result = PDD_BUILD_MEMORY;
  if (!result)
    for (DataGrabber grab : pDataGrabbers) grab(pdd, si, cfg);
  // Runs on failure too, and before the handles are freed. Once it is done the section pointers
  // must no longer be used; the handles are what a finished configuration keeps.
  UnlockSectionHandles(si, CFG_SECTION_COUNT);
  const bool ok = result == PDD_BUILD_OK;
  if (!ok) FreeSectionHandles(si, CFG_SECTION_COUNT);

  CfgHeader& h = cfg->hdr;
  // The header is filled even when the sections failed, and it takes its values from the parse
  // record, so the record stays locked until after this block.
  h.version = CFG_FORMAT_VERSION;
  h.printerLanguage = pdd->printerLanguage;
  h.languageLevel = pdd->languageLevel;
  h.languageId = pdd->languageId;
  h.defaultPitch = pdd->fontPitch;
  h.throughput = pdd->throughput;
  memcpy(h.reserved2, pdd->reserved, sizeof h.reserved2);
  h.flags = MapFlags(pdd->flags);
  CopyCustPaperInfo(pdd, &h);
  // GetPaperData normally sets these positions, but the fillers do not run after a failure, so
  // both are set to "none" here.
  if (!ok) h.customPaperIndex = h.customAliasIndex = -1;

  MemUnlock(hPdd);
  MemUnlock(hCfg);
  return result;
}

// Parses and compiles; what PDD_CompileFile reports.
PddBuildResult Compile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path, const PddCompileOptions* opts) {
  HGLOBAL hPdd = PDD_Startup(printer);
  if (!hPdd) return PDD_BUILD_MEMORY;
  // Build locks hCfg and reads the handle from there, so cfg must point to the same block that
  // hCfg refers to.
  cfg->hdr.hPddData = hPdd;
  // The error callback and the include setting are put in the record before parsing starts, so
  // that they are in place for the whole parse.
  if (opts) {
    if (auto* pdd = static_cast<PddData*>(MemLock(hPdd))) {
      pdd->errorCallback = opts->onError;
      pdd->errorContext = opts->context;
      pdd->noIncludes = opts->noIncludes;
      MemUnlock(hPdd);
    }
  }
  const int parsed = PDD_ParseFile(hPdd, path);
  // Running out of memory while parsing is kept apart from other parse failures, which are all
  // reported as unreadable. Build runs only after a complete parse.
  const PddBuildResult result = parsed == PDD_ERR_MEMORY ? PDD_BUILD_MEMORY
                                : parsed != PDD_OK       ? PDD_BUILD_UNREADABLE
                                                         : Build(hCfg);
  // The parse record is released on success and on failure alike; it is needed just until Build
  // has copied its contents into the sections and the header.
  PDD_Shutdown(hPdd);
  if (result) cfg->hdr.hPddData = 0;
  return result;
}

}  // namespace

// Reduces the detailed result to success or failure. The parse record must already be attached to
// the configuration.
BOOL PDD_GetConfig(HGLOBAL hCfg) { return Build(hCfg) == PDD_BUILD_OK; }

BOOL PDD_CompileFile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path, const PddCompileOptions* opts) {
  if (!hCfg || !cfg || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Bad arguments are reported through the optional result as unreadable, so a caller that looks
    // only there still sees a failure; the last error is set on this path alone by this function.
    if (opts && opts->result) *opts->result = PDD_BUILD_UNREADABLE;
    return FALSE;
  }
  const PddBuildResult result = Compile(printer, hCfg, cfg, path, opts);
  if (opts && opts->result) *opts->result = result;
  return result == PDD_BUILD_OK;
}

// Compiles without options, so no error callback is installed and the caller learns only whether
// it worked, not why it failed.
BOOL DDIReadPDDFile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path) {
  return PDD_CompileFile(printer, hCfg, cfg, path, nullptr);
}
