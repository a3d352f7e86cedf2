// The configuration builder: sizes, allocates and fills the 53 sections of a compiled
// configuration from a parse record, and fills the header.
#include <settings/formsdb.h>
#include <settings/pdd.h>
#include <settings/pdd_keywords.h>

#include <cstddef>
#include <cstring>
#include <set>

namespace {

// Upper bound of a section built from products of counts, so that no size wraps.
constexpr unsigned long long kMaxSectionBytes = 0x40000000ull;

// Which text of an entry a section holds.
enum class Field { Display, Name, Value };

const char* TextOf(const PddListEntry* e, Field f) {
  switch (f) {
    case Field::Display: return e->translation.length ? e->translation.text : e->name.text;
    case Field::Name: return e->name.text;
    case Field::Value: return e->value.text;
  }
  return "";
}

DWORD Longest(const PddList& list, Field f) {
  DWORD n = 0;
  for (const PddListEntry* e = list.head; e; e = e->next) {
    DWORD len = static_cast<DWORD>(strlen(TextOf(e, f)));
    if (len > n) n = len;
  }
  return n;
}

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
    int cap = static_cast<int>(s.entrySize / sizeof(WCHAR));
    if (cap < 1) return;
    if (len > cap - 1) len = cap - 1;
    auto* w = reinterpret_cast<WCHAR*>(slot);
    int n = len ? MultiByteToWideChar(CP_ACP, 0, text, len, w, cap - 1) : 0;
    w[n < 0 ? 0 : n] = 0;
  } else {
    int cap = static_cast<int>(s.entrySize);
    if (len > cap - 1) len = cap - 1;
    memcpy(slot, text, len);
    slot[len] = 0;
  }
}

void PutWord(const SectionInfo& s, DWORD i, WORD v) {
  if (BYTE* slot = Slot(s, i)) memcpy(slot, &v, sizeof v);
}

void FillTexts(SectionInfo* si, DWORD section, const PddList& list, Field f) {
  DWORD i = 0;
  for (const PddListEntry* e = list.head; e; e = e->next, i++) PutText(si[section], i, TextOf(e, f), true);
}

void MarkDefault(SectionInfo* si, const PddList& list, const PddListEntry* dflt, std::initializer_list<DWORD> sections) {
  int i = ListIndexOf(&list, dflt);
  if (i < 0) return;
  for (DWORD s : sections) si[s].dflt = static_cast<DWORD>(i);
}

// Sizes a group: measured text lengths for the text sections, preset sizes for the rest.
struct Measure {
  DWORD section;
  Field field;  // for text sections
  DWORD preset; // fixed-size entries: 1 (or 2 for the paper records); 0 for a text section
};

void SizeGroup(SectionInfo* si, const PddList& list, std::initializer_list<Measure> measures, const SizeRow* rows,
               DWORD nRows) {
  for (const Measure& m : measures) si[m.section].entrySize = m.preset ? m.preset : Longest(list, m.field);
  SetSizeInfo(si, rows, nRows, list.count);
}

// Size calculators.

BOOL CalcResolutionSizes(PddData* pdd, SectionInfo* si) {
  if (!pdd->resolutions.count) return FALSE;
  static const SizeRow rows[] = {{9, 2, 1}, {10, 2, 1}, {11, 2, 1}, {12, 8, 0}};
  SizeGroup(si, pdd->resolutions, {{9, Field::Display, 0}, {10, Field::Name, 0}, {11, Field::Value, 0}, {12, {}, 1}},
            rows, 4);
  return TRUE;
}

BOOL CalcPaperSizes(PddData* pdd, SectionInfo* si) {
  if (!pdd->papers.count) return FALSE;
  static const SizeRow rows[] = {{0, 2, 1}, {1, 2, 1}, {2, 28, 0}, {3, 2, 1}, {4, 2, 0}};
  SizeGroup(si, pdd->papers,
            {{0, Field::Display, 0}, {1, Field::Name, 0}, {2, {}, 2}, {3, Field::Value, 0}, {4, {}, 1}}, rows, 5);
  return TRUE;
}

BOOL CalcTraySizes(PddData* pdd, SectionInfo* si) {
  if (!pdd->inputSlots.count) return FALSE;
  static const SizeRow rows[] = {{5, 2, 1}, {6, 2, 1}, {7, 2, 1}, {8, 2, 0}};
  SizeGroup(si, pdd->inputSlots, {{5, Field::Display, 0}, {6, Field::Name, 0}, {7, Field::Value, 0}, {8, {}, 1}},
            rows, 4);
  return TRUE;
}

BOOL CalcDBinSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{16, 2, 1}, {17, 2, 1}, {18, 2, 1}, {19, 2, 0}};
  SizeGroup(si, pdd->outputBins,
            {{16, Field::Display, 0}, {17, Field::Name, 0}, {18, Field::Value, 0}, {19, {}, 1}}, rows, 4);
  return TRUE;
}

BOOL CalcMediaSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{20, 2, 1}, {21, 2, 1}, {22, 2, 1}};
  SizeGroup(si, pdd->mediaTypes, {{20, Field::Display, 0}, {21, Field::Name, 0}, {22, Field::Value, 0}}, rows, 3);
  return TRUE;
}

BOOL CalcMiscSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{13, 1, 1}, {14, 1, 1}, {15, 2, 1}, {23, 1, 1}, {24, 1, 1}, {25, 2, 1}};
  si[13].entrySize = pdd->product.length;
  si[14].entrySize = pdd->fileVersion.length;
  si[15].entrySize = pdd->plugIn.length;
  si[23].entrySize = pdd->portraitText.length;
  si[24].entrySize = pdd->landscapeText.length;
  si[25].entrySize = pdd->renderer.length;
  SetSizeInfo(si, rows, 6, 1);
  return TRUE;
}

BOOL CalcFontMappingSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{26, 2, 1}, {27, 2, 1}, {28, 2, 1}, {29, 2, 0}};
  SizeGroup(si, pdd->fontMappings,
            {{26, Field::Display, 0}, {27, Field::Name, 0}, {28, Field::Value, 0}, {29, {}, 1}}, rows, 4);
  return TRUE;
}

BOOL CalcDownloadMethodSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{30, 2, 1}, {31, 2, 1}, {32, 2, 0}};
  SizeGroup(si, pdd->downloadMethods, {{30, Field::Display, 0}, {31, Field::Name, 0}, {32, {}, 1}}, rows, 3);
  return TRUE;
}

const PddDitherMatrix* MatrixOf(const PddListEntry* e) {
  return e->extraKind == PDD_EXTRA_MATRIX ? static_cast<const PddDitherMatrix*>(e->extra) : nullptr;
}

BOOL CalcMonoDitherSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{33, 2, 1}, {34, 2, 1}, {35, 2, 0}, {36, 16, 0}};
  SizeGroup(si, pdd->driverDithers, {{33, Field::Display, 0}, {34, Field::Name, 0}, {35, {}, 1}, {36, {}, 1}}, rows,
            4);
  unsigned long long bytes = 0;
  for (const PddListEntry* e = pdd->driverDithers.head; e; e = e->next)
    if (const PddDitherMatrix* m = MatrixOf(e)) bytes += static_cast<unsigned long long>(m->width) * m->height;
  if (bytes > kMaxSectionBytes) return FALSE;
  if (bytes) {
    si[37].count = 1;
    si[37].entrySize = si[37].total = static_cast<DWORD>(bytes);
  }
  return TRUE;
}

BOOL CalcInsKeySize(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{38, 1, 1}};
  si[38].entrySize = pdd->insertionKey.length;
  SetSizeInfo(si, rows, 1, 1);
  return TRUE;
}

BOOL CalcInsCodesSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{39, 1, 1}};
  si[39].entrySize = Longest(pdd->insertionCodes, Field::Value);
  SetSizeInfo(si, rows, 1, pdd->insertionCodes.count);
  return TRUE;
}

BOOL CalcPagePixSizes(PddData* pdd, SectionInfo* si) {
  if (!pdd->pagePixels.count) return TRUE;
  unsigned long long n = static_cast<unsigned long long>(pdd->papers.count) * pdd->resolutions.count;
  if (!n) return TRUE;
  if (n * 16 > kMaxSectionBytes) return FALSE;
  si[40].count = static_cast<DWORD>(n);
  si[40].entrySize = 8;
  si[40].total = static_cast<DWORD>(n * 16);
  return TRUE;
}

BOOL CalcEnvironmentSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{41, 2, 1}, {42, 2, 1}};
  SizeGroup(si, pdd->environment, {{41, Field::Name, 0}, {42, Field::Value, 0}}, rows, 2);
  return TRUE;
}

BOOL CalcColorMapSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{44, 2, 1}, {43, 2, 1}, {45, 2, 1}, {46, 2, 0}};
  SizeGroup(si, pdd->colorMaps, {{44, Field::Display, 0}, {43, Field::Name, 0}, {45, Field::Value, 0}, {46, {}, 1}},
            rows, 4);
  return TRUE;
}

BOOL CalcColorSpaceSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{48, 2, 1}, {47, 2, 1}, {49, 2, 1}};
  SizeGroup(si, pdd->colorSpaces, {{48, Field::Display, 0}, {47, Field::Name, 0}, {49, Field::Value, 0}}, rows, 3);
  return TRUE;
}

BOOL CalcPrnDitherSizes(PddData* pdd, SectionInfo* si) {
  static const SizeRow rows[] = {{50, 2, 1}, {51, 2, 1}, {52, 2, 1}};
  SizeGroup(si, pdd->printerDithers, {{50, Field::Display, 0}, {51, Field::Name, 0}, {52, Field::Value, 0}}, rows,
            3);
  return TRUE;
}

// Data fillers.

void GetResolutionData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->resolutions;
  FillTexts(si, 9, l, Field::Display);
  FillTexts(si, 10, l, Field::Name);
  FillTexts(si, 11, l, Field::Value);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++)
    if (BYTE* slot = Slot(si[12], i)) {
      LONG dpi[2] = {e->xdpi, e->ydpi};
      memcpy(slot, dpi, sizeof dpi);
    }
  MarkDefault(si, l, pdd->defaultResolution, {9, 10, 11, 12});
}

bool SameName(const WCHAR* a, const WCHAR* b) { return a && b && wcscmp16(a, b) == 0; }

void GetPaperIDs(PddData* pdd, SectionInfo* si) {
  DWORD nForms = 0;
  FORM_INFO_1W* forms = GetDatabaseForms(pdd->printer, &nForms);
  if (!forms) return;  // every id stays 0
  WORD counter = 257;
  std::set<WORD> taken;
  DWORD i = 0;
  for (const PddListEntry* e = pdd->papers.head; e; e = e->next, i++) {
    WORD id;
    if (e == pdd->customPaper) {
      id = 256;
    } else {
      WCHAR name[PDD_TEXT_SIZE];
      int n = MultiByteToWideChar(CP_ACP, 0, TextOf(e, Field::Display), -1, name, PDD_TEXT_SIZE);
      if (n <= 0) name[0] = 0;
      id = PDD_GetWinPaper(name, forms, nForms, e->width, e->length);
      if (id == 256 || taken.count(id)) id = counter++;
    }
    taken.insert(id);
    PutWord(si[SECT_PAPER_ID], i, id);
  }
  FreeDatabaseForms(forms);
}

void GetPaperData(PddData* pdd, SectionInfo* si, DeviceConfig* cfg) {
  const PddList& l = pdd->papers;
  FillTexts(si, 0, l, Field::Display);
  FillTexts(si, 1, l, Field::Name);
  FillTexts(si, 3, l, Field::Value);
  // Portrait records first, then landscape: record i + o x count, 28 bytes each.
  if (BYTE* dims = static_cast<BYTE*>(si[2].pointer)) {
    DWORD i = 0;
    for (const PddListEntry* e = l.head; e && i < si[2].count; e = e->next, i++) {
      LONG p[7] = {e->width, e->length, e->feed, e->portrait[0], e->portrait[1], e->portrait[2], e->portrait[3]};
      LONG q[7] = {e->width, e->length, e->feed, e->landscape[0], e->landscape[1], e->landscape[2], e->landscape[3]};
      memcpy(dims + static_cast<size_t>(i) * 28, p, 28);
      memcpy(dims + (static_cast<size_t>(l.count) + i) * 28, q, 28);
    }
  }
  MarkDefault(si, l, pdd->defaultPaper, {0, 1, 2, 3});
  cfg->hdr.customPaperIndex = ListIndexOf(&l, pdd->customPaper);
  cfg->hdr.customAliasIndex = ListIndexOf(&l, pdd->customAlias);
  GetPaperIDs(pdd, si);
}

void GetTrayData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->inputSlots;
  FillTexts(si, 5, l, Field::Display);
  FillTexts(si, 6, l, Field::Name);
  FillTexts(si, 7, l, Field::Value);
  MarkDefault(si, l, pdd->defaultInputSlot, {5, 6, 7});
  WORD counter = 256;
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) {
    WORD id = PDD_GetWinTray(e->name.text);
    PutWord(si[SECT_TRAY_ID], i, id == 256 ? counter++ : id);
  }
}

void GetDBinData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->outputBins;
  FillTexts(si, 16, l, Field::Display);
  FillTexts(si, 17, l, Field::Name);
  FillTexts(si, 18, l, Field::Value);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) {
    DWORD bits = e->extraKind == PDD_EXTRA_BINFLAGS && e->extra ? *static_cast<const DWORD*>(e->extra) : 0;
    PutWord(si[19], i, static_cast<WORD>(bits & 3));
  }
  MarkDefault(si, l, pdd->defaultOutputBin, {16, 17, 18, 19});
}

void GetMediaData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->mediaTypes;
  FillTexts(si, 20, l, Field::Display);
  FillTexts(si, 21, l, Field::Name);
  FillTexts(si, 22, l, Field::Value);
  MarkDefault(si, l, pdd->defaultMediaType, {20, 21, 22});
}

void GetMiscData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  PutText(si[13], 0, pdd->product.text, false);
  PutText(si[14], 0, pdd->fileVersion.text, false);
  PutText(si[15], 0, pdd->plugIn.text, true);
  PutText(si[23], 0, pdd->portraitText.text, false);
  PutText(si[24], 0, pdd->landscapeText.text, false);
  PutText(si[25], 0, pdd->renderer.text, true);
}

void GetFontMappingData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->fontMappings;
  FillTexts(si, 26, l, Field::Display);
  FillTexts(si, 27, l, Field::Name);
  FillTexts(si, 28, l, Field::Value);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) PutWord(si[29], i, GetFontMappingID(e->name.text));
  MarkDefault(si, l, pdd->defaultFontMapping, {26, 27, 28, 29});
}

void GetDownloadMethodData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->downloadMethods;
  FillTexts(si, 30, l, Field::Display);
  FillTexts(si, 31, l, Field::Name);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) PutWord(si[32], i, GetDownloadMethodID(e->name.text));
  MarkDefault(si, l, pdd->defaultDownloadMethod, {30, 31});
}

void GetMonoDitherData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->driverDithers;
  FillTexts(si, 33, l, Field::Display);
  FillTexts(si, 34, l, Field::Name);
  DWORD i = 0, offset = 0;
  WORD counter = 257;
  for (const PddListEntry* e = l.head; e; e = e->next, i++) {
    if (const PddDitherMatrix* m = MatrixOf(e)) {
      DWORD size = m->width * m->height;
      if (BYTE* slot = Slot(si[36], i)) {
        DWORD rec[4] = {m->width, m->height, 0, offset};
        memcpy(slot, rec, sizeof rec);
      }
      if (si[37].pointer && static_cast<unsigned long long>(offset) + size <= si[37].total)
        memcpy(static_cast<BYTE*>(si[37].pointer) + offset, m->data, size);
      offset += size;
    }
    WORD id = PDD_GetIntMonoDither(e->name.text);
    PutWord(si[35], i, id == 256 ? counter++ : id);
  }
  MarkDefault(si, l, pdd->defaultDither, {33, 34, 35, 36});
}

void GetInsKeyData(PddData* pdd, SectionInfo* si, DeviceConfig*) { PutText(si[38], 0, pdd->insertionKey.text, false); }

void GetInsCodesData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  for (const PddListEntry* e = pdd->insertionCodes.head; e; e = e->next) {
    int type = getInsCodeIndex(e->name.text);
    if (type < 14) PutText(si[39], static_cast<DWORD>(type), e->value.text, false);
  }
}

void GetPagePixData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  BYTE* base = static_cast<BYTE*>(si[40].pointer);
  if (!base) return;
  const DWORD P = pdd->papers.count, R = pdd->resolutions.count;
  DWORD p = 0;
  for (const PddListEntry* paper = pdd->papers.head; paper && p < P; paper = paper->next, p++) {
    DWORD r = 0;
    for (const PddListEntry* res = pdd->resolutions.head; res && r < R; res = res->next, r++) {
      const PddPagePixels* rec = FindPagePixels(pdd, paper, res);
      LONG portrait[2] = {rec ? rec->portraitWidth : 0, rec ? rec->portraitHeight : 0};
      LONG landscape[2] = {rec ? rec->landscapeWidth : 0, rec ? rec->landscapeHeight : 0};
      size_t at = (static_cast<size_t>(p) * R + r) * 8;
      memcpy(base + at, portrait, 8);
      memcpy(base + static_cast<size_t>(P) * R * 8 + at, landscape, 8);
    }
  }
}

void GetEnvironmentData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  FillTexts(si, 41, pdd->environment, Field::Name);
  FillTexts(si, 42, pdd->environment, Field::Value);
}

void GetColorMapData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->colorMaps;
  FillTexts(si, 44, l, Field::Display);
  FillTexts(si, 43, l, Field::Name);
  FillTexts(si, 45, l, Field::Value);
  DWORD i = 0;
  for (const PddListEntry* e = l.head; e; e = e->next, i++)
    PutWord(si[46], i, e->extraKind == PDD_EXTRA_GRAY && e->extra ? 1 : 0);
  MarkDefault(si, l, pdd->defaultColorMap, {43, 44, 45, 46});
}

void GetColorSpaceData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->colorSpaces;
  FillTexts(si, 48, l, Field::Display);
  FillTexts(si, 47, l, Field::Name);
  FillTexts(si, 49, l, Field::Value);
  MarkDefault(si, l, pdd->defaultColorSpace, {47, 48, 49});
}

void GetPrnDitherData(PddData* pdd, SectionInfo* si, DeviceConfig*) {
  const PddList& l = pdd->printerDithers;
  FillTexts(si, 50, l, Field::Display);
  FillTexts(si, 51, l, Field::Name);
  FillTexts(si, 52, l, Field::Value);
  MarkDefault(si, l, pdd->defaultDither, {50, 51, 52});
}

typedef BOOL (*SizeCalculator)(PddData*, SectionInfo*);
typedef void (*DataGrabber)(PddData*, SectionInfo*, DeviceConfig*);

const SizeCalculator pSizeCalculators[16] = {
    CalcResolutionSizes, CalcPaperSizes,       CalcTraySizes,     CalcDBinSizes,           CalcMediaSizes,
    CalcMiscSizes,       CalcFontMappingSizes, CalcDownloadMethodSizes, CalcMonoDitherSizes, CalcInsKeySize,
    CalcInsCodesSizes,   CalcPagePixSizes,     CalcEnvironmentSizes, CalcColorMapSizes,   CalcColorSpaceSizes,
    CalcPrnDitherSizes};
const DataGrabber pDataGrabbers[16] = {
    GetResolutionData, GetPaperData,       GetTrayData,           GetDBinData,       GetMediaData,
    GetMiscData,       GetFontMappingData, GetDownloadMethodData, GetMonoDitherData, GetInsKeyData,
    GetInsCodesData,   GetPagePixData,     GetEnvironmentData,    GetColorMapData,   GetColorSpaceData,
    GetPrnDitherData};

// PddFlags bit to CfgFlags bit.
struct FlagMap {
  DWORD pdd, cfg;
};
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
  if ((f & PDDF_PRINTER_DITHERS) && (f & PDDF_PRINTER_DITHER_DEFAULT)) out |= CFG_PRINTER_DITHER_DEFAULT;
  return out;
}

void CopyCustPaperInfo(const PddData* pdd, CfgHeader* h) {
  // The ten values lie one after another in the packed header, from the minimum width on.
  DWORD values[10] = {};
  if (pdd->customPaper)
    for (int i = 0; i < 10; i++) values[i] = static_cast<DWORD>(pdd->custom[i]);
  static_assert(offsetof(CfgHeader, customBottomMargin) - offsetof(CfgHeader, customMinWidth) == 9 * sizeof(DWORD));
  memcpy(reinterpret_cast<BYTE*>(h) + offsetof(CfgHeader, customMinWidth), values, sizeof values);
}

struct NameId {
  const char* name;
  WORD id;
};

WORD IdByName(const NameId* table, size_t n, const char* name, WORD otherwise) {
  for (size_t i = 0; i < n; i++)
    if (txtcmpi(table[i].name, name) == 0) return table[i].id;
  return otherwise;
}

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

WORD PDD_GetWinTray(const char* name) { return IdByName(kWinTrays, std::size(kWinTrays), name, 256); }
WORD PDD_GetIntMonoDither(const char* name) {
  return IdByName(kIntMonoDithers, std::size(kIntMonoDithers), name, 256);
}
WORD GetFontMappingID(const char* name) { return IdByName(kFontMappingIds, std::size(kFontMappingIds), name, 0); }
WORD GetDownloadMethodID(const char* name) {
  return IdByName(kDownloadMethodIds, std::size(kDownloadMethodIds), name, 0);
}

WORD PDD_GetWinPaper(LPCWSTR displayName, const FORM_INFO_1W* forms, DWORD count, LONG width, LONG length) {
  if (!forms) return 256;
  long long firstMatch = -1;
  for (DWORD i = 0; i < count && i < 0xFFFF; i++) {
    const FORM_INFO_1W& f = forms[i];
    if (!(f.Flags & FORM_BUILTIN)) continue;
    // 1/1000 mm to 1/720 inch, in the same truncating steps as the forms' own tables.
    long long w = static_cast<long long>(f.Size.cx) / 254 * 720 / 100;
    long long l = static_cast<long long>(f.Size.cy) / 254 * 720 / 100;
    long long dw = w - width, dl = l - length;
    if (dw <= -10 || dw >= 10 || dl <= -10 || dl >= 10) continue;
    if (SameName(f.pName, displayName)) return static_cast<WORD>(i + 1);
    if (firstMatch < 0) firstMatch = i;
  }
  return firstMatch < 0 ? 256 : static_cast<WORD>(firstMatch + 1);
}

BOOL PDD_GetConfig(HGLOBAL hCfg) {
  auto* cfg = static_cast<DeviceConfig*>(GlobalLock(hCfg));
  if (!cfg) return FALSE;
  HGLOBAL hPdd = cfg->hdr.hPddData;
  auto* pdd = static_cast<PddData*>(GlobalLock(hPdd));
  if (!pdd) {
    GlobalUnlock(hCfg);
    return FALSE;
  }
  SectionInfo* si = cfg->sect;
  InitSectionInfo(si, CFG_SECTION_COUNT);
  BOOL ok = TRUE;
  for (SizeCalculator calc : pSizeCalculators)
    if (!(ok = calc(pdd, si))) break;
  if (ok) ok = AllocSectionHandles(si, CFG_SECTION_COUNT) && LockSectionHandles(si, CFG_SECTION_COUNT);
  if (ok)
    for (DataGrabber grab : pDataGrabbers) grab(pdd, si, cfg);
  UnlockSectionHandles(si, CFG_SECTION_COUNT);
  if (!ok) FreeSectionHandles(si, CFG_SECTION_COUNT);

  CfgHeader& h = cfg->hdr;
  h.version = CFG_FORMAT_VERSION;
  h.printerLanguage = pdd->printerLanguage;
  h.languageLevel = pdd->languageLevel;
  h.languageId = pdd->languageId;
  h.defaultPitch = pdd->fontPitch;
  h.throughput = pdd->throughput;
  memcpy(h.reserved2, pdd->reserved, sizeof h.reserved2);
  h.flags = MapFlags(pdd->flags);
  CopyCustPaperInfo(pdd, &h);
  if (!ok) h.customPaperIndex = h.customAliasIndex = -1;

  GlobalUnlock(hPdd);
  GlobalUnlock(hCfg);
  return ok;
}

BOOL PDD_CompileFile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path, const PddCompileOptions* opts) {
  if (!hCfg || !cfg || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HGLOBAL hPdd = PDD_Startup(printer);
  if (!hPdd) return FALSE;
  cfg->hdr.hPddData = hPdd;
  if (opts) {
    if (auto* pdd = static_cast<PddData*>(GlobalLock(hPdd))) {
      pdd->errorCallback = opts->onError;
      pdd->errorContext = opts->context;
      pdd->noIncludes = opts->noIncludes;
      GlobalUnlock(hPdd);
    }
  }
  BOOL ok = PDD_ParseFile(hPdd, path) == PDD_OK && PDD_GetConfig(hCfg);
  PDD_Shutdown(hPdd);
  if (!ok) cfg->hdr.hPddData = 0;
  return ok;
}

BOOL DDIReadPDDFile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path) {
  return PDD_CompileFile(printer, hCfg, cfg, path, nullptr);
}
