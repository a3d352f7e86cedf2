// What a DLL carrying the settings library does at process attach and detach.
#include <settings/ddi.h>
#include <settings/devinfo.h>
#include <settings/fontsub.h>
#include <settings/oembind.h>

void DDIProcessAttach(HMODULE module) { OEM_SetUIAPIModule(module); }

void DDIProcessDetach() {
  DiscardDeviceInfo(nullptr);
  FreeFontSubTable(nullptr);
  OEM_SetUIAPIModule(0);
}
