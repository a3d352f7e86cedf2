// The eight built-in threshold matrices, indexed by the built-in dither ids 0 to 7.
#pragma once
#include <plat/types.h>

inline constexpr DWORD kBuiltInDitherCount = 8;

struct BuiltInMatrix {
  const char* name;
  LONG size;  // square: size x size thresholds, row by row
  const BYTE* thresholds;
};
extern const BuiltInMatrix kBuiltInMatrices[kBuiltInDitherCount];
