// Font matching and measuring shared by the GDI files.
#pragma once
#include <plat/win32.h>

#include <string>
#include <string_view>

namespace plat::internal::gdi {

// Advances of the text in pixels (x) and the font's cell height (y).
SIZE MeasureText(const LOGFONTW& lf, std::u16string_view text);
void FontMetrics(const LOGFONTW& lf, TEXTMETRICW* tm);
// The file fontconfig chose for the font (empty when none was found).
std::string FontFileFor(const LOGFONTW& lf);

}  // namespace plat::internal::gdi
