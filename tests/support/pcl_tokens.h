// Turns a PCL 5 / HP-GL/2 / PJL byte stream into readable tokens, so that tests state
// the command sequences they expect instead of comparing raw bytes:
//   ESC&l26A   ESC*v255a0b0c0I   ESC*b2m12W[12 bytes]   ESCE   UEL
//   SP1   PW.084   PE<=0,0;   CO"name"   @PJL SET COPIES=2   "text"   CR LF FF
// The reader is strict: an escape cut off before its terminator, a data block shorter
// than its count, an escape form or an HP-GL/2 byte it does not know, an unterminated
// PJL line, comment, label or encoded polyline all end the scan with an error, never
// with a skipped token.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pcltok {

enum class Kind {
  Escape,   // a PCL escape sequence (parameterised or two-character)
  Uel,      // the universal exit language ESC%-12345X
  Hpgl,     // one HP-GL/2 command
  Pjl,      // one PJL line, without its line end
  Text,     // printable PCL text
  Control,  // CR, LF, FF, BS, HT, SI, SO in PCL text
};

struct Token {
  Kind kind;
  std::string text;  // the readable form
  std::string data;  // the binary block of a data-carrying escape
  size_t offset;     // where the token starts in the input
};

// Where the stream starts: PCL (page data) or HP-GL/2 (already switched in).
enum class Mode { Pcl, Hpgl };

struct Result {
  std::vector<Token> tokens;
  std::string error;  // empty when the whole input was read
  size_t errorOffset = 0;
  bool ok() const { return error.empty(); }
};

Result Tokenize(std::string_view bytes, Mode start = Mode::Pcl);

// The readable forms; on a malformed stream the last element is "<error: ... at N>", so
// a comparison with the expected sequence fails and says why.
std::vector<std::string> Texts(std::string_view bytes, Mode start = Mode::Pcl);
// The readable forms joined by single spaces (same error element).
std::string Joined(std::string_view bytes, Mode start = Mode::Pcl);

}  // namespace pcltok
