// Code page conversions (Windows-1252 and UTF-8), wide string helpers and wsprintfW.
#include <gtest/gtest.h>
#include <plat/win32.h>

#include "support/testroot.h"

#include <cstring>
#include <string>

namespace {

// Feeds fixed inputs to the platform's text functions and compares exact results, counts,
// terminators and error codes. Conversions are run both ways, through the Win32 calls and through
// the plat helpers, so a mapping that is wrong in one direction shows up in the other. The string
// helper tests look at what is left in the buffer after a cut or refused copy, and the wsprintfW
// tests go through Fmt, which returns the text and checks the reported length. Apart from the
// thread's last error, no state passes from one test to the next.
TEST(Cp1252, HighHalfMapsAsWindowsDoes) {
  struct Case {
    unsigned char byte;
    char16_t wide;
  };
  // 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the code point of the same number instead of failing,
  // which keeps the way back lossless. 0x80 shows a real remapping, to 0x20AC.
  const Case cases[] = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8E, 0x017D},
      {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D},
      {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x7F, 0x007F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    // One byte without a terminator, passed with length 1, so the expected count is 1 and not 2.
    char in[1] = {static_cast<char>(c.byte)};
    WCHAR w[2] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, in, 1, w, 2), 1);
    EXPECT_EQ(w[0], c.wide);
    char back[2] = {};
    // Starts as TRUE so that the check below passes only if the call itself writes FALSE.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, w, 1, back, 2, nullptr, &usedDefault), 1);
    EXPECT_EQ(static_cast<unsigned char>(back[0]), c.byte);
    EXPECT_FALSE(usedDefault);
  }
}

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  // Byte 0 is left out because the calls below pass -1 and would stop at it. That leaves 255
  // characters, which with the terminator fill the 256-unit buffers exactly.
  for (int b = 1; b < 256; b++) all.push_back(static_cast<char>(b));
  std::u16string wide = plat::AnsiToWide(all);
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(plat::WideToAnsi(wide), all);
  // Through the Win32 calls too, with the terminator.
  WCHAR w[256];
  ASSERT_EQ(MultiByteToWideChar(CP_1252, 0, all.c_str(), -1, w, 256), 256);
  char back[256];
  ASSERT_EQ(WideCharToMultiByte(CP_1252, 0, w, -1, back, 256, nullptr, nullptr), 256);
  EXPECT_EQ(std::string(back), all);
}

TEST(Cp1252, UnmappableCharactersBecomeTheDefault) {
  // Four characters and the terminator make the expected 5. U+4E2D has no Windows-1252 byte, while
  // U+2019 has one, 0x92, and must survive.
  const WCHAR text[] = u"a\u4E2Db\u2019";
  char out[8] = {};
  BOOL usedDefault = FALSE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, &usedDefault), 5);
  EXPECT_STREQ(out, "a?b\x92");
  EXPECT_TRUE(usedDefault);
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, "*", &usedDefault), 5);
  EXPECT_STREQ(out, "a*b\x92");
  // No look-alike is substituted: U+0100, an A with a macron, gives "?" and not "A".
  EXPECT_EQ(plat::WideToAnsi(u"\u0100x"), "?x");
}

// Length conventions shared by both directions: -1 takes the terminator along, an
// output size of 0 asks for the size, a short buffer fails.
TEST(CodePages, SizeQueriesAndShortBuffers) {
  struct Case {
    int cch;     // source length
    int outCap;  // output size (0 = query)
    int result;
    DWORD error;  // checked when result is 0
  };
  // One table serves both directions because each letter of "abc" is one byte and one unit. Length
  // -1 counts 3 letters plus the terminator, so 4 fits and 3 is too short. Length 0, lengths below
  // -1 and a negative capacity are parameter errors, not empty results.
  const Case cases[] = {
      {-1, 0, 4, 0},
      {3, 0, 3, 0},
      {-1, 4, 4, 0},
      {3, 3, 3, 0},
      {-1, 3, 0, ERROR_INSUFFICIENT_BUFFER},
      {3, 2, 0, ERROR_INSUFFICIENT_BUFFER},
      {0, 8, 0, ERROR_INVALID_PARAMETER},
      {-2, 8, 0, ERROR_INVALID_PARAMETER},
      {3, -1, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cch << "/" << c.outCap);
    char narrow[8] = {};
    // Cleared before each call, so that the code read after a failure cannot be left over from the
    // previous row.
    SetLastError(0);
    int r = WideCharToMultiByte(CP_ACP, 0, u"abc", c.cch, c.outCap > 0 ? narrow : nullptr, c.outCap, nullptr,
                                nullptr);
    EXPECT_EQ(r, c.result);
    if (r == 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }

    WCHAR wide[8] = {};
    SetLastError(0);
    r = MultiByteToWideChar(CP_ACP, 0, "abc", c.cch, c.outCap > 0 ? wide : nullptr, c.outCap);
    EXPECT_EQ(r, c.result);
    if (r == 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  SetLastError(0);
  // A null source is refused even when only the size is asked for.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a", 1, nullptr, 0), 0);  // no such code page here
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}

TEST(Utf8, SurrogatesAndInvalidSequences) {
  // U+1F600 is a surrogate pair in UTF-16 and four bytes in UTF-8.
  const WCHAR pair[] = u"x\U0001F600";
  char out[8] = {};
  // The source is 3 units, "x" and the pair; the output is 1 + 4 = 5 bytes.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, pair, 3, out, sizeof out, nullptr, nullptr), 5);
  EXPECT_EQ(std::string(out, 5), "x\xF0\x9F\x98\x80");
  WCHAR back[4] = {};
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, out, 5, back, 4), 3);
  EXPECT_EQ(std::u16string(back, 3), std::u16string(pair, 3));
  // Both units of a pair must fit.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, out, 5, back, 2), 0);
  EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);

  // A lone surrogate becomes U+FFFD, or fails when asked to.
  const WCHAR lone[] = {u'a', 0xD800, u'b'};
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, out, sizeof out, nullptr, nullptr), 5);
  // One byte for each letter and three for U+FFFD give 5. The literal is split because "b" is a
  // hex digit and would otherwise be read as part of the \xBD escape.
  EXPECT_EQ(std::string(out, 5), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, out, sizeof out, nullptr, nullptr), 0);
  EXPECT_LAST_ERROR(ERROR_NO_UNICODE_TRANSLATION);

  struct Case {
    const char* bytes;
    std::u16string wide;
  };
  // The number of U+FFFD matters. A sequence that is valid so far but cut off gives one for the
  // whole piece (E2 82), while in an ill-formed sequence each byte gives its own: C0 AF gives two,
  // ED A0 80 three and F4 90 80 80 four.
  const Case cases[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\xE2\x82", u"a\uFFFD"},          // cut sequence
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF" "b", u"\uFFFDb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(plat::Utf8ToWide(c.bytes), c.wide);
    int n = static_cast<int>(strlen(c.bytes));
    WCHAR w[8];
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.bytes, n, w, 8), static_cast<int>(c.wide.size()));
    // No terminator is written for a counted source, so the comparison is counted too.
    EXPECT_EQ(std::u16string(w, c.wide.size()), c.wide);
    // No row encodes U+FFFD itself, so finding it in the expected text marks the input as invalid,
    // and the strict flag must then refuse it.
    if (c.wide.find(u'\uFFFD') != std::u16string::npos) {
      EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes, n, w, 8), 0);
    }
  }
  // UTF-8 takes no default character.
  BOOL used;
  // The letter converts without trouble; passing the address of used is enough to make the call
  // fail.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used), 0);
  EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(plat::WideToUtf8(plat::Utf8ToWide("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC")), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
}

TEST(WideStrings, BoundedCopiesTerminate) {
  WCHAR buf[4];
  // The capacity includes the terminator: "abc" needs all 4 units, and "abcd" is cut to "abc" and
  // reported as FALSE.
  EXPECT_TRUE(wcscpy_cap(buf, 4, u"abc"));
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_FALSE(wcscpy_cap(buf, 4, u"abcd"));
  EXPECT_EQ(std::u16string(buf), u"abc");
  buf[0] = u'z';
  // With capacity 0 there is no room even for a terminator, so the buffer must stay untouched; the
  // "z" proves it.
  EXPECT_FALSE(wcscpy_cap(buf, 0, u"a"));
  EXPECT_EQ(buf[0], u'z');

  WCHAR cat[6] = u"ab";
  EXPECT_TRUE(wcscat_cap(cat, 6, u"cd"));
  EXPECT_EQ(std::u16string(cat), u"abcd");
  // "abcdef" would need 7 units of the 6, so only the "e" is added before the terminator.
  EXPECT_FALSE(wcscat_cap(cat, 6, u"ef"));
  EXPECT_EQ(std::u16string(cat), u"abcde");
  WCHAR full[3] = {u'x', u'y', u'z'};  // no terminator within the capacity
  // Nothing can be appended here, but the last unit is overwritten with 0 so that the buffer ends
  // up terminated.
  EXPECT_FALSE(wcscat_cap(full, 3, u"q"));
  EXPECT_EQ(full[2], 0);

  WCHAR n[8];
  lstrcpynW(n, u"hello", 3);
  // The count includes the terminator: 3 copies two letters, and 1, below, leaves an empty string.
  EXPECT_EQ(std::u16string(n), u"he");
  char a[8];
  lstrcpynA(a, "hello", 1);
  EXPECT_STREQ(a, "");
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);

  const WCHAR* path = u"C:\\dir\\file.ext";
  EXPECT_EQ(std::u16string(wcsrchr16(path, u'\\')), u"\\file.ext");
  EXPECT_EQ(std::u16string(wcschr16(path, u'\\')), u"\\dir\\file.ext");
  EXPECT_EQ(wcschr16(path, u'#'), nullptr);
  // Searching for 0 finds the terminator, unlike a missing character, which gives null.
  EXPECT_EQ(wcschr16(path, 0), path + wcslen16(path));
}

TEST(WideStrings, CaseInsensitiveComparison) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int sign;
  };
  // The rows go beyond ASCII: U+00FF has its capital outside Latin-1, at U+0178, and one pair is
  // Cyrillic. A string that is a prefix of the other sorts first.
  const Case cases[] = {
      {u"Laser.PDD", u"LASER.pdd", 0}, {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 0}, {u"\u00FF", u"\u0178", 0},
      {u"\u0161", u"\u0160", 0},       {u"\u0434", u"\u0414", 0},              {u"abc", u"abd", -1},
      {u"abc", u"ab", 1},              {u"", u"a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.a));
    // Reduces a result to -1, 0 or 1, since just the sign is compared: 5 becomes 1 - 0 = 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.sign);
    EXPECT_EQ(sign(wcsicmp16(c.a, c.b)), c.sign);
  }
  // The limit of 7 covers "Printer" and stops before the eighth letters, X and Y, which differ.
  EXPECT_EQ(wcsnicmp16(u"PrinterX", u"printerY", 7), 0);
  EXPECT_NE(lstrcmpW(u"a", u"A"), 0);
  EXPECT_EQ(lstrcmpiA("Quadrell.INI", "QUADRELL.ini"), 0);
  EXPECT_EQ(towupper16(u'\u00E0'), u'\u00C0');
  EXPECT_EQ(towlower16(u'\u0178'), u'\u00FF');
  // Subtracting 0x20, which works for its neighbours, would turn U+00F7 into U+00D7, the
  // multiplication sign.
  EXPECT_EQ(towupper16(u'\u00F7'), u'\u00F7');  // division sign has no case
  EXPECT_EQ(towupper16(u'1'), u'1');
}

// Formats through wsprintfW and returns the text. The arguments go on as variadic ones, so callers
// must pass the type that the conversion expects, hence the casts in the table.
template <typename... Args>
std::u16string Fmt(const WCHAR* fmt, Args... args) {
  // Larger than the 1024 characters at which output stops, so the limit test sees the function's
  // own cut.
  WCHAR buf[1100];
  int n = wsprintfW(buf, fmt, args...);
  EXPECT_EQ(n, static_cast<int>(wcslen16(buf)));
  return std::u16string(buf);
}

TEST(Wsprintf, Conversions) {
  struct Case {
    std::u16string got;
    std::u16string expected;
  };
  // Width counts the sign: %05d of -42 gives "-0042". Precision sets the least number of digits
  // for %d but the most characters for %s. %S takes narrow text through the ANSI code page, so
  // byte 0x80 becomes U+20AC. An unknown conversion prints its letter, and a lone % at the end
  // prints nothing.
  const Case cases[] = {
      {Fmt(u"%d", -42), u"-42"},
      {Fmt(u"%5d|%-5d|", 42, 42), u"   42|42   |"},
      {Fmt(u"%05d", -42), u"-0042"},
      {Fmt(u"%u", 4294967295u), u"4294967295"},
      {Fmt(u"%ld %lu %lx", static_cast<LONG>(-1), static_cast<ULONG>(7), static_cast<ULONG>(0xBEEF)), u"-1 7 beef"},
      {Fmt(u"%x %X %08X", 255u, 255u, 0xABCu), u"ff FF 00000ABC"},
      {Fmt(u"%#x", 26u), u"0x1a"},
      {Fmt(u"%.3d", 7), u"007"},
      {Fmt(u"%c%c", static_cast<int>(u'\u00E9'), static_cast<int>(u'x')), u"\u00E9x"},
      {Fmt(u"%s=%S", u"wide", "narrow"), u"wide=narrow"},
      {Fmt(u"[%6s][%-4s][%.2s]", u"ab", u"cd", u"efgh"), u"[    ab][cd  ][ef]"},
      {Fmt(u"%S", "\x80"), u"\u20AC"},
      {Fmt(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)"},
      {Fmt(u"100%%"), u"100%"},
      {Fmt(u"%d%%%s", 5, u"!"), u"5%!"},
      {Fmt(u"%q"), u"q"},
      {Fmt(u"trailing %"), u"trailing "},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::WideToUtf8(c.got), plat::WideToUtf8(c.expected));
}

TEST(Wsprintf, OutputStopsAt1024Characters) {
  std::u16string big(2000, u'x');
  std::u16string got = Fmt(u"%s", big.c_str());
  // The limit of 1024 includes the terminator, which leaves 1023 characters of text.
  EXPECT_EQ(got.size(), 1023u);
}

}  // namespace
