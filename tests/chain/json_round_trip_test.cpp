// Writing then reading gives back the same value: every kind, every double
// (subnormals, NaN, signed zeros), every code point (lone surrogates too).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "chain/canonical.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"

namespace chain {
namespace {

// Generalised UTF-8 of one code point (surrogates allowed).
void encode(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

double from_bits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

class ValueGenerator {
 public:
  explicit ValueGenerator(uint64_t seed) : rng_(seed) {}

  Json value(int depth) {
    switch (pick(depth > 0 ? 8 : 6)) {
      case 0:
        return Json();
      case 1:
        return Json(pick(2) == 1);
      case 2:
        return Json(integer());
      case 3:
      case 4:
        return Json(floating());
      case 5:
        return Json(text());
      case 6: {
        JsonArray a;
        for (size_t i = pick(5); i > 0; --i) a.push_back(value(depth - 1));
        return Json(std::move(a));
      }
      default: {
        JsonObject o;
        for (size_t i = pick(5); i > 0; --i) o.set(text(), value(depth - 1));
        return Json(std::move(o));
      }
    }
  }

  double floating() {
    switch (pick(10)) {
      case 0:
        return from_bits(rng_() & 0x800FFFFFFFFFFFFFULL);  // subnormal or zero
      case 1: {
        const double specials[] = {0.0,
                                   -0.0,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::max(),
                                   5.0,
                                   0.1,
                                   1e16};
        return specials[pick(10)];
      }
      case 2:
        return static_cast<double>(static_cast<int64_t>(rng_() >> pick(64)));  // whole
      default:
        return from_bits(rng_());  // any pattern, NaNs and infinities included
    }
  }

  int64_t integer() {
    const uint64_t r = rng_();
    return static_cast<int64_t>(pick(2) == 0 ? r : r >> pick(64));
  }

  // A text of random code points, avoiding only a high surrogate directly
  // followed by a low one (that pair writes as the code point it encodes).
  std::string text() {
    std::string s;
    bool after_high = false;
    for (size_t i = pick(12); i > 0; --i) {
      uint32_t cp;
      switch (pick(6)) {
        case 0:
          cp = static_cast<uint32_t>(pick(0x80));
          break;
        case 1:
          cp = 0x20 + static_cast<uint32_t>(pick(0x5F));
          break;
        case 2:
          cp = 0x80 + static_cast<uint32_t>(pick(0x800 - 0x80));
          break;
        case 3:
          cp = 0xD800 + static_cast<uint32_t>(pick(0x800));  // surrogates
          break;
        case 4:
          cp = 0x800 + static_cast<uint32_t>(pick(0x10000 - 0x800));
          break;
        default:
          cp = 0x10000 + static_cast<uint32_t>(pick(0x110000 - 0x10000));
          break;
      }
      if (after_high && cp >= 0xDC00 && cp <= 0xDFFF) cp = 'x';
      after_high = cp >= 0xD800 && cp <= 0xDBFF;
      encode(cp, s);
    }
    return s;
  }

 private:
  size_t pick(size_t n) { return static_cast<size_t>(rng_() % n); }

  std::mt19937_64 rng_;
};

TEST(JsonRoundTripTest, WriteThenReadGivesIdenticalValues) {
  ValueGenerator gen(20260101);
  for (int i = 0; i < 3000; ++i) {
    const Json v = gen.value(4);
    const std::string written = write_json(v);
    ASSERT_EQ(written.find_first_of(std::string("\x80\xff", 2)), std::string::npos);
    JsonReadResult back = read_json(written);
    ASSERT_TRUE(back.ok()) << back.error << "\n" << written;
    ASSERT_TRUE(identical(*back.value, v)) << written;

    // The canonical text reads back to a value with the same canonical text.
    const std::string canonical = canonical_json(v);
    JsonReadResult again = read_json(canonical);
    ASSERT_TRUE(again.ok()) << again.error << "\n" << canonical;
    ASSERT_EQ(canonical_json(*again.value), canonical);
    ASSERT_EQ(canonical_json(*back.value), canonical);
  }
}

TEST(JsonRoundTripTest, EveryDoubleReadsBackBitForBit) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t b = i % 4 == 0 ? rng() & 0x800FFFFFFFFFFFFFULL : rng();
    const double d = from_bits(b);
    std::string text;
    append_float(d, text);
    JsonReadResult r = read_json(text);
    ASSERT_TRUE(r.ok()) << text;
    ASSERT_TRUE(r.value->is_float()) << text;
    ASSERT_TRUE(identical(*r.value, Json(d))) << text;
  }
}

// The shortest digits are the ones nearest the exact value among those of
// their length, ties to an even last digit: compare std::to_chars with a
// search over printf precisions (exact decimal rounding, ties to even).
// Doubles whose neighbours are unevenly spaced (a zero fraction field) are
// left out, since there the nearest string of a length may not read back.
TEST(JsonRoundTripTest, ShortestDigitsAreTheNearestOfTheirLength) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const double d = from_bits(rng() & 0x7FFFFFFFFFFFFFFFULL);
    if (!std::isfinite(d) || d == 0 || (std::bit_cast<uint64_t>(d) & 0xFFFFFFFFFFFFFULL) == 0) {
      continue;
    }
    char expected[40] = {};
    for (int precision = 0; precision < 17; ++precision) {
      std::snprintf(expected, sizeof expected, "%.*e", precision, d);
      if (std::strtod(expected, nullptr) == d) break;
    }
    char got[40] = {};
    std::to_chars(got, got + sizeof got - 1, d, std::chars_format::scientific);
    ASSERT_STREQ(got, expected);
  }
}

TEST(JsonRoundTripTest, AdjacentStoredSurrogatesReadBackAsOneCodePoint) {
  // The one sequence with no JSON form of its own (see json.h).
  const Json v(std::string("\xED\xA0\x80\xED\xB0\x80"));
  EXPECT_EQ(write_json(v), R"("\ud800\udc00")");
  EXPECT_EQ(read_json(write_json(v)).value->as_string(), "\xF0\x90\x80\x80");
}

}  // namespace
}  // namespace chain
