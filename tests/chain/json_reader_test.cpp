// Reading JSON text: kinds, numbers, strings, repeated keys, nesting, errors.
#include "chain/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace chain {
namespace {

using ::testing::HasSubstr;

// Reads text that must parse. On failure it records a non-fatal failure showing the text and the
// error, then returns a null Json so the caller's own checks still run and fail.
Json read_ok(std::string_view text) {
  JsonReadResult r = read_json(text);
  EXPECT_TRUE(r.ok()) << "text: " << text << " error: " << r.error;
  return r.ok() ? *r.value : Json();
}

// Raw IEEE-754 bit pattern of a double, copied with memcpy. Comparing bits tells -0.0 from 0.0,
// which == cannot.
uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The reader keeps the integer/float split: "5" gives Json(5) and "5.0" gives Json(5.0), and the
// two are unequal under ==. The last case shows that space, tab, CR and LF are skipped around
// every token and inside nested containers.
TEST(JsonReaderTest, KindsOfScalars) {
  EXPECT_TRUE(read_ok("null").is_null());
  EXPECT_TRUE(identical(read_ok("true"), Json(true)));
  EXPECT_TRUE(identical(read_ok("false"), Json(false)));
  EXPECT_TRUE(identical(read_ok("5"), Json(5)));
  EXPECT_TRUE(identical(read_ok("5.0"), Json(5.0)));
  EXPECT_FALSE(read_ok("5") == read_ok("5.0"));
  EXPECT_TRUE(identical(read_ok("\"5\""), Json("5")));
  EXPECT_TRUE(identical(read_ok(" \t\r\n[ 1 , {\"a\" : [ ] } ]\n "),
                        Json(JsonArray{1, JsonObject{{"a", JsonArray{}}}})));
}

// A number with no point or exponent is an integer, so "-0" is integer zero and 2^53 + 1 is kept
// exactly, where a double would lose it. A point or exponent makes a float. Exponents beyond the
// range give infinity or zero with the sign kept. The bare NaN, Infinity and -Infinity literals
// are read as floats.
TEST(JsonReaderTest, NumbersKeepTheirKindAndExactValue) {
  struct Case {
    const char* text;
    bool is_int;
    int64_t int_value;
    uint64_t float_bits;
  };
  const Case cases[] = {
      {"0", true, 0, 0},
      {"-0", true, 0, 0},
      {"-12", true, -12, 0},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max(), 0},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min(), 0},
      {"9007199254740993", true, 9007199254740993, 0},
      {"0.0", false, 0, bits(0.0)},
      {"-0.0", false, 0, bits(-0.0)},
      {"-0e0", false, 0, bits(-0.0)},
      {"1e5", false, 0, bits(100000.0)},
      {"1E+2", false, 0, bits(100.0)},
      {"2.5e-3", false, 0, bits(0.0025)},
      {"0.1", false, 0, bits(0.1)},
      {"1734180000.25", false, 0, bits(1734180000.25)},
      // Halfway between 2^53 and 2^53 + 2: ties to even.
      {"9007199254740993.0", false, 0, bits(9007199254740992.0)},
      // Exactly halfway between 1 and the next double, then just above it.
      {"1.00000000000000011102230246251565404236316680908203125", false, 0, bits(1.0)},
      {"1.00000000000000011102230246251565404236316680908203126", false, 0,
       bits(std::nextafter(1.0, 2.0))},
      {"1.7976931348623157e308", false, 0, bits(std::numeric_limits<double>::max())},
      {"1.7976931348623158e308", false, 0, bits(std::numeric_limits<double>::max())},
      {"2.2250738585072014e-308", false, 0, bits(std::numeric_limits<double>::min())},
      {"1e-310", false, 0, bits(1e-310)},
      {"-1e-310", false, 0, bits(-1e-310)},
      {"5e-324", false, 0, bits(std::numeric_limits<double>::denorm_min())},
      {"3e-324", false, 0, bits(std::numeric_limits<double>::denorm_min())},
      {"2.4703282292062328e-324", false, 0, bits(std::numeric_limits<double>::denorm_min())},
      // Too large: infinity of the sign; too small: zero of the sign.
      {"1.7976931348623159e308", false, 0, bits(std::numeric_limits<double>::infinity())},
      {"1e400", false, 0, bits(std::numeric_limits<double>::infinity())},
      {"-1e400", false, 0, bits(-std::numeric_limits<double>::infinity())},
      {"123456.789e99999999999999999999", false, 0, bits(std::numeric_limits<double>::infinity())},
      {"1e-400", false, 0, bits(0.0)},
      {"-1e-400", false, 0, bits(-0.0)},
      {"2.4703282292062327e-324", false, 0, bits(0.0)},
      {"-0.000001e-99999999999999999999", false, 0, bits(-0.0)},
      {"0e99999999999999999999", false, 0, bits(0.0)},
      {"NaN", false, 0, bits(std::numeric_limits<double>::quiet_NaN())},
      {"Infinity", false, 0, bits(std::numeric_limits<double>::infinity())},
      {"-Infinity", false, 0, bits(-std::numeric_limits<double>::infinity())},
  };
  // NaN bit patterns are not compared. A NaN result is accepted only for the "NaN" row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Json v = read_ok(c.text);
    if (c.is_int) {
      ASSERT_TRUE(v.is_int());
      EXPECT_EQ(v.as_int(), c.int_value);
    } else {
      ASSERT_TRUE(v.is_float());
      if (std::isnan(v.as_float())) {
        EXPECT_EQ(std::strcmp(c.text, "NaN"), 0);
      } else {
        EXPECT_EQ(bits(v.as_float()), c.float_bits);
      }
    }
  }
}

// Digit strings far longer than 17 digits must still round by their exact value. The trailing 1
// after a thousand zeros is far below half a unit in the last place of 0.1. The 401-digit integer
// part is about 1e400, beyond the double range.
TEST(JsonReaderTest, LongMantissasRoundCorrectly) {
  // 0.1 written with 1000 extra zeros and a final 1 still reads as 0.1, and
  // a 400-digit integer part with a point overflows to infinity.
  std::string tiny_tail = "0.1" + std::string(1000, '0') + "1";
  EXPECT_EQ(bits(read_ok(tiny_tail).as_float()), bits(0.1));
  std::string huge = "1" + std::string(400, '0') + ".5";
  EXPECT_EQ(read_ok(huge).as_float(), std::numeric_limits<double>::infinity());
  // This is -1e-401, well below half the smallest subnormal, so it reads as zero with the minus
  // sign kept.
  std::string small = "-0." + std::string(400, '0') + "1";
  EXPECT_EQ(bits(read_ok(small).as_float()), bits(-0.0));
  // A leading run of zeros in the fraction counts towards the exponent.
  std::string subnormal = "0." + std::string(323, '0') + "5";
  // 323 zeros then 5 is 5e-324, which must land on the smallest subnormal.
  EXPECT_EQ(read_ok(subnormal).as_float(), std::numeric_limits<double>::denorm_min());
}

// The limit is exactly the int64 range: 2^63 and -2^63 - 1 lie just outside it. Such integers are
// refused rather than turned into floats, also inside an array, and 2^64 is beyond even the
// unsigned range.
TEST(JsonReaderTest, IntegersOutsideTheRangeAreRefused) {
  for (const char* text : {"9223372036854775808", "-9223372036854775809",
                           "100000000000000000000000000000", "[1, 18446744073709551616]"}) {
    SCOPED_TRACE(text);
    JsonReadResult r = read_json(text);
    EXPECT_FALSE(r.ok());
    EXPECT_THAT(r.error, HasSubstr("integer outside the 64-bit signed range"));
  }
}

TEST(JsonReaderTest, StringsAndEscapes) {
  struct Case {
    const char* text;
    std::string stored;
  };
  const Case cases[] = {
      {R"("")", ""},
      {R"("plain / text")", "plain / text"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0000x")", std::string("\0x", 2)},
      {R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
      {R"("\u20ac")", "\xE2\x82\xAC"},
      {"\"\x7F\"", "\x7F"},  // DEL may stand raw
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      // A surrogate pair is one code point.
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      // Lone surrogates are kept as generalised UTF-8.
      {R"("\ud800")", "\xED\xA0\x80"},
      {R"("\udc00x")", "\xED\xB0\x80x"},
      {R"("a\udbff")", "a\xED\xAF\xBF"},
      // A high surrogate followed by anything but a low surrogate escape
      // stays on its own.
      {R"("\ud800\u0041")",
       "\xED\xA0\x80"
       "A"},
      {R"("\ud800\ud800\udc00")", "\xED\xA0\x80\xF0\x90\x80\x80"},
      {R"("\ud800\n")", "\xED\xA0\x80\n"},
      {R"("\udc00\ud800")", "\xED\xB0\x80\xED\xA0\x80"},
      {"\"\\ud800\xF0\x9F\x98\x80\"", "\xED\xA0\x80\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Json v = read_ok(c.text);
    ASSERT_TRUE(v.is_string());
    EXPECT_EQ(v.as_string(), c.stored);
  }
  // A long text with escapes scattered through plain runs.
  std::string text = "\"";
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    text += "abcdefghijklmnopq\\n\xC3\xA9";
    expected += "abcdefghijklmnopq\n\xC3\xA9";
  }
  text += "\"";
  EXPECT_EQ(read_ok(text).as_string(), expected);
}

// Members keep first-seen order. A repeated key keeps the slot of its first appearance but takes
// the value of its last, so "a" ends as 3 at index 0 and "b" as null at index 1. The nested object
// follows the same rule.
TEST(JsonReaderTest, RepeatedKeysKeepFirstPositionAndLastValue) {
  const Json v = read_ok(R"({"a": 1, "b": 2, "a": 3, "c": {"x": 1, "x": 2.0}, "b": null})");
  const auto& m = v.as_object().members();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].first, "a");
  EXPECT_TRUE(identical(m[0].second, Json(3)));
  EXPECT_EQ(m[1].first, "b");
  EXPECT_TRUE(m[1].second.is_null());
  EXPECT_EQ(m[2].first, "c");
  EXPECT_TRUE(identical(m[2].second, Json(JsonObject{{"x", 2.0}})));

  // A large object takes the same rule.
  std::string text = "{";
  for (int i = 0; i < 100; ++i)
    text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  for (int i = 0; i < 100; i += 10) text += "\"k" + std::to_string(i) + "\": -1, ";
  text += "\"k5\": \"last\"}";
  const Json big = read_ok(text);
  const auto& bm = big.as_object().members();
  ASSERT_EQ(bm.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bm[i].first, "k" + std::to_string(i));
    if (i == 5) {
      EXPECT_TRUE(identical(bm[i].second, Json("last")));
    } else {
      EXPECT_TRUE(identical(bm[i].second, Json(i % 10 == 0 ? -1 : i)));
    }
  }
}

// nested(d) wraps a 0 in d levels of arrays, or of objects each holding the key "k". Exactly
// kJsonMaxDepth levels read and one more is refused. A million unclosed brackets fail with the
// depth error, not an end-of-text error. The second argument sets the limit: 2 allows [[1]] but
// not three levels, and 0 refuses any container while still reading a scalar.
TEST(JsonReaderTest, NestingIsBounded) {
  auto nested = [](size_t depth, char open, char close) {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += open == '{' ? std::string("{\"k\":") : "[";
    s += "0";
    s += std::string(depth, close);
    return s;
  };
  EXPECT_TRUE(read_json(nested(kJsonMaxDepth, '[', ']')).ok());
  EXPECT_TRUE(read_json(nested(kJsonMaxDepth, '{', '}')).ok());
  for (const std::string& deep : {nested(kJsonMaxDepth + 1, '[', ']'),
                                  nested(kJsonMaxDepth + 1, '{', '}'), std::string(1000000, '[')}) {
    JsonReadResult r = read_json(deep);
    EXPECT_FALSE(r.ok());
    EXPECT_THAT(r.error, HasSubstr("nested too deeply at byte"));
  }
  EXPECT_TRUE(read_json("[[1]]", 2).ok());
  EXPECT_FALSE(read_json("[[[1]]]", 2).ok());
  EXPECT_FALSE(read_json("{}", 0).ok());
  EXPECT_TRUE(read_json("1", 0).ok());
}

// The first inner array has 41 elements. The second is read after it at the same depth and must
// keep a capacity of at most 6, not one sized for 41.
TEST(JsonReaderTest, LargeEarlierValuesDoNotInflateLaterOnes) {
  // Vectors are reserved from the shape of the previous value at the same
  // depth; a small value after a large one is trimmed back.
  std::string text = "[[";
  for (int i = 0; i < 40; ++i) text += std::to_string(i) + ",";
  text += "40],[1],[2,3]]";
  const Json v = read_ok(text);
  const JsonArray& outer = v.as_array();
  ASSERT_EQ(outer.size(), 3u);
  EXPECT_EQ(outer[0].as_array().size(), 41u);
  EXPECT_TRUE(identical(outer[1], Json(JsonArray{1})));
  EXPECT_LE(outer[1].as_array().capacity(), 6u);
  EXPECT_TRUE(identical(outer[2], Json(JsonArray{2, 3})));
}

TEST(JsonReaderTest, MalformedTextGivesOneLineErrorWithOffset) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "expected a value at byte 0 (end of text)"},
      {"  ", "expected a value at byte 2"},
      {"[1,]", "expected a value at byte 3"},
      {"[1 2]", "expected ',' or ']' at byte 3"},
      {"{\"a\":1,}", "expected a member name at byte 7"},
      {"{\"a\" 1}", "expected ':' at byte 5"},
      {"{1:2}", "expected a member name at byte 1"},
      {"{\"a\":1", "expected ',' or '}' at byte 6"},
      {"[", "expected a value at byte 1"},
      {"1 2", "unexpected text after the value at byte 2"},
      {"01", "leading zero in number at byte 1"},
      {"-01", "leading zero in number at byte 2"},
      {"1.", "expected a digit after the point at byte 2"},
      {"1.e5", "expected a digit after the point at byte 2"},
      {".5", "expected a value at byte 0"},
      {"+1", "expected a value at byte 0"},
      {"1e", "expected a digit in the exponent at byte 2"},
      {"1e+", "expected a digit in the exponent at byte 3"},
      {"-", "expected a digit at byte 1"},
      {"-x", "expected a digit at byte 1"},
      {"tru", "invalid literal at byte 0"},
      {"nul", "invalid literal at byte 0"},
      {"nan", "invalid literal at byte 0"},
      {"infinity", "expected a value at byte 0"},
      {"-Inf", "invalid literal at byte 0"},
      {"truex", "unexpected text after the value at byte 4"},
      {"'a'", "expected a value at byte 0"},
      {"\"abc", "unterminated string at byte 4"},
      {"\"abc\\", "unterminated string at byte 5"},
      {"\"\\x\"", "invalid escape in string at byte 1"},
      {"\"\\u12\" \"", "invalid \\u escape at byte 1"},
      {"\"\\u12", "incomplete \\u escape at byte 1"},
      {"\"\\u12G4\"", "invalid \\u escape at byte 1"},
      {"\"\\ud800\\uZZZZ\"", "invalid \\u escape at byte 7"},
      {"\"a\tb\"", "control character in string (must be escaped) at byte 2"},
      {"\"a\nb\"", "control character in string (must be escaped) at byte 2"},
      {std::string("\"a\0b\"", 5), "control character in string (must be escaped) at byte 2"},
      {"\xEF\xBB\xBF{}", "expected a value at byte 0 (byte 0xef)"},
      {"\"\xC0\x80\"", "invalid UTF-8 in string at byte 1"},          // overlong
      {"\"\xE0\x80\x80\"", "invalid UTF-8 in string at byte 1"},      // overlong
      {"\"\xF0\x80\x80\x80\"", "invalid UTF-8 in string at byte 1"},  // overlong
      {"\"\xED\xA0\x80\"", "invalid UTF-8 in string at byte 1"},      // raw surrogate
      {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 in string at byte 1"},  // above U+10FFFF
      {"\"\xF5\x80\x80\x80\"", "invalid UTF-8 in string at byte 1"},
      {"\"ab\x80\"", "invalid UTF-8 in string at byte 3"},  // stray continuation
      {"\"\xC3\"", "invalid UTF-8 in string at byte 1"},    // truncated
      {"\"\xE2\x82\"", "invalid UTF-8 in string at byte 1"},
      {"\"\xFF\"", "invalid UTF-8 in string at byte 1"},
      {std::string("[1]\0", 4), "unexpected text after the value at byte 3 (byte 0x00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonReadResult r = read_json(c.text);
    EXPECT_FALSE(r.ok());
    EXPECT_THAT(r.error, HasSubstr(c.error));
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

// The document is cut at every length, including inside escapes, surrogate pairs and multi-byte
// characters. Each mutation swaps one byte for a structural, escape, number or UTF-8 lead byte.
// The only property checked is that any failure carries a non-empty message.
TEST(JsonReaderTest, NoInputCrashesIt) {
  // Every prefix and every single-byte mutation of a varied document reads
  // or fails cleanly (the sanitizer build checks memory and behaviour).
  const std::string doc =
      R"({"a": [1, -2.5e-3, "x\u00e9\ud83d\ude00\n", true, false, null, NaN, -Infinity],)"
      "\"\xC3\xA9\": {\"b\": {}, \"c\": []}, \"d\": 12345678901234567890}";
  for (size_t i = 0; i <= doc.size(); ++i) (void)read_json(std::string_view(doc).substr(0, i));
  const char replacements[] = {'\0', '"', '\\', '[',    ']',    '{',    '}', ',',
                               ':',  '-', 'e',  '\x80', '\xED', '\xF4', 'u', '0'};
  for (size_t i = 0; i < doc.size(); ++i) {
    for (char c : replacements) {
      std::string mutated = doc;
      mutated[i] = c;
      JsonReadResult r = read_json(mutated);
      EXPECT_TRUE(r.ok() || !r.error.empty());
    }
  }
}

}  // namespace
}  // namespace chain
