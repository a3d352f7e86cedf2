// The public part of the devmode (the Windows DEVMODEW, 220 bytes), followed in a
// driver's devmode by its private part.
#pragma once
#include "types.h"

#pragma pack(push, 1)
// Fixed binary layout shared with applications and stored settings, so members can't be reordered
// or resized. A member counts only when its DM_ bit is set in dmFields.
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Byte size of this public part; the dmDriverExtra private bytes start at this offset, so a
  // whole devmode spans dmSize + dmDriverExtra.
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  // Length and width are in tenths of a millimetre: A4 is 2970 by 2100.
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  // Positive values are dots per inch, negative ones the predefined quality levels.
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
#pragma pack(pop)
// Holds only with 2-byte WCHARs: the two 32-character names take 128 bytes, the other members 92.
static_assert(sizeof(DEVMODEW) == 220);

#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_MEDIATYPE 0x02000000
#define DM_DITHERTYPE 0x04000000
// Values of dmOrientation, not bits for dmFields.
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DM_SPECVERSION 0x0400
