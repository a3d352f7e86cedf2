// Font matching and measuring shared by the GDI files.
#pragma once
#include <plat/win32.h>

#include <string>
#include <string_view>
#include <vector>

namespace plat::internal::gdi {

// Advances of the text in pixels (x) and the font's cell height (y).
SIZE MeasureText(const LOGFONTW& lf, std::u16string_view text);
void FontMetrics(const LOGFONTW& lf, TEXTMETRICW* tm);
// The file fontconfig chose for the font (empty when none was found).
std::string FontFileFor(const LOGFONTW& lf);

// One font family as the enumeration reports it: its name (at most LF_FACESIZE - 1
// characters), whether it is TrueType, its pitch and the styles of its fonts.
struct FontStyle {
  LONG weight;
  bool italic;
};
struct FontFamily {
  std::u16string face;
  bool trueType = false;
  bool fixedPitch = false;
  std::vector<FontStyle> styles;
};
// The families of the enumeration (a test's list when one is set), each name once
// (compared without case) and in order of the names.
std::vector<FontFamily> FontFamilies();

}  // namespace plat::internal::gdi
