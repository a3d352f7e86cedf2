// Colour correction of the devmode: the defaults a new devmode gets, and merging another
// devmode's block. Both go through the settings API's setters, so every value stored
// passes the same rule a plug-in's change would: a refused value leaves what was there.
#include <uiconfig/devmode.h>

#include <settings/ddi.h>
#include <settings/devinfo.h>
#include <uiconfig/cfgquery.h>

#include <cstring>

#include "devmode_private.h"

namespace {

// Keywords of each record, in the devmode's storage order (all objects, text, graphics,
// images).
constexpr DWORD kTypeKeys[DRVCC_ENTRY_COUNT] = {DDI_CC_TYPE_ALL, DDI_CC_TYPE_TEXT, DDI_CC_TYPE_GRAPHICS,
                                                DDI_CC_TYPE_IMAGES};
// The key tables share one index with the cc records, so entry i of each stands for the same kind
// of object. Reordering one table alone would store a record's value under another object's
// keyword.
constexpr DWORD kMapKeys[DRVCC_ENTRY_COUNT] = {DDI_COLORMAP_ALL, DDI_COLORMAP_TEXT, DDI_COLORMAP_GRAPHICS,
                                               DDI_COLORMAP_IMAGES};
constexpr DWORD kLightnessKeys[DRVCC_ENTRY_COUNT] = {DDI_CC_LIGHTNESS_ALL, DDI_CC_LIGHTNESS_TEXT,
                                                     DDI_CC_LIGHTNESS_GRAPHICS, DDI_CC_LIGHTNESS_IMAGES};
constexpr DWORD kSaturationKeys[DRVCC_ENTRY_COUNT] = {DDI_CC_SATURATION_ALL, DDI_CC_SATURATION_TEXT,
                                                      DDI_CC_SATURATION_GRAPHICS, DDI_CC_SATURATION_IMAGES};
constexpr DWORD kAlgorithmKeys[DRVCC_ENTRY_COUNT] = {DDI_CC_RENDALG_ALL, DDI_CC_RENDALG_TEXT,
                                                     DDI_CC_RENDALG_GRAPHICS, DDI_CC_RENDALG_IMAGES};
constexpr DWORD kDitherKeys[DRVCC_ENTRY_COUNT] = {DDI_PRNDITHER_ALL, DDI_PRNDITHER_TEXT, DDI_PRNDITHER_GRAPHICS,
                                                  DDI_PRNDITHER_IMAGES};
constexpr LONG kDefaultColorAlgorithm = 1;

void SetAll(DriverDevmode* dm, const DWORD (&keys)[DRVCC_ENTRY_COUNT], LONG value) {
  for (DWORD k : keys) DDISetDWord(dm, k, value);
}

// Folds a negative count into 0, so callers can use the result as a plain "does the model offer
// this" test.
LONG Options(DriverDevmode* dm, DWORD keyword) {
  LONG n = DDIGetKeywordNumOptions(dm, keyword);
  return n > 0 ? n : 0;
}

}  // namespace

// The block is only cleared through ccBlock; the values themselves are set through dm. The caller
// therefore passes the block that lies inside dm, as ENV_MakeRegDefaults does with DM_CCBlock.
BOOL DRVCC_SetDefaultCorrection(DriverDevmode* dm, BYTE* ccBlock) {
  if (!dm || !ccBlock) return FALSE;
  RetrieveDeviceInfo(dm, 0);
  memset(ccBlock, 0, DM_CC_BLOCK_SIZE);
  WORD mode;
  // Offering colour maps decides the mode: such a model gets its default map for each object kind,
  // others get correction type 0.
  if (Options(dm, DDI_COLORMAP_ALL)) {
    SetAll(dm, kMapKeys, DDIGetKeywordDefaultOption(dm, DDI_COLORMAP_ALL));
    mode = DRVCC_MODE_COLOR_MAPS;
  } else {
    SetAll(dm, kTypeKeys, 0);
    mode = DRVCC_MODE_CORRECTION_TYPES;
  }
  DDISetDWord(dm, DDI_CC_MODE, mode);
  SetAll(dm, kLightnessKeys, 0);
  SetAll(dm, kSaturationKeys, 0);
  const LONG dithers = Options(dm, DDI_PRNDITHER_ALL);
  const bool colour = IsColorDevice(dm) != FALSE;
  // Colour without printer dithers takes the fixed algorithm. Printer dithers are used on colour
  // models, and on mono ones only with DMF_PRINTER_DITHER, so dmFlags must be set before this
  // call. What remains takes the mono halftone default.
  if (colour && !dithers)
    SetAll(dm, kAlgorithmKeys, kDefaultColorAlgorithm);
  else if (dithers && (colour || (dm->dmFlags & DMF_PRINTER_DITHER)))
    SetAll(dm, kDitherKeys, DDIGetKeywordDefaultOption(dm, DDI_PRNDITHER_ALL));
  else
    SetAll(dm, kAlgorithmKeys, DDIGetKeywordDefaultOption(dm, DDI_MONO_HALFTONES));
  if (Options(dm, DDI_COLOR_SPACE)) DDISetDWord(dm, DDI_COLOR_SPACE, DDIGetKeywordDefaultOption(dm, DDI_COLOR_SPACE));
  return TRUE;
}

namespace devmode {

void MergeColorCorrection(DriverDevmode* target, const DriverDevmode* source) {
  DDISetPreset(target, LONG(source->colorPreset));
  DDISetCCGamma(target, source->gamma);
  DDISetCC_Mode(target, source->ccMode);
  // The target's options, not the source's ccMode, decide whether mapOrType is stored as a map or
  // as a type.
  const bool maps = Options(target, DDI_COLORMAP_ALL) > 0;
  for (DWORD i = 0; i < DRVCC_ENTRY_COUNT; ++i) {
    const DRVCC_ENTRY& e = source->cc[i];
    DDISetDWord(target, maps ? kMapKeys[i] : kTypeKeys[i], e.mapOrType);
    // Stored bytes are offset by DRVCC_NEUTRAL while the setters take signed values: a byte equal
    // to it passes 0, one 20 above it passes 20.
    DDISetDWord(target, kLightnessKeys[i], LONG(e.lightness) - DRVCC_NEUTRAL);
    DDISetDWord(target, kSaturationKeys[i], LONG(e.saturation) - DRVCC_NEUTRAL);
    // The kind bits choose the keyword: colour algorithms and mono halftones share one, printer
    // dithers have their own.
    switch (e.algorithmKind & DRVCC_KIND_MASK) {
      case DRVCC_KIND_PRINTER_DITHER: DDISetDWord(target, kDitherKeys[i], e.algorithm); break;
      case DRVCC_KIND_COLOR_ALGORITHM:
      case DRVCC_KIND_MONO_HALFTONE: DDISetDWord(target, kAlgorithmKeys[i], e.algorithm); break;
      default: break;  // not a kind this driver writes: the target's stays
    }
  }
  // Colour space is set once for the devmode, so only the all-objects record is read.
  if (Options(target, DDI_COLOR_SPACE)) DDISetDWord(target, DDI_COLOR_SPACE, source->cc[DRVCC_ALL_OBJECTS].colorSpace);
}

}  // namespace devmode
