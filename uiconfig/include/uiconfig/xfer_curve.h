// The transfer-curve writer: the printer's three transfer tables from a devmode's gamma
// or lightness, stored where the printer keeps them ("XFerArrays" or the "xfr" file).
#pragma once
#include <settings/drvdevmode.h>

// Default tables bent by the devmode's gamma (when set) or its text lightness, written
// for the devmode's printer. TRUE when they were written.
BOOL UpdateXferArrays(const DriverDevmode* dm);
// Gamma g (1.0 neutral; 4.0 at most) over default weights. A g of 0 or not above 1
// resets the tables to the defaults. Missing tables are allocated first.
BOOL ApplyGamma(double g, BYTE** red, BYTE** green, BYTE** blue);
// Lightness -100..100 (0 neutral) over default weights, capped at the white value.
BOOL ApplyLightness(int lightness, BYTE** red, BYTE** green, BYTE** blue);
// The tables into the printer's store for the running system.
BOOL WriteXferTable(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue);
BOOL XFER_WriteFile(HANDLE printer, const BYTE* red, const BYTE* green, const BYTE* blue);
// Creates or truncates the file and writes red, green, blue (768 bytes).
BOOL WriteXferFile(LPCWSTR path, const BYTE* red, const BYTE* green, const BYTE* blue);
