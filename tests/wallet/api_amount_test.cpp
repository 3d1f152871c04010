// The amount conversion of send, deposit_start and withdraw, and the white
// space trimming it shares with the recipient.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "amount.h"
#include "chain/json.h"
#include "white_space.h"

namespace wallet {
namespace {

using chain::Json;
using chain::JsonArray;
using chain::JsonObject;

// Infinity compares equal to itself, so the accepted-text table below can check the infinity words
// and overflowing numerals with EXPECT_EQ like any finite value.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One accepted spelling and the exact double it must give. The value is checked with == and then
// by sign bit, so the sign of zero counts too.
struct TextCase {
  const char* text;
  double expected;
};

class AmountTextAccepted : public ::testing::TestWithParam<TextCase> {};

// The sign-bit check is needed because -0.0 == 0.0. Without it, "-0" and "-1e-400" would pass even
// if the parser dropped the minus sign.
TEST_P(AmountTextAccepted, GivesTheSpelledNumber) {
  const TextCase& c = GetParam();
  std::optional<double> got = parse_amount_text(c.text);
  ASSERT_TRUE(got.has_value()) << c.text;
  EXPECT_EQ(*got, c.expected) << c.text;
  EXPECT_EQ(std::signbit(*got), std::signbit(c.expected)) << c.text;
}

// The table pins down the parts of the grammar one case at a time: surrounding space, including
// Unicode spaces, exponent forms, and a leading dot or trailing dot. It also covers single
// underscores between digits and the infinity words. Mantissa and exponent are combined before
// rounding: "1000000000000000000000e-330" is 1e21 times 1e-330, which gives the subnormal 1e-309.
// "0.0000000001e318" is 1e-10 times 1e318, which gives 1e308 and stays finite although 1e318 alone
// would overflow. One digit past the largest double rounds to infinity.
INSTANTIATE_TEST_SUITE_P(
    Grammar, AmountTextAccepted,
    ::testing::Values(TextCase{"5", 5.0}, TextCase{"2.5", 2.5}, TextCase{"  2.5  ", 2.5},
                      TextCase{"\t\n2.5\r\f\v", 2.5}, TextCase{"1e3", 1000.0},
                      TextCase{"1E3", 1000.0}, TextCase{"1e+3", 1000.0}, TextCase{"25e-1", 2.5},
                      TextCase{"+7", 7.0}, TextCase{"-7", -7.0}, TextCase{"5.", 5.0},
                      TextCase{".5", 0.5}, TextCase{"-.5", -0.5}, TextCase{"5.e1", 50.0},
                      TextCase{".5e1", 5.0}, TextCase{"0.1", 0.1}, TextCase{"007", 7.0},
                      TextCase{"1_000", 1000.0}, TextCase{"1_000.000_1", 1000.0001},
                      TextCase{"1e1_0", 1e10}, TextCase{"-0", -0.0}, TextCase{"0.0", 0.0},
                      // non-breaking space, em space and ideographic space around it
                      TextCase{"\xC2\xA0"
                               "3\xE2\x80\x83",
                               3.0},
                      TextCase{"\xE3\x80\x80"
                               "3",
                               3.0},
                      TextCase{"inf", kInf}, TextCase{"INF", kInf}, TextCase{"+Infinity", kInf},
                      TextCase{"-iNfInItY", -kInf}, TextCase{" -inf ", -kInf},
                      // beyond the range of double: infinity or zero of the sign
                      TextCase{"1e400", kInf}, TextCase{"-1e400", -kInf}, TextCase{"1e-400", 0.0},
                      TextCase{"-1e-400", -0.0}, TextCase{"1e99999999999999999999999", kInf},
                      TextCase{"0.000001e-99999999999999999999", 0.0},
                      TextCase{"1000000000000000000000e-330", 1e-309},
                      TextCase{"0.0000000001e318", 1e308}, TextCase{"0e99999999999999", 0.0},
                      TextCase{"4.9e-324", 4.9e-324},
                      TextCase{"1.7976931348623157e308", 1.7976931348623157e308},
                      TextCase{"1.7976931348623159e308", kInf}));

// Each refused spelling breaks one rule. Underscores are allowed only singly and only between
// digits, and never beside a dot or an exponent mark. Inner spaces, hex, suffixes, decimal commas
// and truncated infinity words are refused. Only ASCII digits count.
class AmountTextRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(AmountTextRefused, SpellsNoNumber) {
  EXPECT_FALSE(parse_amount_text(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Grammar, AmountTextRefused,
                         ::testing::Values("", "   ", ".", "-", "+", "e3", ".e3", "1e", "1e+",
                                           "1.2.3", "1..2", "--1", "+-1", "- 1", "1 000", "1_",
                                           "_1", "1__0", "1_.5", "1._5", "1e_5", "1e5_", "0x10",
                                           "1f", "5 apples", "infinit", "infinityy", "in f", "nan1",
                                           "nanq", "1,5",
                                           "\xD9\xA3"));  // an Arabic-Indic digit

// NaN is kept out of the table because NaN never equals itself, so it is checked with isnan
// instead.
TEST(AmountText, NanWordsInAnyCaseAndSign) {
  for (const char* t : {"nan", "NaN", "NAN", "+nan", "-nan", " nan "}) {
    std::optional<double> got = parse_amount_text(t);
    ASSERT_TRUE(got.has_value()) << t;
    EXPECT_TRUE(std::isnan(*got)) << t;
  }
}

// The string is built with an explicit length of 3 so that the nul stays inside it. Built from a
// plain char pointer, the text would end at the nul and read as "1".
TEST(AmountText, EmbeddedNulIsRefused) {
  EXPECT_FALSE(parse_amount_text(std::string("1\0"
                                             "2",
                                             3))
                   .has_value());
}

// 5000 digits must round to the nearest double, the same one the 17-digit literal names, rather
// than being cut short or refused. 400 nines is about 1e400, which overflows to infinity.
TEST(AmountText, VeryLongNumeralsAreExact) {
  std::string digits(5000, '1');
  EXPECT_EQ(parse_amount_text("0." + digits), 0.11111111111111111);
  EXPECT_EQ(parse_amount_text(std::string(400, '9')), kInf);
}

TEST(ConvertAmount, ByKind) {
  // 9007199254740993 is 2^53 + 1. It lies halfway between two doubles, so it rounds to the even
  // one, 2^53 = 9007199254740992, as the table expects.
  Json big_int(int64_t{9007199254740993});  // not exactly a double
  struct Case {
    Json value;
    std::optional<double> expected;
  } cases[] = {
      {Json(5), 5.0},
      {Json(-1), -1.0},
      {Json(0), 0.0},
      {Json(2.5), 2.5},
      {Json(true), 1.0},
      {Json(false), 0.0},
      {Json("1e3"), 1000.0},
      {Json(" 2.5 "), 2.5},
      {big_int, 9007199254740992.0},
      {Json(), std::nullopt},
      {Json("abc"), std::nullopt},
      {Json(""), std::nullopt},
      {Json(JsonArray{Json(1)}), std::nullopt},
      {Json(JsonObject{{"amount", 1}}), std::nullopt},
  };
  // Numbers convert as they are, true and false give 1 and 0, and strings go through the trimmed
  // text grammar. Null, arrays, objects and a null pointer give no amount.
  for (const Case& c : cases) {
    EXPECT_EQ(convert_amount(&c.value), c.expected);
  }
  EXPECT_EQ(convert_amount(nullptr), std::nullopt);
}

struct TrimCase {
  const char* in;
  const char* out;
};

// Only the two ends are trimmed, as " a b " shows. The ASCII separators 0x1C to 0x1F count as
// white space, but U+200B does not. Malformed, truncated or overlong UTF-8 at an end is left in
// place rather than trimmed.
TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  TrimCase cases[] = {
      {"", ""},
      {"   ", ""},
      {" a b ", "a b"},
      {"\t\r\n\v\fabc\x1c\x1d\x1e\x1f", "abc"},
      {"\xC2\x85x\xC2\xA0", "x"},                      // U+0085, U+00A0
      {"\xE2\x80\x80x\xE2\x80\x8A", "x"},              // U+2000, U+200A
      {"\xE2\x80\xA8\xE2\x80\xA9x\xE3\x80\x80", "x"},  // U+2028, U+2029, U+3000
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},              // U+200B is no white space
      {"\xC2x", "\xC2x"},                              // broken UTF-8 stays
      {"x\xE2\x80", "x\xE2\x80"},                      // truncated sequence stays
      {"\xE0\x81\xA0x", "\xE0\x81\xA0x"},              // overlong form is no space
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(trim_space(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace wallet
