#include "chain/round8.h"

#include <charconv>
#include <cmath>

namespace chain {

double round8(double x) {
  if (!std::isfinite(x)) return x;
  // From 2^52 on every double is a whole number: nothing to round.
  if (std::fabs(x) >= 4503599627370496.0) return x;
  // to_chars with a precision formats the exact binary value, correctly
  // rounded with ties to even; from_chars reads the text back correctly
  // rounded. Below 2^52 the text needs at most 1 + 16 + 1 + 8 characters.
  char buf[48];
  auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 8);
  double out = 0.0;
  std::from_chars(buf, written.ptr, out);
  if (out == 0.0) return std::copysign(0.0, x);
  return out;
}

}  // namespace chain
