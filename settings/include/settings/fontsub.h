// The font substitution table: which resident (device) font family the renderer prints
// in place of a TrueType family of the host when the devmode's font mapping is UserSub.
// One table per process, built on first use from the host's TrueType families, the
// driver's device families and the pairs stored in the device profile ("SubFontCount",
// "SubFonts"); written back to the profile and to the printer data value "TTSubstTable",
// which the renderer reads. The DDI font-substitution functions edit a copy of the pairs
// in an editing session kept in the devmode.
#pragma once
#include <plat/win32.h>
#include <settings/drvdevmode.h>

constexpr DWORD FS_FACE_CHARS = 32;  // a face-name slot, in characters

// The device font families: a family class, a family number and a face name per row.
// Rows of one family number are consecutive; the first names the family, the others
// are aliases of it.
struct FT_FaceRow {
  WORD familyClass;  // 16 roman, 32 swiss, 48 modern, 64 script
  WORD family;       // 1-17
  const WCHAR* face;
};
extern const FT_FaceRow FT_FaceTable[];
extern const DWORD FT_NumFaces;
extern const WCHAR* const FT_DefaultFace;

// One entry of the host list: a face name and the index of its substitute in the device
// list, or -1. Device-list entries are face names alone.
struct FS_HostEntry {
  WCHAR face[FS_FACE_CHARS];
  LONG device;
};
struct FS_DeviceEntry {
  WCHAR face[FS_FACE_CHARS];
};

// The table (a movable block, locked while it exists). Both lists are sorted by face
// name without regard to case.
struct FontSubTable {
  DWORD hostCount;
  HGLOBAL hHosts;  // FS_HostEntry[hostCount]
  DWORD deviceCount;
  HGLOBAL hDevices;  // FS_DeviceEntry[deviceCount]
  LONG storedCount;  // the number of pairs the profile said it held
  HGLOBAL hSubs;     // the stored pairs, only while the table is built
};

// "TTSubstTable": one record per pair, in host-list order.
#pragma pack(push, 1)
struct FS_SubstRecord {
  WCHAR host[FS_FACE_CHARS];    // zero-padded, not terminated at 32 characters
  WCHAR device[FS_FACE_CHARS];  // zero-padded
};
#pragma pack(pop)
static_assert(sizeof(FS_SubstRecord) == 128);

// Most pairs a device profile is read for, whatever its "Count" says.
constexpr LONG FS_MAX_STORED_PAIRS = 1024;

// Result codes of the DDI font-substitution functions.
enum FontSubResult : DWORD {
  FS_OK = 0,
  FS_UNKNOWN_REQUEST = 1,
  FS_NO_DEVICE_COUNT = 2,
  FS_NO_HOST_COUNT = 3,
  FS_NO_COUNTS = 4,
  FS_NO_NAMES = 5,  // a names output missing, or no memory for the session's names
  FS_NO_MAP = 6,    // the map output missing, no memory for it, or no session map
  FS_NOT_OPEN = 9,
  FS_ALREADY_OPEN = 10,
  FS_UNKNOWN_MODE = 11,
  FS_BAD_DEVICE_FACE = 12,  // unknown or empty device face, or no output buffer
  FS_BAD_HOST_FACE = 13,    // missing, empty or unknown host face
  FS_BAD_DEVMODE = 14,
  FS_NO_SUBSTITUTE = 15,
};

// List requests of DDIGetSubstitutionFontList.
enum FontSubRequest : WORD {
  FS_REQ_HOST_COUNT = 1,
  FS_REQ_DEVICE_COUNT = 2,
  FS_REQ_COUNTS = 3,
  FS_REQ_HOST_NAMES = 4,
  FS_REQ_DEVICE_NAMES = 8,
  FS_REQ_MAP = 16,
  FS_REQ_ALL = 28,
};

// ---- The table ----

// The process-wide table, built on first use and stored in the devmode; null when it
// cannot be built.
FontSubTable* LoadFontSubTable(DriverDevmode* dm);
// Frees the process-wide table and clears the devmode's reference (null at detach).
void FreeFontSubTable(DriverDevmode* dm);
// Host face names (FS_FACE_CHARS each) and substitute indexes into the optional outputs;
// the number of host families, 0 when the table cannot be built.
DWORD GetHostFontList(DriverDevmode* dm, WCHAR* names, LONG* indexes);
// Device face names into the optional output; the number of device families, 0 when
// the devmode has no table.
DWORD GetDeviceFontList(DriverDevmode* dm, WCHAR* names);
// The default substitute of every host family (the device family of its name, else
// none), into the table and the optional output of hostCount indexes.
BOOL FS_DefaultFontSubList(DriverDevmode* dm, FontSubTable* table, LONG* indexes);
BOOL DefaultFontSubList(DriverDevmode* dm, LONG* indexes);
// Sets the substitutes of the first count host families from indexes (an index that
// names no device family is none) and writes the pairs; the number written.
LONG FS_UpdateFontSubList(DriverDevmode* dm, FontSubTable* table, const LONG* indexes, DWORD count);
LONG UpdateFontSubList(DriverDevmode* dm, const LONG* indexes, DWORD count);
// Writes the pairs to the device profile and to "TTSubstTable"; the number of pairs.
LONG FS_WriteSubsTable(DriverDevmode* dm, FontSubTable* table);
// The two stores. The names are count slots of FS_FACE_CHARS characters each.
BOOL ProfileWriteSubs(DriverDevmode* dm, LONG count, const WCHAR* hostNames, const WCHAR* deviceNames);
BOOL NT_WriteSubsToReg(HANDLE printer, LONG count, const WCHAR* hostNames, const WCHAR* deviceNames);
// TRUE when candidate begins with name, ignoring case, and name fills its slot or both
// have the same length.
BOOL FontNamesMatch(const WCHAR* name, const WCHAR* candidate);
// Sorts n entries of width bytes (Hoare partition around the middle entry).
void FS_qsort(void* base, DWORD n, DWORD width, int (*compare)(const void*, const void*));

// ---- DDI font-substitution functions (FontSubResult codes) ----

DLL_EXPORT DWORD DDIOpenFontSubstitutions(DriverDevmode* dm);
// deviceNames and hostNames hold FS_FACE_CHARS characters per family, map one index per
// host family.
DLL_EXPORT DWORD DDIGetSubstitutionFontList(DriverDevmode* dm, WORD request, WCHAR* deviceNames, WORD* deviceCount,
                                            WCHAR* hostNames, WORD* hostCount, LONG* map);
// The device face substituting hostFace, into out (FS_FACE_CHARS characters).
DLL_EXPORT DWORD DDIGetSubstitutionFont(DriverDevmode* dm, const WCHAR* hostFace, WCHAR* out);
// Sets (or with a null device face clears) the substitute of hostFace in the session.
DLL_EXPORT DWORD DDISetSubstitutionFont(DriverDevmode* dm, const WCHAR* hostFace, const WCHAR* deviceFace);
DLL_EXPORT DWORD DDISetDefaultFontSubstitution(DriverDevmode* dm);
// mode 0 writes the session's pairs and closes, 1 closes without writing.
DLL_EXPORT DWORD DDICloseFontSubstitutions(DriverDevmode* dm, DWORD mode);
