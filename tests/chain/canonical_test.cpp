// The canonical byte form: sorted keys, fixed separators, ASCII only.
#include "chain/canonical.h"

#include <gtest/gtest.h>

#include <string>

#include "chain/json_reader.h"
#include "chain/sha256.h"

namespace chain {
namespace {

// Parses the text, fails the test on a read error, and then returns an empty string.
std::string canonical_of(std::string_view text) {
  JsonReadResult r = read_json(text);
  EXPECT_TRUE(r.ok()) << r.error;
  return r.ok() ? canonical_json(*r.value) : std::string();
}

TEST(CanonicalJsonTest, TheWholeExampleIsSeventyThreeCharacters) {
  const Json v(JsonObject{
      {"b", 1},
      {"a", JsonArray{1, 2.0, JsonObject{{"z", nullptr}, {"y", true}}}},
      {"A", JsonObject{}},
      {"\xC3\xA9", "x/y"},
  });
  const std::string text = canonical_json(v);
  EXPECT_EQ(text, R"({"A": {}, "a": [1, 2.0, {"y": true, "z": null}], "b": 1, "\u00e9": "x/y"})");
  EXPECT_EQ(text.size(), 73u);
  // canonical_json_append adds to what the string already holds, so the "[" survives in front.
  std::string appended = "[";
  canonical_json_append(v, appended);
  EXPECT_EQ(appended, "[" + text);
}

TEST(CanonicalJsonTest, KindsAndEmptyValues) {
  struct Case {
    Json value;
    const char* text;
  };
  const Case cases[] = {
      {Json(), "null"},
      {Json(true), "true"},
      {Json(false), "false"},
      {Json(0), "0"},
      {Json(-17), "-17"},
      {Json(5), "5"},
      {Json(5.0), "5.0"},
      {Json(""), R"("")"},
      {Json(JsonArray{}), "[]"},
      {Json(JsonObject{}), "{}"},
      {Json(JsonArray{JsonArray{}, JsonObject{}, ""}), R"([[], {}, ""])"},
      {Json("\x7F/"), R"("\u007f/")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(canonical_json(c.value), c.text);
  }
}

// Integer 5 and floating 5.0 give different bytes and so different SHA-256 digests. A record's
// numeric kind is part of its hash.
TEST(CanonicalJsonTest, IntegerAndFloatingDifferInBytesAndDigest) {
  const std::string as_int = canonical_json(Json(JsonObject{{"amount", 5}}));
  const std::string as_float = canonical_json(Json(JsonObject{{"amount", 5.0}}));
  EXPECT_EQ(as_int, R"({"amount": 5})");
  EXPECT_EQ(as_float, R"({"amount": 5.0})");
  EXPECT_NE(sha256(as_int), sha256(as_float));
  EXPECT_EQ(canonical_json(Json(JsonArray{true, 1})), "[true, 1]");
}

// Keys sort by their characters, so "10" comes before "9" and "B" and "_" come before "a".
TEST(CanonicalJsonTest, KeysSortByCodePointAtEveryDepth) {
  EXPECT_EQ(canonical_of(R"({"b": 0, "a": 0, "B": 0, "_": 0, "10": 0, "9": 0})"),
            R"({"10": 0, "9": 0, "B": 0, "_": 0, "a": 0, "b": 0})");
  EXPECT_EQ(canonical_of(R"({"o": [1, {"y": {"d": 1, "c": 2}, "x": []}], "a": 0})"),
            R"({"a": 0, "o": [1, {"x": [], "y": {"c": 2, "d": 1}}]})");
  // A prefix comes first.
  EXPECT_EQ(canonical_of(R"({"ab": 1, "a": 2, "": 3})"), R"({"": 3, "a": 2, "ab": 1})");
  // Code point order, not UTF-16 order: U+FFFF and U+E000 before U+10000,
  // and a lone surrogate between U+D7FF and U+E000.
  EXPECT_EQ(
      canonical_of(R"({"\ud800\udc00": 1, "\uffff": 2, "\ue000": 3, "\ud800": 4, "\ud7ff": 5})"),
      R"({"\ud7ff": 5, "\ud800": 4, "\ue000": 3, "\uffff": 2, "\ud800\udc00": 1})");
  // Bytes above 0x7F sort after ASCII (unsigned comparison).
  EXPECT_EQ(canonical_of(R"({"\u00e9": 1, "z": 2, "\u0001": 3})"),
            R"({"\u0001": 3, "z": 2, "\u00e9": 1})");
}

// Reading then writing: overflow becomes Infinity, underflow becomes 0.0 with its sign kept, "-0"
// is the integer 0, and exponents switch to forms like 1.5e-05 and 1e+16. NaN is accepted, and a
// lone surrogate escape is kept as is.
TEST(CanonicalJsonTest, ReadingThenWritingTheFloatingForms) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"1e5", "100000.0"},
      {"1e400", "Infinity"},
      {"-1e400", "-Infinity"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"-0", "0"},
      {"-0.0", "-0.0"},
      {"100", "100"},
      {"1.0e2", "100.0"},
      {"0.000015", "1.5e-05"},
      {"1E16", "1e+16"},
      {"NaN", "NaN"},
      {"[ 1 ,2.50 ]", "[1, 2.5]"},
      {"\"\\/\"", "\"/\""},
      {"\"\\ud800\"", "\"\\ud800\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(canonical_of(c.in), c.out);
  }
}

}  // namespace
}  // namespace chain
