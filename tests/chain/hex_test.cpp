// Hex texts: the written form and every rule of the read form.
#include "chain/hex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chain {
namespace {

using Bytes = std::vector<uint8_t>;

// Each case sits where the two hex digits of a byte differ, so 0x0f against 0x10 shows which half
// is written first. A null pointer with zero length is accepted and gives the empty text.
TEST(HexTest, WritesLowerCaseTwoDigitsPerByteHighHalfFirst) {
  const uint8_t bytes[] = {0x00, 0x01, 0x0f, 0x10, 0xab, 0xcd, 0xef, 0xff};
  EXPECT_EQ(to_hex(bytes, sizeof bytes), "00010f10abcdefff");
  EXPECT_EQ(to_hex(nullptr, 0), "");
}

// One row of the parameterised table: a test name, the text given to read_hex, and the bytes it
// should yield, with nullopt meaning the text must be refused.
struct ReadCase {
  const char* name;
  std::string text;
  std::optional<Bytes> expected;  // nullopt: malformed
};

class ReadHexTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadHexTest, ReadsByTheReadForm) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(read_hex(c.text), c.expected);

  // read_hex_exact agrees whenever the length matches, and refuses a
  // length one byte off either way.
  if (c.expected) {
    // The vector is one byte longer than the expected bytes, giving room for the later call that
    // asks for one byte more than the text holds.
    std::vector<uint8_t> out(c.expected->size() + 1);
    EXPECT_TRUE(read_hex_exact(c.text, out.data(), c.expected->size()));
    out.pop_back();
    EXPECT_EQ(out, *c.expected);
    EXPECT_FALSE(read_hex_exact(c.text, out.data(), c.expected->size() + 1));
    // For an empty expected result, size() - 1 would wrap to the largest size_t, so the shorter
    // length is tried only when there is at least one byte.
    if (!c.expected->empty()) {
      EXPECT_FALSE(read_hex_exact(c.text, out.data(), c.expected->size() - 1));
    }
  } else {
    // A malformed text must be refused whatever length is asked for, from zero up to 32 bytes. The
    // 64-byte buffer is large enough for every n tried.
    uint8_t out[64];
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{32}}) {
      EXPECT_FALSE(read_hex_exact(c.text, out, n)) << n;
    }
  }
}

// Each row becomes one test instance named by its first field. The rows show the read rules: the
// six ASCII spaces (space, tab, LF, VT, FF, CR) may stand around or between pairs but never inside
// one. Digits may be of either case. Any prefix, separator, sign, NUL, other control byte or
// non-ASCII byte is refused, as is an odd digit count.
const ReadCase kReadCases[] = {
    {"Empty", "", Bytes{}},
    {"WhiteSpaceOnly", " \t\n\v\f\r", Bytes{}},
    {"LowerCase", "00ff7a", Bytes{0x00, 0xff, 0x7a}},
    {"UpperCase", "00FF7A", Bytes{0x00, 0xff, 0x7a}},
    {"MixedCaseWithinPair", "aBcD", Bytes{0xab, 0xcd}},
    {"AllDigits", "0123456789abcdefABCDEF",
     Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xab, 0xcd, 0xef}},
    {"SpaceBetweenPairs", "de ad\tbe\nef", Bytes{0xde, 0xad, 0xbe, 0xef}},
    {"EverySpaceKindAround", " \t\n\v\f\rab\r\f\v\n\t ", Bytes{0xab}},
    {"RunsOfSpace", "01    02\n\n\n03", Bytes{0x01, 0x02, 0x03}},
    {"FinalLineFeed", "abcd\n", Bytes{0xab, 0xcd}},
    {"SpaceInsidePair", "a b", std::nullopt},
    {"LineFeedInsidePair", "ab\ncd e", std::nullopt},
    {"OddDigitCount", "abc", std::nullopt},
    {"SingleDigit", "a", std::nullopt},
    {"LoneDigitAfterSpace", "ab c", std::nullopt},
    {"NonHexLetter", "0g", std::nullopt},
    {"Prefix", "0xab", std::nullopt},
    {"Separator", "ab:cd", std::nullopt},
    {"Minus", "-1", std::nullopt},
    {"NulByte", std::string("ab\0cd", 5), std::nullopt},
    {"NonAsciiUtf8", "ab\xc3\xa9", std::nullopt},
    {"NonAsciiByteAfterDigit", "a\xff", std::nullopt},
    {"NoBreakSpace",
     "ab\xc2\xa0"
     "cd",
     std::nullopt},
    {"OtherControlChar",
     "ab\x1c"
     "cd",
     std::nullopt},
};

// The name callback turns each row's name into the instance suffix, which gtest requires to be
// unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadHexTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// All 256 byte values give a 512-digit text. Reading it back exactly into 256 bytes must restore
// every value, so writing and reading agree on digit case and half order.
TEST(HexTest, RoundTripsEveryByteValue) {
  std::array<uint8_t, 256> all;
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  const std::string text = to_hex(all.data(), all.size());
  std::array<uint8_t, 256> back{};
  ASSERT_TRUE(read_hex_exact(text, back.data(), back.size()));
  EXPECT_EQ(back, all);
}

// With n zero the buffer pointer is not needed. Empty or space-only text succeeds, but any digit
// pair means the text holds more than zero bytes and is refused.
TEST(HexTest, ExactReadOfZeroBytesNeedsNoBuffer) {
  EXPECT_TRUE(read_hex_exact("", nullptr, 0));
  EXPECT_TRUE(read_hex_exact("  \n", nullptr, 0));
  EXPECT_FALSE(read_hex_exact("00", nullptr, 0));
}

}  // namespace
}  // namespace chain
