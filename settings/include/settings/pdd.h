// The printer description compiler's entry point.
#pragma once
#include <settings/cfg.h>

// Parses the description file at path and compiles it into the locked configuration
// cfg (whose handle is hCfg). TRUE when the description was parsed and compiled.
BOOL DDIReadPDDFile(HANDLE printer, HGLOBAL hCfg, DeviceConfig* cfg, LPCWSTR path);
