// Arbitrary rows through the compressing scan writer and arbitrary run-length codes
// through the RLE8 reader: whatever is sent must decode, with the strict test decoder,
// to the rows that went in; the reader must stay inside its codes and its lines.
//
// Input: byte 0 picks the part; then for rows, a row length (2 bytes) and the rows,
// taken from the rest in turn; for run-length codes, width and height (1 byte each)
// and the codes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/layout_ctx.h"
#include "device/raster.h"
#include "support/raster_decode.h"

namespace {

std::string* g_out = nullptr;
BOOL Capture(PDLCONTEXT*, const void* bytes, LONG length) {
  if (length > 0) g_out->append(static_cast<const char*>(bytes), size_t(length));
  return TRUE;
}

// Sends the rows as one raster and checks what a printer would make of it.
void RoundTrip(const std::vector<std::vector<uint8_t>>& rows, DWORD rowBytes) {
  std::string out;
  g_out = &out;
  auto* pdev = new PCLPDEV;
  char command[kCommandBufferSize];
  pdev->ctx.commandBuffer = command;
  pdev->ctx.DevWrite = Capture;
  PdevLayout(pdev)->nupCount = -1;
  if (!PDL_InitCompBuffers(pdev, rowBytes)) std::abort();
  PositionRasterStart(pdev, 0, 0);
  SetPDLRastGraphicsHdr(pdev, RASTER_AT_CURSOR, nullptr);
  for (const auto& row : rows)
    if (!PDLWriteRasterScan(pdev, row.data(), DWORD(row.size()), TRUE, 8)) std::abort();
  SetPDLRastGraphicsFooter(pdev);
  PDL_FreeCompBuffers(pdev);
  delete pdev;
  pcltok::Result tokens = pcltok::Tokenize(out);
  if (!tokens.ok()) std::abort();
  std::vector<rasterdec::Raster> rasters;
  if (!rasterdec::DecodeRasters(tokens.tokens, rowBytes, 8, &rasters).empty()) std::abort();
  if (rasters.size() != 1 || rasters[0].rows != rows) std::abort();
}

void Rows(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const DWORD length = 1 + ((DWORD(data[0]) << 8 | data[1]) % 2048);
  data += 2;
  size -= 2;
  std::vector<std::vector<uint8_t>> rows;
  // Rows from the input in turn, wrapping, up to as many as the input has bytes.
  for (size_t at = 0; size && at < size && rows.size() < 64; at += length) {
    std::vector<uint8_t> row(length);
    for (DWORD i = 0; i < length; ++i) row[i] = data[(at + i) % size];
    rows.push_back(row);
  }
  if (!rows.empty()) RoundTrip(rows, length);
}

void Rle(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const LONG width = 1 + data[0], height = 1 + data[1] % 64;
  // The codes in a block of exactly their size, so that any read past it is seen.
  std::vector<uint8_t> codes(data + 2, data + size);
  SURFOBJ so{};
  so.sizlBitmap = {width, height};
  so.pvBits = codes.empty() ? nullptr : codes.data();
  so.cjBits = ULONG(codes.size());
  so.iBitmapFormat = BMF_8RLE;
  RLEReader* r = StartRLEAccess(&so);
  if (!r) return;
  std::vector<std::vector<uint8_t>> lines;
  for (LONG y = 0; y < height; ++y) {
    std::vector<uint8_t> line(size_t(width), 0);
    LONG covered = GetRLEScanLine8(&so, r, line.data(), width, y);
    if (covered < 0 || covered > width) std::abort();
    lines.push_back(line);
  }
  EndRLEAccess(r);
  RoundTrip(lines, DWORD(width));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    Rle(data + 1, size - 1);
  else
    Rows(data + 1, size - 1);
  return 0;
}
