// telsend: the fax plug-in. Load and unload work and the module-wide state.
#include "fax/module.h"

#include <plat/gdi.h>
#include <plat/module.h>
#include <plat/resource.h>
#include <plat/strings.h>
#include <plat/user.h>

#include <string>
#include <vector>

#include "fax/dlghelp.h"
#include "fax/resources.h"

namespace fax {

namespace {

// Keeps the module-wide handles: the instance, a bold font and three pens, set up on process
// attach and released on process detach. DllMain routes both events here and answers thread
// notifications with TRUE alone. The instance also selects where texts come from: while it is
// zero, the string lookup uses its built-in table instead of the registered resources.
HINSTANCE g_instance = 0;
HFONT g_boldFont = 0;
HPEN g_pens[3] = {};

void RegisterResources(HINSTANCE instance) {
  // The table is copied by the platform, so the wide texts only live for the call.
  std::vector<std::u16string> texts;
  std::vector<RES_STRING> strings;
  texts.reserve(FaxStringCount());
  for (size_t i = 0; i < FaxStringCount(); ++i) texts.push_back(plat::AnsiToWide(FaxStringTable()[i].text));
  // Runs only after texts has stopped growing, because a reallocation would move the strings and
  // could leave the stored c_str pointers dangling.
  for (size_t i = 0; i < FaxStringCount(); ++i) strings.push_back(RES_STRING{FaxStringTable()[i].id, texts[i].c_str()});
  PlatAddStrings(instance, strings.data(), static_cast<UINT>(strings.size()));
  for (UINT id = kFirstIconId; id <= kLastIconId; ++id) PlatAddIcon(instance, id, 32, 32);
  RegisterDialogResources(instance);
}

}  // namespace

BOOL FaxAttach(HINSTANCE instance) {
  g_instance = instance;
  g_boldFont = 0;
  RegisterResources(instance);
  g_pens[0] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
  g_pens[1] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  g_pens[2] = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_HIGHLIGHTTEXT));
  RegisterIconClass(instance);
  return TRUE;
}

void FaxDetach() {
  if (g_boldFont) DeleteObject(g_boldFont);
  g_boldFont = 0;
  for (HPEN& pen : g_pens) {
    if (pen) DeleteObject(pen);
    pen = 0;
  }
  // Both calls need the handle, so it is cleared last; a repeated detach finds only zeros and
  // releases nothing.
  if (g_instance) {
    UnregisterIconClass(g_instance);
    PlatRemoveResources(g_instance);
  }
  g_instance = 0;
}

HINSTANCE FaxInstance() { return g_instance; }

HPEN FaxPen(FaxPenKind kind) { return g_pens[static_cast<int>(kind)]; }

// Returned by reference so that a caller can store a font here; whatever the slot holds at detach
// is deleted.
HFONT& BoldFontSlot() { return g_boldFont; }

}  // namespace fax

DLL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return fax::FaxAttach(instance);
  if (reason == DLL_PROCESS_DETACH) fax::FaxDetach();
  return TRUE;
}
