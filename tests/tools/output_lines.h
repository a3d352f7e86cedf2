// Reading a command's output as a user reads it: line by line, with runs of blanks made
// single, so that a test states a line's content and not its column widths.
#pragma once
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {

inline std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::string squeezed;
    for (char c : line)
      if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed.push_back(c);
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    lines.push_back(squeezed);
  }
  return lines;
}

inline bool HasLine(const std::vector<std::string>& lines, const std::string& want) {
  for (const auto& l : lines)
    if (l == want) return true;
  return false;
}

inline bool HasLine(const std::string& out, const std::string& want) { return HasLine(Lines(out), want); }

}  // namespace tooltest
