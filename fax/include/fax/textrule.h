// How outside text becomes fax job text. Control characters are removed from every
// value by LineSafe (jobtext.h), whether the text came from the registry, the address
// book or a dialog; this is the rule for the PJL form's own syntax.
#pragma once

#include <string>
#include <string_view>

namespace fax {

// A value of the PJL form with a blank put between every two adjacent '@', so that a
// name holding "@@CODE=" cannot pass for a field of its own to a controller that scans
// the line for "@@". '@' is never a lead byte, so the blank never splits a double-byte
// character.
std::string BreakCodeMarks(std::string_view value);

}  // namespace fax
