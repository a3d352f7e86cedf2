// The receiving end of PCL raster rows for the tests: decompresses methods 0, 2 and 3
// the way a printer does, strictly: a record cut off, a row longer than the raster, a
// method it does not know all fail with a message instead of being guessed at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/pcl_tokens.h"

namespace rasterdec {

// Decodes one row sent with the method against the seed, whose size is the row's byte
// count; on success the seed holds the decoded row. Empty on success, else the fault.
// An empty transfer is a row of zeros (methods 0 and 2) or the seed again (method 3);
// methods 0 and 2 fill what the data leaves of the row with zeros, as printers do.
std::string DecodeRow(int method, std::string_view data, std::vector<uint8_t>& seed);

// One raster graphic: from ESC*r#A to ESC*rC.
struct Raster {
  long startMode = 0;                      // the value of ESC*r#A
  long width = 0, height = 0;              // the last ESC*r#s#T before it, 0 when none
  std::vector<std::vector<uint8_t>> rows;  // decoded, one per W transfer
  std::vector<int> methods;                // the method of each row
};

// Walks a token stream and decodes every raster in it. Rows are rowBytes long, or,
// when rowBytes is 0, (width x bitsPerPixel + 7) / 8 of the announced source width.
// Planes (V transfers) are refused. Empty on success, else the fault.
std::string DecodeRasters(const std::vector<pcltok::Token>& tokens, size_t rowBytes, unsigned bitsPerPixel,
                          std::vector<Raster>* out);

}  // namespace rasterdec
