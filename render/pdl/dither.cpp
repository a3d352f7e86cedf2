// The dither list of a device (or of a spooler-side job) built from the compiled
// configuration, the built-in dithers, selection and the deliverable's memory.
#include <plat/memory.h>
#include <settings/cfg.h>
#include <settings/devinfo.h>

#include <cstring>
#include <new>

#include "pdl/dither.h"
#include "pdl/dither_internal.h"
#include "pdl/dither_tables.h"
#include "pdl/graybrush.h"

namespace {

constexpr WORD kFirstCustomId = 257;
constexpr DWORD kMatrixDescriptorSize = 16;
constexpr DWORD kMaxCellSide = 0x1000;

// Movable global memory, locked for as long as the block is in use.
void* GlobalBlock(DWORD bytes) {
  HGLOBAL h = GlobalAlloc(GHND, bytes);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!p) GlobalFree(h);
  return p;
}
void FreeGlobalBlock(void* p) {
  HGLOBAL h = GlobalHandle(p);
  if (!h) return;
  GlobalUnlock(h);
  GlobalFree(h);
}

HalftoneMemory g_memory{GlobalBlock, FreeGlobalBlock};
HT_ROWOUTPUT g_rowOutput = nullptr;

// Picks the renderers by cell size: width 8 among the fixed sizes takes the 8x8 set, the other
// fixed size the 16x16 set, and the rest the any-size set. The last case ORs its flag in, so the
// caller must assign flags before this call, not after.
void SetFunctions(DITHER* d, LONG width, LONG height) {
  d->Init = HT_InitDither;
  d->Free = HT_FreeDither;
  d->WriteGrayRow = HT_WriteGrayRow;
  if (FixedCell(width, height) && width == 8) {
    d->RenderRow = HT_RenderRow8x8;
    d->WriteRunRender = HT_WriteRunRender8x8;
    d->GrayPattern = HT_GrayPattern8x8;
  } else if (FixedCell(width, height)) {
    d->RenderRow = HT_RenderRow16x16;
    d->WriteRunRender = HT_WriteRunRender16x16;
    d->GrayPattern = HT_GrayPattern16x16;
  } else {
    d->RenderRow = HT_RenderRowANY;
    d->WriteRunRender = HT_WriteRunRenderANY;
    d->GrayPattern = HT_GrayPatternANY;
    d->flags |= DITHER_ANYSIZE;
  }
}

DITHER MakeBuiltIn(LONG id) {
  DITHER d;
  const BuiltInMatrix& m = kBuiltInMatrices[id];
  d.width = d.height = m.size;
  d.matrix = m.thresholds;
  SetFunctions(&d, m.size, m.size);
  return d;
}

struct BuiltIns {
  DITHER d[kBuiltInDitherCount];
  BuiltIns() {
    for (DWORD i = 0; i < kBuiltInDitherCount; ++i) d[i] = MakeBuiltIn(LONG(i));
  }
};
// Built on the first call and const from then on; lists copy these records and prepare their own
// copies.
const BuiltIns& TheBuiltIns() {
  static const BuiltIns b;
  return b;
}

// Copied bytewise because a descriptor inside the configuration need not be aligned for a DWORD.
DWORD ReadDword(const BYTE* p) {
  DWORD v;
  memcpy(&v, p, sizeof v);
  return v;
}

// Leaves the list empty but valid, so a second call finds a count of 0 and a null array and does
// nothing. DRVHT_CreateDithers relies on this when DRVHT_InitDitherList has already cleaned up
// after a failure.
void FreeRecords(DITHERLIST* list) {
  for (LONG i = 0; i < list->count; ++i)
    if (list->dithers[i].Free) list->dithers[i].Free(&list->dithers[i]);
  HalftoneFree(list->dithers);
  list->dithers = nullptr;
  list->count = 0;
  list->current = -1;
  list->currentDither = nullptr;
}

// Ids 0 to 7 name a built-in, 8 to 256 are refused, and from 257 on the matrix comes from the
// configuration. Its descriptor is found by the position i in the id list, not by the id: id 300
// in third place uses descriptor 2.
bool AddConfigured(DITHER* d, WORD id, DWORD i, const SectionView& matrices, const SectionView& data) {
  if (id < kBuiltInDitherCount) return DRVHT_AddInternalDither(d, DITHER_BuiltIn(id));
  if (id < kFirstCustomId) return false;
  return DRVHT_AddExternalDither(d, matrices.Entry(i), data.data(), data.size());
}

// The gray brush's questions about a list's current dither.
BOOL CellGeometry(void* list, LONG* width, LONG* height, LONG* rowBytes, DWORD* size) {
  DITHER* d = DRVHT_Current(list);
  if (!d || !(d->flags & DITHER_PREPARED)) return FALSE;
  *width = d->width;
  *height = d->height;
  *rowBytes = d->patternRowBytes;
  *size = DWORD(d->patternBytes);
  return TRUE;
}
BOOL CellRender(void* list, LONG level, BYTE* bits, DWORD size) {
  DITHER* d = DRVHT_Current(list);
  if (!d || !d->GrayPattern || size < DWORD(d->patternBytes)) return FALSE;
  // Levels outside the gray range are clamped, so -5 renders as 0 and 300 as 255.
  return d->GrayPattern(d, WORD(level < 0 ? 0 : level > 255 ? 255 : level), bits) == 1;
}
const GrayCellSource kCellSource{CellGeometry, CellRender};

}  // namespace

void* HalftoneAlloc(DWORD bytes) { return g_memory.Alloc ? g_memory.Alloc(bytes) : nullptr; }
void HalftoneFree(void* p) {
  if (p && g_memory.Free) g_memory.Free(p);
}

// Replaces both functions together. Blocks are freed through whichever pair is set at that time,
// so set it before the first list is created.
void SetHalftoneMemory(const HalftoneMemory* memory) {
  g_memory = memory ? *memory : HalftoneMemory{GlobalBlock, FreeGlobalBlock};
}
// Each dither copies this pointer when it is added, so a later change does not reach lists that
// already exist.
void SetHalftoneRowOutput(HT_ROWOUTPUT output) { g_rowOutput = output; }
// Reports the full byte count as taken, so the caller sees a row that was sent.
LONG HT_DiscardRow(PDLCONTEXT*, const BYTE*, BYTE*, LONG bytes, BOOL) { return bytes; }

const DITHER* DITHER_BuiltIn(LONG id) {
  return id >= 0 && DWORD(id) < kBuiltInDitherCount ? &TheBuiltIns().d[id] : nullptr;
}
const DITHER DRVHT_Single = MakeBuiltIn(0);

BOOL DRVHT_AddInternalDither(DITHER* d, const DITHER* builtIn) {
  if (!d || !builtIn) return FALSE;
  *d = *builtIn;
  // The copy shares the built-in's thresholds, so it must not be marked as owning them, and it
  // starts unprepared so that selection runs Init on it.
  d->flags = WORD(builtIn->flags & DITHER_ANYSIZE);
  d->RowOutput = g_rowOutput;
  return TRUE;
}

BOOL DRVHT_AddExternalDither(DITHER* d, const BYTE* desc, const BYTE* data, DWORD dataBytes) {
  if (!d || !desc || !data) return FALSE;
  const DWORD width = ReadDword(desc), height = ReadDword(desc + 4), offset = ReadDword(desc + 12);
  if (!width || !height || width > kMaxCellSide || height > kMaxCellSide) return FALSE;
  // Widened to 64 bits before multiplying; with both sides at most 4096 the product is at most
  // 16777216, which fits the DWORD passed to the allocator.
  const unsigned long long bytes = 1ull * width * height;
  // The offset is tested first so that the subtraction cannot wrap. With 300 data bytes and offset
  // 100, a 16x16 matrix needs 256 bytes but only 200 remain, so it is refused.
  if (offset > dataBytes || bytes > dataBytes - offset) return FALSE;
  auto* matrix = static_cast<BYTE*>(HalftoneAlloc(DWORD(bytes)));
  if (!matrix) return FALSE;
  // The thresholds are copied because the list outlives the configuration lock held while it is
  // built.
  memcpy(matrix, data + offset, size_t(bytes));
  *d = DITHER{};
  d->width = LONG(width);
  d->height = LONG(height);
  d->matrix = matrix;
  d->flags = DITHER_OWNSMATRIX;
  d->RowOutput = g_rowOutput;
  SetFunctions(d, d->width, d->height);
  return TRUE;
}

BOOL DRVHT_InitDitherList(DITHERLIST* list, DriverDevmode* dm) {
  if (!list || !dm) return FALSE;
  CfgLock lock(dm);
  if (!lock || lock.cfg()->hdr.version != CFG_FORMAT_VERSION) return FALSE;
  const SectionView ids(lock.cfg(), SECT_MONODITHER_ID);
  const SectionView matrices(lock.cfg(), SECT_MONODITHER_MATRIX);
  const SectionView data(lock.cfg(), SECT_MONODITHER_DATA);
  const DWORD n = ids.count();
  if (n > 0xFFFF) return FALSE;
  const DWORD records = n ? n : 1;
  list->dithers = static_cast<DITHER*>(HalftoneAlloc(DWORD(records * sizeof(DITHER))));
  if (!list->dithers) return FALSE;
  // Every record is constructed before the first one is filled: if a later entry fails,
  // FreeRecords walks the full count and must find null Free pointers in the untouched ones.
  for (DWORD i = 0; i < records; ++i) new (&list->dithers[i]) DITHER();
  list->count = LONG(records);
  list->current = -1;
  list->currentDither = nullptr;
  bool ok = true;
  if (!n) {
    ok = DRVHT_AddInternalDither(&list->dithers[0], &DRVHT_Single);
  } else if (matrices.entrySize() && matrices.entrySize() < kMatrixDescriptorSize) {
    // DRVHT_AddExternalDither reads 16 bytes from each descriptor, so shorter entries would be
    // read past their end.
    ok = false;
  } else {
    for (DWORD i = 0; i < n && ok; ++i) {
      const BYTE* e = ids.Record(i, sizeof(WORD));
      WORD id = 0;
      if (e) memcpy(&id, e, sizeof id);
      ok = e && AddConfigured(&list->dithers[i], id, i, matrices, data);
    }
  }
  // One bad entry rejects the whole list, since dithers are selected by their position in it.
  if (!ok) FreeRecords(list);
  return ok;
}

DITHERLIST* DRVHT_CreateDithers(DriverDevmode* dm) {
  if (!dm || !RetrieveDeviceInfo(dm, 0)) return nullptr;
  void* block = HalftoneAlloc(sizeof(DITHERLIST));
  if (!block) return nullptr;
  auto* list = new (block) DITHERLIST();
  // Dither 0 must print: a document whose images cannot be halftoned does not start.
  if (!DRVHT_InitDitherList(list, dm) || !DRVHT_SelectDither(list, 0)) {
    DRVHT_DeleteDithers(list);
    return nullptr;
  }
  return list;
}

// Prepares on first selection only; a dither that already carries the prepared flag is accepted
// without running Init again.
BOOL HT_SelectDither(DITHER* d) {
  if (!d) return FALSE;
  return (d->flags & DITHER_PREPARED) || (d->Init && d->Init(d));
}

// The current dither changes only after preparation succeeds, so a failed selection leaves the
// previous one usable. In a list of 3, index 3 is already outside.
DITHER* DRVHT_SelectDither(DITHERLIST* list, LONG index) {
  if (!list || !list->dithers || index < 0 || index >= list->count) return nullptr;
  DITHER* d = &list->dithers[index];
  if (!HT_SelectDither(d)) return nullptr;
  list->current = index;
  list->currentDither = d;
  return d;
}

void DRVHT_DeleteDithers(DITHERLIST* list) {
  if (!list) return;
  FreeRecords(list);
  HalftoneFree(list);
}

DITHER* DRVHT_Current(void* ditherList) {
  auto* list = static_cast<DITHERLIST*>(ditherList);
  return list ? list->currentDither : nullptr;
}

const GrayCellSource* DitherCellSource() { return &kCellSource; }
