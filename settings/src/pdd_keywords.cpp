// The keyword handlers of a printer description and their dispatch table.
#include <settings/pdd_keywords.h>
#include <settings/wpath.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Each handler here stores one keyword line of a printer description in the fields and lists of a
// PddData. InterestingKey finds the table row for a keyword, and that row's handler takes the
// pieces of the line one after another from the shared tokenizer in pdd->tok, so the order of its
// Tok calls has to match the order of the pieces. A handler returns 0 when it accepts the line,
// otherwise the result of PDD_HandleError. Line order matters too: custom margins need the custom
// paper, a language level needs the printer language, and page pixels need a listed paper and
// resolution.
const char* const LegalPageStacking[2] = {"Normal", "Reverse"};
// StapleDirection tests the position in this table, where 1 is "FromBottom", so the two names must
// keep their order. LegalPageStacking is used the same way.
const char* const LegalStapleDirection[2] = {"FromTop", "FromBottom"};
// getInsCodeIndex returns positions in this table and uses its size, 14, for a name that is not in
// it. The size is written out there and in InsertSheetCode, so a new name means changing those
// numbers as well.
const char* const Internal_InsTypes[14] = {
    "NormalPage",          "BlankFrontCover",   "BlankBackCover",   "Blank",           "BlankFrontMagSort",
    "SimplexFrontCover",   "SimplexBackCover",  "SimplexPrinted",   "SimplexFrontMagSort",
    "DuplexFrontCover",    "DuplexBackCover",   "DuplexPrinted",    "DuplexFrontMagSort", "BlankDummy"};
// The handlers pass the size of this table to LegalOption as a plain 6, which has to follow any
// change here.
const char* const LegalFontMappings[6] = {"AutoMatchROM", "ForceHost", "ForceROM",
                                          "UserSub",      "Suppress",  "AutoMatchHost"};
const char* const LegalDownloadMethods[2] = {"Outline", "Bitmap"};
// Names that DriverDither and DefaultDriverDither accept without an earlier definition. Both pass
// the size as a plain 8.
const char* const Internal_HTNames[8] = {"OXN_Fine", "LJ_HighContrast", "MS_None",    "MS_Coarse",
                                         "MS_Fine",  "MS_LineArt",      "PS_Cluster", "OXN_Gray64"};

// Returns the position of the first match, or -1 for a null text or an unknown name.
int LegalIndex(const char* const* table, int n, const char* text) {
  if (!text) return -1;
  for (int i = 0; i < n; i++)
    if (txtcmpi(table[i], text) == 0) return i;
  return -1;
}

int getInsCodeIndex(const char* name) {
  // Maps the -1 of LegalIndex to 14, one past the last valid position, so callers test for 14 and
  // not for a negative number.
  int i = LegalIndex(Internal_InsTypes, 14, name);
  return i < 0 ? 14 : i;
}

namespace {

const char kModule[] = "pddparse";

struct Language {
  const char* name;
  BYTE id;
};
const Language kLanguages[13] = {{"Czech", 5},   {"Danish", 6},     {"Dutch", 19},      {"English", 9},
                                 {"Finnish", 11}, {"French", 12},    {"German", 7},      {"Italian", 16},
                                 {"Norwegian", 20}, {"Portuguese", 22}, {"Russian", 25}, {"Spanish", 10},
                                 {"Swedish", 29}};
// Must equal the id of "English" in kLanguages, because LanguageVersion decides by id, not by
// name, whether the language is English.
constexpr BYTE kEnglish = 9;

// The next piece of the line; a piece that holds nothing but the line end is missing.
char* Tok(PddData* pdd, const char* delims) {
  // The null first argument continues the line already being split, so each call uses up a piece
  // and none can be read twice. For a piece of "\r\n" strspn gives 2, the index of the terminator,
  // and the piece counts as missing; so does an empty one.
  char* t = pdd->tok->token(nullptr, delims);
  return t && t[strspn(t, "\r\n")] ? t : nullptr;
}

int Fail(PddData* pdd, int position, int code = PDD_ERR_LINE) {
  return PDD_HandleError(pdd, code, kModule, position);
}
// Passes the source line of the failing check as the position, so each FAIL in a handler can be
// told apart in the report. It expects a variable named pdd in scope. __VA_OPT__ adds the comma
// only when a code is given; FAIL() falls back to PDD_ERR_LINE.
#define FAIL(...) Fail(pdd, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

bool IsTrue(const char* w) { return txtcmpi(w, "True") == 0; }
bool Is(const char* w, const char* what) { return txtcmpi(w, what) == 0; }

void SetFlag(PddData* pdd, DWORD bit, bool on) {
  if (on) pdd->flags |= bit;
  else pdd->flags &= ~bit;
}

// "True" sets the bit, any other word clears it.
template <DWORD Bit>
int TrueFlag(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  // A missing word is an error and leaves the bit alone, while a wrong word such as "Yes" clears
  // it without an error.
  SetFlag(pdd, Bit, IsTrue(w));
  return 0;
}

// "Driver" (exactly) sets the bit, any other word clears it.
template <DWORD Bit>
int DriverFlag(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  // This uses strcmp where TrueFlag goes through txtcmpi, so "driver" in lower case clears the
  // bit.
  SetFlag(pdd, Bit, strcmp(w, "Driver") == 0);
  return 0;
}

// Load balancing: the driver or the printer does the work.
template <DWORD Bit>
int Balance(PddData* pdd, char*) {
  char* w = CleanupArgumentString(Tok(pdd, PDD_DELIM_WORD));
  if (!w) return FAIL();
  // Both accepted words set PDDF_LOAD_BALANCING, which records that the choice was given at all;
  // Bit alone tells the driver from the printer. Any other word changes neither.
  if (Is(w, "Driver")) pdd->flags |= Bit | PDDF_LOAD_BALANCING;
  else if (Is(w, "Printer")) pdd->flags = (pdd->flags | PDDF_LOAD_BALANCING) & ~Bit;
  else return FAIL();
  return 0;
}

// Splits text at blanks and tabs in place; returns the number of words (at most max).
int SplitWords(char* text, char** words, int max) {
  int n = 0;
  // Words are stored as pointers into text, so they live only as long as it does. A null text
  // gives 0 words.
  char* s = text;
  while (s && *s) {
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n') s++;
    if (!*s) break;
    // Another word after max gives max + 1, with only the first max stored. PagePixels relies on
    // this to refuse a fourth word instead of dropping it.
    if (n == max) return max + 1;
    words[n++] = s;
    while (*s && *s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') s++;
    // Steps over the terminator it writes, but stays on the one that ends the text, so the outer
    // loop stops there and does not read past the end.
    if (*s) *s++ = 0;
  }
  return n;
}

// Reads exactly n numbers in points from text.
bool PointNumbers(char* text, LONG* out, int n) {
  char* words[8];
  // The array holds eight words, so n must not exceed 8; the callers ask for 2 or 4.
  int got = SplitWords(text, words, 8);
  // Too few words leave out untouched; words after the first n are ignored.
  if (got < n) return false;
  for (int i = 0; i < n; i++) out[i] = PddPoints(words[i]);
  return true;
}

// Refuses an empty word, signs, blanks and decimal points, so the counts PagePixels converts
// cannot be negative.
bool DigitsOnly(const char* s) {
  if (!*s) return false;
  for (; *s; s++)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Corners of an imageable area that lie on a paper of the given size (a size of 0 is not
// known yet and bounds nothing): what the stored paper record can hold as a margin and a
// non-negative imageable size.
bool AreaFits(const LONG* a, LONG width, LONG length) {
  // The values are two corners: a[0] and a[2] run across the width, a[1] and a[3] along the
  // length. On a paper of 612 by 792, the area 18 18 594 774 fits, but 18 18 620 774 does not, as
  // 620 exceeds the width. An area of zeros fits any paper without a negative size.
  if (a[0] < 0 || a[1] < 0 || a[2] < a[0] || a[3] < a[1]) return false;
  return (!width || a[2] <= width) && (!length || a[3] <= length);
}

// Makes p the custom paper with the ten custom values, the given size and the imageable
// area its margins leave (CalcCustomImageableArea). The margins are taken from the
// paper's own size, which is the default custom size once that is known and the minimum
// size before, so that the area never lies outside the paper. FALSE, and nothing
// changed, when a value is negative (the header stores them unsigned) or the margins do
// not fit the paper.
bool CalcCustomImageableArea(PddData* pdd, PddListEntry* p, const LONG* values, LONG width, LONG length) {
  // All checks come before the first write. Callers change a local copy of the custom values, so a
  // refused line leaves the stored ones as they were.
  for (int i = 0; i < 10; i++)
    if (values[i] < 0) return false;
  const LONG* m = values + CUST_LEFT;
  // The opposite margins are added in a wider type, because the sum of two large LONG values could
  // overflow and slip past the comparison below.
  const long long across = static_cast<long long>(m[0]) + m[2], down = static_cast<long long>(m[1]) + m[3];
  if ((width && across > width) || (length && down > length)) return false;
  // The first two margins are already the lower corner; the other two are taken off the far edges.
  // With a width of 612 and margins of 18 on both sides, the area runs from 18 to 594.
  const LONG area[4] = {m[0], m[1], PddSub(width, m[2]), PddSub(length, m[3])};
  memcpy(pdd->custom, values, sizeof pdd->custom);
  pdd->customPaper = p;
  p->width = width;
  p->length = length;
  // Both orientations get the same area, since both are stored in the frame of the portrait paper.
  memcpy(p->portrait, area, sizeof area);
  memcpy(p->landscape, area, sizeof area);
  return true;
}

// The extra block of an entry, made when missing; null when memory runs out.
void* Extra(PddListEntry* e, PddExtraKind kind, size_t size) {
  // An entry has room for one extra block, whose kind is fixed when it is made. Asking for another
  // kind gives null, so the caller never writes through a block of the wrong type.
  if (e->extra) return e->extraKind == kind ? e->extra : nullptr;
  e->extra = PddAlloc(size);
  if (e->extra) e->extraKind = kind;
  return e->extra;
}

// An option group entry from the option piece.
int AddOption(PddData* pdd, PddList* list, bool clean, PddListEntry** out) {
  // The option piece must be taken before the value pieces of the same line. Callers use *out only
  // after a return of 0.
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  if (clean) opt = CleanupArgumentString(opt);
  if (!opt) return FAIL();
  *out = GetOrAddListEntry(pdd, opt, list);
  return *out ? 0 : FAIL();
}

// Option with a cleaned rest as its value.
int OptionRest(PddData* pdd, PddList* list, bool cleanOption) {
  PddListEntry* e;
  // The entry joins the list before the value is read, so a line without a value fails but leaves
  // its entry behind.
  if (int rc = AddOption(pdd, list, cleanOption, &e)) return rc;
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  if (!rest) return FAIL();
  txtcpy(&e->value, rest);
  return 0;
}

// A default option named by one word ("unknown" names none).
int DefaultWord(PddData* pdd, PddList* list, PddListEntry** dflt) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  // Counts as success and keeps whatever default an earlier line set.
  if (Is(w, "unknown")) return 0;
  // Papers and resolutions have lookups of their own, so the list's address picks the right one;
  // the other lists share the general lookup. The entry is made when missing, which lets a default
  // come before the line that defines the option.
  PddListEntry* e = list == &pdd->papers ? GetOrAddPaperEntry(pdd, w, nullptr)
                    : list == &pdd->resolutions ? GetOrAddResEntry(pdd, w)
                                                : GetOrAddListEntry(pdd, w, list);
  if (!e) return FAIL();
  *dflt = e;
  return 0;
}

// An option that must be one of a legal table; it stays in its list even when it is not.
int LegalOption(PddData* pdd, PddList* list, const char* const* table, int n, PddListEntry** dflt) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, list, true, &e)) return rc;
  // The test uses the name stored in the entry, not the piece from the line. A name outside the
  // table returns before the default is touched, so the earlier default stands.
  if (LegalIndex(table, n, e->name.text) < 0) return FAIL();
  if (dflt) *dflt = e;
  return 0;
}

// Handlers, in keyword order.

int ADSRenderer(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  txtcpy(&pdd->renderer, w);
  return 0;
}

int ColorDevice(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  pdd->colorDevice = IsTrue(w) ? 3 : 1;
  return 0;
}

int ColorMap(PddData* pdd, char*) { return OptionRest(pdd, &pdd->colorMaps, true); }
int ColorSpace(PddData* pdd, char*) { return OptionRest(pdd, &pdd->colorSpaces, true); }

int CustomDriverDither(PddData* pdd, char*) {
  PddListEntry* e;
  // The name is not checked against Internal_HTNames here, unlike in DriverDither, since a custom
  // dither brings its own definition.
  if (int rc = AddOption(pdd, &pdd->driverDithers, false, &e)) return rc;
  return ParseCustomDither(pdd, e);
}

int CustomPageAlias(PddData* pdd, char*) {
  char* opt = StripTrailingSpaces(Tok(pdd, PDD_DELIM_OPTION));
  if (!opt) return FAIL();
  // Only looks the paper up, so the alias has to come after a line that lists the paper.
  PddListEntry* p = FindPaperEntry(pdd, opt, nullptr);
  if (!p) return FAIL();
  pdd->customAlias = p;
  return 0;
}

int CustomPageMargins(PddData* pdd, char*) {
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  LONG v[10];
  PddListEntry* p = pdd->customPaper;
  if (!rest || !p || !PointNumbers(rest, v + CUST_LEFT, 4)) return FAIL();
  // The stored sizes fill the slots in front of the margins, and the four new numbers fill the
  // rest, so all ten values are set before they are checked and stored.
  memcpy(v, pdd->custom, CUST_LEFT * sizeof(LONG));
  if (!CalcCustomImageableArea(pdd, p, v, p->width, p->length)) return FAIL();
  return 0;
}

int CustomPageSize(PddData* pdd, char*) {
  char* opt = CleanupArgumentString(Tok(pdd, PDD_DELIM_OPTION));
  if (!opt) return FAIL();
  PddListEntry* p = GetOrAddPaperEntry(pdd, opt, nullptr);
  if (!p) return FAIL();
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  LONG v[10];
  // Starts from the stored values so that margins and a default size from earlier lines survive;
  // only the four numbers from the minimum width on are replaced.
  memcpy(v, pdd->custom, sizeof v);
  if (!rest || !PointNumbers(rest, v + CUST_MIN_W, 4)) return FAIL();
  // Width and length fall back separately, zero meaning that no default is known. With a minimum
  // width of 200 and no default the paper is 200 wide; with a default of 612 it is 612.
  const LONG width = v[CUST_DEF_W] ? v[CUST_DEF_W] : v[CUST_MIN_W];
  const LONG length = v[CUST_DEF_L] ? v[CUST_DEF_L] : v[CUST_MIN_L];
  if (!CalcCustomImageableArea(pdd, p, v, width, length)) return FAIL();
  return 0;
}

int DefaultColorMap(PddData* pdd, char*) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, &pdd->colorMaps, true, &e)) return rc;
  pdd->defaultColorMap = e;
  return 0;
}

int DefaultColorSpace(PddData* pdd, char*) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, &pdd->colorSpaces, true, &e)) return rc;
  pdd->defaultColorSpace = e;
  return 0;
}

int DefaultCustomPageSize(PddData* pdd, char*) {
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  LONG v[10];
  memcpy(v, pdd->custom, sizeof v);
  // The custom paper is set only by a successful CustomPageSize, so that line has to come first.
  if (!rest || !pdd->customPaper || !PointNumbers(rest, v + CUST_DEF_W, 2)) return FAIL();
  // The two numbers become both the stored default and the paper's own size, and the margins are
  // checked again against the new size.
  if (!CalcCustomImageableArea(pdd, pdd->customPaper, v, v[CUST_DEF_W], v[CUST_DEF_L])) return FAIL();
  return 0;
}

int DefaultDithering(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  if (Is(w, "Printer")) pdd->flags |= PDDF_PRINTER_DITHER_DEFAULT;
  else if (Is(w, "Driver")) pdd->flags &= ~PDDF_PRINTER_DITHER_DEFAULT;
  else return FAIL();
  return 0;
}

int DefaultDownloadMethod(PddData* pdd, char*) {
  return LegalOption(pdd, &pdd->downloadMethods, LegalDownloadMethods, 2, &pdd->defaultDownloadMethod);
}

int DefaultDriverDither(PddData* pdd, char*) {
  char* opt = StripTrailingSpaces(Tok(pdd, PDD_DELIM_OPTION));
  if (!opt) return FAIL();
  PddListEntry* e = FindListEntry(&pdd->driverDithers, opt);
  // A dither defined earlier is found first; a name from Internal_HTNames is added when it is not
  // listed yet.
  if (!e && LegalIndex(Internal_HTNames, 8, opt) >= 0) e = GetOrAddListEntry(pdd, opt, &pdd->driverDithers);
  // Any other name fails and also leaves the default null. DefaultPrinterDither writes the same
  // field, so the later of the two lines decides.
  pdd->defaultDither = e;
  return e ? 0 : FAIL();
}

int DefaultFontMapping(PddData* pdd, char*) {
  return LegalOption(pdd, &pdd->fontMappings, LegalFontMappings, 6, &pdd->defaultFontMapping);
}

int DefaultFontPitch(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  const LONG pitch = PddAtoi(w);
  // Without this test 300 would be stored as 44.
  if (pitch < 0 || pitch > 0xFF) return FAIL();  // stored in one byte
  pdd->fontPitch = static_cast<BYTE>(pitch);
  return 0;
}

int DefaultInputSlot(PddData* pdd, char*) { return DefaultWord(pdd, &pdd->inputSlots, &pdd->defaultInputSlot); }
int DefaultMediaType(PddData* pdd, char*) { return DefaultWord(pdd, &pdd->mediaTypes, &pdd->defaultMediaType); }
int DefaultOutputBin(PddData* pdd, char*) { return DefaultWord(pdd, &pdd->outputBins, &pdd->defaultOutputBin); }
int DefaultPageSize(PddData* pdd, char*) { return DefaultWord(pdd, &pdd->papers, &pdd->defaultPaper); }

int DefaultPrinterDither(PddData* pdd, char*) {
  char* opt = StripTrailingSpaces(Tok(pdd, PDD_DELIM_OPTION));
  if (!opt) return FAIL();
  PddListEntry* e = GetOrAddListEntry(pdd, opt, &pdd->printerDithers);
  if (!e) return FAIL();
  pdd->defaultDither = e;
  return 0;
}

int DefaultResolution(PddData* pdd, char*) {
  return DefaultWord(pdd, &pdd->resolutions, &pdd->defaultResolution);
}

int Dithering(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  // The bits are only ever added here, so "Printer" on one line and "Driver" on a later one have
  // the same effect as "Both".
  if (Is(w, "Both")) pdd->flags |= PDDF_PRINTER_DITHERS | PDDF_DRIVER_DITHERS;
  else if (Is(w, "Printer")) pdd->flags |= PDDF_PRINTER_DITHERS;
  else if (Is(w, "Driver")) pdd->flags |= PDDF_DRIVER_DITHERS;
  else return FAIL();
  return 0;
}

int DownloadMethod(PddData* pdd, char*) {
  return LegalOption(pdd, &pdd->downloadMethods, LegalDownloadMethods, 2, nullptr);
}

int DriverDither(PddData* pdd, char*) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, &pdd->driverDithers, false, &e)) return rc;
  // An unknown name is reported, but its entry stays in the list.
  return LegalIndex(Internal_HTNames, 8, e->name.text) < 0 ? FAIL() : 0;
}

int Environment(PddData* pdd, char*) {
  char* key = Tok(pdd, PDD_DELIM_OPTION);
  if (!key) return FAIL();
  PddListEntry* e = GetOrAddEnvironmentEntry(pdd, key);
  if (!e) return FAIL();
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  if (!rest) return FAIL();
  txtcpy(&e->value, rest);
  return 0;
}

int FileVersion(PddData* pdd, char*) {
  char* q = Tok(pdd, PDD_DELIM_QUOTED);
  if (!q) return FAIL();
  txtcpy(&pdd->fileVersion, q);
  return 0;
}

int FontMapping(PddData* pdd, char*) {
  return LegalOption(pdd, &pdd->fontMappings, LegalFontMappings, 6, nullptr);
}

int GrayscaleMap(PddData* pdd, char*) {
  char* opt = CleanupArgumentString(Tok(pdd, PDD_DELIM_OPTION));
  if (!opt) return FAIL();
  // The color map must already be listed; this line marks it and never creates it.
  PddListEntry* e = FindListEntry(&pdd->colorMaps, opt);
  if (!e) return FAIL();
  auto* gray = static_cast<WORD*>(Extra(e, PDD_EXTRA_GRAY, sizeof(WORD)));
  if (!gray) return FAIL(PDD_ERR_MEMORY);
  *gray = 1;
  return 0;
}

int ImageableArea(PddData* pdd, char*) {
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  if (!opt) return FAIL();
  int orient = 0;
  // Also sets orient, which decides below which areas are written: 1 the portrait one, 2 the
  // landscape one, 0 both.
  PddListEntry* p = GetOrAddPaperEntry(pdd, opt, &orient);
  if (!p) return FAIL();
  // This piece is dropped; it only moves the tokenizer on to the numbers. MediaType, Orientation,
  // PaperDimension and Resolution skip a piece in the same way.
  if (!Tok(pdd, PDD_DELIM_QUOTED)) return FAIL();
  char* w[4];
  for (int i = 0; i < 3; i++)
    if (!(w[i] = Tok(pdd, PDD_DELIM_WORD))) return FAIL();
  // The last number ends at the quote and not at a blank, hence the other delimiters.
  if (!(w[3] = Tok(pdd, PDD_DELIM_QUOTED))) return FAIL();
  LONG v[4];
  for (int i = 0; i < 4; i++) v[i] = PddPoints(w[i]);
  // Swaps the two axes of each corner. On a paper of 612 by 792, a landscape area of 18 36 774 576
  // becomes 36 18 576 774 and fits, while unswapped its 774 would exceed the width of 612.
  const LONG l[4] = {v[1], v[0], v[3], v[2]};
  // Both areas are kept in the portrait paper's frame.
  const LONG* area = orient == 2 ? l : v;
  if (!AreaFits(area, p->width, p->length)) return FAIL();
  if (orient == 0 || orient == 1) memcpy(p->portrait, v, sizeof v);
  if (orient == 0 || orient == 2) memcpy(p->landscape, area, sizeof v);
  return 0;
}

int Include(PddData* pdd, char*) {
  char* q = Tok(pdd, PDD_DELIM_QUOTED);
  if (!q) return FAIL();
  // The name ends at the first blank, tab, quote or line end, so a file name with a blank in it is
  // cut there.
  q[strcspn(q, "\r\n\"\t ")] = 0;
  // The error callback finds the reason in errno: none when includes are off.
  errno = 0;
  if (pdd->noIncludes || !*q) return FAIL(PDD_ERR_OPEN);
  // The name conversion, the folder length and the joining below all fail through this one FAIL,
  // so they report the same position.
  auto tooLong = [pdd] {
    errno = ENAMETOOLONG;
    return FAIL(PDD_ERR_OPEN);
  };
  WCHAR name[PDD_INCLUDE_PATH];
  // A name that does not fit is refused, never cut to another file's name.
  int n = MultiByteToWideChar(CP_ACP, 0, q, -1, name, PDD_INCLUDE_PATH);
  // The count includes the terminator because the length given is -1, so even a short name gives
  // more than 0; 0 means the name did not convert or did not fit.
  if (n <= 0) return tooLong();
  WCHAR path[PDD_INCLUDE_PATH];
  path[0] = 0;
  // A relative name is found beside the file that includes it.
  if (!IsAbsolutePath(name) && pdd->fileName) {
    size_t cut = PathFolderLength(pdd->fileName);
    // The length must stay below the array size to leave room for the terminator written at
    // path[cut].
    if (cut >= PDD_INCLUDE_PATH) return tooLong();
    memcpy(path, pdd->fileName, cut * sizeof(WCHAR));
    path[cut] = 0;
  }
  // The name is appended directly, with no separator added in between. For an absolute name path
  // is still empty and becomes the name alone.
  if (!wcscat_cap(path, PDD_INCLUDE_PATH, name)) return tooLong();
  // The included file reports its own errors; the outer file goes on either way.
  PDD_ParseFile(pdd->self, path);
  return 0;
}

int InputSlot(PddData* pdd, char*) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, &pdd->inputSlots, false, &e)) return rc;
  // The word is optional: a slot without one is listed and keeps its value, whereas OutputBin
  // treats a missing word as an error.
  if (char* w = Tok(pdd, PDD_DELIM_WORD)) txtcpy(&e->value, w);
  return 0;
}

int InsertSheetCode(PddData* pdd, char*) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, &pdd->insertionCodes, false, &e)) return rc;
  // The code must belong to a known sheet type, but the entry has already been added and stays
  // listed after the failure.
  if (getInsCodeIndex(e->name.text) == 14) return FAIL();
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  if (!rest) return FAIL();
  txtcpy(&e->value, rest);
  return 0;
}

int InsertSheetKey(PddData* pdd, char*) {
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  if (!rest) return FAIL();
  txtcpy(&pdd->insertionKey, rest);
  return 0;
}

int LandscapeOrientation(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  if (Is(w, "Minus90")) pdd->flags |= PDDF_LANDSCAPE_MINUS90;
  else if (Is(w, "Plus90") || Is(w, "Any")) pdd->flags &= ~PDDF_LANDSCAPE_MINUS90;
  else return FAIL();
  return 0;
}

int LanguageLevel(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  DWORD& level = pdd->languageLevel;
  // The same word means different things in different printer languages, so PrinterLanguage has to
  // come first; a later change of language does not recompute the level.
  switch (pdd->printerLanguage) {
    case 1:
      level = Is(w, "5c") ? 0x8001 : Is(w, "5ec") ? 0x8002 : 2;
      break;
    case 4:
      // For languages 1 and 4 every word gives a level: here "xlc" stores 0x8004 and an unknown
      // word stores 4.
      level = Is(w, "6c") || Is(w, "xlc") ? 0x8004 : 4;
      break;
    case 8:
      // For languages 8 and 16 an unknown word leaves the level as it was and is not an error.
      if (Is(w, "1x1")) level = 8;
      else if (Is(w, "3x1") || Is(w, "1x8") || Is(w, "3x8") || Is(w, "1x24")) level = 0x8008;
      break;
    case 16:
      if (Is(w, "ps3c")) level = 0x8010;
      else if (Is(w, "ps3")) level = 16;
      break;
    default:
      return FAIL();  // no language known yet
  }
  return 0;
}

int LanguageVersion(PddData* pdd, char*) {
  // The line end goes first, because blanks in front of it become trailing ones only then.
  char* q = StripTrailingSpaces(trimcrlf(Tok(pdd, PDD_DELIM_QUOTED)));
  if (!q) return FAIL();
  for (const Language& l : kLanguages) {
    if (!Is(q, l.name)) continue;
    pdd->languageId = l.id;
    // The field and the flag hold the same fact and are set together; an unknown language changes
    // neither them nor the id.
    pdd->notEnglish = l.id != kEnglish;
    SetFlag(pdd, PDDF_NOT_ENGLISH, l.id != kEnglish);
    return 0;
  }
  return FAIL();
}

int MediaType(PddData* pdd, char*) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, &pdd->mediaTypes, false, &e)) return rc;
  // The piece between the option and the quoted text is required but not kept.
  if (!Tok(pdd, PDD_DELIM_WORD)) return FAIL();
  char* q = Tok(pdd, PDD_DELIM_QUOTED);
  if (!q) return FAIL();
  txtcpy(&e->value, q);
  return 0;
}

// The orientation text keeps the line feed its "\n" stands for; it ends there.
void OrientCopy(PddText* dst, const char* src) {
  int n = 0;
  // Clearing the whole array gives the text its terminator, since the loop stops at the latest
  // with one character free.
  memset(dst->text, 0, sizeof dst->text);
  for (const char* s = src; *s && *s != '\r' && *s != '\n' && n < PDD_TEXT_SIZE - 1; s++) {
    // Tests for the two characters backslash and n, not for a real line feed. The source ab\nxyz
    // gives a, b and a line feed with length 3, and xyz is dropped.
    if (s[0] == '\\' && s[1] == 'n') {
      dst->text[n++] = '\n';
      break;
    }
    dst->text[n++] = *s;
  }
  dst->length = static_cast<WORD>(n);
}

int Orientation(PddData* pdd, char*) {
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  if (!opt) return FAIL();
  if (!Tok(pdd, PDD_DELIM_QUOTED)) return FAIL();
  char* q = Tok(pdd, PDD_DELIM_QUOTED);
  if (!q) return FAIL();
  // Any option other than "Portrait" goes to the landscape text, without an error.
  bool portrait = Is(StripTrailingSpaces(opt), "Portrait");
  OrientCopy(portrait ? &pdd->portraitText : &pdd->landscapeText, q);
  return 0;
}

int OutputBin(PddData* pdd, char*) {
  PddListEntry* e;
  if (int rc = AddOption(pdd, &pdd->outputBins, false, &e)) return rc;
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  txtcpy(&e->value, w);
  return 0;
}

int PagePixels(PddData* pdd, char*) {
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  char* w[3];
  // The three words are the resolution name and two counts. They point into rest, so rest must not
  // change before they are used.
  if (!opt || !rest || SplitWords(rest, w, 3) != 3) return FAIL();
  int orient = 0;
  // Paper and resolution are only looked up, so both have to be listed by earlier lines. The
  // orientation goes into the record along with the counts.
  PddListEntry* paper = FindPaperEntry(pdd, opt, &orient);
  PddListEntry* res = FindResEntry(pdd, w[0]);
  if (!paper || !res || !DigitsOnly(w[1]) || !DigitsOnly(w[2])) return FAIL();
  if (!AddPagePixels(pdd, res, paper, orient, PddAtoi(w[1]), PddAtoi(w[2]))) return FAIL();
  return 0;
}

int PageSize(PddData* pdd, char*) {
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  if (!opt) return FAIL();
  PddListEntry* p = GetOrAddPaperEntry(pdd, opt, nullptr);
  if (!p) return FAIL();
  char* rest = CleanupArgumentString(Tok(pdd, PDD_DELIM_REST));
  if (!rest) return FAIL();
  txtcpy(&p->value, rest);
  return 0;
}

int PageStackOrder(PddData* pdd, char*) {
  char* opt = StripLeadingSpaces(Tok(pdd, PDD_DELIM_OPTION));
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!opt || !w) return FAIL();
  // The word is checked before the bin is looked up, so a wrong one adds no entry to the list.
  int order = LegalIndex(LegalPageStacking, 2, w);
  if (order < 0) return FAIL();
  PddListEntry* e = GetOrAddListEntry(pdd, opt, &pdd->outputBins);
  if (!e) return FAIL();
  auto* bits = static_cast<DWORD*>(Extra(e, PDD_EXTRA_BINFLAGS, sizeof(DWORD)));
  if (!bits) return FAIL(PDD_ERR_MEMORY);
  // Only "Reverse" sets the bit; "Normal" does not clear one set by an earlier line.
  // StapleDirection keeps its own bit, 2, in the same block.
  if (order == 1) *bits |= 1;
  return 0;
}

int PaperDimension(PddData* pdd, char*) {
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  if (!opt) return FAIL();
  PddListEntry* p = GetOrAddPaperEntry(pdd, opt, nullptr);
  if (!p) return FAIL();
  if (!Tok(pdd, PDD_DELIM_QUOTED)) return FAIL();
  char* w = Tok(pdd, PDD_DELIM_WORD);
  char* q = w ? Tok(pdd, PDD_DELIM_QUOTED) : nullptr;
  if (!q) return FAIL();
  // Here the size is tested against stored areas, and ImageableArea tests an area against the
  // stored size, so the two lines may come in either order. An area reaching 594 across refuses a
  // width of 500; a size of 0 passes as not known.
  const LONG width = PddPoints(w), length = PddPoints(q);
  // No negative size, and none too small for an imageable area the paper already has.
  if (width < 0 || length < 0 || !AreaFits(p->portrait, width, length) || !AreaFits(p->landscape, width, length))
    return FAIL();
  p->width = width;
  p->length = length;
  return 0;
}

int PaperFeed(PddData* pdd, char*) {
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  if (!opt) return FAIL();
  PddListEntry* p = GetOrAddPaperEntry(pdd, opt, nullptr);
  if (!p) return FAIL();
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  // An unknown word is not an error but stores -1. The comparison is exact, so "longedge" gives -1
  // as well.
  p->feed = strcmp(w, "LongEdge") == 0 ? 1 : strcmp(w, "ShortEdge") == 0 ? 0 : -1;
  return 0;
}

int PlugIn(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  txtcpy(&pdd->plugIn, w);
  return 0;
}

int PrinterDither(PddData* pdd, char*) { return OptionRest(pdd, &pdd->printerDithers, false); }

int PrinterLanguage(PddData* pdd, char*) {
  char* w = Tok(pdd, PDD_DELIM_WORD);
  if (!w) return FAIL();
  // LanguageLevel switches on these numbers, so the two handlers must agree on them. An unknown
  // word keeps the earlier language.
  if (Is(w, "pcl5")) pdd->printerLanguage = 1;
  else if (Is(w, "pcl6") || Is(w, "pclxl")) pdd->printerLanguage = 4;
  else if (Is(w, "gdi")) pdd->printerLanguage = 8;
  else if (Is(w, "ps")) pdd->printerLanguage = 16;
  else return FAIL();
  return 0;
}

int Product(PddData* pdd, char*) {
  char* q = Tok(pdd, PDD_DELIM_QUOTED);
  if (!q) return FAIL();
  txtcpy(&pdd->product, q);
  return 0;
}

int Resolution(PddData* pdd, char*) {
  char* opt = Tok(pdd, PDD_DELIM_OPTION);
  if (!opt) return FAIL();
  PddListEntry* r = GetOrAddResEntry(pdd, opt);
  if (!r) return FAIL();
  // The quoted value is optional; without it the resolution is still listed and the line succeeds.
  if (!Tok(pdd, PDD_DELIM_QUOTED)) return 0;
  if (char* q = Tok(pdd, PDD_DELIM_QUOTED)) txtcpy(&r->value, q);
  return 0;
}

int StapleDirection(PddData* pdd, char*) {
  char* opt = StripLeadingSpaces(Tok(pdd, PDD_DELIM_OPTION));
  char* w = StripTrailingSpaces(Tok(pdd, PDD_DELIM_WORD));
  if (!opt || !w) return FAIL();
  int dir = LegalIndex(LegalStapleDirection, 2, w);
  if (dir < 0) return FAIL();
  PddListEntry* e = GetOrAddListEntry(pdd, opt, &pdd->outputBins);
  if (!e) return FAIL();
  auto* bits = static_cast<DWORD*>(Extra(e, PDD_EXTRA_BINFLAGS, sizeof(DWORD)));
  if (!bits) return FAIL(PDD_ERR_MEMORY);
  if (dir == 1) *bits |= 2;
  // Naming a direction also turns on the flag that StapleDevice controls, so a later
  // "StapleDevice:" line with another word than "True" switches it off again.
  pdd->flags |= PDDF_STAPLER;
  return 0;
}

int Throughput(PddData* pdd, char*) {
  char* w = CleanupArgumentString(Tok(pdd, PDD_DELIM_WORD));
  if (!w) return FAIL();
  const LONG pages = PddAtoi(w);
  // Refused before the cast, which would turn -1 into 4294967295.
  if (pages < 0) return FAIL();
  pdd->throughput = static_cast<DWORD>(pages);
  return 0;
}

}  // namespace

// Rows must stay in strcmp order or the binary search misses some: capitals sort before small
// letters, so "ADSRenderer:" precedes "ApplyButtonInApps:". The colon is part of the keyword where
// it is listed, and a keyword passed without it does not match.
const PddKey PDDKeyTable[] = {
    {1, "ADSRenderer:", ADSRenderer},
    {1, "ApplyButtonInApps:", TrueFlag<PDDF_APPLY_IN_APPS>},
    {1, "ApplyButtonInPrinters:", TrueFlag<PDDF_APPLY_IN_PRINTERS>},
    {1, "Collate:", TrueFlag<PDDF_COLLATE>},
    {1, "ColorDevice:", ColorDevice},
    {1, "ColorMap", ColorMap},
    {1, "ColorSpace", ColorSpace},
    {1, "CustomDriverDither", CustomDriverDither},
    {1, "CustomPageAlias:", CustomPageAlias},
    {1, "CustomPageMargins:", CustomPageMargins},
    {1, "CustomPageSize", CustomPageSize},
    {1, "DefaultColorMap:", DefaultColorMap},
    {1, "DefaultColorSpace:", DefaultColorSpace},
    {1, "DefaultCustomPageSize:", DefaultCustomPageSize},
    {1, "DefaultDithering:", DefaultDithering},
    {1, "DefaultDownloadMethod:", DefaultDownloadMethod},
    {1, "DefaultDriverDither:", DefaultDriverDither},
    {1, "DefaultFontMapping:", DefaultFontMapping},
    {1, "DefaultFontPitch:", DefaultFontPitch},
    {1, "DefaultInputSlot:", DefaultInputSlot},
    {1, "DefaultMediaType:", DefaultMediaType},
    {1, "DefaultOutputBin:", DefaultOutputBin},
    {1, "DefaultPageSize:", DefaultPageSize},
    {1, "DefaultPrinterDither:", DefaultPrinterDither},
    {1, "DefaultResolution:", DefaultResolution},
    {1, "Dithering:", Dithering},
    {1, "DownloadMethod:", DownloadMethod},
    {1, "DriverDither:", DriverDither},
    {1, "DuplexDevice:", TrueFlag<PDDF_DUPLEX>},
    {1, "EnableTextClipping:", TrueFlag<PDDF_TEXT_CLIPPING>},
    {1, "Environment", Environment},
    {1, "FileVersion:", FileVersion},
    {1, "FillTraps:", Balance<PDDF_FILL_TRAPS>},
    {1, "FontMapping:", FontMapping},
    {1, "GrayscaleMap:", GrayscaleMap},
    {1, "HideROMFonts:", TrueFlag<PDDF_HIDE_ROM_FONTS>},
    {1, "ImageableArea", ImageableArea},
    {1, "Include:", Include},
    {1, "InputSlot", InputSlot},
    {1, "InsertSheetCode", InsertSheetCode},
    {1, "InsertSheetKey:", InsertSheetKey},
    {1, "LandscapeOrientation:", LandscapeOrientation},
    {1, "LanguageLevel:", LanguageLevel},
    {1, "LanguageVersion:", LanguageVersion},
    {1, "LockPaperBindmrgns:", TrueFlag<PDDF_LOCK_BINDING>},
    {1, "LockPaperBooklet:", TrueFlag<PDDF_LOCK_BOOKLET>},
    {1, "LockPaperFittosize:", TrueFlag<PDDF_LOCK_FIT>},
    {1, "LockPaperNUP:", TrueFlag<PDDF_LOCK_NUP>},
    {1, "LockPaperZoom:", TrueFlag<PDDF_LOCK_ZOOM>},
    {1, "MediaType", MediaType},
    {1, "Orientation", Orientation},
    {1, "OutputBin", OutputBin},
    {1, "PagePixels", PagePixels},
    {1, "PageSize", PageSize},
    {1, "PageStackOrder", PageStackOrder},
    {1, "PaperDimension", PaperDimension},
    {1, "PaperFeed", PaperFeed},
    {1, "PlugIn:", PlugIn},
    {1, "PrinterDither", PrinterDither},
    {1, "PrinterLanguage:", PrinterLanguage},
    {1, "Product:", Product},
    {1, "RasterRotation:", Balance<PDDF_RASTER_ROTATION>},
    {1, "Resolution", Resolution},
    {1, "RestrictClientSettings:", TrueFlag<PDDF_RESTRICT_CLIENT>},
    {1, "ScalingDevice:", DriverFlag<PDDF_SCALING>},
    {1, "StapleDevice:", TrueFlag<PDDF_STAPLER>},
    {1, "StapleDirection", StapleDirection},
    {1, "StrokeTraps:", Balance<PDDF_STROKE_TRAPS>},
    {1, "Throughput:", Throughput},
    {1, "TranslationDevice:", DriverFlag<PDDF_TRANSLATION>},
};
const size_t PDDKeyCount = sizeof PDDKeyTable / sizeof PDDKeyTable[0];
// Stops the build when a row is added or lost without updating this number.
static_assert(sizeof PDDKeyTable / sizeof PDDKeyTable[0] == 70);

// bsearch passes the searched keyword first and a table row second, so the two arguments have
// different types and cannot be swapped.
int KeyCompare(const void* keyword, const void* row) {
  return strcmp(static_cast<const char*>(keyword), static_cast<const PddKey*>(row)->keyword);
}

// Gives null for a null or unknown keyword. The match is exact, including case, and the row
// belongs to the static table, so the caller must not free it.
const PddKey* InterestingKey(const char* keyword) {
  if (!keyword) return nullptr;
  return static_cast<const PddKey*>(bsearch(keyword, PDDKeyTable, PDDKeyCount, sizeof(PddKey), KeyCompare));
}
