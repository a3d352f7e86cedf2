// Module-wide state of the fax plug-in: its instance handle (every resource comes from
// it), the three pens the list painters draw with, the bold label font, and the icon
// window class. FaxAttach and FaxDetach are the load and unload work.
#pragma once

#include <plat/types.h>

namespace fax {

enum class FaxPenKind { GrayText, WindowText, HighlightText };

// Keeps the instance, registers the string table, icons, dialogs and menu with it,
// creates the pens and registers the window class "OXNCON". Always TRUE.
BOOL FaxAttach(HINSTANCE instance);
// Deletes the bold font and the pens, unregisters the class and drops the resources.
void FaxDetach();

// 0 while the module is not attached; string lookups then use the built-in table.
HINSTANCE FaxInstance();
HPEN FaxPen(FaxPenKind kind);

// The bold dialog font, made once per attach by CreateBoldFont; 0 until then.
HFONT& BoldFontSlot();

// Registers the dialog templates and the context menu with the module (templates.cpp).
void RegisterDialogResources(HINSTANCE instance);

}  // namespace fax
