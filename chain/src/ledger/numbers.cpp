/*
 * Implements the numeric rules declared in numbers.h: integer and floating JSON values compared by
 * exact value, and nonce arithmetic kept inside the 64-bit range. double_is checks that a double
 * is whole and within int64 range before any cast, and equals_integer and follows build on it for
 * validation's comparisons.
 */
#include "numbers.h"

#include <cmath>
#include <limits>

namespace chain::ledger {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;  // 2^63, exact as a double
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Whether the double `d` holds exactly the integer `e`.
bool double_is(double d, int64_t e) {
  // Half-open because -2^63 fits in int64 but 2^63 does not; the cast below runs only inside this
  // range.
  if (!(d >= -kTwoTo63 && d < kTwoTo63)) return false;  // also rules out NaN
  if (d != std::trunc(d)) return false;
  return static_cast<int64_t>(d) == e;
}

}  // namespace

bool is_positive(const Json& v) {
  if (v.is_int()) return v.as_int() > 0;
  if (v.is_float()) return v.as_float() > 0.0;
  return false;
}

bool number_as_double(const Json& v, double& out) {
  if (v.is_int()) {
    out = static_cast<double>(v.as_int());
    return true;
  }
  if (v.is_float()) {
    out = v.as_float();
    return true;
  }
  return false;
}

bool equals_integer(const Json& v, int64_t e) {
  if (v.is_int()) return v.as_int() == e;
  if (v.is_float()) return double_is(v.as_float(), e);
  return false;
}

std::optional<int64_t> expected_nonce(const Json* last, int64_t pending) {
  int64_t base = 0;
  if (last != nullptr) {
    int64_t whole;
    if (last->is_int()) {
      whole = last->as_int();
    } else if (last->is_float()) {
      double d = last->as_float();
      if (!(d >= -kTwoTo63 && d < kTwoTo63)) return std::nullopt;  // NaN, infinite, too large
      // Example: a last nonce of 4.7 truncates to 4, so base becomes 5.
      whole = static_cast<int64_t>(std::trunc(d));
    } else {
      return std::nullopt;
    }
    // A last nonce of INT64_MAX cannot be followed, so it yields nullopt here.
    if (__builtin_add_overflow(whole, int64_t{1}, &base)) return std::nullopt;
  }
  int64_t result;
  if (__builtin_add_overflow(base, pending, &result)) return std::nullopt;
  return result;
}

std::optional<bool> follows(const Json* prev, const Json& nonce) {
  if (prev == nullptr) return equals_integer(nonce, 0);
  if (prev->is_int()) {
    int64_t p = prev->as_int();
    // INT64_MAX + 1 cannot be an int64, so only the floating value 2^63, which equals it exactly,
    // follows it.
    if (p == kMax) return nonce.is_float() && nonce.as_float() == kTwoTo63;
    return equals_integer(nonce, p + 1);
  }
  if (prev->is_float()) {
    // Plain double arithmetic: a previous 2^53 gives e == 2^53, since the +1 rounds away.
    double e = prev->as_float() + 1.0;
    if (nonce.is_int()) return double_is(e, nonce.as_int());
    if (nonce.is_float()) return nonce.as_float() == e;
    return false;
  }
  return std::nullopt;
}

}  // namespace chain::ledger
