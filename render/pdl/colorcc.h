// Colour correction per kind of object: on monochrome devices the kind selects the
// halftone dither, on colour devices its own PCL palette, built on first use in a page
// sequence and only selected afterwards.
#pragma once
#include <settings/drvdevmode.h>

#include "pdl/context.h"

// DRVCC_OBJTYPE: the kind of object about to be drawn; on colour devices also the PCL
// palette id.
enum DRVCC_OBJTYPE : BYTE {
  DRVCC_OBJ_TEXT = 0,
  DRVCC_OBJ_IMAGE24 = 2,  // 24- and 32-bit images
  DRVCC_OBJ_IMAGE1 = 3,
  DRVCC_OBJ_IMAGE4 = 4,
  DRVCC_OBJ_IMAGE8 = 5,
  DRVCC_OBJ_GRAPHICS = 9,
  DRVCC_OBJ_NONE = 255,
};
inline constexpr DWORD kPaletteIds = 10;

// Where a context keeps its colour state: the current object type (255 none) and the
// initialised flags of the palettes 0 to 9. The graphics DLL's device record holds them.
struct DRVCC_STATE {
  BYTE* objType;
  DWORD* paletteInit;  // kPaletteIds flags
};
typedef BOOL (*DRVCC_STATEOF)(PDLCONTEXT* ctx, DRVCC_STATE* state);
void SetColorStateOf(DRVCC_STATEOF stateOf);
// The context's colour state; FALSE when it has none.
BOOL DRVCC_StateOf(PDLCONTEXT* ctx, DRVCC_STATE* state);

// TRUE when the type is in force (at once when it already was); FALSE for a missing
// context or state, a type above 9, or when the correction could not be set (the
// current type then stays, so the next call tries again).
BOOL DRVCC_SetObjectType(PDLCONTEXT* ctx, BYTE objType);
BOOL DRVCC_SetColorCorrect(PDLCONTEXT* ctx, BYTE objType);
// The devmode's entry that corrects a kind of object, or null where the palette is made
// from its configure-image-data command alone.
const DRVCC_ENTRY* DRVCC_EntryOf(const DriverDevmode* dm, BYTE objType, BOOL color);

// The PCL palettes.
void PDL_InitPalette(PDLCONTEXT* ctx, const DRVCC_ENTRY* entry, BYTE id);
void PDL_PrepPaletteSelect(PDLCONTEXT* ctx);
DWORD PDL_PalInitialized(PDLCONTEXT* ctx, BYTE id);
BOOL PDL_SelectPalette(PDLCONTEXT* ctx, BYTE id);
// Forgets which palettes the printer holds.
void PDL_ResetPaletteArray(PDLCONTEXT* ctx);

void WriteCID(PDLCONTEXT* ctx, BYTE id);
// 1, or 0 without configuration or entry.
LONG SetColorMap(PDLCONTEXT* ctx, const DRVCC_ENTRY* entry, BYTE id);
// 1, or 0 without configuration or, for a printer dither, without configured ones.
LONG SetRendAlg(PDLCONTEXT* ctx, const DRVCC_ENTRY* entry, BYTE id);
BOOL PCLSetDither(PDLCONTEXT* ctx, LONG algorithm);
// The colour-space value of a colour-space index (its low byte), 0 when there is none.
BYTE GetKeywordSelection(PDLCONTEXT* ctx, DWORD index);
