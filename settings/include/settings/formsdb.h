// The spooler's forms database, read in one block.
#pragma once
#include <plat/win32.h>

// The forms of the printer's spooler (EnumFormsW level 1) in one movable global block,
// locked, with their number in *count; null (and *count 0) when they cannot be read.
// The strings the forms name live in the same block. Free it with FreeDatabaseForms.
FORM_INFO_1W* GetDatabaseForms(HANDLE printer, DWORD* count);
// Unlocks and frees a block from GetDatabaseForms; null is allowed.
void FreeDatabaseForms(FORM_INFO_1W* forms);
