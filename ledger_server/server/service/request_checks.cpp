// Checks on request values; see request_checks.h.
#include "service/request_checks.h"

#include <cmath>

namespace ledger_server {

namespace {

bool is_hex_digit(char c) {
  // Explicit ASCII ranges, so the result does not depend on the locale.
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool is_hex(std::string_view s, size_t n) {
  // The length is checked first: is_hex("ABC1", 4) is true, and is_hex("abc", 4) is false.
  if (s.size() != n) return false;
  for (char c : s) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

std::string to_lower_hex(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_positive_finite_number(const chain::Json& v) {
  // Integer zero and negatives are refused. A float such as 0.5 passes, while NaN and infinities
  // fail isfinite.
  if (v.is_int()) return v.as_int() > 0;
  if (v.is_float()) return std::isfinite(v.as_float()) && v.as_float() > 0;
  return false;
}

bool holds_non_finite(const chain::Json& v) {
  // Arrays and object values are searched recursively. Strings, integers, booleans and null give
  // false.
  switch (v.kind()) {
    case chain::Json::Kind::kFloat:
      return !std::isfinite(v.as_float());
    case chain::Json::Kind::kArray:
      for (const auto& e : v.as_array()) {
        if (holds_non_finite(e)) return true;
      }
      return false;
    case chain::Json::Kind::kObject:
      for (const auto& m : v.as_object()) {
        if (holds_non_finite(m.second)) return true;
      }
      return false;
    default:
      return false;
  }
}

bool is_account_segment(std::string_view s) {
  // An empty segment, or one over 128 characters, is refused before any character is looked at.
  if (s.empty() || s.size() > 128) return false;
  for (char c : s) {
    if (!is_alnum(c)) return false;
  }
  return true;
}

}  // namespace ledger_server
