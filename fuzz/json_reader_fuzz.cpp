// Fuzzes the JSON reader and both writers.
//
// For any input that read_json accepts:
//  - write_json writes ASCII that reads back as an identical value (same
//    kinds, same bits of every floating number, same member order), and
//    writing that again gives the same text;
//  - canonical_json writes ASCII that reads back as the same value with
//    every object's keys sorted bytewise, and rewrites to the same text;
//  - write_standard_json refuses exactly the values holding a NaN or an
//    infinity, and otherwise writes what write_json writes;
//  - a smaller nesting bound accepts the input exactly when its text nests
//    no deeper than the bound, and then reads the same value (the text, not
//    the value: a repeated key's discarded value counts too);
//  - an input that is one number (with white space around it) reads as
//    strtoll and strtod read it: an integer when it has neither fraction nor
//    exponent, refused when outside the 64-bit range, else the correctly
//    rounded double, infinities and zeros with the number's sign.
// Inputs the reader refuses must come with an error message.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "chain/canonical.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "fuzz_support.h"

namespace {

using chain::Json;
using chain::JsonArray;
using chain::JsonObject;

// The number of arrays and objects nested at the deepest point of a JSON
// text that read_json accepted (brackets inside strings do not count).
size_t text_depth(std::string_view text) {
  size_t depth = 0;
  size_t deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool has_non_finite(const Json& v) {
  if (v.is_float()) return !std::isfinite(v.as_float());
  if (v.is_array()) {
    return std::any_of(v.as_array().begin(), v.as_array().end(), has_non_finite);
  }
  if (v.is_object()) {
    for (const auto& [k, e] : v.as_object()) {
      if (has_non_finite(e)) return true;
    }
  }
  return false;
}

// `v` with the members of every object ordered by key, bytewise.
Json sorted(const Json& v) {
  if (v.is_array()) {
    JsonArray a;
    for (const Json& e : v.as_array()) a.push_back(sorted(e));
    return a;
  }
  if (v.is_object()) {
    std::vector<const JsonObject::Member*> members;
    for (const auto& m : v.as_object()) members.push_back(&m);
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    JsonObject o;
    for (const auto* m : members) o.append_unique(m->first, sorted(m->second));
    return o;
  }
  return v;
}

bool is_ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr size_t kSmallDepth = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// When `text`, without the JSON white space around it, is one number by the
// JSON grammar, that number's text; `floating` tells whether it has a
// fraction or an exponent.
std::optional<std::string> number_text(std::string_view text, bool& floating) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && text[i] == '-') ++i;
  if (i < n && text[i] == '0') {
    ++i;
  } else if (i < n && is_digit(text[i])) {
    while (i < n && is_digit(text[i])) ++i;
  } else {
    return std::nullopt;
  }
  floating = false;
  if (i < n && text[i] == '.') {
    floating = true;
    ++i;
    if (i >= n || !is_digit(text[i])) return std::nullopt;
    while (i < n && is_digit(text[i])) ++i;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    floating = true;
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= n || !is_digit(text[i])) return std::nullopt;
    while (i < n && is_digit(text[i])) ++i;
  }
  if (i != n) return std::nullopt;
  return std::string(text);
}

void check_number(std::string_view text, const chain::JsonReadResult& r) {
  bool floating = false;
  std::optional<std::string> number = number_text(text, floating);
  if (!number) {
    // Apart from the three words, only a number's text reads as a number.
    if (r.ok() && r.value->is_int()) fuzz::fail("an integer from no number", __FILE__, __LINE__);
    if (r.ok() && r.value->is_float() && std::isfinite(r.value->as_float())) {
      fuzz::fail("a finite floating number from no number", __FILE__, __LINE__);
    }
    return;
  }
  if (floating) {
    FUZZ_CHECK(r.ok() && r.value->is_float());
    const double want = std::strtod(number->c_str(), nullptr);
    const double got = r.value->as_float();
    if (std::memcmp(&want, &got, sizeof want) != 0) {
      std::fprintf(stderr, "%s read as %.17g, strtod gives %.17g\n", number->c_str(), got, want);
      fuzz::fail("a floating number reads as strtod reads it", __FILE__, __LINE__);
    }
    return;
  }
  errno = 0;
  const long long want = std::strtoll(number->c_str(), nullptr, 10);
  if (errno == ERANGE) {
    FUZZ_CHECK(!r.ok());
  } else {
    FUZZ_CHECK(r.ok() && r.value->is_int() && r.value->as_int() == want);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  chain::JsonReadResult r = chain::read_json(text);
  chain::JsonReadResult shallow = chain::read_json(text, kSmallDepth);
  check_number(text, r);
  if (!r.ok()) {
    FUZZ_CHECK(!r.error.empty());
    FUZZ_CHECK(!shallow.ok());
    return 0;
  }
  const Json& v = *r.value;
  FUZZ_CHECK(chain::identical(v, v));

  const std::string w = chain::write_json(v);
  FUZZ_CHECK(is_ascii(w));
  chain::JsonReadResult back = chain::read_json(w);
  FUZZ_CHECK(back.ok());
  FUZZ_CHECK(chain::identical(v, *back.value));
  FUZZ_CHECK(chain::write_json(*back.value) == w);

  const std::string c = chain::canonical_json(v);
  FUZZ_CHECK(is_ascii(c));
  chain::JsonReadResult canon = chain::read_json(c);
  FUZZ_CHECK(canon.ok());
  FUZZ_CHECK(chain::identical(sorted(v), *canon.value));
  FUZZ_CHECK(chain::canonical_json(*canon.value) == c);

  std::optional<std::string> standard = chain::write_standard_json(v);
  FUZZ_CHECK(standard.has_value() == !has_non_finite(v));
  if (standard) FUZZ_CHECK(*standard == w);

  FUZZ_CHECK(shallow.ok() == (text_depth(text) <= kSmallDepth));
  if (shallow.ok()) FUZZ_CHECK(chain::identical(v, *shallow.value));
  return 0;
}
