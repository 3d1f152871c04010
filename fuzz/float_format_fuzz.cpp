// Fuzzes the canonical form of floating numbers against an independent
// check of its rules.
//
// Input: 8 bytes taken as the bits of a double (shorter inputs are padded
// with zeros, longer ones use their first 8 bytes). For the text that
// append_float writes:
//  - NaN, the infinities and zeros have their fixed words;
//  - otherwise the text is the plain or exponent notation of its own digits
//    exactly as the rules lay it out (checked by re-formatting them);
//  - it reads back (strtod) as the same double;
//  - its digits are the shortest that do: neither neighbour with one digit
//    fewer reads back as the double;
//  - of the strings of that length that read back, it is the one nearest
//    the exact value of the double, the one with an even last digit on a
//    tie. The exact value comes from printf with enough digits, which glibc
//    writes exactly.
// write_json and canonical_json of the double write the same text.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chain/canonical.h"
#include "chain/json.h"
#include "chain/json_writer.h"
#include "fuzz_support.h"

namespace {

// A positive decimal number: digits (no leading or trailing zeros) times
// 10 to the power `scale`.
struct Decimal {
  std::string digits;
  int scale = 0;

  friend bool operator==(const Decimal&, const Decimal&) = default;
};

Decimal normalised(std::string digits, int scale) {
  size_t first = digits.find_first_not_of('0');
  digits.erase(0, first);
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++scale;
  }
  return {digits, scale};
}

// The exact value of a finite, non-zero |d| as digits and the decimal
// exponent of its first digit.
void exact(double d, std::string& digits, int& exponent) {
  char buf[1200];
  std::snprintf(buf, sizeof buf, "%.1100e", std::fabs(d));
  const char* e = std::strchr(buf, 'e');
  FUZZ_CHECK(e != nullptr);
  digits.assign(1, buf[0]);
  digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
  exponent = std::atoi(e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

bool reads_as(const Decimal& v, double magnitude) {
  const std::string text = v.digits + "e" + std::to_string(v.scale);
  return std::strtod(text.c_str(), nullptr) == magnitude;
}

// The n-digit decimals just below (or at) and just above the exact value.
Decimal floor_at(const std::string& digits, int exponent, size_t n) {
  std::string m = digits.substr(0, n);
  m.resize(n, '0');
  return normalised(m, exponent - static_cast<int>(n) + 1);
}

Decimal ceil_at(const std::string& digits, int exponent, size_t n) {
  std::string m = digits.substr(0, n);
  m.resize(n, '0');
  if (digits.size() > n) {  // something non-zero was cut off: add one unit
    size_t i = m.size();
    while (i > 0 && m[i - 1] == '9') m[--i] = '0';
    if (i == 0) {
      m.insert(m.begin(), '1');
    } else {
      ++m[i - 1];
    }
  }
  return normalised(m, exponent - static_cast<int>(n) + 1);
}

// Lays out the digits d1...dn with decimal exponent E by the notation rules.
std::string layout(bool negative, const std::string& digits, int e) {
  std::string out = negative ? "-" : "";
  const int n = static_cast<int>(digits.size());
  if (e >= -4 && e <= 15) {
    if (e >= 0) {
      std::string whole = digits.substr(0, std::min(n, e + 1));
      whole.resize(e + 1, '0');
      std::string rest = n > e + 1 ? digits.substr(e + 1) : "0";
      out += whole + "." + rest;
    } else {
      out += "0." + std::string(-e - 1, '0') + digits;
    }
    return out;
  }
  out += digits[0];
  if (n > 1) out += "." + digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', std::abs(e));
  return out + exp;
}

// The digits and exponent of a text written in either notation.
Decimal parse(const std::string& text) {
  std::string digits;
  int point = -1;
  int exp = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.') {
      point = static_cast<int>(digits.size());
    } else if (c == 'e') {
      exp = std::atoi(text.c_str() + i + 1);
      break;
    }
  }
  if (point < 0) point = static_cast<int>(digits.size());
  return normalised(digits, exp - (static_cast<int>(digits.size()) - point));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bits[8] = {0};
  std::memcpy(bits, data, size < 8 ? size : 8);
  double d;
  std::memcpy(&d, bits, 8);

  std::string text;
  chain::append_float(d, text);
  FUZZ_CHECK(chain::write_json(chain::Json(d)) == text);
  FUZZ_CHECK(chain::canonical_json(chain::Json(d)) == text);

  if (std::isnan(d)) {
    FUZZ_CHECK(text == "NaN");
    return 0;
  }
  if (std::isinf(d)) {
    FUZZ_CHECK(text == (d > 0 ? "Infinity" : "-Infinity"));
    return 0;
  }
  if (d == 0) {
    FUZZ_CHECK(text == (std::signbit(d) ? "-0.0" : "0.0"));
    return 0;
  }

  const double magnitude = std::fabs(d);
  const Decimal written = parse(text);
  FUZZ_CHECK(!written.digits.empty());
  const int e = written.scale + static_cast<int>(written.digits.size()) - 1;
  FUZZ_CHECK(layout(std::signbit(d), written.digits, e) == text);
  FUZZ_CHECK(std::strtod(text.c_str(), nullptr) == d);

  std::string digits;
  int exponent = 0;
  exact(d, digits, exponent);
  const size_t n = written.digits.size();
  if (n > 1) {
    FUZZ_CHECK(!reads_as(floor_at(digits, exponent, n - 1), magnitude));
    FUZZ_CHECK(!reads_as(ceil_at(digits, exponent, n - 1), magnitude));
  }

  // The nearest n-digit string that reads back.
  const Decimal lo = floor_at(digits, exponent, n);
  const Decimal hi = ceil_at(digits, exponent, n);
  const bool lo_ok = reads_as(lo, magnitude);
  const bool hi_ok = reads_as(hi, magnitude);
  FUZZ_CHECK(lo_ok || hi_ok);
  Decimal want;
  if (lo == hi || !hi_ok) {
    want = lo;
  } else if (!lo_ok) {
    want = hi;
  } else {
    // Both read back: compare the cut-off digits with one half unit.
    const std::string cut = digits.size() > n ? digits.substr(n) : "";
    int half = 0;  // <0 below half, 0 exactly half, >0 above
    if (cut.empty() || cut[0] < '5') {
      half = -1;
    } else if (cut[0] > '5') {
      half = 1;
    } else {
      half = cut.find_first_not_of('0', 1) == std::string::npos ? 0 : 1;
    }
    if (half < 0) {
      want = lo;
    } else if (half > 0) {
      want = hi;
    } else {
      const char last = digits.substr(0, n).back();
      want = ((last - '0') % 2 == 0) ? lo : hi;
    }
  }
  if (!(written == want)) {
    std::fprintf(stderr, "double %.17g written %s; nearest shortest is %se%d\n", d, text.c_str(),
                 want.digits.c_str(), want.scale);
    fuzz::fail("the written digits are the nearest shortest", __FILE__, __LINE__);
  }
  return 0;
}
