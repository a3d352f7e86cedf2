// Paper formats: a paper of the configuration, or the devmode's custom paper, in one
// orientation.
#include <render/layout.h>

#include <algorithm>
#include <utility>

#include "layout_arith.h"

using namespace layout_detail;

namespace {

void SwapPairs(PAPERFORMAT* p) {
  std::swap(p->paperWidth, p->paperHeight);
  std::swap(p->printableWidth, p->printableHeight);
  std::swap(p->leftMargin, p->topMargin);
}

}  // namespace

void RotatePaperFormat(PAPERFORMAT* page) {
  if (page) SwapPairs(page);
}

BOOL GetCustPaperFormat(const LayoutReaders* r, DriverDevmode* dm, PAPERFORMAT* pf, SHORT orientation) {
  if (!r || !dm || !pf) return FALSE;
  LONG left, top, right, bottom;
  if (!r->GetCustPaperMargins(dm, &left, &top, &right, &bottom)) return FALSE;
  const LONG w = dm->customWidth, l = dm->customLength;
  PAPERFORMAT f = *pf;
  f.paperWidth = std::min(w, l);
  f.paperHeight = std::max(w, l);
  if (orientation == DMORIENT_LANDSCAPE) {
    std::swap(f.paperWidth, f.paperHeight);
    std::swap(left, top);
    std::swap(right, bottom);
  }
  f.printableWidth = Sat(int64_t(f.paperWidth) - left - right);
  f.printableHeight = Sat(int64_t(f.paperHeight) - top - bottom);
  f.leftMargin = left;
  f.topMargin = top;
  // A custom size of 0 (or margins that leave nothing) is no paper to lay out on.
  if (f.paperWidth <= 0 || f.printableWidth <= 0 || f.printableHeight <= 0) return FALSE;
  *pf = f;
  return TRUE;
}

BOOL GetPaperFormat(const LayoutReaders* r, DriverDevmode* dm, PAPERFORMAT* pf, LONG paperIndex, WORD paperId,
                    SHORT orientation) {
  if (!r || !dm || !pf) return FALSE;
  if (paperId) paperIndex = r->GetPaperIndex(dm, paperId);
  PAPERFORMAT f = *pf;
  const BOOL custom = r->IsCustomPaperIndex(dm, paperIndex);
  if (!custom || !GetCustPaperFormat(r, dm, &f, orientation)) {
    LONG w, h, pw, ph, left, top;
    if (!r->GetPaperDimensionsEx(dm, paperIndex, &w, &h, &pw, &ph, &left, &top, orientation)) return FALSE;
    // The reader gives the custom paper's two sides in its own order; the format, like
    // the custom computation, has the shorter side first in portrait.
    if (custom && w > h) std::swap(w, h);
    f.paperWidth = w;
    f.paperHeight = h;
    f.printableWidth = pw;
    f.printableHeight = ph;
    f.leftMargin = left;
    f.topMargin = top;
    if (orientation == DMORIENT_LANDSCAPE) SwapPairs(&f);
  }
  if (!r->GetPaperPixels(dm, paperIndex, &f.pixelWidth, &f.pixelHeight, orientation)) return FALSE;
  *pf = f;
  return TRUE;
}

LONG ValidateCurrPaperIndex(const LayoutReaders* r, DriverDevmode* dm) {
  if (!r || !dm) return 0;
  const WORD id = static_cast<WORD>(dm->dm.dmPaperSize);
  // GetPaperID answers 0 for an index outside the papers, so 0 proves nothing.
  if (id != 0 && r->GetPaperID(dm, dm->paperIndex) == id) return dm->paperIndex;
  return r->GetPaperIndex(dm, id);
}
