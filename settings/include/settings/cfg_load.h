// Loading a printer's compiled configuration into a new block: from its stores when
// they are current, else by compiling its description.
#pragma once
#include <settings/drvdevmode.h>

// A new, zeroed configuration block (the handle), or 0.
HGLOBAL DDIStartup(DWORD unused);
// A new configuration block filled for the printer; storeMark receives the mark that
// the configuration was stored. The block even when nothing could be loaded (its
// header then stays zero), 0 when it could not be allocated.
HGLOBAL PDDGetConfig(HANDLE printer, LPCWSTR printerName, BYTE* storeMark, DriverDevmode* dm);
// How PDDGetConfig fills a new block; replaceable so that tests can stand in for the
// description and its stores. Null restores the stores. Returns the previous loader.
typedef void (*PFN_CfgLoader)(HGLOBAL hCfg, HANDLE printer, DriverDevmode* dm, BYTE* storeMark);
PFN_CfgLoader SetCfgLoader(PFN_CfgLoader loader);
