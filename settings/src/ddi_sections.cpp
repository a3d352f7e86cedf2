// The string copy rule of the settings API and the section readers on which its lists
// rest: counts, defaults, word entries and the display and internal names of every list.
// A text entry is read only inside its section's entry width, so an entry that fills
// its slot without a terminator is copied as far as the slot goes and no further.
#include <string>

#include "ddi_internal.h"

namespace ddi {

LONG CopyRule(const WCHAR* src, size_t len, bool emptyOk, LPWSTR buffer, LONG count) {
  if (count < 0 || !src) return 0;
  if (len == 0 && !emptyOk) return 0;
  if (len >= 0x7FFFFFFF) return 0;
  LONG needed = LONG(len) + 1;
  if (count == 0) return needed;
  if (!buffer) return 0;
  LONG n = needed < count ? needed : count;
  memmove(buffer, src, size_t(n - 1) * sizeof(WCHAR));
  buffer[n - 1] = 0;
  return n;
}

LONG CopyWhole(const WCHAR* src, size_t len, LPWSTR buffer, LONG count) {
  if (!src || len >= 0x7FFFFFFF) return 0;
  LONG needed = LONG(len) + 1;
  if (!buffer) return count == 0 ? needed : 0;
  if (count < needed) return 0;
  memmove(buffer, src, len * sizeof(WCHAR));
  buffer[len] = 0;
  return needed;
}

bool WordAt(const DriverDevmode* dm, DWORD section, LONG index, WORD* out) {
  DevCfg c(dm);
  if (!c || section >= CFG_SECTION_COUNT) return false;
  SectionView v(c.cfg(), section);
  if (index < 0 || DWORD(index) >= v.count()) return false;
  const BYTE* e = v.Record(DWORD(index), sizeof(WORD));
  if (!e) return false;
  memcpy(out, e, sizeof *out);
  return true;
}

}  // namespace ddi

using namespace ddi;

LONG GetStringN(LPCWSTR source, DWORD maxChars, LPWSTR buffer, LONG count) {
  if (!source) return 0;
  return CopyRule(source, FieldLen(source, maxChars), false, buffer, count);
}

LONG GetStringA2WN(LPCSTR source, DWORD maxChars, LPWSTR buffer, LONG count) {
  if (count < 0 || !source) return 0;
  std::u16string wide = plat::AnsiToWide(std::string_view(source, FieldLen(source, maxChars)));
  return CopyRule(wide.c_str(), wide.size(), true, buffer, count);
}

LONG GetString(LPCWSTR source, LPWSTR buffer, LONG count) {
  return source ? GetStringN(source, DWORD(wcslen16(source)), buffer, count) : 0;
}

LONG GetStringA2W(LPCSTR source, LPWSTR buffer, LONG count) {
  return source ? GetStringA2WN(source, DWORD(strlen(source)), buffer, count) : 0;
}

LONG SECTINFO_GetStringTCHAR(DriverDevmode* dm, BOOL ansi, LPWSTR buffer, LONG count, LONG index,
                             DWORD section, DWORD width) {
  DevCfg c(dm);
  if (!c || section >= CFG_SECTION_COUNT) return 0;
  SectionView v(c.cfg(), section);
  if (index < 0 || DWORD(index) >= v.count()) return 0;
  const BYTE* e = v.Entry(DWORD(index));
  if (!e) return 0;
  const DWORD charSize = ansi ? 1 : sizeof(WCHAR);
  DWORD chars = v.entrySize() / charSize;
  if (width && width < chars) chars = width;
  if (ansi) return GetStringA2WN(reinterpret_cast<const char*>(e), chars, buffer, count);
  // Section memory carries no alignment promise for its entries.
  std::u16string text(chars, u'\0');
  memcpy(text.data(), e, chars * sizeof(WCHAR));
  return GetStringN(text.c_str(), chars, buffer, count);
}

LONG SECTINFO_GetString(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index, DWORD section, DWORD width) {
  return SECTINFO_GetStringTCHAR(dm, FALSE, buffer, count, index, section, width);
}

LONG SECTINFO_GetStringA2W(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index, DWORD section,
                           DWORD width) {
  return SECTINFO_GetStringTCHAR(dm, TRUE, buffer, count, index, section, width);
}

WORD SECTINFO_GetWord(DriverDevmode* dm, LONG index, DWORD section, DWORD) {
  WORD w = 0;
  return WordAt(dm, section, index, &w) ? w : 0;
}

LONG SECTINFO_GetEntryCount(DriverDevmode* dm, DWORD section) { return Count(dm, section); }

LONG SECTINFO_GetDefaultEntry(DriverDevmode* dm, DWORD section) {
  DevCfg c(dm);
  if (!c || section >= CFG_SECTION_COUNT) return -1;
  const SectionInfo& si = c.cfg()->sect[section];
  // A stored default is an index like any other: one outside the entries names none.
  return si.dflt < si.count && si.dflt <= 0x7FFFFFFFu ? LONG(si.dflt) : -1;
}

LONG DDI_GetCfgSectDataByIndex(DriverDevmode* dm, DWORD section, LONG index, void* buffer, LONG length) {
  if (!buffer || length <= 0 || section >= CFG_SECTION_COUNT) return 0;
  DevCfg c(dm);
  if (!c) return 0;
  SectionView v(c.cfg(), section);
  if (index < 0 || DWORD(index) >= v.count() || DWORD(length) > v.entrySize()) return 0;
  const BYTE* e = v.Entry(DWORD(index));
  if (!e) return 0;
  memcpy(buffer, e, size_t(length));
  return 1;
}

HGLOBAL DDISetCfgHandle(DriverDevmode* dm, HGLOBAL) { return dm ? dm->hCfg : 0; }

// Counts, defaults and names of the lists. One row per list: the section that counts it
// (and holds its default) and its display and internal name sections.
#define DDI_LIST(Kind, countSect, nameSect, intSect)                                          \
  LONG DDIGet##Kind##Count(DriverDevmode* dm) { return SECTINFO_GetEntryCount(dm, countSect); } \
  LONG DDIDefault##Kind(DriverDevmode* dm) { return SECTINFO_GetDefaultEntry(dm, countSect); }  \
  LONG DDIGet##Kind##Name(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index) {          \
    return SECTINFO_GetString(dm, buffer, count, index, nameSect, 0);                           \
  }                                                                                             \
  LONG DDIGetInternal##Kind##Name(DriverDevmode* dm, LPWSTR buffer, LONG count, LONG index) {  \
    return SECTINFO_GetString(dm, buffer, count, index, intSect, 0);                            \
  }

DDI_LIST(PaperSize, SECT_PAPER_NAME, SECT_PAPER_NAME, SECT_PAPER_INTNAME)
DDI_LIST(PaperSource, SECT_TRAY_NAME, SECT_TRAY_NAME, SECT_TRAY_INTNAME)
DDI_LIST(Resolution, SECT_RES_NAME, SECT_RES_NAME, SECT_RES_INTNAME)
DDI_LIST(MediaType, SECT_MEDIA_NAME, SECT_MEDIA_NAME, SECT_MEDIA_INTNAME)
DDI_LIST(PaperDest, SECT_DBIN_NAME, SECT_DBIN_NAME, SECT_DBIN_INTNAME)
DDI_LIST(FontMapping, SECT_FONTMAP_NAME, SECT_FONTMAP_NAME, SECT_FONTMAP_INTNAME)
DDI_LIST(DownloadMethod, SECT_DLMETHOD_NAME, SECT_DLMETHOD_NAME, SECT_DLMETHOD_INTNAME)
DDI_LIST(MonoHT, SECT_MONODITHER_ID, SECT_MONODITHER_NAME, SECT_MONODITHER_INTNAME)
DDI_LIST(ColorMap, SECT_COLORMAP_NAME, SECT_COLORMAP_NAME, SECT_COLORMAP_INTNAME)
DDI_LIST(ColorSpace, SECT_COLORSPACE_NAME, SECT_COLORSPACE_NAME, SECT_COLORSPACE_INTNAME)
#undef DDI_LIST

