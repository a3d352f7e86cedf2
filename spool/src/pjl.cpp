// The PJL job header: the universal exit and PJL entry, the identification comments
// (emulation and driver version, printer, description version, driver release, calling
// application, job name), the description's orientation line, the grayscale render mode
// and the resolution; and the text helpers that turn the system's UTF-16 names into the
// ANSI bytes of a PJL line.
#include <cstdio>
#include <cstring>

#include "headers.h"
#include "headers_ext.h"
#include "pdl/writers.h"
#include "settings/devinfo.h"

namespace {

// Builds the PJL text at the head of a print job from the devmode and sends it piece by piece to
// the job's PDLCONTEXT. PDL_WriteJobHeader drives the order: start sequence, identification
// comments, orientation, optional render mode, resolution. Names from outside pass through
// SafePjlChar, so that a line feed or quote in them cannot end or split a PJL line. Apart from
// PDL_WriteJobHeader, the writers dereference the context and its devmode unchecked, so both must
// exist before they are called.
constexpr char kStartJob[] = "\x1B%-12345X@PJL\n";
constexpr char kGrayscaleOn[] = "@PJL SET RENDERMODE = GRAYSCALE\n";
constexpr DWORD kModNameChars = 40;      // the calling module's name must be shorter
// GetPDDVersionString is given no size, so this must cover the longest version text it writes,
// with its NUL.
constexpr DWORD kPddVersionBuffer = 100;
constexpr DWORD kOrientBuffer = 256;

PDLCONTEXT* Ctx(_UMPDDATA* d) { return &d->ctx; }

// One character of a name from outside, as it may stand inside a PJL line.
template <class Ch>
Ch SafePjlChar(Ch c) {
  // One character gives one character, so text can be cleaned in place and lengths measured
  // earlier stay right.
  return (c < 0x20 || c == 0x7F || c == '"') ? Ch(' ') : c;
}

// before + text + after as one UTF-16 line (the text made safe), written in ANSI.
BOOL WriteWideLine(_UMPDDATA* d, const char* before, const WCHAR* text, size_t n, const char* after) {
  const size_t a = strlen(before), b = strlen(after), total = a + n + b;
  HGLOBAL h = GlobalAlloc(GHND, (total + 1) * sizeof(WCHAR));
  WCHAR* line = h ? static_cast<WCHAR*>(GlobalLock(h)) : nullptr;
  if (!line) {
    if (h) GlobalFree(h);
    return FALSE;
  }
  for (size_t i = 0; i < a; ++i) line[i] = static_cast<unsigned char>(before[i]);
  // Only the middle part is cleaned: after carries the line feed that must end the PJL line.
  for (size_t i = 0; i < n; ++i) line[a + i] = SafePjlChar(text[i]);
  for (size_t i = 0; i < b; ++i) line[a + n + i] = static_cast<unsigned char>(after[i]);
  BOOL ok = DevWriteTSTR2STR(d, line, static_cast<LONG>(total));
  GlobalUnlock(h);
  GlobalFree(h);
  return ok;
}

// A locked UTF-16 text of a global block, measured within the block.
class LockedText {
 public:
  explicit LockedText(HGLOBAL h) : h_(h) {
    if (!h_) return;
    text_ = static_cast<const WCHAR*>(GlobalLock(h_));
    if (text_) length_ = FieldLen(text_, GlobalSize(h_) / sizeof(WCHAR));
  }
  ~LockedText() {
    if (text_) GlobalUnlock(h_);
  }
  LockedText(const LockedText&) = delete;
  LockedText& operator=(const LockedText&) = delete;
  const WCHAR* text() const { return text_; }
  size_t length() const { return length_; }

 private:
  HGLOBAL h_;
  const WCHAR* text_ = nullptr;
  size_t length_ = 0;
};

// Shared by every TStr2Str and TStr2StrN call: a result lasts only until the next one, and
// concurrent calls would overwrite each other.
char g_tstr[kTStr2StrChars + 1];

const char* TStr2StrN(const WCHAR* text, size_t n) {
  g_tstr[0] = 0;
  if (!text) return g_tstr;
  if (n > kTStr2StrChars) n = kTStr2StrChars;
  int got = n ? WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), g_tstr, kTStr2StrChars, nullptr, nullptr)
              : 0;
  // An explicit length makes the conversion add no NUL, so it is placed here; a failed conversion
  // (0) gives an empty string.
  g_tstr[got > 0 ? got : 0] = 0;
  return g_tstr;
}

}  // namespace

void PJL_SanitizeText(WCHAR* text, size_t count) {
  for (size_t i = 0; text && i < count; ++i) text[i] = SafePjlChar(text[i]);
}

// The cast to unsigned char matters where char is signed: 0xE9 would be -23, below 0x20, and
// accented letters would turn into spaces.
void PJL_SanitizeText(char* text, size_t count) {
  for (size_t i = 0; text && i < count; ++i)
    text[i] = static_cast<char>(SafePjlChar(static_cast<unsigned char>(text[i])));
}

// Sends exactly count bytes or nothing. The text needs no terminator, but its ANSI form must be as
// long as its UTF-16 form: the output room is count bytes, so a longer result makes the conversion
// return 0.
BOOL DevWriteTSTR2STR(_UMPDDATA* d, const WCHAR* text, LONG count) {
  if (!d || count <= 0) return FALSE;
  HGLOBAL h = GlobalAlloc(GHND, static_cast<SIZE_T>(count) + 1);
  char* bytes = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  BOOL ok = FALSE;
  if (bytes) {
    // A text that cannot be converted is not sent at all: unconverted bytes would be
    // neither the name nor PJL.
    int got = text ? WideCharToMultiByte(CP_ACP, 0, text, count, bytes, count, nullptr, nullptr) : 0;
    if (got == count) ok = WriteBytes(Ctx(d), bytes, static_cast<DWORD>(count));
    GlobalUnlock(h);
  }
  if (h) GlobalFree(h);
  return ok;
}

const char* TStr2Str(const WCHAR* text) { return TStr2StrN(text, text ? lstrlenW(text) : 0); }

const char* PJL_EmulationName(WORD emulation) {
  switch (emulation & ~kEmulationObjects) {
    case 0x1: return "PCL5";
    case 0x2: return "PCL5e";
    case 0x4: return "PCL6";
    case 0x8: return "GDI";
    case 0x10: return "PS";
    case 0x8001: return "PCL5C";
    case 0x8002: return "PCL5eC";
    case 0x8004: return "PCL6C";
    case 0x8008: return "GDIC";
    case 0x8010: return "PSC";
    default: return "????";
  }
}

BOOL PCL5_WriteStartJob(_UMPDDATA* d) { return WriteBytes(Ctx(d), kStartJob, sizeof kStartJob - 1); }

BOOL PJL_WriteEmulation(_UMPDDATA* d) {
  const DriverDevmode* dm = d->ctx.devmode;
  // The build is padded to four digits: 2, 2 and 784 print as 2.2.0784.
  return WriteFormatted(Ctx(d), "@PJL COMMENT Quadrelle %s Driver Version %d.%d.%04d on %s\n",
                        PJL_EmulationName(dm->emulation), dm->verMajor, dm->verMinor, dm->verBuild, "NT");
}

BOOL PJL_WriteDriverName(_UMPDDATA* d) {
  DriverDevmode* dm = d->ctx.devmode;
  char after[64];
  snprintf(after, sizeof after, " at %d by %d DPI\n", dm->dm.dmPrintQuality, dm->dm.dmYResolution);
  LockedText longName(dm->hLongName);
  if (longName.text()) return WriteWideLine(d, "@PJL COMMENT for ", longName.text(), longName.length(), after);
  // dmDeviceName may fill its whole array without a NUL, hence the bounded measure.
  return WriteWideLine(d, "@PJL COMMENT for ", dm->dm.dmDeviceName, FieldLen(dm->dm.dmDeviceName, CCHDEVICENAME),
                       after);
}

BOOL PJL_WritePDDVersion(_UMPDDATA* d) {
  char version[kPddVersionBuffer] = {};
  if (!GetPDDVersionString(d->ctx.devmode, version) || !version[0]) return FALSE;
  PJL_SanitizeText(version, strlen(version));
  return WriteFormatted(Ctx(d), "@PJL COMMENT PDD Version: %s\n", version);
}

BOOL PJL_WriteBuildDate(_UMPDDATA* d) {
  return WriteFormatted(Ctx(d), "@PJL COMMENT Driver Release: %s\n", kDriverRelease);
}

BOOL PJL_WriteCallerInfo(_UMPDDATA* d) {
  CallerAppInfo* info = CALLERID_InitAppInfo();
  if (!info) return FALSE;
  WCHAR name[kModNameChars] = {};
  DWORD size = kModNameChars;
  const WCHAR* shown = name;
  size_t length = 0;
  if (CALLERID_GetModName(info, name, &size) && name[0]) {
    length = FieldLen(name, kModNameChars);
  }
  // A name filling all 40 characters has no room for its NUL and may be cut, so it is replaced
  // too; 39 is the longest shown.
  if (length == 0 || length >= kModNameChars) {
    static const WCHAR kUnknown[] = u"<Unknown App>";
    shown = kUnknown;
    length = sizeof kUnknown / sizeof kUnknown[0] - 1;
  }
  // The zeros remain if no version is found, giving "<Unknown App> 0.0 ".
  WORD major = 0, minor = 0;
  CALLERID_GetAppVersion(info, &major, &minor, nullptr, nullptr);
  char after[32];
  snprintf(after, sizeof after, " %d.%d \n", major, minor);
  BOOL ok = WriteWideLine(d, "@PJL COMMENT App Vers: ", shown, length, after);
  CALLERID_FreeAppInfo(info);
  return ok;
}

BOOL PJL_WriteJobName(_UMPDDATA* d) {
  LockedText job(d->ctx.devmode->hJobName);
  if (!job.text()) return FALSE;
  char name[kTStr2StrChars + 1];
  // Copied out of the shared buffer before it is changed; both arrays have the same size, so the
  // copy fits.
  strcpy(name, TStr2StrN(job.text(), job.length()));
  // Cleaning the converted bytes also catches a quote or control character that the conversion
  // itself produced. A name starting with CR LF starts with two spaces instead.
  PJL_SanitizeText(name, strlen(name));
  return WriteFormatted(Ctx(d), "@PJL COMMENT Job Name: %s\n", name);
}

// Each line is optional: results are ignored, so a job without a name or PDD version still gets
// the other comments.
BOOL PJL_WriteDriverID(_UMPDDATA* d) {
  PJL_WriteEmulation(d);
  PJL_WriteDriverName(d);
  PJL_WritePDDVersion(d);
  PJL_WriteBuildDate(d);
  PJL_WriteCallerInfo(d);
  PJL_WriteJobName(d);
  return TRUE;
}

BOOL PJL_WriteOrient(_UMPDDATA* d) {
  char text[kOrientBuffer];
  DWORD n = GetPJLOrientString(d->ctx.devmode, text, sizeof text);
  return n > 0 ? WriteBytes(Ctx(d), text, n) : FALSE;
}

BOOL PJL_WriteGrayscaleOn(_UMPDDATA* d) { return WriteBytes(Ctx(d), kGrayscaleOn, sizeof kGrayscaleOn - 1); }

BOOL PJL_WriteResolution(_UMPDDATA* d, WORD resolution) {
  return WriteFormatted(Ctx(d), "@PJL SET RESOLUTION=%d\n", resolution);
}

// The start sequence must come first, since the lines after it are read as PJL. The header stays
// open, with no ENTER LANGUAGE, so more PJL can follow. The result is that of the resolution line
// alone.
BOOL PDL_WriteJobHeader(_UMPDDATA* d) {
  if (!d || !d->ctx.devmode) return FALSE;
  PCL5_WriteStartJob(d);
  PJL_WriteDriverID(d);
  PJL_WriteOrient(d);
  // Needed only when a colour emulation prints nothing but grayscale objects; a mono emulation
  // never gets this line.
  if ((d->ctx.devmode->emulation & kEmulationColor) && DRVCC_AllObjectsGrayscale(d->ctx.devmode))
    PJL_WriteGrayscaleOn(d);
  return PJL_WriteResolution(d, static_cast<WORD>(d->ctx.devmode->dm.dmPrintQuality));
}
