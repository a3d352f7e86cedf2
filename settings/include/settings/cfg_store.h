// The two stores of the compiled configuration -- the "bdd" file beside the
// description and the printer data values "BDD_Data"/"BDD_Time" -- their freshness
// rule, the user-mode load flow, and the one serializer and reader of the stored image
// (1364-byte header with 24-byte descriptors, then the non-empty sections in order).
#pragma once
#include <settings/cfg.h>

// Printer data value names of the printer data store.
#define CFG_REG_DATA u"BDD_Data"
#define CFG_REG_TIME u"BDD_Time"

// ---- the stored image ----

// Encodes the header and descriptors of cfg into out (CFG_IMAGE_HEADER_SIZE bytes):
// first field 0, version 0x21, every handle and pointer slot 0.
void CfgEncodeImageHeader(const DeviceConfig* cfg, BYTE* out);
// Decodes and checks an image header: version 0x21, each descriptor's total consistent
// with its count and entry size, and the header plus all sections within available
// bytes. out receives the header and descriptors (handles and pointers 0); it is left
// untouched when the header is refused.
BOOL CfgDecodeImageHeader(const BYTE* image, ULONGLONG available, DeviceConfig* out);

// Byte sinks and sources of the image. Each call moves exactly bytes or fails.
typedef BOOL (*CfgImageWriteFn)(void* ctx, const void* data, DWORD bytes);
typedef BOOL (*CfgImageReadFn)(void* ctx, void* data, DWORD bytes);
// Writes the image of cfg (whose sections are allocated, locked or not).
BOOL CfgWriteImage(const DeviceConfig* cfg, CfgImageWriteFn write, void* ctx);
// Reads an image of at most available bytes into cfg: header, then fresh section blocks
// (left unlocked). On failure nothing is allocated and cfg is unchanged.
BOOL CfgReadImage(DeviceConfig* cfg, ULONGLONG available, CfgImageReadFn read, void* ctx);

// ---- stores ----

// Loads the configuration into the zeroed block hCfg from the store chosen by the
// system version, compiling the description when the store is not current or the
// devmode's store mark (*mark & CFG_STORE_MARK) is clear; compiling sets the mark. The
// store is written only when the description did not change while it was compiled;
// "BDD_Time" is then the time the compilation began.
void DDIReadCfgFile(HGLOBAL hCfg, HANDLE printer, const DEVMODEW* devmode, BYTE* mark);
BOOL BDD_ReadRegistry(HGLOBAL hCfg, HANDLE printer, const DEVMODEW* devmode, BYTE* mark);
BOOL BDD_ReadFile(HGLOBAL hCfg, HANDLE printer, const DEVMODEW* devmode, BYTE* mark);

// The description file's path (the printer driver's data file) into buf of cch characters.
BOOL GetCfgFileName(HANDLE printer, const DEVMODEW* devmode, LPWSTR buf, DWORD cch);
// The "bdd" path of a description path: its extension (after the last dot of the file
// name) replaced by "bdd", or ".bdd" appended when it has none. type must be 1. FALSE
// when the result does not fit into cch characters.
BOOL MakeCfgBinaryName(LPCWSTR path, LPWSTR dst, DWORD cch, DWORD type);

// TRUE when the store is strictly newer than the description file.
BOOL CfgRegistryCurrent(HANDLE printer, LPCSTR pddPath);
BOOL CfgBinaryCurrent(LPCSTR pddPath, LPCSTR bddPath);

// Reading and writing a store for a locked configuration. The file functions also
// serve tools and tests that keep a store at a path of their own.
BOOL ReadCfgRegistry(HANDLE printer, DeviceConfig* cfg);
BOOL ReadCfgBinary(DeviceConfig* cfg, LPCWSTR bddPath);
// Writes "BDD_Data" and "BDD_Time" (now) in one transaction: both or neither.
BOOL WriteRegBinary(HANDLE printer, const DeviceConfig* cfg);
// Writes to a temporary file in the same folder and renames it into place, so that a
// failed write never leaves a partial store behind.
BOOL WriteCfgBinary(const DeviceConfig* cfg, LPCSTR bddPath);

// Tests: runs in a load between compiling the description and writing its store, where
// another process may change the description (null: nothing).
void CfgSetCompileHook(void (*hook)(void* ctx), void* ctx);

// Frees a configuration block: every section, then the block (unlocked or locked).
void FreeDeviceConfig(HGLOBAL hCfg);
