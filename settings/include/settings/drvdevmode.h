// The driver devmode: the public DEVMODEW followed by the driver's 264-byte private part
// and, when the plug-in asks for it, the plug-in's custom data. The whole block is stored
// and copied byte for byte, so every offset is fixed. Pointer fields of the original
// layout are 4-byte slots here: they hold global-memory handles, never native pointers.
#pragma once
#include <plat/win32.h>
#include <settings/dmflags.h>

#include <cstddef>
#include <cstring>

constexpr WORD DM_PRIVATE_MARK = 484;     // also the size of the devmode without custom data
constexpr WORD DM_PRIVATE_VERSION = 0x1010;
constexpr DWORD DM_MODEL_NAME_CHARS = 32;
constexpr WORD DM_PUBLIC_SIZE = sizeof(DEVMODEW);
constexpr WORD DM_PRIVATE_SIZE = DM_PRIVATE_MARK - DM_PUBLIC_SIZE;
constexpr WORD DM_SPEC_VERSION_CURRENT = 0x401;
constexpr WORD DM_DRIVER_VERSION = 0x410;
// The colour-correction block (preset, gamma, mode and the four records) is copied and
// cleared as one unit.
constexpr DWORD DM_CC_BLOCK_OFFSET = 0x1B0;
constexpr DWORD DM_CC_BLOCK_SIZE = 40;

// Length of a text in a fixed-width field that need not be terminated (a devmode's
// names may fill their field).
template <class Ch>
inline size_t FieldLen(const Ch* s, size_t width) {
  size_t n = 0;
  while (n < width && s[n]) ++n;
  return n;
}

#pragma pack(push, 1)
// One colour-correction record.
struct DRVCC_ENTRY {
  BYTE mapOrType;     // colour-map index or correction type
  BYTE algorithm;     // rendering algorithm, halftone index or printer-dither index
  BYTE lightness;     // lightness + 100
  BYTE saturation;    // saturation + 100
  WORD algorithmKind; // low four bits: what algorithm holds
  BYTE colorSpace;    // colour-space index
  BYTE reserved;
};

struct DriverDevmode {
  DEVMODEW dm;                 // 0x000 public part
  WORD privateMark;            // 0x0DC always DM_PRIVATE_MARK
  BYTE reserved0[2];           // 0x0DE
  HANDLE hPrinter;             // 0x0E0 printer handle (run time)
  DWORD custDataSize;          // 0x0E4 custom-data size reported at creation
  DWORD htPatternSize;         // 0x0E8 halftone pattern size code
  DWORD backSlot;              // 0x0EC device record or job context (run time)
  char modelName[32];          // 0x0F0 product text, not terminated when 32 long
  BYTE fontSubOpen;            // 0x110 (run time)
  BYTE reserved1;              // 0x111
  WORD fontSubDevCount;        // 0x112 (run time)
  WORD fontSubHostCount;       // 0x114 (run time)
  BYTE reserved2[2];           // 0x116
  DWORD fontSubDevNames;       // 0x118 (run time)
  DWORD fontSubHostNames;      // 0x11C (run time)
  DWORD fontSubMap;            // 0x120 (run time)
  BYTE reserved3[2];           // 0x124
  WORD trayIndex;              // 0x126
  WORD paperIndex;             // 0x128
  WORD resIndex;               // 0x12A
  WORD binIndex;               // 0x12C
  WORD mediaIndex;             // 0x12E
  WORD paperFeed;              // 0x130
  WORD bookletPaperId;         // 0x132
  BYTE reserved4[2];           // 0x134
  WORD privateVersion;         // 0x136 DM_PRIVATE_VERSION
  DWORD hookValue;             // 0x138 passed to the plug-in's header hooks
  WORD emulation;              // 0x13C EmulationFlags
  BYTE reserved5[2];           // 0x13E
  DWORD custDataSlot;          // 0x140 non-zero when custom data follows (run time)
  BYTE reserved6[4];           // 0x144
  HANDLE hFontSubTable;        // 0x148 (run time)
  BYTE fontMapping;            // 0x14C
  BYTE ttDownloadMethod;       // 0x14D
  BYTE orientVariant;          // 0x14E
  BYTE storeMark;              // 0x14F CFG_STORE_MARK
  HANDLE hJobName;             // 0x150 (run time)
  BYTE halftoneSwitch;         // 0x154
  BYTE nup;                    // 0x155
  SHORT nupMargins[5];         // 0x156 left, right, top, bottom, centre
  BYTE outputPaperSize;        // 0x160
  BYTE reserved7;              // 0x161
  SHORT zoomPercent;           // 0x162
  WORD frontCover;             // 0x164
  WORD backCover;              // 0x166
  WORD bookletMode;            // 0x168
  BYTE reserved8[2];           // 0x16A
  HGLOBAL hCfg;                // 0x16C configuration in use (run time)
  BYTE jobStatus;              // 0x170
  BYTE outputFlags;            // 0x171
  WORD customWidth;            // 0x172 1/720 inch
  WORD customLength;           // 0x174 1/720 inch
  SHORT winVersionCode;        // 0x176
  BYTE verMajor;               // 0x178
  BYTE verMinor;               // 0x179
  WORD verBuild;               // 0x17A
  WORD watermark;              // 0x17C
  BYTE watermarkFirstOnly;     // 0x17E
  BYTE reserved9;              // 0x17F
  DWORD oemSession;            // 0x180 plug-in session (run time)
  HGLOBAL hKeptTable;          // 0x184 plug-in function table kept across calls (run time)
  DWORD savedSession;          // 0x188 (run time)
  BYTE defaultFontSize;        // 0x18C
  BYTE reserved10[3];          // 0x18D
  DWORD fontCacheSize;         // 0x190
  BYTE paperSourceControl;     // 0x194
  BYTE reserved11[3];          // 0x195
  DWORD firstSheetSource;      // 0x198
  HGLOBAL hLongName;           // 0x19C long printer name, WCHAR text (run time)
  DWORD dmFlags;               // 0x1A0 DMFlags
  DWORD dialogResult;          // 0x1A4
  DWORD outDevmodeSlot;        // 0x1A8
  WORD commitCount;            // 0x1AC
  BYTE reserved12[2];          // 0x1AE
  DWORD colorPreset;           // 0x1B0
  SHORT gamma;                 // 0x1B4 thousandths
  WORD ccMode;                 // 0x1B6
  DRVCC_ENTRY cc[4];           // 0x1B8 all objects, text, graphics, images
  BYTE reserved13[12];         // 0x1D8
};
#pragma pack(pop)

static_assert(sizeof(DRVCC_ENTRY) == 8);
static_assert(sizeof(DriverDevmode) == DM_PRIVATE_MARK);
static_assert(offsetof(DriverDevmode, dm.dmOrientation) == 0x4C);
static_assert(offsetof(DriverDevmode, privateMark) == 0xDC);
static_assert(offsetof(DriverDevmode, hPrinter) == 0xE0);
static_assert(offsetof(DriverDevmode, modelName) == 0xF0);
static_assert(offsetof(DriverDevmode, trayIndex) == 0x126);
static_assert(offsetof(DriverDevmode, paperIndex) == 0x128);
static_assert(offsetof(DriverDevmode, resIndex) == 0x12A);
static_assert(offsetof(DriverDevmode, privateVersion) == 0x136);
static_assert(offsetof(DriverDevmode, hookValue) == 0x138);
static_assert(offsetof(DriverDevmode, emulation) == 0x13C);
static_assert(offsetof(DriverDevmode, custDataSlot) == 0x140);
static_assert(offsetof(DriverDevmode, hFontSubTable) == 0x148);
static_assert(offsetof(DriverDevmode, storeMark) == 0x14F);
static_assert(offsetof(DriverDevmode, nup) == 0x155);
static_assert(offsetof(DriverDevmode, hCfg) == 0x16C);
static_assert(offsetof(DriverDevmode, customWidth) == 0x172);
static_assert(offsetof(DriverDevmode, customLength) == 0x174);
static_assert(offsetof(DriverDevmode, winVersionCode) == 0x176);
static_assert(offsetof(DriverDevmode, oemSession) == 0x180);
static_assert(offsetof(DriverDevmode, hKeptTable) == 0x184);
static_assert(offsetof(DriverDevmode, savedSession) == 0x188);
static_assert(offsetof(DriverDevmode, hLongName) == 0x19C);
static_assert(offsetof(DriverDevmode, dmFlags) == 0x1A0);
static_assert(offsetof(DriverDevmode, colorPreset) == 0x1B0);
static_assert(offsetof(DriverDevmode, cc) == 0x1B8);
static_assert(offsetof(DriverDevmode, colorPreset) == DM_CC_BLOCK_OFFSET);
static_assert(offsetof(DriverDevmode, reserved13) - DM_CC_BLOCK_OFFSET == DM_CC_BLOCK_SIZE);

// A devmode pointer is a driver devmode when it carries the private mark.
inline bool DM_IsDriverDevmode(const DriverDevmode* dm) {
  return dm && dm->dm.dmSize == sizeof(DEVMODEW) && dm->privateMark == DM_PRIVATE_MARK;
}

// The plug-in's custom data: the bytes after the private part, present only when the
// slot is set and the devmode's own sizes say they are there.
inline BYTE* DM_CustomData(DriverDevmode* dm) {
  if (!dm || !dm->custDataSlot) return nullptr;
  if (DWORD(dm->dm.dmSize) + dm->dm.dmDriverExtra <= DM_PRIVATE_MARK) return nullptr;
  return reinterpret_cast<BYTE*>(dm) + DM_PRIVATE_MARK;
}

// The bytes a devmode says it holds: its public part and what follows it.
inline DWORD DM_Total(const DEVMODEW* dm) { return DWORD(dm->dmSize) + dm->dmDriverExtra; }

// Sets the custom-data slot from the devmode's own sizes. The slot keeps the custom
// data's offset (never an address, which would not survive a copy): 484 when custom
// data follows the private part, else 0.
inline void DM_SetCustDataSlot(DriverDevmode* dm) {
  if (dm) dm->custDataSlot = DM_Total(&dm->dm) > DM_PRIVATE_MARK ? DM_PRIVATE_MARK : 0;
}

// Zeroes the run-time slots (handles and references meaningful in one process only) of
// a driver private part: the bytes that follow a public part of any size. Only slots
// wholly inside privateBytes are touched. Every copy of a devmode into or out of a
// process goes through this, so no handle ends up with two owners.
inline void DM_ClearRunTimeSlots(BYTE* privatePart, DWORD privateBytes) {
  struct Slot {
    DWORD offset, width;
  };
#define DM_RUNTIME_SLOT(f) Slot{offsetof(DriverDevmode, f), sizeof(DriverDevmode::f)}
  static constexpr Slot kSlots[] = {
      DM_RUNTIME_SLOT(hPrinter),         DM_RUNTIME_SLOT(backSlot),       DM_RUNTIME_SLOT(fontSubOpen),
      DM_RUNTIME_SLOT(fontSubDevCount),  DM_RUNTIME_SLOT(fontSubHostCount), DM_RUNTIME_SLOT(fontSubDevNames),
      DM_RUNTIME_SLOT(fontSubHostNames), DM_RUNTIME_SLOT(fontSubMap),     DM_RUNTIME_SLOT(custDataSlot),
      DM_RUNTIME_SLOT(hFontSubTable),    DM_RUNTIME_SLOT(hJobName),       DM_RUNTIME_SLOT(halftoneSwitch),
      DM_RUNTIME_SLOT(hCfg),             DM_RUNTIME_SLOT(oemSession),     DM_RUNTIME_SLOT(hKeptTable),
      DM_RUNTIME_SLOT(savedSession),     DM_RUNTIME_SLOT(hLongName),      DM_RUNTIME_SLOT(outDevmodeSlot),
  };
#undef DM_RUNTIME_SLOT
  if (!privatePart) return;
  for (const Slot& s : kSlots) {
    const DWORD at = s.offset - DM_PUBLIC_SIZE;
    if (at + s.width <= privateBytes) memset(privatePart + at, 0, s.width);
  }
}

// The colour-correction block as bytes.
inline BYTE* DM_CCBlock(DriverDevmode* dm) { return reinterpret_cast<BYTE*>(dm) + DM_CC_BLOCK_OFFSET; }
inline const BYTE* DM_CCBlock(const DriverDevmode* dm) {
  return reinterpret_cast<const BYTE*>(dm) + DM_CC_BLOCK_OFFSET;
}
