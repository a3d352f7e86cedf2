// The flag words kept in the driver devmode and the meaning of its colour-correction
// records. Every part that reads or changes a setting shares these, so they are the
// vocabulary of the devmode's stored format: the values never change.
#pragma once
#include <plat/types.h>

// DMFlags (devmode 0x1A0).
enum DMFlags : DWORD {
  DMF_APPLY_IN_APPS = 0x1,
  DMF_APPLY_IN_PRINTERS = 0x2,
  DMF_HIDE_ROM_FONTS = 0x4,
  DMF_SUBPAGE_ADVANCE = 0x8,
  DMF_SUBPAGE_CORNER_MASK = 0x30,  // start corner 0-3
  DMF_DEST_PAPER_MASK = 0xC0,      // destination-paper mode
  DMF_SHEET_INSERTION = 0x100,
  DMF_PRINTER_DITHER = 0x200,      // monochrome printer dithering
  DMF_LOCK_BOOKLET = 0x400,        // paper locks 0-4
  DMF_LOCK_ZOOM = 0x800,
  DMF_LOCK_FIT = 0x1000,
  DMF_LOCK_BINDING = 0x2000,
  DMF_LOCK_NUP = 0x4000,
  DMF_SCALING = 0x8000,
  DMF_TRANSLATION = 0x10000,
  DMF_ZOOM = 0x20000,
  DMF_POSTER = 0x40000,
  DMF_FILL_TRAPS = 0x80000,
  DMF_RASTER_ROTATION = 0x100000,
  DMF_STROKE_TRAPS = 0x200000,
  DMF_LOAD_BALANCE = 0x400000,
};
constexpr DWORD DMF_SUBPAGE_CORNER_SHIFT = 4;
constexpr DWORD DMF_DEST_PAPER_SHIFT = 6;

// OutputFlags (devmode byte 0x171).
enum OutputFlags : BYTE {
  OUTF_NO_PATH_HOOKS = 0x01,
  OUTF_NO_TEXT_HOOK = 0x02,
  OUTF_TEXT_CLIPPING = 0x04,
  OUTF_LANDSCAPE_REVERSAL = 0x08,
};

// EmulationFlags (devmode 0x13C): exactly one language in the low byte, and two bits.
enum EmulationFlags : WORD {
  EMU_PCL5 = 0x0001,
  EMU_PCL5E = 0x0002,
  EMU_PCL6 = 0x0004,
  EMU_GDI = 0x0008,
  EMU_POSTSCRIPT = 0x0010,
  EMU_LANGUAGE_MASK = 0x00FF,
  EMU_ADS = 0x4000,    // object (ADS) output
  EMU_COLOR = 0x8000,  // colour device
};

// DialogResult (devmode 0x1A4).
enum DialogResult : DWORD {
  DLGRES_ACCEPTED = 0x1,
  DLGRES_APPLIED = 0x2,
  DLGRES_USER_DEFAULT = 0x8000,  // the sheets were opened for printing preferences
};

// The four colour-correction records in their stored order. The DDI settings API
// numbers the classes otherwise (text 0, graphics 1, images 2, all objects 3).
enum DrvccEntryIndex : DWORD {
  DRVCC_ALL_OBJECTS = 0,
  DRVCC_TEXT = 1,
  DRVCC_GRAPHICS = 2,
  DRVCC_IMAGES = 3,
};
constexpr DWORD DRVCC_ENTRY_COUNT = 4;

// Low four bits of a record's algorithmKind: what its algorithm byte holds.
enum DrvccAlgorithmKind : WORD {
  DRVCC_KIND_MASK = 0x000F,
  DRVCC_KIND_MONO_HALFTONE = 0x05,
  DRVCC_KIND_PRINTER_DITHER = 0x06,
  DRVCC_KIND_COLOR_ALGORITHM = 0x0A,
};
// Lightness and saturation are stored plus this bias (100 neutral, 0-200).
constexpr BYTE DRVCC_NEUTRAL = 100;

// Colour-correction mode (devmode 0x1B6).
enum DrvccMode : WORD {
  DRVCC_MODE_COLOR_MAPS = 0,
  DRVCC_MODE_CORRECTION_TYPES = 1,
};

// The N-up byte (devmode 0x155): pages per sheet in bits 0-5, the page border in bit 7.
constexpr BYTE NUP_PAGES_MASK = 0x3F;
constexpr BYTE NUP_BORDER = 0x80;

// Cover words (devmode 0x164, 0x166).
constexpr WORD COVER_TRAY_MASK = 0x00FF;
constexpr WORD COVER_PRINTING_MASK = 0x0300;
constexpr WORD COVER_ON = 0x1000;
