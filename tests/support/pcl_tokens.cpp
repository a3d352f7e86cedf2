/*
 * Scans a printer byte stream once from front to back and turns it into readable tokens, stopping
 * at the first error. Each Tokenize call builds a fresh Reader, whose Run loop looks at the
 * current byte and hands over to the scanner for an escape, HP-GL/2, PJL or PCL text. Every
 * scanner moves the shared position past what it consumed and then adds a token or records a
 * failure. The language flags carry over between scanners, and mostly escapes switch them. Texts
 * puts a failure after the tokens read so far, and Joined builds on Texts.
 */
#include "pcl_tokens.h"

#include <cstdint>
#include <cstdio>

namespace pcltok {
namespace {

constexpr char kEsc = 0x1B;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Text with everything but printable ASCII (and the quote and backslash) as \xNN.
std::string Printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // Quote and backslash are escaped too, so a quote inside the text cannot be taken for the end
    // of the token, nor a literal backslash for the start of an \xNN form.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// The escapes whose value counts the bytes of a binary block after the command:
// parameterised character, group character, final (upper-case) parameter character.
bool CarriesData(char param, char group, char final) {
  struct Family {
    char param, group;
    const char* finals;
  };
  // The finals are upper case, so the caller must fold a lower-case parameter character first. A
  // data command missing from this table would have its binary block scanned as further commands
  // and text.
  static constexpr Family kFamilies[] = {
      {'*', 'b', "WV"}, {'*', 'c', "W"}, {'(', 's', "W"}, {')', 's', "W"}, {'&', 'n', "W"},
      {'*', 'o', "W"},  {'*', 'v', "W"}, {'*', 'm', "W"}, {'*', 'l', "W"}, {'*', 'i', "W"},
      {'*', 'g', "W"},  {'&', 'p', "X"}, {'&', 'b', "W"},
  };
  for (const Family& f : kFamilies) {
    if (f.param != param || f.group != group) continue;
    for (const char* p = f.finals; *p; ++p)
      if (*p == final) return true;
  }
  return false;
}

// Serves for one scan only, since Run moves the result out. It keeps just a view of the input, so
// the bytes must outlive it.
class Reader {
 public:
  Reader(std::string_view b, Mode m) : b_(b), hpgl_(m == Mode::Hpgl) {}

  Result Run() {
    // Each pass must advance pos_ or record an error, or the loop would not end. Escapes are
    // tested first because they are recognised in every language. Empty input gives an empty,
    // successful result.
    while (pos_ < b_.size() && res_.ok()) {
      if (b_[pos_] == kEsc) {
        Escape();
      } else if (hpgl_) {
        Hpgl();
      } else if (pjl_ && b_.substr(pos_).starts_with("@PJL")) {
        PjlLine();
      } else {
        // The first byte that starts neither an escape nor a PJL line ends PJL. A later @PJL is
        // then plain text until the next universal exit.
        pjl_ = false;
        PclText();
      }
    }
    return std::move(res_);
  }

 private:
  bool Fail(const std::string& what, size_t at) {
    // Only the first error is kept. Callers choose the offset: the start of the token or the
    // offending byte itself.
    if (res_.ok()) {
      res_.error = what;
      res_.errorOffset = at;
    }
    return false;
  }
  void Add(Kind k, std::string text, size_t start, std::string data = {}) {
    res_.tokens.push_back(Token{k, std::move(text), std::move(data), start});
  }
  bool More() const { return pos_ < b_.size(); }
  unsigned char Peek() const { return static_cast<unsigned char>(b_[pos_]); }

  // [sign] digits [. digits], possibly empty; appended to text.
  std::string Value() {
    // A lone sign or point is also consumed, so callers that need a number check that the last
    // character is a digit.
    size_t start = pos_;
    if (More() && (Peek() == '+' || Peek() == '-')) ++pos_;
    while (More() && IsDigit(Peek())) ++pos_;
    if (More() && Peek() == '.') {
      ++pos_;
      while (More() && IsDigit(Peek())) ++pos_;
    }
    return std::string(b_.substr(start, pos_ - start));
  }

  void Escape() {
    size_t start = pos_++;
    if (!More()) return (void)Fail("escape at the end of the data", start);
    unsigned char c = Peek();
    // The byte after ESC decides the form: 0x30 to 0x7E is a complete two-character escape, 0x21
    // to 0x2F opens a parameterised one, and anything else fails.
    if (c >= 0x30 && c <= 0x7E) {
      static constexpr std::string_view kTwoChar = "E9=YZ";
      if (kTwoChar.find(static_cast<char>(c)) == std::string_view::npos)
        return (void)Fail("unknown two-character escape ESC" + Printable(std::string(1, c)), start);
      ++pos_;
      // ESC E also leaves HP-GL/2; the other two-character escapes keep the current mode.
      if (c == 'E') hpgl_ = false;
      pjl_ = false;
      return Add(Kind::Escape, std::string("ESC") + static_cast<char>(c), start);
    }
    if (c < 0x21 || c > 0x2F) return (void)Fail("unknown escape form", start);
    ++pos_;
    if (c == '%') return PercentEscape(start);
    char group = 0;
    // The group character may be absent only after a parenthesis: ESC(9X has none, ESC(s9W has s.
    if (More() && Peek() >= 0x60 && Peek() <= 0x7E) {
      group = static_cast<char>(Peek());
      ++pos_;
    } else if (c != '(' && c != ')') {
      return (void)Fail(More() ? "escape without a group character" : "escape cut off", start);
    }
    std::string text = std::string("ESC") + static_cast<char>(c);
    if (group) text += group;
    std::string data;
    // One escape can combine several parameters. In ESC*b2m12W the lower-case m continues the
    // sequence and the upper-case W ends it, taking 12 data bytes: ESC*b2m12W[12 bytes].
    for (;;) {
      std::string value = Value();
      if (!More()) return (void)Fail("escape cut off before its terminator", start);
      unsigned char p = Peek();
      bool last = p >= 0x40 && p <= 0x5E;
      if (!last && !(p >= 0x60 && p <= 0x7E)) return (void)Fail("bad parameter character in escape", pos_);
      ++pos_;
      text += value;
      text += static_cast<char>(p);
      // Subtracting 0x20 folds a continuing parameter to upper case, so a lower-case w takes its
      // data block just as W does.
      char final = static_cast<char>(last ? p : p - 0x20);
      if (CarriesData(static_cast<char>(c), group, final)) {
        if (value.empty() || !IsDigit(static_cast<unsigned char>(value.back())) ||
            value.find_first_of("-.") != std::string::npos)
          return (void)Fail("data escape without a byte count", start);
        // Counted without overflow: anything past the rest of the input is too long anyway.
        size_t n = 0;
        for (char d : value) {
          if (d == '+') continue;
          n = n * 10 + static_cast<size_t>(d - '0');
          if (n > b_.size() - pos_) return (void)Fail("data block shorter than its count", start);
        }
        // Blocks of several data parameters in one escape are appended to the same data string. A
        // count of 0 is valid and adds nothing.
        data.append(b_.substr(pos_, n));
        pos_ += n;
        text += "[" + std::to_string(n) + " bytes]";
      }
      if (last) break;
    }
    pjl_ = false;
    Add(Kind::Escape, std::move(text), start, std::move(data));
  }

  // ESC%#A (PCL), ESC%#B (HP-GL/2), ESC%-12345X (universal exit language).
  void PercentEscape(size_t start) {
    std::string value = Value();
    if (!More()) return (void)Fail("escape cut off before its terminator", start);
    unsigned char p = Peek();
    ++pos_;
    if (p == 'X' && value == "-12345") {
      hpgl_ = false;
      pjl_ = true;
      return Add(Kind::Uel, "UEL", start);
    }
    // A signed whole number passes here, but an empty value or a fraction does not. ESC%0A returns
    // to PCL and ESC%1B enters HP-GL/2.
    bool number = !value.empty() && value.find('.') == std::string::npos && IsDigit(value.back());
    if (!number || (p != 'A' && p != 'B')) return (void)Fail("unknown ESC% form", start);
    hpgl_ = p == 'B';
    pjl_ = false;
    Add(Kind::Escape, "ESC%" + value + static_cast<char>(p), start);
  }

  void PjlLine() {
    size_t start = pos_;
    size_t nl = b_.find('\n', pos_);
    if (nl == std::string_view::npos) return (void)Fail("PJL line without its line end", start);
    std::string_view line = b_.substr(pos_, nl - pos_);
    // A line may end in LF or CR LF. The CR has to go before the control byte check, which would
    // reject it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    pos_ = nl + 1;
    for (unsigned char c : line)
      if (c < 0x20 && c != '\t') return (void)Fail("control byte in a PJL line", start);
    // What follows the ENTER line is page data. It is read as PCL, because the universal exit that
    // opened PJL had already switched HP-GL/2 off.
    if (line.starts_with("@PJL ENTER")) pjl_ = false;
    Add(Kind::Pjl, std::string(line), start);
  }

  void PclText() {
    size_t start = pos_;
    unsigned char c = Peek();
    if (c < 0x20) {
      static constexpr struct {
        unsigned char c;
        const char* name;
      } kControls[] = {{'\r', "CR"}, {'\n', "LF"}, {0x0C, "FF"}, {0x08, "BS"},
                       {'\t', "HT"}, {0x0E, "SO"}, {0x0F, "SI"}};
      // Each known control byte becomes a token of its own. Text runs stop at any byte below 0x20,
      // which includes ESC, so Run sees it next.
      for (const auto& k : kControls) {
        if (k.c == c) {
          ++pos_;
          return Add(Kind::Control, k.name, start);
        }
      }
      char buf[48];
      snprintf(buf, sizeof buf, "control byte 0x%02X in PCL text", c);
      return (void)Fail(buf, start);
    }
    while (More() && Peek() >= 0x20) ++pos_;
    Add(Kind::Text, "\"" + Printable(b_.substr(start, pos_ - start)) + "\"", start);
  }

  void Hpgl() {
    size_t start = pos_;
    if (!IsLetter(Peek())) return (void)Fail("HP-GL/2 byte outside a command", start);
    ++pos_;
    if (!More() || !IsLetter(Peek())) return (void)Fail("HP-GL/2 mnemonic of one letter", start);
    ++pos_;
    std::string text(b_.substr(start, 2));
    std::string upper = text;
    // Clearing bit 0x20 upper-cases the letters for the comparison only; the token keeps the case
    // of the input.
    for (char& ch : upper) ch = static_cast<char>(ch & ~0x20);
    if (upper == "CO") return Comment(start, std::move(text));
    if (upper == "LB") return Label(start, std::move(text));
    if (upper == "DT") return DefineTerminator(start, std::move(text));
    if (upper == "PE") return Encoded(start, std::move(text));
    // A semicolon is optional: in SP1PW.084; the letter P ends SP1, giving the tokens SP1 and
    // PW.084;. A letter or ESC is left unread for the next pass, and a blank counts as an error.
    while (More()) {
      unsigned char c = Peek();
      if (IsDigit(c) || c == '+' || c == '-' || c == '.' || c == ',') {
        text += static_cast<char>(c);
        ++pos_;
      } else if (c == ';') {
        text += ';';
        ++pos_;
        break;
      } else if (IsLetter(c) || c == static_cast<unsigned char>(kEsc)) {
        break;
      } else {
        return (void)Fail("unexpected byte in HP-GL/2 parameters", pos_);
      }
    }
    Add(Kind::Hpgl, std::move(text), start);
  }

  void Terminator(std::string& text) {
    if (More() && Peek() == ';') {
      text += ';';
      ++pos_;
    }
  }

  void Comment(size_t start, std::string text) {
    if (!More() || Peek() != '"') return (void)Fail("CO without its quoted text", start);
    size_t close = b_.find('"', pos_ + 1);
    if (close == std::string_view::npos) return (void)Fail("CO text without its closing quote", start);
    text += "\"" + Printable(b_.substr(pos_ + 1, close - pos_ - 1)) + "\"";
    pos_ = close + 1;
    Terminator(text);
    Add(Kind::Hpgl, std::move(text), start);
  }

  // DT: the label terminator (any byte but NUL, LF, ESC and ';'; ETX by default) and
  // an optional mode 0 or 1.
  void DefineTerminator(size_t start, std::string text) {
    // The default is restored before anything is read, so a bare DT; brings ETX back. Another
    // terminator stays in force for later labels until the next DT.
    labelTerminator_ = '\x03';
    if (More() && Peek() != ';') {
      char c = static_cast<char>(Peek());
      if (c == '\0' || c == '\n' || c == kEsc) return (void)Fail("DT with a terminator it cannot have", pos_);
      labelTerminator_ = c;
      text += Printable(std::string(1, c));
      ++pos_;
      if (More() && Peek() == ',') {
        ++pos_;
        if (!More()) return (void)Fail("DT cut off before its mode", start);
        if (Peek() != '0' && Peek() != '1') return (void)Fail("DT mode other than 0 or 1", pos_);
        text += ',';
        text += static_cast<char>(Peek());
        ++pos_;
      }
    }
    Terminator(text);
    Add(Kind::Hpgl, std::move(text), start);
  }

  void Label(size_t start, std::string text) {
    // The search is over raw bytes, so a label may contain semicolons and even escapes. Without
    // its terminator there is no telling where the commands resume, hence the error.
    size_t etx = b_.find(labelTerminator_, pos_);
    if (etx == std::string_view::npos) return (void)Fail("LB text without its terminator", start);
    text += Printable(b_.substr(pos_, etx - pos_)) +
            (labelTerminator_ == '\x03' ? std::string("<ETX>") : Printable(std::string(1, labelTerminator_)));
    pos_ = etx + 1;
    Terminator(text);
    Add(Kind::Hpgl, std::move(text), start);
  }

  // Polyline encoded: flags and base-64 numbers up to ';', numbers shown in decimal.
  void Encoded(size_t start, std::string text) {
    bool sevenBit = false, lastWasNumber = false;
    for (;;) {
      if (!More()) return (void)Fail("PE without its terminator", start);
      unsigned char c = Peek();
      if (c == ';') {
        ++pos_;
        text += ';';
        break;
      }
      // These flags and the semicolon lie below 63, where the digits begin, so they cannot be
      // mistaken for a number. The flag 7 holds for the rest of the command.
      if (c == '<' || c == '=' || c == '>' || c == ':' || c == '7') {
        if (c == '7') sevenBit = true;
        text += static_cast<char>(c);
        ++pos_;
        lastWasNumber = false;
        continue;
      }
      uint64_t v = 0;
      int shift = 0;
      for (;;) {
        if (!More()) return (void)Fail("PE number cut off", start);
        unsigned char d = Peek();
        bool more, last;
        if (sevenBit) {
          more = d >= 63 && d <= 94;
          last = d >= 95 && d <= 126;
        } else {
          more = d >= 63 && d <= 126;
          last = d >= 191 && d <= 254;
        }
        if (!more && !last) return (void)Fail("bad byte in a PE number", pos_);
        // The limit allows seven 6-bit digits or eight 5-bit ones, at most 42 bits, so the shift
        // stays well inside the 64-bit value.
        if (shift > 36) return (void)Fail("PE number too long", start);
        ++pos_;
        // Digits come lowest first, and the last one uses a higher byte range. In 8-bit form the
        // bytes 71 and 194 are the digits 8 and 3, so v = 8 + 3 * 64 = 200.
        v |= static_cast<uint64_t>(d - (more ? 63 : (sevenBit ? 95 : 191))) << shift;
        shift += sevenBit ? 5 : 6;
        if (last) break;
      }
      // The lowest bit is the sign and the rest the magnitude: 200 gives 100 and 201 gives -100.
      long long value = (v & 1) ? -static_cast<long long>(v >> 1) : static_cast<long long>(v >> 1);
      if (lastWasNumber) text += ',';
      text += std::to_string(value);
      lastWasNumber = true;
    }
    Add(Kind::Hpgl, std::move(text), start);
  }

  std::string_view b_;
  size_t pos_ = 0;
  char labelTerminator_ = '\x03';
  bool hpgl_;
  // Set only by the universal exit, which also clears hpgl_, so the two flags are never true
  // together.
  bool pjl_ = false;  // right after a universal exit or a PJL line
  Result res_;
};

}  // namespace

Result Tokenize(std::string_view bytes, Mode start) { return Reader(bytes, start).Run(); }

std::vector<std::string> Texts(std::string_view bytes, Mode start) {
  Result r = Tokenize(bytes, start);
  std::vector<std::string> out;
  for (const Token& t : r.tokens) out.push_back(t.text);
  // Tokens read before the error stay in the list, so a failed comparison shows how far the scan
  // got.
  if (!r.ok()) out.push_back("<error: " + r.error + " at " + std::to_string(r.errorOffset) + ">");
  return out;
}

// Spaces inside PJL lines and quoted text are not marked, so the joined form cannot be split back
// into tokens reliably.
std::string Joined(std::string_view bytes, Mode start) {
  std::string out;
  for (const std::string& t : Texts(bytes, start)) {
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

}  // namespace pcltok
