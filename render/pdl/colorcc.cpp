// The object type in force and what choosing one does: a dither on monochrome devices,
// a palette on colour ones.
#include "pdl/colorcc.h"

#include <settings/dmflags.h>

#include "pdl/dither.h"

namespace {

DRVCC_STATEOF g_stateOf = nullptr;

enum class Class { Text, Images, Graphics, None };

// Which entry corrects each object type, on monochrome and on colour devices.
Class ClassOf(BYTE type, BOOL color) {
  switch (type) {
    case 0:
    case 3: return Class::Text;
    case 2:
    case 4:
    case 5: return Class::Images;
    case 8: return color ? Class::None : Class::Images;
    case 6: return color ? Class::None : Class::Graphics;
    default: return Class::Graphics;
  }
}

}  // namespace

void SetColorStateOf(DRVCC_STATEOF stateOf) { g_stateOf = stateOf; }

BOOL DRVCC_StateOf(PDLCONTEXT* ctx, DRVCC_STATE* state) {
  return ctx && g_stateOf && g_stateOf(ctx, state) && state->objType && state->paletteInit;
}

const DRVCC_ENTRY* DRVCC_EntryOf(const DriverDevmode* dm, BYTE objType, BOOL color) {
  if (!dm) return nullptr;
  const Class c = ClassOf(objType, color);
  if (c == Class::None) return nullptr;
  if (dm->ccMode != DRVCC_MODE_CORRECTION_TYPES) return &dm->cc[DRVCC_ALL_OBJECTS];
  switch (c) {
    case Class::Text: return &dm->cc[DRVCC_TEXT];
    case Class::Images: return &dm->cc[DRVCC_IMAGES];
    default: return &dm->cc[DRVCC_GRAPHICS];
  }
}

BOOL DRVCC_SetColorCorrect(PDLCONTEXT* ctx, BYTE objType) {
  if (!ctx || !ctx->devmode || objType >= kPaletteIds) return FALSE;
  const BOOL color = IsColorDevice(ctx);
  const DRVCC_ENTRY* entry = DRVCC_EntryOf(ctx->devmode, objType, color);
  if (!color) return entry && DRVHT_SelectDither(static_cast<DITHERLIST*>(ctx->ditherList), entry->algorithm);
  PDL_PrepPaletteSelect(ctx);
  if (PDL_PalInitialized(ctx, objType)) return PDL_SelectPalette(ctx, objType), TRUE;
  PDL_InitPalette(ctx, entry, objType);
  return TRUE;
}

BOOL DRVCC_SetObjectType(PDLCONTEXT* ctx, BYTE objType) {
  DRVCC_STATE s{};
  if (!DRVCC_StateOf(ctx, &s) || objType >= kPaletteIds) return FALSE;
  if (*s.objType == objType) return TRUE;
  // Palettes and dithers change what the printer's pens and fills are.
  ctx->validBits &= ~DWORD(VALID_PEN | VALID_PENCOLOR | VALID_FILLTYPE | VALID_FORECOLOR);
  if (!DRVCC_SetColorCorrect(ctx, objType)) return FALSE;
  *s.objType = objType;
  return TRUE;
}
