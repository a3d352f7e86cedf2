// The font substitution table: built once per process from the device families, the
// host's TrueType families (the printer DC's font enumeration) and the pairs of the
// device profile, and written back to the profile and to "TTSubstTable".
#include <settings/drvlib.h>
#include <settings/memblock.h>
#include <settings/fontsub.h>
#include <settings/oembind.h>
#include <settings/prndata.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const WCHAR kCountSection[] = u"SubFontCount";
const WCHAR kCountKey[] = u"Count";
const WCHAR kPairSection[] = u"SubFonts";
const WCHAR kSpooler[] = u"WINSPOOL";
constexpr LONG kNeverWritten = -1;

HGLOBAL g_hFontSubs = 0;  // the process-wide table, locked while it exists
FontSubTable* g_table = nullptr;

// A locked view of a block, unlocked when it goes.
template <class T>
class Locked {
 public:
  explicit Locked(HGLOBAL h) : h_(h), p_(h ? static_cast<T*>(MemLock(h)) : nullptr) {}
  ~Locked() {
    if (p_) MemUnlock(h_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HGLOBAL h_;
  T* p_;
};

// A face name into a slot: at most FS_FACE_CHARS - 1 characters, zero-padded.
void PutFace(WCHAR* slot, const WCHAR* face) {
  memset(slot, 0, FS_FACE_CHARS * sizeof(WCHAR));
  if (face) lstrcpynW(slot, face, FS_FACE_CHARS);
}

int CompareFaces(const void* a, const void* b) {
  return lstrcmpiW(static_cast<const WCHAR*>(a), static_cast<const WCHAR*>(b));
}

// The devmode's printer name (long name or dmDeviceName); empty when there is none.
std::u16string PrinterNameOf(const DriverDevmode* dm) {
  WCHAR name[MAX_PATH] = {};
  if (!DM_PrinterName(dm, name, MAX_PATH)) return {};
  return name;
}

// The TrueType families of the printer's DC, in enumeration order.
bool HostFamilies(const DriverDevmode* dm, std::vector<std::u16string>* out) {
  std::u16string printer = PrinterNameOf(dm);
  HDC dc = printer.empty() ? 0 : CreateDCW(kSpooler, printer.c_str(), nullptr, &dm->dm);
  if (!dc) return false;
  auto collect = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) -> int {
    if (type & TRUETYPE_FONTTYPE) {
      WCHAR face[LF_FACESIZE + 1] = {};
      memcpy(face, lf->lfFaceName, sizeof lf->lfFaceName);
      reinterpret_cast<std::vector<std::u16string>*>(lp)->push_back(face);
    }
    return 1;
  };
  EnumFontFamiliesW(dc, nullptr, collect, reinterpret_cast<LPARAM>(out));
  DeleteDC(dc);
  return true;
}

// Index of the first device family that the name matches; -1 when none.
LONG DeviceFor(const FontSubTable* t, const WCHAR* name) {
  Locked<FS_DeviceEntry> dev(t->hDevices);
  for (DWORD i = 0; dev && i < t->deviceCount; ++i)
    if (FontNamesMatch(name, dev[i].face)) return LONG(i);
  return -1;
}

// Index of the device family of that name (ignoring case); -1 when none.
LONG DeviceNamed(const FontSubTable* t, const WCHAR* name) {
  Locked<FS_DeviceEntry> dev(t->hDevices);
  for (DWORD i = 0; dev && i < t->deviceCount; ++i)
    if (lstrcmpiW(dev[i].face, name) == 0) return LONG(i);
  return -1;
}

bool ValidDevice(const FontSubTable* t, LONG index) { return index >= 0 && DWORD(index) < t->deviceCount; }

// Step 2 of the build: the first face of every device family, sorted.
bool BuildDeviceList(FontSubTable* t) {
  DWORD families = 0;
  for (DWORD i = 0; i < FT_NumFaces; ++i)
    if (FT_FaceTable[i].family == families + 1) ++families;
  t->hDevices = MemAlloc(families * sizeof(FS_DeviceEntry));
  Locked<FS_DeviceEntry> dev(t->hDevices);
  if (!dev) return false;
  DWORD n = 0;
  for (DWORD i = 0; i < FT_NumFaces && n < families; ++i)
    if (FT_FaceTable[i].family == n + 1) PutFace(dev[n++].face, FT_FaceTable[i].face);
  t->deviceCount = n;
  FS_qsort(dev.get(), n, sizeof(FS_DeviceEntry), CompareFaces);
  return true;
}

// Step 3: the host's TrueType families, none substituted yet, sorted.
bool BuildHostList(DriverDevmode* dm, FontSubTable* t) {
  std::vector<std::u16string> faces;
  if (!HostFamilies(dm, &faces)) return false;
  // A block is never empty, so a host without TrueType families still has a list.
  t->hHosts = MemAlloc((faces.size() + 1) * sizeof(FS_HostEntry));
  Locked<FS_HostEntry> host(t->hHosts);
  if (!host) return false;
  for (size_t i = 0; i < faces.size(); ++i) {
    PutFace(host[i].face, faces[i].c_str());
    host[i].device = -1;
  }
  t->hostCount = DWORD(faces.size());
  FS_qsort(host.get(), t->hostCount, sizeof(FS_HostEntry), CompareFaces);
  return true;
}

// Step 4: the stored pairs into the temporary list. "Count" says how many keys to read;
// it is only believed up to FS_MAX_STORED_PAIRS and up to the last key present.
bool ReadSubsTable(DriverDevmode* dm, FontSubTable* t) {
  std::u16string printer = PrinterNameOf(dm);
  // The plug-in keeps no pairs of its own (OEMReadFontSubs answers -1): the profile has them.
  LONG count = DRVINI_GetDevProfileInt(printer.c_str(), kCountSection, kCountKey, kNeverWritten);
  t->storedCount = count;
  if (count == 0) return true;
  if (count < 0) {
    // Defaults never written: compute them and store them at once.
    if (!FS_DefaultFontSubList(dm, t, nullptr)) return false;
    std::vector<LONG> indexes(t->hostCount);
    Locked<FS_HostEntry> host(t->hHosts);
    for (DWORD i = 0; host && i < t->hostCount; ++i) indexes[i] = host[i].device;
    t->storedCount = FS_UpdateFontSubList(dm, t, indexes.data(), t->hostCount);
    return true;
  }
  if (count > FS_MAX_STORED_PAIRS) count = FS_MAX_STORED_PAIRS;
  const DWORD keysChars = DWORD(count) * FS_FACE_CHARS + 2;
  HGLOBAL hKeys = MemAlloc(keysChars * sizeof(WCHAR));
  t->hSubs = MemAlloc(DWORD(count) * sizeof(FS_HostEntry));
  bool ok = false;
  {
    Locked<WCHAR> keys(hKeys);
    Locked<FS_HostEntry> subs(t->hSubs);
    if (keys && subs) {
      ok = true;
      DRVINI_GetDevProfileString(printer.c_str(), kPairSection, nullptr, u"", keys.get(), INT(keysChars));
      keys[keysChars - 1] = keys[keysChars - 2] = 0;  // the list ends in two zeros whatever was read
      const WCHAR* key = keys.get();
      for (LONG k = 0; k < count && *key; ++k) {
        WCHAR value[FS_FACE_CHARS + 1] = {};
        DRVINI_GetDevProfileString(printer.c_str(), kPairSection, key, u"", value, FS_FACE_CHARS + 1);
        LONG device = DeviceNamed(t, value);
        PutFace(subs[k].face, device >= 0 ? key : nullptr);
        subs[k].device = device;
        key += wcslen16(key) + 1;
      }
    }
  }
  if (hKeys) MemFree(hKeys);
  return ok;
}

// Step 5: the stored pairs of families still installed set their substitutes; the rest
// are dropped with the temporary list.
void ApplyFontSubs(FontSubTable* t) {
  {
    Locked<FS_HostEntry> subs(t->hSubs);
    Locked<FS_HostEntry> host(t->hHosts);
    DWORD n = t->hSubs ? DWORD(MemSize(t->hSubs) / sizeof(FS_HostEntry)) : 0;
    for (DWORD s = 0; subs && host && s < n; ++s) {
      if (!subs[s].face[0] || !ValidDevice(t, subs[s].device)) continue;
      for (DWORD h = 0; h < t->hostCount; ++h)
        if (lstrcmpiW(host[h].face, subs[s].face) == 0) host[h].device = subs[s].device;
    }
  }
  if (t->hSubs) MemFree(t->hSubs);
  t->hSubs = 0;
}

void FreeTable(HGLOBAL h, FontSubTable* t) {
  if (t) {
    for (HGLOBAL part : {t->hHosts, t->hDevices, t->hSubs})
      if (part) MemFree(part);
    MemUnlock(h);
  }
  if (h) MemFree(h);
}

// The table the devmode refers to, when that is the process-wide one.
FontSubTable* TableOf(const DriverDevmode* dm) {
  return dm && g_table && dm->hFontSubTable == g_hFontSubs ? g_table : nullptr;
}

}  // namespace

// The device families. The family class is kept for the renderer's font choice.
const FT_FaceRow FT_FaceTable[] = {
    {16, 1, u"CG Times"},         {16, 1, u"CG Times (WN)"},     {16, 1, u"CG Times (W1)"},
    {16, 1, u"CG Times (US)"},    {16, 1, u"CG Times (R8)"},     {16, 1, u"CG Times (E1)"},
    {32, 2, u"Univers"},          {32, 2, u"Univers (WN)"},      {32, 2, u"Univers (W1)"},
    {32, 2, u"Helv"},             {32, 2, u"Helvetica"},         {32, 2, u"Swiss"},
    {32, 2, u"MS Sans Serif"},    {48, 3, u"Courier"},           {48, 3, u"Courier (WN)"},
    {48, 3, u"Courier (W1)"},     {32, 4, u"Univers Condensed"}, {32, 4, u"Univers Cd (WN)"},
    {32, 4, u"Univers Cd (W1)"},  {32, 5, u"Antique Olive"},     {32, 5, u"Antique Olv (WN)"},
    {32, 5, u"Antique Olv (W1)"}, {16, 6, u"Albertus Medium"},   {16, 6, u"Albertus"},
    {16, 6, u"Albertus (WN)"},    {16, 6, u"Albertus (W1)"},     {16, 7, u"Albertus Extra Bold"},
    {16, 7, u"Albertus Xb"},      {16, 7, u"Albertus Xb (WN)"},  {16, 7, u"Albertus Xb (W1)"},
    {16, 8, u"Clarendon Condensed"}, {16, 8, u"Clarendon Cd (WN)"}, {16, 8, u"Clarendon Condensed Bold"},
    {16, 8, u"Clarendon Cd (W1)"},   {64, 9, u"Coronet"},           {64, 9, u"Coronet (WN)"},
    {64, 9, u"Coronet (W1)"},        {16, 10, u"Garamond"},         {16, 10, u"Garmond (WN)"},
    {16, 10, u"Garmond (W1)"},       {16, 10, u"ITC Garamond"},     {16, 10, u"Garamond (US)"},
    {16, 10, u"Garamond (R8)"},      {16, 10, u"Garamond (E1)"},    {16, 10, u"AGaramond"},
    {48, 11, u"Letter Gothic"},      {48, 11, u"Letter Gothic (WN)"}, {48, 11, u"LetterGothic"},
    {48, 11, u"Letter Gothic (W1)"}, {64, 12, u"Marigold"},         {64, 12, u"Marigold (WN)"},
    {64, 12, u"Marigold (W1)"},      {32, 13, u"CG Omega"},         {32, 13, u"CG Omega (WN)"},
    {32, 13, u"CG Omega (W1)"},      {32, 14, u"Arial"},            {32, 14, u"M Arial (WN)"},
    {16, 15, u"Symbol"},             {16, 15, u"M Symbol (UD)"},    {16, 16, u"Times New Roman"},
    {16, 16, u"M Times New (WN)"},   {16, 16, u"Tms Rmn"},          {16, 16, u"Times Roman"},
    {16, 16, u"Times"},              {16, 16, u"TmsRmn"},           {16, 16, u"Varitimes"},
    {16, 16, u"Dutch"},              {16, 16, u"MS Serif"},         {16, 16, u"TimesRoman"},
    {16, 16, u"Times New"},          {16, 17, u"Wingdings"},        {0, 17, u"Wingdings"},
    {16, 17, u"Wingdings (UD)"},
};
const DWORD FT_NumFaces = sizeof FT_FaceTable / sizeof FT_FaceTable[0];
static_assert(sizeof FT_FaceTable / sizeof FT_FaceTable[0] == 73);
const WCHAR* const FT_DefaultFace = u"Courier";

void FS_qsort(void* base, DWORD n, DWORD width, int (*compare)(const void*, const void*)) {
  if (n < 2 || !base || !width) return;
  BYTE* b = static_cast<BYTE*>(base);
  auto at = [&](LONG i) { return b + size_t(i) * width; };
  auto swap = [&](LONG i, LONG j) {
    for (DWORD k = 0; k < width; ++k) std::swap(at(i)[k], at(j)[k]);
  };
  LONG lo = 0, hi = LONG(n) - 1;
  LONG pivot = (lo + hi) / 2, i = lo, j = hi;
  while (i <= j) {
    while (compare(at(i), at(pivot)) < 0) ++i;
    while (compare(at(j), at(pivot)) > 0) --j;
    if (i <= j) {
      swap(i, j);
      // The middle entry moved with the swap: follow it.
      if (pivot == i)
        pivot = j;
      else if (pivot == j)
        pivot = i;
      ++i;
      --j;
    }
  }
  if (j > lo) FS_qsort(at(lo), DWORD(j - lo + 1), width, compare);
  if (i < hi) FS_qsort(at(i), DWORD(hi - i + 1), width, compare);
}

BOOL FontNamesMatch(const WCHAR* name, const WCHAR* candidate) {
  if (!name || !candidate) return FALSE;
  size_t n = 0, c = 0;
  while (n < FS_FACE_CHARS && name[n]) ++n;
  while (c < FS_FACE_CHARS && candidate[c]) ++c;
  if (c < n || wcsnicmp16(name, candidate, n) != 0) return FALSE;
  return n == FS_FACE_CHARS || n == c;
}

FontSubTable* LoadFontSubTable(DriverDevmode* dm) {
  if (!dm) return nullptr;
  if (g_table) {
    dm->hFontSubTable = g_hFontSubs;
    return g_table;
  }
  HGLOBAL h = MemAlloc(sizeof(FontSubTable));
  auto* t = h ? static_cast<FontSubTable*>(MemLock(h)) : nullptr;
  if (!t || !BuildDeviceList(t) || !BuildHostList(dm, t) || !ReadSubsTable(dm, t)) {
    FreeTable(h, t);
    dm->hFontSubTable = 0;
    return nullptr;
  }
  ApplyFontSubs(t);
  g_hFontSubs = h;
  g_table = t;
  dm->hFontSubTable = h;
  return t;
}

void FreeFontSubTable(DriverDevmode* dm) {
  FreeTable(g_hFontSubs, g_table);
  g_hFontSubs = 0;
  g_table = nullptr;
  if (dm) dm->hFontSubTable = 0;
}

DWORD GetHostFontList(DriverDevmode* dm, WCHAR* names, LONG* indexes) {
  FontSubTable* t = TableOf(dm);
  if (!t) t = LoadFontSubTable(dm);
  if (!t) return 0;
  Locked<FS_HostEntry> host(t->hHosts);
  if (!host) return 0;
  for (DWORD i = 0; i < t->hostCount; ++i) {
    if (names) lstrcpynW(names + i * FS_FACE_CHARS, host[i].face, FS_FACE_CHARS);
    if (indexes) indexes[i] = host[i].device;
  }
  return t->hostCount;
}

DWORD GetDeviceFontList(DriverDevmode* dm, WCHAR* names) {
  FontSubTable* t = TableOf(dm);
  if (!t) return 0;
  Locked<FS_DeviceEntry> dev(t->hDevices);
  if (!dev) return 0;
  for (DWORD i = 0; names && i < t->deviceCount; ++i) lstrcpynW(names + i * FS_FACE_CHARS, dev[i].face, FS_FACE_CHARS);
  return t->deviceCount;
}

BOOL FS_DefaultFontSubList(DriverDevmode* dm, FontSubTable* t, LONG* indexes) {
  if (!t) return FALSE;
  std::vector<std::u16string> faces;
  if (!HostFamilies(dm, &faces)) return FALSE;
  Locked<FS_HostEntry> host(t->hHosts);
  if (!host) return FALSE;
  for (DWORD h = 0; h < t->hostCount; ++h) host[h].device = -1;
  for (const std::u16string& face : faces) {
    WCHAR slot[FS_FACE_CHARS];
    PutFace(slot, face.c_str());
    for (DWORD h = 0; h < t->hostCount; ++h) {
      if (wcscmp16(host[h].face, slot) != 0) continue;
      host[h].device = DeviceFor(t, slot);
      break;
    }
  }
  for (DWORD h = 0; indexes && h < t->hostCount; ++h) indexes[h] = host[h].device;
  return TRUE;
}

BOOL DefaultFontSubList(DriverDevmode* dm, LONG* indexes) { return FS_DefaultFontSubList(dm, TableOf(dm), indexes); }

LONG FS_UpdateFontSubList(DriverDevmode* dm, FontSubTable* t, const LONG* indexes, DWORD count) {
  if (!t || (!indexes && count)) return 0;
  {
    Locked<FS_HostEntry> host(t->hHosts);
    if (!host) return 0;
    for (DWORD h = 0; h < t->hostCount && h < count; ++h)
      host[h].device = ValidDevice(t, indexes[h]) ? indexes[h] : -1;
  }
  return FS_WriteSubsTable(dm, t);
}

LONG UpdateFontSubList(DriverDevmode* dm, const LONG* indexes, DWORD count) {
  return FS_UpdateFontSubList(dm, TableOf(dm), indexes, count);
}

LONG FS_WriteSubsTable(DriverDevmode* dm, FontSubTable* t) {
  if (!dm || !t) return 0;
  std::vector<WCHAR> hostNames, deviceNames;
  LONG n = 0;
  {
    Locked<FS_HostEntry> host(t->hHosts);
    Locked<FS_DeviceEntry> dev(t->hDevices);
    for (DWORD h = 0; host && dev && h < t->hostCount; ++h) {
      if (!ValidDevice(t, host[h].device)) continue;
      hostNames.insert(hostNames.end(), host[h].face, host[h].face + FS_FACE_CHARS);
      deviceNames.insert(deviceNames.end(), dev[host[h].device].face, dev[host[h].device].face + FS_FACE_CHARS);
      ++n;
    }
  }
  // The plug-in writes no pairs of its own (OEMWriteFontSubs answers -1).
  ProfileWriteSubs(dm, n, hostNames.data(), deviceNames.data());
  NT_WriteSubsToReg(dm->hPrinter, n, hostNames.data(), deviceNames.data());
  return n;
}

BOOL ProfileWriteSubs(DriverDevmode* dm, LONG count, const WCHAR* hostNames, const WCHAR* deviceNames) {
  std::u16string printer = PrinterNameOf(dm);
  if (printer.empty() || count < 0 || (count && (!hostNames || !deviceNames))) return FALSE;
  if (!DRVINI_PutDevProfileInt(printer.c_str(), kCountSection, kCountKey, count)) return FALSE;
  DRVINI_PutDevProfileString(printer.c_str(), kPairSection, nullptr, nullptr);
  BOOL ok = TRUE;
  for (LONG i = 0; i < count; ++i) {
    WCHAR host[FS_FACE_CHARS + 1] = {}, device[FS_FACE_CHARS + 1] = {};
    memcpy(host, hostNames + size_t(i) * FS_FACE_CHARS, FS_FACE_CHARS * sizeof(WCHAR));
    memcpy(device, deviceNames + size_t(i) * FS_FACE_CHARS, FS_FACE_CHARS * sizeof(WCHAR));
    // A name the profile cannot hold as a key is refused there and read back as none.
    if (!DRVINI_PutDevProfileString(printer.c_str(), kPairSection, host, device)) ok = FALSE;
  }
  return ok;
}

BOOL NT_WriteSubsToReg(HANDLE printer, LONG count, const WCHAR* hostNames, const WCHAR* deviceNames) {
  if (!printer || count < 0 || (count && (!hostNames || !deviceNames))) return FALSE;
  // With no pairs the value is written empty: the renderer must stop substituting.
  std::vector<FS_SubstRecord> records(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    memcpy(records[i].host, hostNames + size_t(i) * FS_FACE_CHARS, sizeof records[i].host);
    memcpy(records[i].device, deviceNames + size_t(i) * FS_FACE_CHARS, sizeof records[i].device);
  }
  return SaveTrueTypeSubstTable(printer, reinterpret_cast<const BYTE*>(records.data()),
                                DWORD(records.size() * sizeof(FS_SubstRecord)));
}

// ---- The editing session ----
//
// The session works on copies kept in the devmode: the device and host names and the
// map of substitutes, each a block that the session holds locked from open to close.

namespace {

bool IsDriverDm(const DriverDevmode* dm) { return dm && dm->privateMark == DM_PRIVATE_MARK; }

// Entries a session block holds.
template <class T>
DWORD Capacity(HGLOBAL h) {
  return h ? DWORD(MemSize(h) / sizeof(T)) : 0;
}

struct Slot {
  WCHAR face[FS_FACE_CHARS];
};

DWORD SessionHosts(const DriverDevmode* dm) { return std::min<DWORD>(dm->fontSubHostCount, Capacity<Slot>(dm->fontSubHostNames)); }
DWORD SessionDevices(const DriverDevmode* dm) {
  return std::min<DWORD>(dm->fontSubDevCount, Capacity<Slot>(dm->fontSubDevNames));
}
DWORD SessionMapSize(const DriverDevmode* dm) { return std::min<DWORD>(SessionHosts(dm), Capacity<LONG>(dm->fontSubMap)); }

// A new session block of n entries of size bytes, zeroed and held locked.
HGLOBAL SessionBlock(DWORD n, DWORD size) {
  // A block is never empty, so a list without entries still has one.
  HGLOBAL h = MemAlloc(std::max<DWORD>(n, 1) * size);
  if (h && !MemLock(h)) {
    MemFree(h);
    return 0;
  }
  return h;
}

void FreeSessionBlock(DWORD& slot) {
  if (!slot) return;
  MemUnlock(slot);
  MemFree(slot);
  slot = 0;
}

void CloseSession(DriverDevmode* dm) {
  FreeSessionBlock(dm->fontSubDevNames);
  FreeSessionBlock(dm->fontSubHostNames);
  FreeSessionBlock(dm->fontSubMap);
  dm->fontSubDevCount = dm->fontSubHostCount = 0;
  dm->fontSubOpen = 0;
}

// The session entry whose name the given face matches; -1 when none.
LONG FindInSession(HGLOBAL names, DWORD count, const WCHAR* face) {
  Locked<Slot> slots(names);
  for (DWORD i = 0; slots && i < count; ++i)
    if (FontNamesMatch(face, slots[i].face)) return LONG(i);
  return -1;
}

bool Empty(const WCHAR* s) { return !s || !*s; }

WORD ToWord(DWORD n) { return WORD(std::min<DWORD>(n, 0xFFFF)); }

DWORD CountRequest(DriverDevmode* dm, bool host, WORD* out) {
  if (!out) return host ? FS_NO_HOST_COUNT : FS_NO_DEVICE_COUNT;
  // The host list builds the table when the devmode has none.
  DWORD hosts = GetHostFontList(dm, nullptr, nullptr);
  *out = ToWord(host ? hosts : GetDeviceFontList(dm, nullptr));
  if (dm->fontSubOpen) (host ? dm->fontSubHostCount : dm->fontSubDevCount) = *out;
  return FS_OK;
}

DWORD NamesRequest(DriverDevmode* dm, bool host, WCHAR* out) {
  if (!out) return FS_NO_NAMES;
  DWORD n = GetHostFontList(dm, nullptr, nullptr);
  if (!host) n = GetDeviceFontList(dm, nullptr);
  std::vector<WCHAR> names((size_t(n) + 1) * FS_FACE_CHARS);
  n = host ? GetHostFontList(dm, names.data(), nullptr) : GetDeviceFontList(dm, names.data());
  n = std::min<DWORD>(n, 0xFFFF);
  memcpy(out, names.data(), size_t(n) * FS_FACE_CHARS * sizeof(WCHAR));
  if (dm->fontSubOpen) {
    HGLOBAL session = host ? dm->fontSubHostNames : dm->fontSubDevNames;
    Locked<WCHAR> slots(session);
    DWORD keep = std::min<DWORD>(n, Capacity<Slot>(session));
    if (slots) memcpy(slots.get(), names.data(), size_t(keep) * FS_FACE_CHARS * sizeof(WCHAR));
  }
  return FS_OK;
}

// Each host family's substitute index as the table holds it (at most 0xFFFF families).
std::vector<LONG> CurrentMap(DriverDevmode* dm) {
  std::vector<LONG> map(size_t(GetHostFontList(dm, nullptr, nullptr)) + 1);
  map.resize(std::min<DWORD>(GetHostFontList(dm, nullptr, map.data()), 0xFFFF));
  return map;
}

// The map into the session's own block, as far as it holds it; the rest has no substitute.
void KeepMap(DriverDevmode* dm, const std::vector<LONG>& map) {
  Locked<LONG> session(dm->fontSubMap);
  for (DWORD i = 0; session && i < Capacity<LONG>(dm->fontSubMap); ++i) session[i] = i < map.size() ? map[i] : -1;
}

DWORD MapRequest(DriverDevmode* dm, LONG* out) {
  if (!out) return FS_NO_MAP;
  const std::vector<LONG> map = CurrentMap(dm);
  if (!map.empty()) memcpy(out, map.data(), map.size() * sizeof(LONG));
  if (dm->fontSubOpen) KeepMap(dm, map);
  return FS_OK;
}

// Writes the session's map as the pairs.
void WriteSession(DriverDevmode* dm) {
  Locked<LONG> map(dm->fontSubMap);
  if (map) UpdateFontSubList(dm, map.get(), SessionMapSize(dm));
}

}  // namespace

DWORD DDIOpenFontSubstitutions(DriverDevmode* dm) {
  if (!IsDriverDm(dm)) return FS_BAD_DEVMODE;
  if (dm->fontSubOpen) return FS_ALREADY_OPEN;
  dm->fontSubOpen = 1;
  WORD devices = 0, hosts = 0;
  if (DDIGetSubstitutionFontList(dm, FS_REQ_COUNTS, nullptr, &devices, nullptr, &hosts, nullptr) != FS_OK) {
    CloseSession(dm);
    return FS_NO_COUNTS;
  }
  dm->fontSubDevNames = SessionBlock(devices, sizeof(Slot));
  dm->fontSubHostNames = SessionBlock(hosts, sizeof(Slot));
  if (!dm->fontSubDevNames || !dm->fontSubHostNames) {
    CloseSession(dm);
    return FS_NO_NAMES;
  }
  dm->fontSubMap = SessionBlock(hosts, sizeof(LONG));
  if (!dm->fontSubMap) {
    CloseSession(dm);
    return FS_NO_MAP;
  }
  // The map starts as the pairs stand (a zero would name device family 0 for every host),
  // so a session closed with mode 0 before any list request writes them back unchanged.
  KeepMap(dm, CurrentMap(dm));
  dm->fontSubDevCount = devices;
  dm->fontSubHostCount = hosts;
  return FS_OK;
}

DWORD DDIGetSubstitutionFontList(DriverDevmode* dm, WORD request, WCHAR* deviceNames, WORD* deviceCount,
                                 WCHAR* hostNames, WORD* hostCount, LONG* map) {
  if (!IsDriverDm(dm)) return FS_BAD_DEVMODE;
  switch (request) {
    case FS_REQ_HOST_COUNT:
      return CountRequest(dm, true, hostCount);
    case FS_REQ_DEVICE_COUNT:
      return CountRequest(dm, false, deviceCount);
    case FS_REQ_COUNTS:
      if (!deviceCount) return FS_NO_DEVICE_COUNT;
      if (!hostCount) return FS_NO_HOST_COUNT;
      CountRequest(dm, true, hostCount);
      return CountRequest(dm, false, deviceCount);
    case FS_REQ_HOST_NAMES:
      return NamesRequest(dm, true, hostNames);
    case FS_REQ_DEVICE_NAMES:
      return NamesRequest(dm, false, deviceNames);
    case FS_REQ_MAP:
      return MapRequest(dm, map);
    case FS_REQ_ALL:
      if (!deviceNames || !hostNames) return FS_NO_NAMES;
      if (!map) return FS_NO_MAP;
      NamesRequest(dm, false, deviceNames);
      NamesRequest(dm, true, hostNames);
      return MapRequest(dm, map);
    default:
      return FS_UNKNOWN_REQUEST;
  }
}

DWORD DDIGetSubstitutionFont(DriverDevmode* dm, const WCHAR* hostFace, WCHAR* out) {
  if (!IsDriverDm(dm)) return FS_BAD_DEVMODE;
  if (!dm->fontSubOpen) return FS_NOT_OPEN;
  if (!out) return FS_BAD_DEVICE_FACE;
  out[0] = 0;
  if (Empty(hostFace)) return FS_BAD_HOST_FACE;
  LONG h = FindInSession(dm->fontSubHostNames, SessionHosts(dm), hostFace);
  if (h < 0) return FS_BAD_HOST_FACE;
  LONG d = -1;
  if (DWORD(h) < SessionMapSize(dm)) d = Locked<LONG>(dm->fontSubMap)[DWORD(h)];
  if (d < 0 || DWORD(d) >= SessionDevices(dm)) return FS_NO_SUBSTITUTE;
  Locked<Slot> devices(dm->fontSubDevNames);
  if (!devices || Empty(devices[DWORD(d)].face)) return FS_BAD_DEVICE_FACE;
  lstrcpynW(out, devices[DWORD(d)].face, FS_FACE_CHARS);
  return FS_OK;
}

DWORD DDISetSubstitutionFont(DriverDevmode* dm, const WCHAR* hostFace, const WCHAR* deviceFace) {
  if (!IsDriverDm(dm)) return FS_BAD_DEVMODE;
  if (!dm->fontSubOpen) return FS_NOT_OPEN;
  if (Empty(hostFace)) return FS_BAD_HOST_FACE;
  LONG h = FindInSession(dm->fontSubHostNames, SessionHosts(dm), hostFace);
  if (h < 0 || DWORD(h) >= SessionMapSize(dm)) return FS_BAD_HOST_FACE;
  LONG d = -1;
  if (deviceFace) {
    if (Empty(deviceFace)) return FS_BAD_DEVICE_FACE;
    d = FindInSession(dm->fontSubDevNames, SessionDevices(dm), deviceFace);
    if (d < 0) return FS_BAD_DEVICE_FACE;
  }
  Locked<LONG>(dm->fontSubMap)[DWORD(h)] = d;
  return FS_OK;
}

DWORD DDISetDefaultFontSubstitution(DriverDevmode* dm) {
  if (!IsDriverDm(dm)) return FS_BAD_DEVMODE;
  if (!dm->fontSubOpen) return FS_NOT_OPEN;
  if (!dm->fontSubMap) return FS_NO_MAP;
  DWORD hosts = GetHostFontList(dm, nullptr, nullptr);
  std::vector<LONG> defaults(size_t(hosts) + 1, -1);
  if (!DefaultFontSubList(dm, defaults.data())) return FS_NO_COUNTS;
  {
    Locked<LONG> map(dm->fontSubMap);
    for (DWORD i = 0; map && i < SessionMapSize(dm); ++i) map[i] = i < hosts ? defaults[i] : -1;
  }
  WriteSession(dm);
  return FS_OK;
}

DWORD DDICloseFontSubstitutions(DriverDevmode* dm, DWORD mode) {
  if (!IsDriverDm(dm)) return FS_BAD_DEVMODE;
  if (!dm->fontSubOpen) return FS_NOT_OPEN;
  if (mode != 0 && mode != 1) return FS_UNKNOWN_MODE;
  if (mode == 0) {
    if (!dm->fontSubMap) return FS_NO_MAP;
    WriteSession(dm);
  }
  CloseSession(dm);
  return FS_OK;
}
