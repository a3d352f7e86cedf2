// The layout engine's readers bound to the settings library's section readers, for the
// builds that carry that library (the spooler side, the tests).
#pragma once
#include <render/layout.h>
#include <settings/devinfo.h>

inline const LayoutReaders* SettingsLayoutReaders() {
  static constexpr LayoutReaders readers = {
      GetPaperIndex,        GetPaperID,    IsCustomPaperIndex, GetCustPaperMargins,
      GetPaperDimensionsEx, GetPaperPixels, GetPaperIndexFromLengthAndWidthEx,
      GetTraySelect,        GetDstTraySelect, GetDstTrayStackOrder, GetDstTrayStapleDir,
  };
  return &readers;
}
