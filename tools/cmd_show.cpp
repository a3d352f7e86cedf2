// quadrell show DESCRIPTION|STORE: compiles a printer description (or reads a "bdd"
// store) and lists its papers, trays, output bins, resolutions, media types, dithers and
// insertion codes as the section readers return them.
#include <settings/cfg.h>
#include <settings/cfg_store.h>
#include <settings/devinfo.h>
#include <settings/oembind.h>
#include <settings/pdd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "report.h"

namespace {

// Loads a file into a DeviceConfig block, attaches the block to a DriverDevmode and prints its
// sections as tables. Load picks the reader by the file's extension and returns an unlocked
// handle, which CmdShow passes to AdoptDeviceInfo. The Show functions then take names, counts and
// defaults from the block directly, and most other columns from the driver's query functions,
// which work on the devmode. Options are matched across sections by index: row i of a name section
// belongs with row i of its internal names.
const char kUsage[] =
    "usage: quadrell show DESCRIPTION|STORE\n"
    "\n"
    "Lists what a printer description offers: papers (size in millimetres and in\n"
    "1/720 inch, the configuration's unit), input trays, output bins, resolutions,\n"
    "media types, dithers and sheet-insertion codes. Each option is listed by its name\n"
    "(the value the settings command takes) beside its display name in quotes. A file\n"
    "whose extension is \"bdd\"\n"
    "is read as a compiled configuration store, any other file is compiled as a\n"
    "description; each error in the description is printed on standard error as\n"
    "FILE:LINE: MESSAGE [error N]. The exit status is 0 on success, 1 when the file\n"
    "cannot be read or compiled, 2 for a usage error.\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help\n";

// ShowInsertion asks for page types 0 to 13.
constexpr DWORD kPageTypes = 14;

// Goes by the name alone, ignoring case: "X.BDD" is a store, while "a.bdd/file" is not, because
// its last dot comes before the last slash.
bool IsStore(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == "bdd";
}

// Entry index of a wide text section, as UTF-8.
std::string Text(const DeviceConfig* cfg, DWORD section, DWORD index) {
  SectionView v(cfg, section);
  const BYTE* e = v.Entry(index);
  std::u16string s;
  // Stops at a zero character or at the end of the entry, so text that fills its entry needs no
  // terminator; a null entry gives empty text. Testing i + 1 keeps a whole character inside the
  // entry: with 6 bytes i takes 0, 2 and 4, with 5 bytes only 0 and 2.
  for (DWORD i = 0; e && i + 1 < v.entrySize(); i += 2) {
    WCHAR c;
    // Copied rather than read through a cast pointer, since e is a byte pointer that need not be
    // aligned for a WCHAR.
    memcpy(&c, e + i, sizeof c);
    if (!c) break;
    s.push_back(c);
  }
  return plat::WideToUtf8(s);
}

// An option as a user types it, beside its display name: NAME "DISPLAY", padded so that
// the display names line up.
std::string Option(const DeviceConfig* cfg, DWORD internal, DWORD display, DWORD index) {
  std::string name = Text(cfg, internal, index), shown = "\"" + Text(cfg, display, index) + "\"";
  // The size tests matter because resize would cut a longer name. The widths count UTF-8 bytes,
  // not characters.
  if (name.size() < 12) name.resize(12, ' ');
  if (shown.size() < 26) shown.resize(26, ' ');
  return name + " " + shown;
}

// Gives the 16-bit value at an index, or 0 when the section's entries are narrower than two bytes
// or there is no such entry.
WORD Word(const DeviceConfig* cfg, DWORD section, DWORD index) {
  SectionView v(cfg, section);
  const BYTE* e = v.entrySize() >= 2 ? v.Entry(index) : nullptr;
  WORD w = 0;
  if (e) memcpy(&w, e, sizeof w);
  return w;
}

DWORD Count(const DeviceConfig* cfg, DWORD section) { return cfg->sect[section].count; }

// Converts 1/720 inch to millimetres: 7920 units are 11 inches, which gives 279.4.
double Mm(LONG v) { return v * 25.4 / 720.0; }

void ShowPapers(DriverDevmode* dm, const DeviceConfig* cfg) {
  printf("Papers:\n");
  for (DWORD i = 0; i < Count(cfg, SECT_PAPER_NAME); ++i) {
    // The query's result is not tested, so these zeros are what a row shows for any value the
    // query leaves unset.
    LONG w = 0, l = 0, iw = 0, il = 0, left = 0, top = 0;
    GetPaperDimensionsEx(dm, LONG(i), &w, &l, &iw, &il, &left, &top, DMORIENT_PORTRAIT);
    // In portrait the custom paper's size comes length first, as the settings API gives
    // it; every paper is shown width first, its printable size too.
    if (LONG(i) == cfg->hdr.customPaperIndex) std::swap(w, l);
    bool custom = IsCustomPaperIndex(dm, LONG(i));
    printf("  %2u  %s  id %3u  select %3u  %7.1f x %7.1f mm  %5d x %5d  printable %5d x %5d at %d,%d%s%s\n",
           unsigned(i), Option(cfg, SECT_PAPER_INTNAME, SECT_PAPER_NAME, i).c_str(), unsigned(GetPaperID(dm, i)),
           unsigned(GetPaperSelect(dm, i, nullptr, 0)), Mm(w), Mm(l), int(w), int(l), int(iw), int(il),
           int(left), int(top), custom ? "  (custom)" : "", i == cfg->sect[SECT_PAPER_NAME].dflt ? "  default" : "");
  }
}

// The name section sets the number of rows. The id is read from a parallel section, where a
// missing entry shows as 0.
void ShowTrays(DriverDevmode* dm, const DeviceConfig* cfg) {
  printf("Input trays:\n");
  for (DWORD i = 0; i < Count(cfg, SECT_TRAY_NAME); ++i)
    printf("  %2u  %s  id %3u  select %3u%s\n", unsigned(i),
           Option(cfg, SECT_TRAY_INTNAME, SECT_TRAY_NAME, i).c_str(),
           unsigned(Word(cfg, SECT_TRAY_ID, i)), unsigned(GetTraySelect(dm, i)),
           i == cfg->sect[SECT_TRAY_NAME].dflt ? "  default" : "");
}

// Stacking and stapling are yes-or-no answers here: nonzero prints "reverse" and "bottom". No
// default is marked for bins.
void ShowBins(DriverDevmode* dm, const DeviceConfig* cfg) {
  printf("Output bins:\n");
  for (DWORD i = 0; i < Count(cfg, SECT_DBIN_NAME); ++i)
    printf("  %2u  %s  select %3u  %s stacking  staple from the %s\n", unsigned(i),
           Option(cfg, SECT_DBIN_INTNAME, SECT_DBIN_NAME, i).c_str(), unsigned(GetDstTraySelect(dm, i)),
           GetDstTrayStackOrder(dm, i) ? "reverse" : "normal", GetDstTrayStapleDir(dm, i) ? "bottom" : "top");
}

void ShowResolutions(const DeviceConfig* cfg) {
  printf("Resolutions:\n");
  SectionView dpi(cfg, SECT_RES_DPI);
  for (DWORD i = 0; i < Count(cfg, SECT_RES_NAME); ++i) {
    // A resolution record is 8 bytes, the x value and then the y value, 4 bytes each; without a
    // record the row shows 0 x 0.
    const BYTE* e = dpi.Record(i, 8);
    LONG x = 0, y = 0;
    if (e) {
      memcpy(&x, e, 4);
      memcpy(&y, e + 4, 4);
    }
    printf("  %2u  %s  %4d x %4d dpi%s\n", unsigned(i), Option(cfg, SECT_RES_INTNAME, SECT_RES_NAME, i).c_str(),
           int(x), int(y),
           i == cfg->sect[SECT_RES_NAME].dflt ? "  default" : "");
  }
}

// Serves the lists that have no columns beyond the names. An empty list says "none", where the
// tables above print just their title.
void ShowList(const char* title, const DeviceConfig* cfg, DWORD internal, DWORD section) {
  printf("%s:\n", title);
  if (!Count(cfg, section)) printf("  none\n");
  for (DWORD i = 0; i < Count(cfg, section); ++i) {
    std::string line = Option(cfg, internal, section, i) + (i == cfg->sect[section].dflt ? "  default" : "");
    // Removes the padding Option adds when no default mark follows it. The closing quote is not a
    // blank, so the search always finds a place to cut.
    line.erase(line.find_last_not_of(' ') + 1);
    printf("  %2u  %s\n", unsigned(i), line.c_str());
  }
}

void ShowInsertion(DriverDevmode* dm) {
  char key[256];
  printf("Sheet insertion:\n");
  if (GetInsertionKey(dm, key, sizeof key)) printf("  key  %s\n", key);
  for (DWORD t = 0; t < kPageTypes; ++t) {
    char code[256];
    // Types without a code, or with an empty one, are skipped, so the printed type numbers can
    // have gaps.
    if (GetInsertionCode(dm, t, code, sizeof code) && code[0]) printf("  page type %2u  %s\n", unsigned(t), code);
  }
}

// Loads the file into a new configuration block; 0 when it cannot be read or compiled,
// with why in failure. A description's errors are printed as it is compiled.
HGLOBAL Load(const std::string& path, std::string* failure) {
  HGLOBAL h = DDIStartup(0);
  auto* cfg = h ? static_cast<DeviceConfig*>(GlobalLock(h)) : nullptr;
  if (!cfg) {
    // Nothing has been filled in yet at this point, so a block that could not be locked is
    // released with plain GlobalFree.
    if (h) GlobalFree(h);
    *failure = BuildFailureText(PDD_BUILD_MEMORY);
    return 0;
  }
  BOOL ok = FALSE;
  if (IsStore(path)) {
    std::u16string wide = plat::Utf8ToWide(path);
    ok = ReadCfgBinary(cfg, wide.c_str());
    if (!ok) {
      *failure = WhyNotReadable(path);
      // An empty reason means the file itself could be read, so its content is what was refused.
      if (failure->empty()) *failure = "not a compiled configuration store";
    }
  } else {
    int errors = 0;
    PddBuildResult result = PDD_BUILD_OK;
    ok = CompileDescription(h, cfg, path, &errors, &result);
    // A description that cannot be read has said why in its error.
    if (!ok && result != PDD_BUILD_UNREADABLE) *failure = BuildFailureText(result);
  }
  // Unlocks on success and on failure alike: the caller gets an unlocked handle, and a failed
  // block is unlocked before it is freed.
  GlobalUnlock(h);
  if (!ok) {
    FreeDeviceConfig(h);
    return 0;
  }
  return h;
}

}  // namespace

int CmdShow(int argc, char** argv) {
  std::string file;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (a[0] == '-' && a[1]) {
      fprintf(stderr, "quadrell show: unknown option '%s' (see 'quadrell show --help')\n", a);
      return 2;
    }
    if (!file.empty()) {
      fprintf(stderr, "quadrell show: only one file can be shown\n");
      return 2;
    }
    file = a;
  }
  if (file.empty()) {
    fputs(kUsage, stderr);
    return 2;
  }
  std::string failure;
  HGLOBAL h = Load(file, &failure);
  // The failure text stays empty for a description that could not be read, since that error is
  // already printed; the message then ends without a colon and reason.
  if (!h) {
    fprintf(stderr, "quadrell show: %s: cannot be %s%s%s\n", file.c_str(), IsStore(file) ? "read" : "compiled",
            failure.empty() ? "" : ": ", failure.c_str());
    return 1;
  }
  DriverDevmode dm;
  // This devmode is built by hand, with no printer behind it. Clearing it first makes every field
  // not set below zero.
  memset(&dm, 0, sizeof dm);
  dm.dm.dmSize = sizeof(DEVMODEW);
  dm.dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.privateMark = DM_PRIVATE_MARK;
  if (!AdoptDeviceInfo(&dm, h)) {
    fprintf(stderr, "quadrell show: %s: the description names no product\n", file.c_str());
    return 1;
  }
  {
    // cfg is to be used only while this lock lives, and the enclosing block ends the lock before
    // DiscardDeviceInfo runs.
    CfgLock lock(&dm);
    const DeviceConfig* cfg = lock.cfg();
    // The model name may fill its field with no terminator, so the copy has one extra character
    // that stays zero.
    char model[DM_MODEL_NAME_CHARS + 1] = {};
    memcpy(model, dm.modelName, DM_MODEL_NAME_CHARS);
    char version[PDD_VERSION_CHARS + 1] = {};
    GetPDDVersionString(&dm, version);
    WCHAR plugin[PLUGIN_NAME_CHARS + 1] = {};
    GetPlugInName(&dm, plugin);
    printf("Model: %s\nDescription version: %s\nSpooler-side library: %s\n", model, version,
           plat::WideToUtf8(plugin).c_str());
    ShowPapers(&dm, cfg);
    ShowTrays(&dm, cfg);
    ShowBins(&dm, cfg);
    ShowResolutions(cfg);
    ShowList("Media types", cfg, SECT_MEDIA_INTNAME, SECT_MEDIA_NAME);
    ShowList("Driver dithers", cfg, SECT_MONODITHER_INTNAME, SECT_MONODITHER_NAME);
    ShowList("Printer dithers", cfg, SECT_PRNDITHER_INTNAME, SECT_PRNDITHER_NAME);
    ShowInsertion(&dm);
  }
  DiscardDeviceInfo(nullptr);
  return 0;
}
