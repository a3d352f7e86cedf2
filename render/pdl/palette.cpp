// The PCL palettes of the object types: building one (configure image data, render
// algorithm, colour map, lightness, saturation, gamma) and saving it under its id, and
// selecting it afterwards.
#include <settings/cfg.h>
#include <settings/devinfo.h>
#include <settings/dmflags.h>

#include <cstring>

#include "pdl/attrs.h"
#include "pdl/colorcc.h"
#include "pdl/writers.h"

namespace {

constexpr BYTE kPageBegun = 0x2;  // page flag: a page of the document has begun
constexpr LONG kAlgorithms = 5;
constexpr LONG ColorDithers[kAlgorithms] = {4, 11, 7, 0, 11};
constexpr LONG MonoDithers[kAlgorithms] = {6, 12, 8, 5, 12};
constexpr BYTE PCLColorMaps[8] = {0, 2, 1, 0, 0, 6, 3, 6};
constexpr WORD kPrinterDitherBits = 0x2 | 0x4;  // both set: byte 1 names a printer dither
constexpr BYTE kPhotoPalette = 7;  // takes algorithm entry 1 whatever the entry says

// CRGB_CID: the configure-image-data command of each palette id. Ids 6 and 8 have a
// raster command of their own instead.
struct Cid {
  bool imageData;  // ESC*v6W and six bytes, the first the colour space
  BYTE bytes[6];
  const char* other;
};
constexpr Cid CRGB_CID[kPaletteIds] = {
    {true, {0, 3, 0, 8, 8, 8}, nullptr}, {true, {0, 3, 0, 8, 8, 8}, nullptr}, {true, {0, 3, 0, 8, 8, 8}, nullptr},
    {true, {0, 1, 1, 0, 0, 0}, nullptr}, {true, {0, 1, 4, 8, 8, 8}, nullptr}, {true, {0, 1, 8, 8, 8, 8}, nullptr},
    {false, {}, "\x1B*r-3U"},            {true, {0, 3, 0, 8, 8, 8}, nullptr}, {false, {}, "\x1B*r3U"},
    {true, {0, 3, 2, 8, 8, 8}, nullptr},
};

// The decimal number at the start of a wide text entry.
bool Decimal(const BYTE* entry, DWORD bytes, LONG* value) {
  if (!entry) return false;
  const DWORD chars = bytes / sizeof(WCHAR);
  auto at = [&](DWORD i) {
    WCHAR c;
    memcpy(&c, entry + i * sizeof(WCHAR), sizeof c);
    return c;
  };
  DWORD i = 0;
  while (i < chars && (at(i) == u' ' || at(i) == u'\t')) ++i;
  bool negative = false;
  if (i < chars && (at(i) == u'-' || at(i) == u'+')) negative = at(i++) == u'-';
  long long v = 0;
  DWORD digits = 0;
  for (; i < chars && at(i) >= u'0' && at(i) <= u'9' && digits < 10; ++i, ++digits) v = v * 10 + (at(i) - u'0');
  if (!digits) return false;
  *value = LONG(negative ? -v : v);
  return true;
}

bool SectionNumber(const DeviceConfig* cfg, DWORD section, DWORD index, LONG* value) {
  const SectionView v(cfg, section);
  return Decimal(v.Entry(index), v.entrySize(), value);
}

DWORD SectionCount(const DeviceConfig* cfg, DWORD section) { return cfg ? cfg->sect[section].count : 0; }

bool GrayMap(const DeviceConfig* cfg, DWORD index) {
  const SectionView v(cfg, SECT_COLORMAP_GRAY);
  const BYTE* e = v.Record(index, sizeof(WORD));
  WORD gray = 0;
  if (e) memcpy(&gray, e, sizeof gray);
  return gray != 0;
}

// The algorithm of a table at the entry's index (entry 1 for the photo palette); -1
// for an index past the table.
LONG FromTable(const LONG* table, const DRVCC_ENTRY* entry, BYTE id) {
  const LONG index = id == kPhotoPalette ? 1 : entry->algorithm;
  return index < kAlgorithms ? table[index] : -1;
}

}  // namespace

BYTE GetKeywordSelection(PDLCONTEXT* ctx, DWORD index) {
  if (!ctx || !ctx->devmode) return 0;
  CfgLock lock(ctx->devmode);
  LONG v = 0;
  return lock && SectionNumber(lock.cfg(), SECT_COLORSPACE_VALUE, index, &v) ? BYTE(v) : 0;
}

void WriteCID(PDLCONTEXT* ctx, BYTE id) {
  if (!ctx || !ctx->devmode || id >= kPaletteIds) return;
  const Cid& cid = CRGB_CID[id];
  DWORD spaces = 0;
  {
    CfgLock lock(ctx->devmode);
    if (!lock) return;
    spaces = SectionCount(lock.cfg(), SECT_COLORSPACE_NAME);
  }
  if (!cid.imageData) {
    WriteFormatted(ctx, "%s", cid.other);
    return;
  }
  BYTE bytes[6];
  memcpy(bytes, cid.bytes, sizeof bytes);
  if (spaces) bytes[0] = GetKeywordSelection(ctx, ctx->devmode->cc[DRVCC_ALL_OBJECTS].colorSpace);
  if (WriteFormatted(ctx, "\x1B*v6W")) WriteBytes(ctx, bytes, sizeof bytes);
}

LONG SetColorMap(PDLCONTEXT* ctx, const DRVCC_ENTRY* entry, BYTE id) {
  if (!ctx || !ctx->devmode || !entry) return 0;
  bool maps = false, haveValue = false;
  LONG value = -1;
  {
    CfgLock lock(ctx->devmode);
    if (!lock) return 0;
    maps = SectionCount(lock.cfg(), SECT_COLORMAP_NAME) != 0;
    if (maps) haveValue = SectionNumber(lock.cfg(), SECT_COLORMAP_VALUE, entry->mapOrType, &value);
  }
  if (maps) {
    WriteCID(ctx, id);
    // A map without a number, or -1, leaves the printer's map as it is.
    if (haveValue && value != -1) WriteColorMap(ctx, BYTE(value));
    return 1;
  }
  const BYTE type = entry->mapOrType;
  if (type == 3 || type >= sizeof PCLColorMaps) return 1;
  WriteCID(ctx, id);
  WriteColorMap(ctx, PCLColorMaps[type]);
  return 1;
}

BOOL PCLSetDither(PDLCONTEXT* ctx, LONG algorithm) {
  if (!ctx) return FALSE;
  EnterPCL(ctx);
  return WriteRenderAlgorithm(ctx, algorithm);
}

LONG SetRendAlg(PDLCONTEXT* ctx, const DRVCC_ENTRY* entry, BYTE id) {
  if (!ctx || !ctx->devmode || !entry) return 0;
  LONG algorithm = -1;
  {
    CfgLock lock(ctx->devmode);
    if (!lock) return 0;
    const DeviceConfig* cfg = lock.cfg();
    if ((entry->algorithmKind & kPrinterDitherBits) == kPrinterDitherBits) {
      if (!SectionCount(cfg, SECT_PRNDITHER_VALUE)) return 0;
      if (!SectionNumber(cfg, SECT_PRNDITHER_VALUE, entry->algorithm, &algorithm)) return 1;
    } else if (SectionCount(cfg, SECT_COLORMAP_NAME)) {
      algorithm = FromTable(GrayMap(cfg, entry->mapOrType) ? MonoDithers : ColorDithers, entry, id);
    } else if (entry->mapOrType == 3) {
      algorithm = 1;
    } else if (entry->mapOrType <= 7) {
      algorithm = FromTable(entry->mapOrType == 4 ? MonoDithers : ColorDithers, entry, id);
    }
  }
  // An index past the tables, like a correction type above 7, selects nothing.
  if (algorithm >= 0) PCLSetDither(ctx, algorithm);
  return 1;
}

void PDL_ResetPaletteArray(PDLCONTEXT* ctx) {
  DRVCC_STATE s{};
  if (DRVCC_StateOf(ctx, &s)) memset(s.paletteInit, 0, kPaletteIds * sizeof(DWORD));
}

void PDL_PrepPaletteSelect(PDLCONTEXT* ctx) {
  if (!ctx) return;
  EnterPCL(ctx);
  // Until a page has begun, the printer holds none of this document's palettes.
  if (!(ctx->pageFlags & kPageBegun)) PDL_ResetPaletteArray(ctx);
}

DWORD PDL_PalInitialized(PDLCONTEXT* ctx, BYTE id) {
  DRVCC_STATE s{};
  return id < kPaletteIds && DRVCC_StateOf(ctx, &s) ? s.paletteInit[id] : 0;
}

BOOL PDL_SelectPalette(PDLCONTEXT* ctx, BYTE id) { return ctx && WriteColorPaletteSelect(ctx, id); }

void PDL_InitPalette(PDLCONTEXT* ctx, const DRVCC_ENTRY* entry, BYTE id) {
  if (!ctx || !ctx->devmode || id >= kPaletteIds) return;
  DriverDevmode* dm = ctx->devmode;
  RetrieveDeviceInfo(dm, 0);
  PDL_SelectPalette(ctx, id);
  if (entry) {
    SetRendAlg(ctx, entry, id);
    SetColorMap(ctx, entry, id);
    if (entry->lightness != DRVCC_NEUTRAL) WriteColorLightness(ctx, BYTE(entry->lightness - DRVCC_NEUTRAL));
    if (entry->saturation != DRVCC_NEUTRAL) WriteColorSaturation(ctx, BYTE(entry->saturation - DRVCC_NEUTRAL));
  } else {
    WriteCID(ctx, id);
  }
  // A negative gamma has no PCL form; the devmode's setter never stores one.
  if (dm->gamma > 0) WriteColorGamma(ctx, dm->gamma / 1000, dm->gamma % 1000);
  WriteColorPaletteSave(ctx, id);
  DRVCC_STATE s{};
  if (DRVCC_StateOf(ctx, &s)) s.paletteInit[id] = 1;
}
