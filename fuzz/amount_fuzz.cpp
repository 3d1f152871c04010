// Fuzzes the wallet's amount conversion.
//
// Input: any bytes, taken both as the text of an "amount" and, when it reads
// as JSON, as the member's value.
//  - parse_amount_text accepts exactly the texts of the amount grammar
//    (checked here by a separate matcher), and gives the value C's strtod
//    gives for the numeral without its underscores: the correctly rounded
//    double, infinities and zeros of the right sign, NaN for "nan".
//  - convert_amount gives a number's value, 1.0 or 0.0 for a boolean, the
//    text's value for a text, and nothing for any other kind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "amount.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "fuzz_support.h"
#include "white_space.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool same_word(std::string_view s, const char* word) {
  if (s.size() != std::strlen(word)) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Matches digits with single underscores between two digits at s[i...],
// appending the digits to `out`; returns how many characters it consumed.
size_t match_digits(std::string_view s, size_t i, std::string& out) {
  size_t start = i;
  if (i >= s.size() || !is_digit(s[i])) return 0;
  out += s[i++];
  while (i < s.size()) {
    if (is_digit(s[i])) {
      out += s[i++];
    } else if (s[i] == '_' && i + 1 < s.size() && is_digit(s[i + 1])) {
      out += s[i + 1];
      i += 2;
    } else {
      break;
    }
  }
  return i - start;
}

// The numeral without white space and underscores when `text` is an amount
// text, else nullopt.
std::optional<std::string> reference_clean(std::string_view text) {
  std::string_view t = wallet::trim_space(text);
  std::string out;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
  std::string_view rest = t.substr(i);
  if (same_word(rest, "inf") || same_word(rest, "infinity") || same_word(rest, "nan")) {
    return out + std::string(rest);
  }
  size_t whole = match_digits(t, i, out);
  i += whole;
  size_t frac = 0;
  if (i < t.size() && t[i] == '.') {
    out += t[i++];
    frac = match_digits(t, i, out);
    i += frac;
  }
  if (whole == 0 && frac == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    out += t[i++];
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
    size_t exp = match_digits(t, i, out);
    if (exp == 0) return std::nullopt;
    i += exp;
  }
  if (i != t.size()) return std::nullopt;
  return out;
}

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  std::optional<double> got = wallet::parse_amount_text(text);
  std::optional<std::string> clean = reference_clean(text);
  FUZZ_CHECK(got.has_value() == clean.has_value());
  if (clean) {
    const double want = std::strtod(clean->c_str(), nullptr);
    if (!same_double(*got, want)) {
      std::fprintf(stderr, "amount %s: got %.17g, strtod %.17g\n", clean->c_str(), *got, want);
      fuzz::fail("parse_amount_text agrees with strtod", __FILE__, __LINE__);
    }
  }

  FUZZ_CHECK(!wallet::convert_amount(nullptr).has_value());
  chain::JsonReadResult r = chain::read_json(text);
  if (r.ok()) {
    const chain::Json& v = *r.value;
    std::optional<double> converted = wallet::convert_amount(&v);
    if (v.is_number()) {
      FUZZ_CHECK(converted && same_double(*converted, v.number_value()));
    } else if (v.is_bool()) {
      FUZZ_CHECK(converted && *converted == (v.as_bool() ? 1.0 : 0.0));
    } else if (v.is_string()) {
      std::optional<double> spelled = wallet::parse_amount_text(v.as_string());
      FUZZ_CHECK(converted.has_value() == spelled.has_value());
      if (converted) FUZZ_CHECK(same_double(*converted, *spelled));
    } else {
      FUZZ_CHECK(!converted.has_value());
    }
  }
  return 0;
}
