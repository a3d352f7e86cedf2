// The printer description compiler's entry point and the configuration builder.
#pragma once
#include <settings/cfg.h>
#include <settings/pdd_reader.h>

// Parses the description file at path and compiles it into the locked configuration
// cfg (whose handle is hCfg). TRUE when the description was parsed and compiled.
BOOL DDIReadPDDFile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path);

// Why a compilation failed.
enum PddBuildResult : int {
  PDD_BUILD_OK = 0,
  PDD_BUILD_UNREADABLE,     // the description could not be read (its error was reported)
  PDD_BUILD_NO_RESOLUTION,  // nothing to compile without a resolution,
  PDD_BUILD_NO_PAPER,       // a paper
  PDD_BUILD_NO_TRAY,        // and an input slot
  PDD_BUILD_TOO_LARGE,      // a section would pass PDD_MAX_SECTION_BYTES
  PDD_BUILD_MEMORY,         // memory ran out
};

// How a compilation reports and what it reads. DDIReadPDDFile uses none of these.
struct PddCompileOptions {
  PddErrorCallback onError;  // called for every reported error; may be null
  void* context;             // handed to onError
  BOOL noIncludes;           // "Include:" lines are refused (error 4)
  PddBuildResult* result = nullptr;  // when not null, receives why the compilation failed (or PDD_BUILD_OK)
};
// DDIReadPDDFile with options (null options = DDIReadPDDFile).
BOOL PDD_CompileFile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path, const PddCompileOptions* opts);

// Compiles the parse record whose handle is in the configuration's first header field.
BOOL PDD_GetConfig(HGLOBAL hCfg);

// What the id lookups below return for a name or size that matches nothing. Papers,
// trays and dithers without an id of their own are numbered from here on.
constexpr WORD PDD_NO_ID = 256;
// The id of the custom paper (the Windows id of a user-defined paper size).
constexpr WORD PDD_CUSTOM_PAPER_ID = 256;

// The Windows paper id of a paper among the spooler's forms (sizes in 1/720 inch), or PDD_NO_ID.
WORD PDD_GetWinPaper(LPCWSTR displayName, const FORM_INFO_1W* forms, DWORD count, LONG width, LONG length);
// The Windows bin id of a tray option name, or PDD_NO_ID.
WORD PDD_GetWinTray(const char* name);
// The built-in dither id 0-7 of a dither option name, or PDD_NO_ID.
WORD PDD_GetIntMonoDither(const char* name);
// Font-mapping and download-method ids of option names.
WORD GetFontMappingID(const char* name);
WORD GetDownloadMethodID(const char* name);
