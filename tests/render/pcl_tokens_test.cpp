// The test tokenizer: readable tokens for well-formed streams, an error (never a skipped
// token) for every malformed one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/pcl_tokens.h"

using pcltok::Joined;
using pcltok::Mode;
using pcltok::Tokenize;
using testing::ElementsAre;

namespace {

// Being a std::string lets E + "..." concatenate, and keeping the escape in a separate literal
// stops a following hex digit from joining it: "\x1BE" would be one escape, not ESC and E.
const std::string E = "\x1B";

struct Case {
  const char* name;
  // A std::string, since payloads may hold zero bytes: raster_row carries twelve of them.
  std::string bytes;
  // The mode at the first byte only; the stream can switch it, as the hpgl case does with ESC%0B
  // and back with ESC%0A.
  Mode mode;
  const char* tokens;
};

// Found by argument-dependent lookup, so it has to stay in the namespace of Case; failures then
// show the name instead of a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WellFormed : public testing::TestWithParam<Case> {};

TEST_P(WellFormed, ReadsTheTokens) {
  const Case& c = GetParam();
  EXPECT_EQ(Joined(c.bytes, c.mode), c.tokens);
}

// In the encoded case 0xBF is 191 + 0, a last digit of 0. 0xC1 gives 2, an even number and so +1;
// 0xC2 gives 3, odd and so -1. 0x47 is 63 + 8, a digit with more to come, and 0xC2 adds 3 * 64:
// 200, halved to 100. In own_terminator, DT# makes the ETX inside the label plain text until DT;
// restores it. The names become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Streams, WellFormed,
    testing::Values(
        Case{"paper", E + "&l26A" + E + "*r1A" + E + "*rC", Mode::Pcl, "ESC&l26A ESC*r1A ESC*rC"},
        Case{"combined", E + "*v255a0b0c0I", Mode::Pcl, "ESC*v255a0b0c0I"},
        Case{"raster_row", E + "*b12W" + std::string(12, '\0'), Mode::Pcl, "ESC*b12W[12 bytes]"},
        Case{"compression_then_row", E + "*b2m3W" + "abc", Mode::Pcl, "ESC*b2m3W[3 bytes]"},
        Case{"signed_and_decimal", E + "*p-30X" + E + "*p+5Y" + E + "(s10.50H", Mode::Pcl,
             "ESC*p-30X ESC*p+5Y ESC(s10.50H"},
        Case{"symbol_set_without_group", E + "(19U" + E + "(12X", Mode::Pcl, "ESC(19U ESC(12X"},
        Case{"two_character", E + "E" + E + "9", Mode::Pcl, "ESCE ESC9"},
        Case{"text_and_controls", "Hi \"x\"\r\n\x0C", Mode::Pcl, "\"Hi \\x22x\\x22\" CR LF FF"},
        Case{"hpgl", E + "%0BSP1LA1,1PW.084IW;" + E + "%0A", Mode::Pcl, "ESC%0B SP1 LA1,1 PW.084 IW; ESC%0A"},
        Case{"hpgl_comment", "CO\"DrvBitBlt\"PC1,255,0,0SP1", Mode::Hpgl, "CO\"DrvBitBlt\" PC1,255,0,0 SP1"},
        Case{"encoded", std::string("PE<=\xBF\xBF;PE\xC1\xC2\x47\xC2;"), Mode::Hpgl, "PE<=0,0; PE1,-1,100;"},
        Case{"label", std::string("LBabc\x03;"), Mode::Hpgl, "LBabc<ETX>;"},
        Case{"terminator", std::string("LO21DT\x03,1PP1"), Mode::Hpgl, "LO21 DT\\x03,1 PP1"},
        Case{"own_terminator", std::string("DT#LBab\x03" "c#;DT;LBd\x03"), Mode::Hpgl, "DT# LBab\\x03c#; DT; LBd<ETX>"},
        Case{"pjl", E + "%-12345X@PJL JOB\r\n@PJL SET COPIES=2\n@PJL ENTER LANGUAGE=PCL\r\n" + E + "E" + E +
                        "%-12345X",
             Mode::Pcl, "UEL @PJL JOB @PJL SET COPIES=2 @PJL ENTER LANGUAGE=PCL ESCE UEL"},
        Case{"pjl_only_after_uel", "@PJL", Mode::Pcl, "\"@PJL\""}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The first sequence takes 7 bytes and its block 3, so the next token starts at offset 10.
TEST(Tokens, KeepTheDataBlockAndOffsets) {
  std::string s = E + "*c1g3W" + "xyz" + E + "*rC";
  pcltok::Result r = Tokenize(s);
  ASSERT_TRUE(r.ok()) << r.error;
  // Asserted, not expected, because the lines below index both tokens.
  ASSERT_EQ(r.tokens.size(), 2u);
  EXPECT_EQ(r.tokens[0].data, "xyz");
  EXPECT_EQ(r.tokens[1].offset, 10u);
  EXPECT_EQ(r.tokens[0].kind, pcltok::Kind::Escape);
}

struct Bad {
  const char* name;
  std::string bytes;
  Mode mode;
  // Where the error is reported: the start of a token that is cut off or has a bad count, but the
  // offending byte itself when one is wrong inside it. "ESC&l2!" gives 4, the position of the
  // exclamation mark.
  size_t offset;
};

void PrintTo(const Bad& b, std::ostream* os) { *os << b.name; }

class Malformed : public testing::TestWithParam<Bad> {};

// Checks the position as well as the failure, so an input rejected for a different reason
// elsewhere in the stream does not pass.
TEST_P(Malformed, IsAnError) {
  const Bad& b = GetParam();
  pcltok::Result r = Tokenize(b.bytes, b.mode);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.errorOffset, b.offset) << r.error;
  // The readable form ends in the error, so a sequence comparison cannot pass.
  EXPECT_THAT(pcltok::Texts(b.bytes, b.mode).back(), testing::StartsWith("<error: "));
}

// short_data announces 12 bytes and brings 11; huge_count is too large for 64 bits.
// pjl_without_line_end reports 9 because the UEL before it is 9 bytes long and valid.
INSTANTIATE_TEST_SUITE_P(
    Streams, Malformed,
    testing::Values(Bad{"escape_at_end", "ab" + E, Mode::Pcl, 2},
                    Bad{"unterminated_parameter", E + "&l26", Mode::Pcl, 0},
                    Bad{"unterminated_combination", E + "*b2m", Mode::Pcl, 0},
                    Bad{"short_data", E + "*b12W" + std::string(11, 'x'), Mode::Pcl, 0},
                    Bad{"data_without_count", E + "*bW", Mode::Pcl, 0},
                    Bad{"huge_count", E + "*b99999999999999999999999W", Mode::Pcl, 0},
                    Bad{"negative_count", E + "*b-1W", Mode::Pcl, 0},
                    Bad{"unknown_two_character", "x" + E + "Q", Mode::Pcl, 1},
                    Bad{"unknown_form", E + "\x01", Mode::Pcl, 0},
                    Bad{"no_group", E + "&1A", Mode::Pcl, 0},
                    Bad{"bad_percent", E + "%1X", Mode::Pcl, 0},
                    Bad{"bad_parameter_char", E + "&l2!", Mode::Pcl, 4},
                    Bad{"stray_control", std::string("a\x01"), Mode::Pcl, 1},
                    Bad{"pjl_without_line_end", E + "%-12345X@PJL SET A=1", Mode::Pcl, 9},
                    Bad{"one_letter_mnemonic", "S1", Mode::Hpgl, 0},
                    Bad{"stray_hpgl_byte", "SP1 SP2", Mode::Hpgl, 3},
                    Bad{"open_comment", "CO\"abc", Mode::Hpgl, 0},
                    Bad{"open_label", "LBabc", Mode::Hpgl, 0},
                    Bad{"terminator_mode", "DT#,2", Mode::Hpgl, 4},
                    Bad{"terminator_esc", "DT\x1b", Mode::Hpgl, 2},
                    Bad{"terminator_cut_off", "SP1DT\x01,", Mode::Hpgl, 3},
                    Bad{"open_pe", std::string("PE<=\xBF"), Mode::Hpgl, 0},
                    Bad{"bad_pe_digit", std::string("PE\x80;"), Mode::Hpgl, 2}),
    [](const testing::TestParamInfo<Bad>& i) { return std::string(i.param.name); });

// The lowest bit of a decoded value is its sign, so 2 reads as 1, and 8 + 6 * 32 = 200 reads as
// 100. The 7 has to come before the numbers it applies to.
TEST(Tokens, SevenBitEncodedNumbers) {
  // In 7-bit mode the digits are base 32: 95 + v is the last digit.
  EXPECT_EQ(Joined(std::string("PE7") + char(95 + 2) + char(63 + 8) + char(95 + 6) + ";", Mode::Hpgl),
            "PE71,100;");
}

}  // namespace
