// The compiled configuration (DeviceConfig): header, section descriptors and section
// memory. In memory a descriptor keeps a native pointer; the stored image (the "bdd"
// file and "BDD_Data") keeps the original 24-byte descriptors with 4-byte handle and
// pointer slots, always 0. Serializing and reading the image live in cfg_store.
#pragma once
#include <plat/win32.h>

enum CfgSection : DWORD {
  SECT_PAPER_NAME = 0,
  SECT_PAPER_INTNAME = 1,
  SECT_PAPER_DIMS = 2,
  SECT_PAPER_VALUE = 3,
  SECT_PAPER_ID = 4,
  SECT_TRAY_NAME = 5,
  SECT_TRAY_INTNAME = 6,
  SECT_TRAY_VALUE = 7,
  SECT_TRAY_ID = 8,
  SECT_RES_NAME = 9,
  SECT_RES_INTNAME = 10,
  SECT_RES_VALUE = 11,
  SECT_RES_DPI = 12,
  SECT_PRODUCT = 13,
  SECT_FILEVERSION = 14,
  SECT_PLUGIN = 15,
  SECT_DBIN_NAME = 16,
  SECT_DBIN_INTNAME = 17,
  SECT_DBIN_VALUE = 18,
  SECT_DBIN_FLAGS = 19,
  SECT_MEDIA_NAME = 20,
  SECT_MEDIA_INTNAME = 21,
  SECT_MEDIA_VALUE = 22,
  SECT_ORIENT_PORTRAIT = 23,
  SECT_ORIENT_LANDSCAPE = 24,
  SECT_ADSRENDERER = 25,
  SECT_FONTMAP_NAME = 26,
  SECT_FONTMAP_INTNAME = 27,
  SECT_FONTMAP_VALUE = 28,
  SECT_FONTMAP_ID = 29,
  SECT_DLMETHOD_NAME = 30,
  SECT_DLMETHOD_INTNAME = 31,
  SECT_DLMETHOD_ID = 32,
  SECT_MONODITHER_NAME = 33,
  SECT_MONODITHER_INTNAME = 34,
  SECT_MONODITHER_ID = 35,
  SECT_MONODITHER_MATRIX = 36,
  SECT_MONODITHER_DATA = 37,
  SECT_INSKEY = 38,
  SECT_INSCODES = 39,
  SECT_PAGEPIX = 40,
  SECT_ENV_KEY = 41,
  SECT_ENV_VALUE = 42,
  SECT_COLORMAP_INTNAME = 43,
  SECT_COLORMAP_NAME = 44,
  SECT_COLORMAP_VALUE = 45,
  SECT_COLORMAP_GRAY = 46,
  SECT_COLORSPACE_INTNAME = 47,
  SECT_COLORSPACE_NAME = 48,
  SECT_COLORSPACE_VALUE = 49,
  SECT_PRNDITHER_NAME = 50,
  SECT_PRNDITHER_INTNAME = 51,
  SECT_PRNDITHER_VALUE = 52,
};
constexpr DWORD CFG_SECTION_COUNT = 53;
constexpr WORD CFG_FORMAT_VERSION = 0x21;

// CfgFlags bits of the header.
enum CfgFlags : DWORD {
  CFG_APPLY_IN_APPS = 0x1,
  CFG_APPLY_IN_PRINTERS = 0x2,
  CFG_HIDE_ROM_FONTS = 0x4,
  CFG_PRINTER_DITHERS = 0x8,
  CFG_DRIVER_DITHERS = 0x10,
  CFG_PRINTER_DITHER_DEFAULT = 0x20,
  CFG_DUPLEX = 0x40,
  CFG_COLLATE = 0x80,
  CFG_NOT_ENGLISH = 0x100,
  CFG_TEXT_CLIPPING = 0x200,
  CFG_LANDSCAPE_MINUS90 = 0x400,
  CFG_LOCK_BOOKLET = 0x800,
  CFG_LOCK_ZOOM = 0x1000,
  CFG_LOCK_FIT = 0x2000,
  CFG_LOCK_BINDING = 0x4000,
  CFG_LOCK_NUP = 0x8000,
  CFG_SCALING = 0x10000,
  CFG_TRANSLATION = 0x20000,
  CFG_STAPLER = 0x40000,
  CFG_FILL_TRAPS = 0x80000,
  CFG_RASTER_ROTATION = 0x100000,
  CFG_STROKE_TRAPS = 0x200000,
  CFG_LOAD_BALANCING = 0x400000,
  CFG_RESTRICT_CLIENT = 0x800000,
};

// Store-mark bit of the devmode's configuration-store byte.
constexpr BYTE CFG_STORE_MARK = 0x02;

#pragma pack(push, 1)
// The 92-byte header, at the offsets of the stored format.
struct CfgHeader {
  DWORD hPddData;           // 0x00 parse record while compiling; 0 in the "bdd" file
  WORD version;             // 0x04 0x21
  BYTE reserved1[4];        // 0x06
  DWORD printerLanguage;    // 0x0A
  DWORD languageLevel;      // 0x0E
  BYTE languageId;          // 0x12
  DWORD reserved2[3];       // 0x13
  DWORD customMinWidth;     // 0x1F (1/720 inch)
  DWORD customMinLength;    // 0x23
  DWORD customMaxWidth;     // 0x27
  DWORD customMaxLength;    // 0x2B
  DWORD customDefWidth;     // 0x2F
  DWORD customDefLength;    // 0x33
  DWORD customLeftMargin;   // 0x37
  DWORD customTopMargin;    // 0x3B
  DWORD customRightMargin;  // 0x3F
  DWORD customBottomMargin; // 0x43
  LONG customPaperIndex;    // 0x47 -1 when none
  LONG customAliasIndex;    // 0x4B -1 when none
  BYTE defaultPitch;        // 0x4F
  DWORD flags;              // 0x50 CfgFlags
  DWORD throughput;         // 0x54
  BYTE reserved3[4];        // 0x58
};
#pragma pack(pop)
static_assert(sizeof(CfgHeader) == 0x5C);

// A section descriptor as it is kept in memory.
struct SectionInfo {
  DWORD count;
  DWORD entrySize;
  DWORD total;
  DWORD dflt;
  HGLOBAL handle;
  void* pointer;  // valid only between LockSectionHandles and UnlockSectionHandles
};

// The configuration block (a movable global block holding this structure).
struct DeviceConfig {
  CfgHeader hdr;
  SectionInfo sect[CFG_SECTION_COUNT];
};

// Sizes of the stored image.
constexpr DWORD CFG_IMAGE_DESCRIPTOR_SIZE = 24;
constexpr DWORD CFG_IMAGE_HEADER_SIZE = sizeof(CfgHeader) + CFG_SECTION_COUNT * CFG_IMAGE_DESCRIPTOR_SIZE;
static_assert(CFG_IMAGE_HEADER_SIZE == 1364);

// One row of SetSizeInfo: section number, character size, terminator.
struct SizeRow {
  DWORD section;
  DWORD charSize;
  DWORD terminator;
};

// Section memory.
void InitSectionInfo(SectionInfo* si, DWORD count);
BOOL AllocSectionHandles(SectionInfo* si, DWORD count);
BOOL LockSectionHandles(SectionInfo* si, DWORD count);
void UnlockSectionHandles(SectionInfo* si, DWORD count);
void FreeSectionHandles(SectionInfo* si, DWORD count);
void SetSizeInfo(SectionInfo* si, const SizeRow* rows, DWORD nRows, DWORD count);
