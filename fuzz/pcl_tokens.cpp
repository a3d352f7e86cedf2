// Arbitrary bytes through the test tokenizer in both start modes: it must end, either
// reading everything or stopping at an error inside the input, with tokens in order.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/support/pcl_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (pcltok::Mode mode : {pcltok::Mode::Pcl, pcltok::Mode::Hpgl}) {
    pcltok::Result r = pcltok::Tokenize(bytes, mode);
    if (!r.ok() && r.errorOffset >= size) std::abort();
    size_t last = 0;
    for (const pcltok::Token& t : r.tokens) {
      if (t.text.empty() || t.offset < last || t.offset >= size) std::abort();
      last = t.offset + 1;
    }
  }
  return 0;
}
