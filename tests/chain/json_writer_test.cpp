// Writing values: the floating-point form, the escapes, ordinary JSON.
#include "chain/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "chain/canonical.h"

namespace chain {
namespace {

// Writes into a fresh string each time, so every case compares the whole text of one append_float
// call and nothing left over from an earlier one.
std::string float_text(double d) {
  std::string out;
  append_float(d, out);
  return out;
}

// Same for append_quoted. The result includes both quote marks, which is why one printable
// character quotes to three bytes further down.
std::string quote_text(std::string_view text) {
  std::string out;
  append_quoted(text, out);
  return out;
}

// The table pins two notations. The fixed form always has a digit after the point, so 5.0 gives
// "5.0". The exponent form, with at least two exponent digits and a sign, is used once the decimal
// exponent is -5 or lower, or 16 or higher. So 0.0001 stays fixed while 0.00001 gives "1e-05", and
// 9999999999999998.0 stays fixed while 1e16 gives "1e+16". NaN of either sign writes "NaN", and
// infinities keep their sign.
TEST(AppendFloatTest, WritesTheShortestDigitsInTheFixedNotation) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  // Digits are the shortest that read back to the same double. At 2^50 neighbouring doubles are
  // 0.25 apart, so 2^50+0.25 needs only ".2", since 0.2 is nearer to 0.25 than to 0 or 0.5.
  // Likewise 2^50+0.75 gives ".8".
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5.0, "5.0"},
      {100.0, "100.0"},
      {1200.0, "1200.0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {0.00015, "0.00015"},
      {0.00001, "1e-05"},
      {0.000015, "1.5e-05"},
      {1e15, "1000000000000000.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {1234567890123456.7, "1234567890123456.8"},
      {std::ldexp(1.0, 50) + 0.25, "1125899906842624.2"},
      {std::ldexp(1.0, 50) + 0.75, "1125899906842624.8"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {12345678901234567.0, "1.2345678901234568e+16"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {1734180000.25, "1734180000.25"},
      // Around the switches between the notations (E = -5/-4 and 15/16).
      {0.00012345, "0.00012345"},
      {0.000099999, "9.9999e-05"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456789012345.6, "123456789012345.6"},
      {-1.25e-7, "-1.25e-07"},
      {1e-100, "1e-100"},
      {2.5e-310, "2.5e-310"},
      {1e21, "1e+21"},
      {-42.0, "-42.0"},
      {0.5, "0.5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  // SCOPED_TRACE labels each failure with the expected text, so a failing row can be found in the
  // table without an index.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(float_text(c.value), c.text);
  }
}

TEST(AppendQuotedTest, EscapesByCodePoint) {
  struct Case {
    std::string text;
    const char* written;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text / with slash ~", R"("plain text / with slash ~")"},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"\x7F", R"("\u007f")"},
      {"\xC2\x80", R"("\u0080")"},
      {"\xC3\xA9", R"("\u00e9")"},
      {"\xE2\x82\xAC", R"("\u20ac")"},
      {"\xE2\x80\xA8", R"("\u2028")"},
      {"\xEF\xBF\xBF", R"("\uffff")"},
      {"\xF0\x90\x80\x80", R"("\ud800\udc00")"},
      {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
      {"\xF4\x8F\xBF\xBF", R"("\udbff\udfff")"},
      // Lone surrogates, held as generalised UTF-8.
      {"\xED\xA0\x80", R"("\ud800")"},
      {"a\xED\xBF\xBFz", R"("a\udfffz")"},
      // Bytes that begin no well-formed sequence.
      {"\x80", R"("\ufffd")"},
      {"a\xC3", R"("a\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"long run of plain text before an escape\n and after it",
       R"("long run of plain text before an escape\n and after it")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(quote_text(c.text), c.written);
  }
  // Every control character and DEL: short escape or \u00XX, never raw.
  for (int c = 0; c < 0x80; ++c) {
    const std::string w = quote_text(std::string(1, static_cast<char>(c)));
    // Printable ASCII other than quote and backslash is copied as is, giving three bytes in all.
    // Every other byte below 0x80, DEL included, must start with a backslash right after the
    // opening quote.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      EXPECT_EQ(w.size(), 3u) << c;
    } else {
      EXPECT_EQ(w[1], '\\') << c;
    }
  }
}

// Members stay in insertion order ("z" before "a"), with no space after ':' or ','. The integer 1
// has no fraction while the float 2.0 keeps ".0", and the most negative int64 is written in full.
TEST(WriteJsonTest, KeepsMemberOrderAndCompactSeparators) {
  const Json v(JsonObject{{"z", 1},
                          {"a", JsonArray{2.0, nullptr, true, false, "t\xC3\xA9"}},
                          {"m", JsonObject{}},
                          {"e", JsonArray{}},
                          {"n", -9223372036854775807LL - 1}});
  EXPECT_EQ(
      write_json(v),
      R"({"z":1,"a":[2.0,null,true,false,"t\u00e9"],"m":{},"e":[],"n":-9223372036854775808})");
  // write_json_append adds to the end of the string instead of replacing it, so the prefix must
  // survive.
  std::string out = "prefix ";
  write_json_append(Json(5), out);
  EXPECT_EQ(out, "prefix 5");
}

// For these numbers the plain writer, canonical_json and append_float all agree. Only the kind of
// the value separates "5" from "5.0".
TEST(WriteJsonTest, WritesNumbersAsTheCanonicalFormDoes) {
  for (double d : {0.0, -0.0, 5.0, 0.1, 1e-5, 1e16, 5e-324, 1734180000.25,
                   std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(write_json(Json(d)), canonical_json(Json(d)));
    EXPECT_EQ(write_json(Json(d)), float_text(d));
  }
  EXPECT_EQ(write_json(Json(5)), "5");
  EXPECT_EQ(write_json(Json(5.0)), "5.0");
}

TEST(WriteJsonTest, StandardFormRefusesNonFiniteNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Json& bad :
       {Json(nan), Json(-inf), Json(JsonArray{1, JsonObject{{"x", JsonArray{inf}}}})}) {
    EXPECT_FALSE(write_standard_json(bad).has_value());
  }
  const Json good(JsonObject{{"a", JsonArray{1.5, -0.0, 1e308}}});
  ASSERT_TRUE(write_standard_json(good).has_value());
  EXPECT_EQ(*write_standard_json(good), write_json(good));
  EXPECT_EQ(*write_standard_json(good), R"({"a":[1.5,-0.0,1e+308]})");
}

}  // namespace
}  // namespace chain
