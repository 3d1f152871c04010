// Reading version texts as integer lists and ordering them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "version_order.h"

namespace wallet {
namespace {

// An expected part holds its digits as text plus a sign flag, so values far beyond 64 bits compare
// exactly.
VersionPart P(const char* digits, bool negative = false) { return VersionPart{negative, digits}; }

// Each dot starts a new part. A piece reads as its integer once outer whitespace (Unicode spaces
// too), one sign and single underscores between digits are accepted. Anything else, empty pieces
// included, reads as 0. Leading zeros are dropped and -0 reads as 0.
TEST(Parts, SplitsAtEveryDotAndReadsEachPiece) {
  struct Case {
    const char* text;
    std::vector<VersionPart> parts;
  } cases[] = {
      {"1.1.1", {P("1"), P("1"), P("1")}},
      {"", {P("0")}},
      {".", {P("0"), P("0")}},
      {"1..2.", {P("1"), P("0"), P("2"), P("0")}},
      {"beta", {P("0")}},
      {"2.0-beta", {P("2"), P("0")}},
      {" 3 . +4 .-5", {P("3"), P("4"), P("5", true)}},
      {"1_000.2", {P("1000"), P("2")}},
      {"007.-0", {P("7"), P("0")}},
      {"1__0.1_.+_1.- 1.1 2", {P("0"), P("0"), P("0"), P("0"), P("0")}},
      {"\xC2\xA0"
       "9\xE3\x80\x80",
       {P("9")}},
      {"123456789012345678901234567890", {P("123456789012345678901234567890")}},
      {"\xD9\xA3", {P("0")}},  // Arabic-Indic digit three: not a decimal digit here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parts(c.text), c.parts) << c.text;
  }
}

// Lists compare part by part, and when one is a prefix of the other the longer one is greater. So
// 1.1.1. (a trailing 0) beats 1.1.1 while 1.1 does not. "" and "0" both read as [0] and are equal.
TEST(VersionGt, OrdersListsLexicographically) {
  struct Case {
    const char* a;
    const char* b;
    bool greater;
  } cases[] = {
      {"1.1.2", "1.1.1", true},
      {"1.10", "1.9", true},
      {"1.2", "1.1.1", true},
      {"1.1.1.0", "1.1.1", true},
      {"1.1", "1.1.1", false},
      {"1.1.1", "1.1.1", false},
      {"beta", "1.1.1", false},
      {"2.0-beta", "1.1.1", true},
      {"2", "1.1.1", true},
      {"", "0", false},
      {"0", "", false},
      {"-1", "0", false},
      {"0", "-1", true},
      {"-1", "-2", true},
      {"-10", "-9", false},
      {"99999999999999999999999", "99999999999999999999998", true},
      {"99999999999999999999999", "1", true},
      {"-99999999999999999999999", "1", false},
      {"-99999999999999999999999", "-99999999999999999999998", false},
      {"1.1.1", "1.1.1.", false},
      {"1.1.1.", "1.1.1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_version_gt(c.a, c.b), c.greater) << c.a << " > " << c.b;
  }
}

}  // namespace
}  // namespace wallet
