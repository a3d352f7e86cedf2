// Fonts: a LOGFONTW is matched through fontconfig (face name, weight, slant; DejaVu
// Sans when nothing fits) and measured with FreeType at the requested height, in
// pixels at 96 dpi. Without any font file the metrics fall back to a fixed cell, so
// measuring never fails.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "gdi/gdi_internal.h"

namespace plat::internal::gdi {
namespace {

// Answers size, metrics, font file and family queries about fonts out of one locked, process-wide
// state. A query for a LOGFONTW takes the lock and calls Resolve, which reduces the request to a
// Key and, on the first use of that key, picks a file, opens and sizes it, and stores the metrics.
// MeasureText then adds up character widths that Advance loads on demand and keeps with the font.
// Family lists bypass that cache: they come from the list set for tests or from fontconfig, merged
// by AddFont. The helpers take no lock themselves and rely on the caller holding it.
constexpr LONG kDefaultCell = 16;  // lfHeight 0
constexpr LONG kMaxPixels = 2048;

struct Key {
  std::u16string face;
  LONG height;
  bool bold;
  bool italic;
  BYTE family;
  // A field added to Key has to join both ties, or two different fonts would share one cache
  // entry.
  bool operator<(const Key& o) const {
    return std::tie(face, height, bold, italic, family) < std::tie(o.face, o.height, o.bold, o.italic, o.family);
  }
};

struct Sized {
  FT_Face face = nullptr;  // null: no font file, fixed fallback metrics
  std::string file;
  TEXTMETRICW tm{};
  std::unordered_map<char32_t, LONG> advance;
};

struct Fonts {
  std::mutex lock;
  FT_Library lib = nullptr;
  // Set before the attempt, so a failed start is not repeated for each font.
  bool triedInit = false;
  // Map nodes do not move, so the reference Resolve returns stays valid while other fonts are
  // added.
  std::map<Key, Sized> sized;
  // A test's family list and the root it was set under.
  bool familiesSet = false;
  std::string familiesRoot;
  std::vector<FontFamily> families;
};

Fonts& F() {
  // Never deleted, so the exit handler can still use it whatever order statics are destroyed in.
  static Fonts* f = new Fonts;
  return *f;
}

// Frees fontconfig's caches at exit, so that leak checkers see only our own blocks.
void Shutdown() {
  Fonts& f = F();
  std::lock_guard g(f.lock);
  // Faces go first because they belong to the library, which is released next; fontconfig goes
  // last.
  for (auto& [k, s] : f.sized)
    if (s.face) FT_Done_Face(s.face);
  f.sized.clear();
  if (f.lib) FT_Done_FreeType(f.lib);
  f.lib = nullptr;
  FcFini();
}

Key KeyOf(const LOGFONTW& lf) {
  Key k;
  // One unit longer than the field, so a name that fills all of lfFaceName still ends in a zero.
  WCHAR face[LF_FACESIZE + 1] = {};
  memcpy(face, lf.lfFaceName, sizeof lf.lfFaceName);
  k.face = face;
  for (auto& c : k.face) c = towupper16(c);
  LONG h = lf.lfHeight;
  if (h == 0) h = kDefaultCell;
  // The clamp keeps the sign, which carries meaning: 16 asks for a cell of 16 pixels, -16 for an
  // em of 16, and they are separate keys. -5000 becomes -2048.
  if (h > kMaxPixels) h = kMaxPixels;
  if (h < -kMaxPixels) h = -kMaxPixels;
  k.height = h;
  // Weights collapse to two: 500 is regular, 600 and up is bold.
  k.bold = lf.lfWeight >= FW_SEMIBOLD;
  k.italic = lf.lfItalic != 0;
  k.family = lf.lfPitchAndFamily & 0xF0;
  return k;
}

std::string Match(const LOGFONTW& lf, const Key& k) {
  WCHAR face[LF_FACESIZE + 1] = {};
  memcpy(face, lf.lfFaceName, sizeof lf.lfFaceName);
  std::string family = plat::WideToUtf8(face);
  // Without a face name, the family bits choose one of fontconfig's generic names.
  if (family.empty()) family = k.family == FF_ROMAN ? "serif" : k.family == FF_MODERN ? "monospace" : "sans-serif";
  auto tryMatch = [&](const std::string& fam) -> std::string {
    FcPattern* p = FcPatternCreate();
    if (!p) return "";
    FcPatternAddString(p, FC_FAMILY, (const FcChar8*)fam.c_str());
    FcPatternAddInteger(p, FC_WEIGHT, k.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, k.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, p, &res);
    std::string file;
    FcChar8* f = nullptr;
    // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f) file = (const char*)f;
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
  };
  std::string file = tryMatch(family);
  if (file.empty()) file = tryMatch("DejaVu Sans");
  return file;
}

// Converts 26.6 fixed point to whole pixels, rounding up: 640 gives 10, 641 gives 11.
LONG Ceil26(FT_Pos v) { return (LONG)((v + 63) >> 6); }

void Fallback(const Key& k, Sized& s) {
  // With no font to ask, the cell is taken as 6/5 of the em. Height -16 gives cell 19, ascent 15,
  // descent 4 and internal leading 3; height 16 gives cell 16, ascent 12, descent 4 and leading 2.
  LONG cell = k.height > 0 ? k.height : -k.height * 6 / 5;
  TEXTMETRICW& tm = s.tm;
  tm.tmHeight = cell;
  tm.tmAscent = cell * 4 / 5;
  tm.tmDescent = cell - tm.tmAscent;
  tm.tmInternalLeading = k.height > 0 ? cell / 6 : cell + k.height;
  tm.tmAveCharWidth = std::max<LONG>(cell / 2, 1);
  tm.tmMaxCharWidth = cell;
}

void EnsureInit(Fonts& f) {
  if (f.triedInit) return;
  f.triedInit = true;
  if (FT_Init_FreeType(&f.lib)) f.lib = nullptr;
  FcInit();
  std::atexit(Shutdown);
}

bool NameLess(const FontFamily& a, const FontFamily& b) { return wcsicmp16(a.face.c_str(), b.face.c_str()) < 0; }

// Merges fonts into families by their (cut) names, compared without case.
void AddFont(std::vector<FontFamily>& out, std::u16string face, bool trueType, bool fixed, FontStyle style) {
  // Cut before comparing, so long names that agree in their first LF_FACESIZE - 1 characters
  // become one family.
  if (face.size() > LF_FACESIZE - 1) face.resize(LF_FACESIZE - 1);
  if (face.empty()) return;
  for (FontFamily& f : out) {
    if (wcsicmp16(f.face.c_str(), face.c_str()) != 0) continue;
    // One TrueType font makes the whole family TrueType, while the pitch stays that of the first
    // font added.
    f.trueType = f.trueType || trueType;
    f.styles.push_back(style);
    return;
  }
  out.push_back(FontFamily{face, trueType, fixed, {style}});
}

std::vector<FontFamily> InstalledFamilies(Fonts& f) {
  EnsureInit(f);
  std::vector<FontFamily> out;
  // An empty pattern matches every font; the object set names the properties to be returned for
  // each.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SPACING, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* family = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    FcChar8* format = nullptr;
    bool trueType = FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
                    (strcmp((const char*)format, "TrueType") == 0 || strcmp((const char*)format, "CFF") == 0);
    // A font that lacks one of these properties keeps the default: not monospaced, regular,
    // upright.
    int spacing = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    FontStyle style{weight >= FC_WEIGHT_BOLD ? FW_BOLD : FW_NORMAL, slant != FC_SLANT_ROMAN};
    AddFont(out, plat::Utf8ToWide((const char*)family), trueType, spacing == FC_MONO, style);
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return out;
}

Sized& Resolve(const LOGFONTW& lf) {
  Fonts& f = F();
  Key k = KeyOf(lf);
  auto it = f.sized.find(k);
  if (it != f.sized.end()) return it->second;
  // The entry is stored before the font is looked for, so a failure is cached too and later calls
  // get the same fallback metrics.
  Sized& s = f.sized[k];
  s.tm.tmWeight = k.bold ? FW_BOLD : FW_NORMAL;
  s.tm.tmItalic = k.italic;
  s.tm.tmCharSet = lf.lfCharSet;
  s.tm.tmDigitizedAspectX = s.tm.tmDigitizedAspectY = 96;
  s.tm.tmFirstChar = 0x20;
  s.tm.tmLastChar = 0xFFFC;
  s.tm.tmDefaultChar = u'?';
  s.tm.tmBreakChar = u' ';
  EnsureInit(f);
  s.file = Match(lf, k);
  if (!f.lib || s.file.empty() || FT_New_Face(f.lib, s.file.c_str(), 0, &s.face)) {
    s.face = nullptr;
    Fallback(k, s);
    return s;
  }
  FT_Size_RequestRec req{};
  // A negative height sizes the em, a positive one the ascent plus descent. The request is in 26.6
  // units, so 16 pixels become 1024.
  req.type = k.height < 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_REAL_DIM;
  req.height = (FT_Long)std::labs(k.height) * 64;
  if (FT_Request_Size(s.face, &req)) {
    FT_Done_Face(s.face);
    s.face = nullptr;
    Fallback(k, s);
    return s;
  }
  const FT_Size_Metrics& m = s.face->size->metrics;
  TEXTMETRICW& tm = s.tm;
  // FreeType's descender is negative below the baseline, hence the sign change. Each part is
  // rounded up alone: 12.2 and 3.3 give 13 + 4 = 17, so the cell can exceed the requested height.
  tm.tmAscent = Ceil26(m.ascender);
  tm.tmDescent = Ceil26(-m.descender);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(tm.tmHeight - (LONG)m.y_ppem, 0);
  tm.tmExternalLeading = std::max<LONG>(Ceil26(m.height) - tm.tmHeight, 0);
  tm.tmMaxCharWidth = Ceil26(m.max_advance);
  auto os2 = (TT_OS2*)FT_Get_Sfnt_Table(s.face, FT_SFNT_OS2);
  // The table's average is in font units: 1000 of 2048 units at 16 pixels per em is 7.8, rounded
  // to 8.
  if (os2 && os2->xAvgCharWidth > 0 && s.face->units_per_EM)
    tm.tmAveCharWidth = (LONG)std::lround((double)os2->xAvgCharWidth * m.x_ppem / s.face->units_per_EM);
  else
    tm.tmAveCharWidth = std::max<LONG>(tm.tmHeight / 2, 1);
  bool fixed = FT_IS_FIXED_WIDTH(s.face);
  // As on Windows, the bit is set for variable-pitch fonts.
  tm.tmPitchAndFamily = (BYTE)((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | k.family);
  return s;
}

LONG Advance(Sized& s, char32_t c) {
  auto it = s.advance.find(c);
  if (it != s.advance.end()) return it->second;
  LONG a;
  if (!s.face) {
    a = s.tm.tmAveCharWidth;
  } else if (FT_Load_Char(s.face, c, FT_LOAD_DEFAULT)) {
    a = s.tm.tmAveCharWidth;
  } else {
    // Rounds to the nearest pixel: 522 (8.16) gives 8, 545 (8.52) gives 9.
    a = (LONG)((s.face->glyph->advance.x + 32) >> 6);
  }
  s.advance[c] = a;
  return a;
}

}  // namespace

SIZE MeasureText(const LOGFONTW& lf, std::u16string_view text) {
  Fonts& f = F();
  std::lock_guard g(f.lock);
  Sized& s = Resolve(lf);
  LONG w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. An unpaired surrogate is measured as it stands.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    w += Advance(s, c);
  }
  return SIZE{w, s.tm.tmHeight};
}

void FontMetrics(const LOGFONTW& lf, TEXTMETRICW* tm) {
  Fonts& f = F();
  std::lock_guard g(f.lock);
  *tm = Resolve(lf).tm;
}

std::string FontFileFor(const LOGFONTW& lf) {
  Fonts& f = F();
  std::lock_guard g(f.lock);
  Sized& s = Resolve(lf);
  // Tests the face, not the name, so a file that FreeType could not open or size is reported as
  // none.
  return s.face ? s.file : std::string();
}

std::vector<FontFamily> FontFamilies() {
  Fonts& f = F();
  std::vector<FontFamily> out;
  {
    std::lock_guard g(f.lock);
    // A list set under another root folder is ignored, and the installed fonts are reported.
    if (f.familiesSet && f.familiesRoot == plat::RootFolder())
      out = f.families;
    else
      out = InstalledFamilies(f);
  }
  std::sort(out.begin(), out.end(), NameLess);
  return out;
}

}  // namespace plat::internal::gdi

void PlatSetFontFamilies(const PlatFontFamily* families, DWORD count) {
  using namespace plat::internal::gdi;
  Fonts& f = F();
  std::lock_guard g(f.lock);
  f.families.clear();
  // A null pointer returns to the installed fonts, whereas a non-null one with count 0 sets an
  // empty list.
  f.familiesSet = families != nullptr;
  f.familiesRoot = plat::RootFolder();
  for (DWORD i = 0; families && i < count; ++i)
    if (families[i].face) AddFont(f.families, families[i].face, families[i].trueType != 0, false, {FW_NORMAL, false});
}
