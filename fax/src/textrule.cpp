// The PJL form's value rule.
#include "fax/textrule.h"

namespace fax {

std::string BreakCodeMarks(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '@' && !out.empty() && out.back() == '@') out += ' ';
    out += c;
  }
  return out;
}

}  // namespace fax
