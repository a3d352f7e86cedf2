// The DDI keywords the settings command shows and changes. Run-time values (the plug-in
// session, the printer handle), constants and the switches that are accepted without
// effect are left out; so is the configuration's resident-font switch, which changes the
// loaded configuration and not the devmode.
#include "keywords.h"

#include <settings/ddi.h>

#include <cstring>

namespace tools {
namespace {

using K = KeywordKind;

// Units: sizes and margins in 1/720 inch; lightness and saturation -100..100.
const Keyword kKeywords[] = {
    {"paper", DDI_PAPER, K::Option, true, "paper"},
    {"paper-width", 11, K::Number, false, "width of the paper, 1/720 inch"},
    {"paper-length", 12, K::Number, false, "length of the paper, 1/720 inch"},
    {"imageable-width", 13, K::Number, false, "width of the printable area"},
    {"imageable-length", 14, K::Number, false, "length of the printable area"},
    {"imageable-left", 15, K::Number, false, "left offset of the printable area"},
    {"imageable-top", 16, K::Number, false, "top offset of the printable area"},
    {"paper-feed", 111, K::Number, false, "feed value of the paper"},
    {"custom-paper-selected", 56, K::Number, false, "1 when the custom paper is chosen"},
    {"custom-width", 67, K::Number, true, "custom paper width, 1/720 inch"},
    {"custom-length", 68, K::Number, true, "custom paper length, 1/720 inch"},
    {"custom-min-width", 57, K::Number, false, "smallest custom width"},
    {"custom-min-length", 58, K::Number, false, "smallest custom length"},
    {"custom-max-width", 59, K::Number, false, "largest custom width"},
    {"custom-max-length", 60, K::Number, false, "largest custom length"},
    {"custom-default-width", 61, K::Number, false, "default custom width"},
    {"custom-default-length", 62, K::Number, false, "default custom length"},
    {"custom-left-margin", 63, K::Number, false, "custom paper's left margin"},
    {"custom-top-margin", 64, K::Number, false, "custom paper's top margin"},
    {"custom-right-margin", 65, K::Number, false, "custom paper's right margin"},
    {"custom-bottom-margin", 66, K::Number, false, "custom paper's bottom margin"},
    {"custom-paper-index", 78, K::Number, false, "index of the custom paper (-1 none)"},
    {"media-type", DDI_MEDIA_TYPE, K::Option, true, "media type"},
    {"paper-source", DDI_PAPER_SOURCE, K::Option, true, "input tray"},
    {"first-sheet-source", 76, K::Number, true, "input tray index of the first sheet"},
    {"paper-source-control", 77, K::Number, true, "paper source control, 0 or 1"},
    {"paper-dest", DDI_PAPER_DEST, K::Option, true, "output bin"},
    {"dest-reverse-stacking", 115, K::Number, false, "1 when the output bin stacks in reverse"},
    {"dest-staple-direction", 116, K::Number, false, "1 when the output bin staples from the bottom"},
    {"resolution", DDI_RESOLUTION, K::Option, true, "resolution"},
    {"resolution-x", 112, K::Number, false, "horizontal dots per inch"},
    {"resolution-y", 113, K::Number, false, "vertical dots per inch"},
    {"copies", DDI_COPIES, K::Number, true, "copies, 1 to 999"},
    {"orientation", DDI_ORIENTATION, K::Number, true,
     "0 portrait, 1 landscape, 2 portrait rotated, 3 landscape rotated"},
    {"duplex", DDI_DUPLEX, K::Number, true, "0 none, 1 simplex, 2 long edge, 3 short edge"},
    {"collate", DDI_COLLATE, K::Number, true, "collation, 0 or 1 (where the printer collates)"},
    {"emulation", DDI_EMULATION, K::Number, true,
     "1 PCL 5, 2 PCL 5e, 3 PCL 5 colour, 4 PCL 5e colour, 5 PCL 6, 6 PCL 6 colour, 7 GDI, 8 GDI colour, "
     "9 PostScript, 10 PostScript colour"},
    {"output-caps", 52, K::Number, true, "output capabilities, 0 to 3"},
    {"text-clipping", 71, K::Number, true, "text clipping, 0 or 1"},
    {"halftone-pattern", DDI_HALFTONE_PATTERN, K::Number, true, "halftone pattern size, 0 to 15"},
    {"font-mapping", DDI_FONT_MAPPING, K::Number, true, "font mapping id"},
    {"font-mapping-index", DDI_FONT_MAPPING_INDEX, K::Option, true, "font mapping"},
    {"tt-download-method", DDI_TT_DOWNLOAD_METHOD, K::Number, true, "TrueType download method, 0 bitmap, 1 outline"},
    {"pages-per-sheet", DDI_PAGES_PER_SHEET, K::Number, true, "1, 2, 4, 6, 8, 9 or 16"},
    {"page-border", 44, K::Number, true, "N-up page border, 0 or 1"},
    {"nup-left-margin", 86, K::Number, true, "N-up left margin"},
    {"nup-right-margin", 87, K::Number, true, "N-up right margin"},
    {"nup-top-margin", 88, K::Number, true, "N-up top margin"},
    {"nup-bottom-margin", 89, K::Number, true, "N-up bottom margin"},
    {"nup-center-margin", 90, K::Number, true, "N-up centre margin"},
    {"subpage-start-corner", 91, K::Number, true, "sub-page start corner, 0 to 3"},
    {"subpage-advance", 92, K::Number, true, "sub-page advance, 0 or 1"},
    {"booklet-mode", 45, K::Number, true, "booklet mode, 0 to 4"},
    {"booklet-paper-id", 46, K::Number, true, "booklet paper id"},
    {"dest-paper", 93, K::Number, true, "destination-paper mode, 0 to 3"},
    {"output-paper-size", 94, K::Number, true, "output paper size"},
    {"zoom", 95, K::Number, true, "zoom, 0 or 1"},
    {"zoom-percent", 96, K::Number, true, "zoom percent"},
    {"poster", 184, K::Number, true, "poster, 0 or 1"},
    {"front-cover", 97, K::Number, true, "front cover, 0 or 1"},
    {"front-cover-source", 98, K::Number, true, "input tray index of the front cover"},
    {"front-cover-printing", 99, K::Number, true, "front cover printing, 0 to 2"},
    {"back-cover", 100, K::Number, true, "back cover, 0 or 1"},
    {"back-cover-source", 101, K::Number, true, "input tray index of the back cover"},
    {"back-cover-printing", 102, K::Number, true, "back cover printing, 0 to 2"},
    {"sheet-insertion", 103, K::Number, true, "sheet insertion, 0 or 1"},
    {"watermark", 74, K::Number, true, "watermark number"},
    {"watermark-first-page", 73, K::Number, true, "watermark on the first page only, 0 or 1"},
    {"mono-dither-options", 104, K::Number, false, "monochrome dithering choices"},
    {"mono-dither-default", 105, K::Number, false, "1 when the printer dithers by default"},
    {"mono-printer-dither", 106, K::Number, true, "monochrome printer dithering, 0 or 1"},
    {"mono-halftones", DDI_MONO_HALFTONES, K::OptionsOnly, false, "the driver's dithers"},
    {"cc-mode", DDI_CC_MODE, K::Number, true, "colour-correction mode, 0 colour maps, 1 correction types"},
    {"color-preset", 40, K::Number, true, "colour preset"},
    {"gamma", 41, K::Number, true, "gamma in thousandths, 0 to 4000"},
    {"cc-type-all", DDI_CC_TYPE_ALL, K::Number, true, "correction type of all objects, 0 to 7"},
    {"cc-type-text", DDI_CC_TYPE_TEXT, K::Number, true, "correction type of text"},
    {"cc-type-graphics", DDI_CC_TYPE_GRAPHICS, K::Number, true, "correction type of graphics"},
    {"cc-type-images", DDI_CC_TYPE_IMAGES, K::Number, true, "correction type of images"},
    {"cc-rendalg-all", DDI_CC_RENDALG_ALL, K::Number, true, "rendering algorithm of all objects"},
    {"cc-rendalg-text", DDI_CC_RENDALG_TEXT, K::Number, true, "rendering algorithm of text"},
    {"cc-rendalg-graphics", DDI_CC_RENDALG_GRAPHICS, K::Number, true, "rendering algorithm of graphics"},
    {"cc-rendalg-images", DDI_CC_RENDALG_IMAGES, K::Number, true, "rendering algorithm of images"},
    {"cc-lightness-all", DDI_CC_LIGHTNESS_ALL, K::Number, true, "lightness of all objects, -100 to 100"},
    {"cc-lightness-text", DDI_CC_LIGHTNESS_TEXT, K::Number, true, "lightness of text"},
    {"cc-lightness-graphics", DDI_CC_LIGHTNESS_GRAPHICS, K::Number, true, "lightness of graphics"},
    {"cc-lightness-images", DDI_CC_LIGHTNESS_IMAGES, K::Number, true, "lightness of images"},
    {"cc-saturation-all", DDI_CC_SATURATION_ALL, K::Number, true, "saturation of all objects, -100 to 100"},
    {"cc-saturation-text", DDI_CC_SATURATION_TEXT, K::Number, true, "saturation of text"},
    {"cc-saturation-graphics", DDI_CC_SATURATION_GRAPHICS, K::Number, true, "saturation of graphics"},
    {"cc-saturation-images", DDI_CC_SATURATION_IMAGES, K::Number, true, "saturation of images"},
    {"colormap-all", DDI_COLORMAP_ALL, K::Option, true, "colour map of all objects"},
    {"colormap-text", DDI_COLORMAP_TEXT, K::Option, true, "colour map of text"},
    {"colormap-graphics", DDI_COLORMAP_GRAPHICS, K::Option, true, "colour map of graphics"},
    {"colormap-images", DDI_COLORMAP_IMAGES, K::Option, true, "colour map of images"},
    {"grayscale-colormap", 176, K::Number, false, "index of the grayscale colour map (-1 none)"},
    {"prndither-all", DDI_PRNDITHER_ALL, K::Option, true, "printer dither of all objects"},
    {"prndither-text", DDI_PRNDITHER_TEXT, K::Option, true, "printer dither of text"},
    {"prndither-graphics", DDI_PRNDITHER_GRAPHICS, K::Option, true, "printer dither of graphics"},
    {"prndither-images", DDI_PRNDITHER_IMAGES, K::Option, true, "printer dither of images"},
    {"color-space", DDI_COLOR_SPACE, K::Option, true, "colour space"},
    {"fill-traps", 185, K::Number, true, "host trapezoid fills, 0 or 1 (with load balancing)"},
    {"raster-rotation", 186, K::Number, true, "raster rotation, 0 or 1 (with load balancing)"},
    {"stroke-traps", 187, K::Number, true, "host trapezoid strokes, 0 or 1 (with load balancing)"},
    {"load-balance", 188, K::Number, false, "load balancing"},
    {"apply-in-applications", 83, K::Number, false, "Apply button in applications"},
    {"apply-in-printers", 84, K::Number, false, "Apply button in the Printers folder"},
    {"language", 69, K::Number, false, "language of the description"},
    {"measurement-units", 70, K::Number, false, "1 for metric"},
    {"job-status", 51, K::Number, false, "job status"},
    {"current-page", 55, K::Number, false, "current page of the job"},
    {"job-duplex", 117, K::Number, false, "duplex of the job as printed"},
    {"job-orientation", 118, K::Number, false, "orientation of the job as printed"},
    {"version-major", 80, K::Number, false, "driver version, major"},
    {"version-minor", 81, K::Number, false, "driver version, minor"},
    {"version-build", 82, K::Number, false, "driver version, build"},
};

}  // namespace

// The function hands out the file's own table instead of building a list, so a call costs no
// allocation and cannot fail. The caller gets the first row and, through count, the number of
// rows; count is written without a test and must not be null. Number and settable travel in each
// row, and the caller has to read them there. A row's position is unrelated to its number:
// "custom-paper-selected" has number 56 and stands right after "paper-feed" with 111, so a number
// must never be used as an index into the result.
const Keyword* Keywords(size_t* count) {
  *count = sizeof kKeywords / sizeof kKeywords[0];
  // The array turns into a pointer to its first row here, which loses its length; that is why the
  // count is taken above from the array itself, where sizeof still sees all the rows. A new row is
  // therefore counted without any other change. No empty row marks the end, so a caller must stop
  // at count. The rows are const and live as long as the program: the pointer can be kept, but
  // must not be freed. It addresses the same rows that FindKeyword returns, so pointers from the
  // two functions can be compared.
  return kKeywords;
}

// The lookup answers only whether the word exists, not whether it may be changed. "paper-width" is
// found just like "paper", although its row has settable false, so a caller that wants to write a
// value has to test settable itself. It must also look at kind before it reads a value: for Option
// the user's text is an option's name, for Number an integer, and "mono-halftones" is OptionsOnly
// and has no value of its own. The result points into the table, so it stays valid after name is
// gone and is not the caller's to delete.
const Keyword* FindKeyword(const std::string& name) {
  // The rows are tried from the top and the first equal name wins, so a second row with the same
  // name would never be reached. The comparison is between a std::string and a C string, by
  // content and full length: "custom-width" passes over "custom-paper-selected" and stops at the
  // row with number 67, while "custom" or "Custom-Width" matches nothing. k has to be a reference,
  // because its address is returned; with a copy per turn the caller would hold a pointer to a
  // dead local. A row's name must not be null, as the comparison reads it.
  for (const Keyword& k : kKeywords)
    if (name == k.name) return &k;
  // Null is the ordinary answer for an unknown word and no message is printed here, so the caller
  // has to test the result before it reads a field. An empty name ends here too, since no row has
  // an empty one. So does a word with a stray blank or an underscore, such as "paper_width",
  // because nothing is trimmed or converted before the comparison.
  return nullptr;
}

}  // namespace tools
