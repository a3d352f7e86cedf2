// What the dither list and the renderers share inside the halftone code.
#pragma once
#include <plat/types.h>

// Blocks from the deliverable's memory (pdl/dither.h SetHalftoneMemory); freeing null
// does nothing.
void* HalftoneAlloc(DWORD bytes);
void HalftoneFree(void* p);
// The sizes that get doubled rows and a screen cache.
bool FixedCell(LONG width, LONG height);
