// The JSON reader: one pass over the text, recursive descent bounded by the
// nesting limit, which is checked before every descent.
#include "chain/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <system_error>
#include <utility>
#include <vector>

#include "scan.h"
#include "utf8.h"

namespace chain {
namespace {

using json_internal::append_utf8;
using json_internal::decode_utf8;
using json_internal::scan_plain;

using uchar = unsigned char;

inline bool is_digit(uchar c) { return c >= '0' && c <= '9'; }

// Value of a hex digit, or -1.
inline int hex_value(uchar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the four hex digits at p (p + 4 <= end); -1 when one is not hex.
inline int32_t read_hex4(const uchar* p) {
  int32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = hex_value(p[i]);
    if (h < 0) return -1;
    v = v << 4 | h;
  }
  return v;
}

// Decides which way a finite decimal number that does not fit a double went
// out of range. `text` is a number accepted by the grammar, with a fraction
// or an exponent. Returns true when its magnitude is at least 1 (so it
// overflowed) and false when it is below 1 (so it underflowed).
bool magnitude_at_least_one(const uchar* p, const uchar* end) {
  if (*p == '-') ++p;
  const uchar* int_begin = p;
  while (p < end && is_digit(*p)) ++p;
  const int64_t int_len = p - int_begin;
  const bool int_nonzero = !(int_len == 1 && *int_begin == '0');
  int64_t leading_zeros = 0;  // zeros of the fraction before its first nonzero digit
  if (p < end && *p == '.') {
    ++p;
    while (p < end && *p == '0') {
      ++p;
      ++leading_zeros;
    }
    while (p < end && is_digit(*p)) ++p;
  }
  // The exponent, saturated well beyond any double's range so it cannot
  // overflow whatever digits follow.
  int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    constexpr int64_t kCap = int64_t{1} << 40;
    for (; p < end && is_digit(*p); ++p) {
      if (exponent < kCap) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Decimal exponent of the first nonzero digit. Text sizes stay far below
  // 2^60, so these sums cannot overflow.
  const int64_t e10 = int_nonzero ? int_len - 1 + exponent : -(leading_zeros + 1) + exponent;
  return e10 >= 0;
}

// Where an object repeats keys, keeps one member per key: at the position
// where the key first appeared, with the value that came last.
void remove_repeated_keys(JsonObject& obj) {
  const size_t n = obj.size();
  if (n < 2) return;
  JsonObject::Member* m = &*obj.begin();
  bool repeated = false;
  if (n <= 16) {
    for (size_t i = 1; i < n && !repeated; ++i) {
      for (size_t j = 0; j < i; ++j) {
        if (m[i].first == m[j].first) {
          repeated = true;
          break;
        }
      }
    }
    if (!repeated) return;
  }
  // Sort member positions by key (stable, so each run of equal keys is in
  // the order the members appeared); quadratic scans stay off large objects.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [m](size_t a, size_t b) { return m[a].first < m[b].first; });
  constexpr size_t kDropped = std::numeric_limits<size_t>::max();
  std::vector<size_t> value_from(n, kDropped);
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && m[order[j]].first == m[order[i]].first) ++j;
    if (j - i > 1) repeated = true;
    value_from[order[i]] = order[j - 1];
    i = j;
  }
  if (!repeated) return;
  JsonObject kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (value_from[i] != kDropped) {
      kept.append_unique(std::move(m[i].first), std::move(m[value_from[i]].second));
    }
  }
  obj = std::move(kept);
}

class Reader {
 public:
  Reader(std::string_view text, size_t max_depth)
      : begin_(reinterpret_cast<const uchar*>(text.data())),
        p_(begin_),
        end_(begin_ + text.size()),
        max_depth_(max_depth) {}

  JsonReadResult run() {
    JsonReadResult result;
    Json value;
    skip_space();
    if (!read_value(value, 0)) {
      result.error = std::move(error_);
      return result;
    }
    skip_space();
    if (p_ != end_) {
      fail(p_, "unexpected text after the value");
      result.error = std::move(error_);
      return result;
    }
    result.value = std::move(value);
    return result;
  }

 private:
  // Records the first failure, at byte offset `at`; always returns false.
  bool fail(const uchar* at, const char* what) {
    if (!error_.empty()) return false;
    char buf[160];
    const size_t offset = static_cast<size_t>(at - begin_);
    if (at < end_) {
      const uchar c = *at;
      if (c >= 0x20 && c < 0x7F) {
        std::snprintf(buf, sizeof buf, "%s at byte %zu ('%c')", what, offset, c);
      } else {
        std::snprintf(buf, sizeof buf, "%s at byte %zu (byte 0x%02x)", what, offset, c);
      }
    } else {
      std::snprintf(buf, sizeof buf, "%s at byte %zu (end of text)", what, offset);
    }
    error_ = buf;
    return false;
  }

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // True when the text at p_ starts with `word`; then steps over it.
  bool take_word(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // Reads one value at p_ into `out`; `depth` is the number of arrays and
  // objects that enclose it.
  bool read_value(Json& out, size_t depth) {
    if (p_ == end_) return fail(p_, "expected a value");
    switch (*p_) {
      case '{':
        if (depth >= max_depth_) return fail(p_, "arrays and objects nested too deeply");
        return read_object(out, depth + 1);
      case '[':
        if (depth >= max_depth_) return fail(p_, "arrays and objects nested too deeply");
        return read_array(out, depth + 1);
      case '"': {
        std::string_view text;
        if (!read_string(text)) return false;
        out = Json(text);
        return true;
      }
      case 't':
        if (!take_word("true")) return fail(p_, "invalid literal");
        out = Json(true);
        return true;
      case 'f':
        if (!take_word("false")) return fail(p_, "invalid literal");
        out = Json(false);
        return true;
      case 'n':
        if (!take_word("null")) return fail(p_, "invalid literal");
        out = Json();
        return true;
      case 'N':
        if (!take_word("NaN")) return fail(p_, "invalid literal");
        out = Json(std::numeric_limits<double>::quiet_NaN());
        return true;
      case 'I':
        if (!take_word("Infinity")) return fail(p_, "invalid literal");
        out = Json(std::numeric_limits<double>::infinity());
        return true;
      case '-':
        if (p_ + 1 < end_ && p_[1] == 'I') {
          if (!take_word("-Infinity")) return fail(p_, "invalid literal");
          out = Json(-std::numeric_limits<double>::infinity());
          return true;
        }
        return read_number(out);
      default:
        if (is_digit(*p_)) return read_number(out);
        return fail(p_, "expected a value");
    }
  }

  // Arrays and objects are built in place: every element and every member's
  // value is read straight into its slot. Each is reserved for as many
  // entries as the last array or object at the same depth had (ledger files
  // repeat shapes; at most kMaxHint); an array is trimmed when that guess
  // was far too large, so its memory stays within about twice what the
  // entries need, and an object always ends at its exact size.
  bool read_array(Json& out, size_t depth) {
    ++p_;  // '['
    out = Json(JsonArray{});
    JsonArray& array = out.as_array();
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    size_t& hint = array_hints_[std::min(depth, kHintDepths - 1)];
    const size_t reserved = hint;
    array.reserve(reserved);
    for (;;) {
      array.emplace_back();
      if (!read_value(array.back(), depth)) return false;
      skip_space();
      if (p_ == end_) return fail(p_, "expected ',' or ']'");
      if (*p_ == ',') {
        ++p_;
        skip_space();
      } else if (*p_ == ']') {
        ++p_;
        break;
      } else {
        return fail(p_, "expected ',' or ']'");
      }
    }
    const size_t n = array.size();
    hint = std::min(n, kMaxHint);
    if (reserved > 2 * n + 4) array.shrink_to_fit();
    return true;
  }

  bool read_object(Json& out, size_t depth) {
    ++p_;  // '{'
    out = Json(JsonObject{});
    JsonObject& object = out.as_object();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    size_t& hint = object_hints_[std::min(depth, kHintDepths - 1)];
    const size_t reserved = hint;
    object.reserve(reserved);
    for (;;) {
      if (p_ == end_ || *p_ != '"') return fail(p_, "expected a member name");
      std::string_view key;
      if (!read_string(key)) return false;
      object.append_unique(JsonText(key), Json());
      JsonObject::Member& member = *(object.end() - 1);
      skip_space();
      if (p_ == end_ || *p_ != ':') return fail(p_, "expected ':'");
      ++p_;
      skip_space();
      if (!read_value(member.second, depth)) return false;
      skip_space();
      if (p_ == end_) return fail(p_, "expected ',' or '}'");
      if (*p_ == ',') {
        ++p_;
        skip_space();
      } else if (*p_ == '}') {
        ++p_;
        break;
      } else {
        return fail(p_, "expected ',' or '}'");
      }
    }
    const size_t n = object.size();
    hint = std::min(n, kMaxHint);
    // Objects are kept at their exact size: a ledger holds millions of
    // them, and moving a few members costs little next to reading them.
    object.shrink_to_fit();
    remove_repeated_keys(object);
    return true;
  }

  // Reads a string at p_ (on its opening quote) into `out` as generalised
  // UTF-8. The view is of the text itself when the string holds no escape, else of
  // scratch_, and lasts until the next string is read.
  bool read_string(std::string_view& out) {
    ++p_;  // opening quote
    const uchar* run = p_;
    bool escaped = false;
    for (;;) {
      p_ = scan_plain<false>(p_, end_);
      if (p_ == end_) return fail(p_, "unterminated string");
      const uchar c = *p_;
      if (c == '"') {
        const std::string_view tail(reinterpret_cast<const char*>(run),
                                    static_cast<size_t>(p_ - run));
        if (escaped) {
          scratch_.append(tail);
          out = scratch_;
        } else {
          out = tail;
        }
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escaped) {
          scratch_.clear();
          escaped = true;
        }
        scratch_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ - run));
        if (!read_escape(scratch_)) return false;
        run = p_;
      } else if (c < 0x20) {
        return fail(p_, "control character in string (must be escaped)");
      } else {
        uint32_t cp;
        const size_t n = decode_utf8(p_, end_, /*allow_surrogates=*/false, cp);
        if (n == 0) return fail(p_, "invalid UTF-8 in string");
        p_ += n;  // valid: stays part of the run
      }
    }
  }

  // Reads the escape at p_ (on its backslash) and appends what it stands for.
  bool read_escape(std::string& out) {
    const uchar* at = p_;
    if (end_ - p_ < 2) return fail(p_ + 1, "unterminated string");
    const uchar e = p_[1];
    p_ += 2;
    switch (e) {
      case '"':
        out.push_back('"');
        return true;
      case '\\':
        out.push_back('\\');
        return true;
      case '/':
        out.push_back('/');
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return fail(at, "invalid escape in string");
    }
    if (end_ - p_ < 4) return fail(at, "incomplete \\u escape");
    uint32_t cp;
    {
      const int32_t v = read_hex4(p_);
      if (v < 0) return fail(at, "invalid \\u escape");
      cp = static_cast<uint32_t>(v);
    }
    p_ += 4;
    // A high surrogate directly followed by an escaped low surrogate is one
    // code point; anything else leaves the high surrogate on its own.
    if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
      const int32_t low = read_hex4(p_ + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
        p_ += 6;
      }
    }
    append_utf8(cp, out);
    return true;
  }

  bool read_number(Json& out) {
    const uchar* start = p_;
    const uchar* p = p_;
    if (*p == '-') ++p;
    if (p == end_ || !is_digit(*p)) return fail(p, "expected a digit");
    if (*p == '0') {
      ++p;
      if (p < end_ && is_digit(*p)) return fail(p, "leading zero in number");
    } else {
      while (p < end_ && is_digit(*p)) ++p;
    }
    bool floating = false;
    if (p < end_ && *p == '.') {
      ++p;
      if (p == end_ || !is_digit(*p)) return fail(p, "expected a digit after the point");
      while (p < end_ && is_digit(*p)) ++p;
      floating = true;
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end_ && (*p == '+' || *p == '-')) ++p;
      if (p == end_ || !is_digit(*p)) return fail(p, "expected a digit in the exponent");
      while (p < end_ && is_digit(*p)) ++p;
      floating = true;
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p);
    if (!floating) {
      int64_t i = 0;
      const auto r = std::from_chars(first, last, i);
      if (r.ec == std::errc::result_out_of_range) {
        return fail(start, "integer outside the 64-bit signed range");
      }
      if (r.ec != std::errc() || r.ptr != last) return fail(start, "invalid number");
      out = Json(i);
    } else {
      double d = 0;
      const auto r = std::from_chars(first, last, d);
      if (r.ec == std::errc::result_out_of_range && r.ptr == last) {
        // Too large for a double reads as infinity, too small as zero, each
        // with the number's sign.
        const bool negative = *start == '-';
        d = magnitude_at_least_one(start, p) ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) d = -d;
      } else if (r.ec != std::errc() || r.ptr != last) {
        return fail(start, "invalid number");
      }
      out = Json(d);
    }
    p_ = p;
    return true;
  }

  const uchar* const begin_;
  const uchar* p_;
  const uchar* const end_;
  const size_t max_depth_;
  std::string error_;
  std::string scratch_;  // a string's text while its escapes are decoded
  // Entry counts of the last object and array read at each depth (deeper
  // ones share the last slot), each at most kMaxHint.
  static constexpr size_t kHintDepths = 32;
  static constexpr size_t kMaxHint = 32;
  size_t object_hints_[kHintDepths] = {};
  size_t array_hints_[kHintDepths] = {};
};

}  // namespace

JsonReadResult read_json(std::string_view text, size_t max_depth) {
  return Reader(text, max_depth).run();
}

}  // namespace chain
