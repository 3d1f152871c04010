#include "amount.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "white_space.h"

namespace wallet {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A cursor over the numeral that copies what it accepts, without the
// underscores, into `clean`.
struct Scanner {
  std::string_view s;
  size_t pos = 0;
  std::string clean;

  bool at_end() const { return pos == s.size(); }
  char peek() const { return at_end() ? '\0' : s[pos]; }

  // Reads digits with single underscores between two digits; appends the
  // digits to `clean` and to `*out` when given. Returns the number of
  // digits read (0 when none stand at the cursor).
  size_t digits(std::string* out = nullptr) {
    size_t n = 0;
    while (!at_end()) {
      char c = s[pos];
      if (is_digit(c)) {
        clean.push_back(c);
        if (out != nullptr) out->push_back(c);
        ++n;
        ++pos;
      } else if (c == '_' && n > 0 && pos + 1 < s.size() && is_digit(s[pos + 1])) {
        ++pos;
      } else {
        break;
      }
    }
    return n;
  }
};

// The decimal value of a run of digits, saturating far beyond any exponent
// that matters for a double.
int64_t saturating_exponent(std::string_view digits) {
  constexpr int64_t kCap = 1'000'000'000'000LL;
  int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > kCap) return kCap;
  }
  return v;
}

// For a numeral that std::from_chars found out of range: whether its
// magnitude is at least 1 (so it overflowed) rather than below 1 (so it
// underflowed). `mantissa` holds the mantissa's digits, `int_digits` how many
// of them stand before the point.
bool magnitude_at_least_one(const std::string& mantissa, size_t int_digits, int64_t exponent) {
  size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) return false;  // zero never overflows
  // value = 0.d1d2... * 10^(int_digits - first + exponent)
  int64_t scale = static_cast<int64_t>(int_digits) - static_cast<int64_t>(first) + exponent;
  return scale > 0;
}

}  // namespace

std::optional<double> parse_amount_text(std::string_view text) {
  std::string_view t = trim_space(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (equals_ignoring_case(t, "inf") || equals_ignoring_case(t, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(t, "nan")) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    return negative ? -nan : nan;
  }

  Scanner sc{t, 0, {}};
  if (negative) sc.clean.push_back('-');
  std::string mantissa;
  size_t int_digits = sc.digits(&mantissa);
  size_t frac_digits = 0;
  if (sc.peek() == '.') {
    sc.clean.push_back('.');
    ++sc.pos;
    frac_digits = sc.digits(&mantissa);
  }
  if (int_digits + frac_digits == 0) return std::nullopt;

  int64_t exponent = 0;
  if (sc.peek() == 'e' || sc.peek() == 'E') {
    sc.clean.push_back('e');
    ++sc.pos;
    bool exp_negative = false;
    if (sc.peek() == '+' || sc.peek() == '-') {
      exp_negative = sc.peek() == '-';
      if (exp_negative) sc.clean.push_back('-');
      ++sc.pos;
    }
    std::string exp_digits;
    if (sc.digits(&exp_digits) == 0) return std::nullopt;
    exponent = saturating_exponent(exp_digits);
    if (exp_negative) exponent = -exponent;
  }
  if (!sc.at_end()) return std::nullopt;

  double value = 0.0;
  const char* begin = sc.clean.data();
  const char* end = begin + sc.clean.size();
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (magnitude_at_least_one(mantissa, int_digits, exponent)) {
      value = std::numeric_limits<double>::infinity();
    } else {
      value = 0.0;
    }
    return negative ? -value : value;
  }
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> convert_amount(const chain::Json* amount) {
  if (amount == nullptr) return std::nullopt;
  switch (amount->kind()) {
    case chain::Json::Kind::kInt:
    case chain::Json::Kind::kFloat:
      return amount->number_value();
    case chain::Json::Kind::kBool:
      return amount->as_bool() ? 1.0 : 0.0;
    case chain::Json::Kind::kString:
      return parse_amount_text(amount->as_string());
    default:
      return std::nullopt;
  }
}

}  // namespace wallet
