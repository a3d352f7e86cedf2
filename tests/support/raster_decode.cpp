/*
 * Turns the escape tokens of a print stream back into rows of raster bytes. DecodeRasters walks
 * the tokens, splits each parameterised escape with Groups, and carries the width, height, method
 * and open state from one token to the next. Each W transfer goes to DecodeRow, which picks the
 * routine for the method. The rows of a raster pass through one seed buffer whose size is the row
 * length: a row is decoded into it, copied out, and left there as the base of the next delta row.
 * Decoder faults travel as non-empty strings, and the first one ends the walk.
 */
#include "support/raster_decode.h"

#include <cctype>
#include <cstdlib>

namespace rasterdec {
namespace {

std::string DecodePackBits(std::string_view data, std::vector<uint8_t>& row) {
  const size_t length = row.size();
  size_t out = 0, i = 0;
  while (i < data.size()) {
    const int8_t count = static_cast<int8_t>(data[i++]);
    if (count == -128) continue;  // a no-op record
    if (count >= 0) {
      // A control byte of 2 copies the next three bytes.
      const size_t n = size_t(count) + 1;
      if (n > data.size() - i) return "literal record cut off at byte " + std::to_string(i - 1);
      // out never passes length, so the subtraction cannot wrap. Here i - 1 is the position of the
      // control byte.
      if (n > length - out) return "literal record runs past the row at byte " + std::to_string(i - 1);
      for (size_t k = 0; k < n; ++k) row[out++] = uint8_t(data[i + k]);
      i += n;
    } else {
      // The byte 0xFE reads as -2 and repeats the following byte three times.
      const size_t n = size_t(1 - count);
      if (i >= data.size()) return "repeat record without its byte";
      if (n > length - out) return "repeat record runs past the row at byte " + std::to_string(i - 1);
      for (size_t k = 0; k < n; ++k) row[out++] = uint8_t(data[i]);
      ++i;
    }
  }
  // The buffer still holds the previous row, so the tail has to be cleared.
  for (; out < length; ++out) row[out] = 0;
  return {};
}

// The row comes in holding the previous one, and bytes the commands skip keep their value. A fault
// midway leaves it partly changed.
std::string DecodeDelta(std::string_view data, std::vector<uint8_t>& row) {
  size_t at = 0, i = 0;
  while (i < data.size()) {
    const uint8_t command = uint8_t(data[i++]);
    // The top three bits give 1 to 8 replacement bytes, the low five the offset: 0x41 skips one
    // byte and replaces three.
    const size_t count = size_t(command >> 5) + 1;
    size_t offset = command & 31;
    // An offset of 31 goes on in further bytes, as long as each is 255: 31, 255 and 4 add up to
    // 290.
    if (offset == 31) {
      uint8_t more;
      do {
        if (i >= data.size()) return "offset bytes cut off";
        more = uint8_t(data[i++]);
        offset += more;
      } while (more == 255);
    }
    if (count > data.size() - i) return "replacement bytes cut off";
    // The offset is tested first, so that the second subtraction cannot wrap.
    if (offset > row.size() - at || count > row.size() - at - offset)
      return "replacement runs past the row at byte " + std::to_string(i);
    at += offset;
    for (size_t k = 0; k < count; ++k) row[at++] = uint8_t(data[i + k]);
    i += count;
  }
  return {};
}

// The parameter groups of a parameterised escape: value, letter, and the bytes of a
// data-carrying group, taken in order from the token's data.
struct Group {
  // The number as text, empty when the letter stands alone; callers then read it as 0.
  std::string value;
  char letter;
  std::string_view bytes;
};

// Splits "3m5W[5]" after the prefix into 3 with m and no bytes, and 5 with W and the next five
// bytes of the token's data. False means another prefix or a malformed group.
bool Groups(const pcltok::Token& t, std::string_view prefix, std::vector<Group>* out) {
  std::string_view s = t.text;
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  size_t dataAt = 0;
  while (!s.empty()) {
    size_t n = 0;
    while (n < s.size() && (std::isdigit(uint8_t(s[n])) || s[n] == '+' || s[n] == '-' || s[n] == '.')) ++n;
    if (n >= s.size()) return false;
    Group g{std::string(s.substr(0, n)), s[n], {}};
    s.remove_prefix(n + 1);
    if (!s.empty() && s[0] == '[') {
      size_t close = s.find(']');
      size_t count = std::strtoul(std::string(s.substr(1)).c_str(), nullptr, 10);
      if (close == std::string_view::npos || count > t.data.size() - dataAt) return false;
      // A view into the token, which must outlive the group.
      g.bytes = std::string_view(t.data).substr(dataAt, count);
      dataAt += count;
      s.remove_prefix(close + 1);
    }
    out->push_back(g);
  }
  return true;
}

}  // namespace

std::string DecodeRow(int method, std::string_view data, std::vector<uint8_t>& seed) {
  switch (method) {
    case 0:
      if (data.size() > seed.size())
        return "uncompressed row of " + std::to_string(data.size()) + " bytes, the raster has " +
               std::to_string(seed.size());
      for (size_t i = 0; i < seed.size(); ++i) seed[i] = i < data.size() ? uint8_t(data[i]) : 0;
      return {};
    case 2: return DecodePackBits(data, seed);
    case 3: return DecodeDelta(data, seed);
    default: return "compression method " + std::to_string(method) + " is not decoded";
  }
}

std::string DecodeRasters(const std::vector<pcltok::Token>& tokens, size_t rowBytes, unsigned bitsPerPixel,
                          std::vector<Raster>* out) {
  long width = 0, height = 0;
  int method = 0;
  bool open = false;
  std::vector<uint8_t> seed;
  for (const pcltok::Token& t : tokens) {
    if (t.kind != pcltok::Kind::Escape) continue;
    std::vector<Group> groups;
    const std::string where = " (token at " + std::to_string(t.offset) + ")";
    if (Groups(t, "ESC*r", &groups)) {
      for (const Group& g : groups) {
        switch (std::toupper(uint8_t(g.letter))) {
          case 'S': width = std::atol(g.value.c_str()); break;
          case 'T': height = std::atol(g.value.c_str()); break;
          case 'A': {
            if (open) return "raster started inside a raster" + where;
            open = true;
            Raster r;
            r.startMode = std::atol(g.value.c_str());
            r.width = width;
            r.height = height;
            out->push_back(r);
            // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
            size_t n = rowBytes ? rowBytes : (size_t(width) * bitsPerPixel + 7) / 8;
            if (n == 0) return "raster without a row size" + where;
            // The first delta row of a raster builds on a row of zeros.
            seed.assign(n, 0);
            break;
          }
          case 'C':
          case 'B':
            open = false;
            method = 0;  // ending a raster resets the compression method
            break;
          default: return "raster command " + t.text + " not decoded" + where;
        }
      }
    } else if (Groups(t, "ESC*b", &groups)) {
      for (const Group& g : groups) {
        switch (g.letter) {
          case 'm':
          // The method stays in force for later rows until it is set again or the raster ends.
          case 'M': method = std::atoi(g.value.c_str()); break;
          case 'W': {
            if (!open) return "row outside a raster" + where;
            std::string e = DecodeRow(method, g.bytes, seed);
            if (!e.empty()) return e + where;
            // Stores a copy, as the seed is needed for the next row.
            out->back().rows.push_back(seed);
            out->back().methods.push_back(method);
            break;
          }
          default: return "transfer " + t.text + " not decoded" + where;
        }
      }
    }
  }
  if (open) return "raster not ended";
  return {};
}

}  // namespace rasterdec
