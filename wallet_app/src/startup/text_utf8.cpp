/*
 * Replaces ill-formed UTF-8 with U+FFFD. valid_utf8 walks the input and asks sequence_length how
 * long the well-formed sequence at its front is. It copies that many bytes, or emits one
 * replacement per rejected byte.
 */
#include "text_utf8.h"

#include <cstdint>

namespace wallet {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
size_t sequence_length(std::string_view s) {
  auto at = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  // The bounds check makes a sequence cut off at the end of the text count as ill-formed.
  auto cont = [&](size_t i) { return i < s.size() && (at(i) & 0xC0) == 0x80; };
  uint8_t b = at(0);
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 are excluded because they could only begin overlong two-byte forms.
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (b == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (b == 0xF4 && at(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t n = sequence_length(text);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Dropping a single byte lets decoding resume at the next one; E2 82 41 becomes U+FFFD,
      // U+FFFD, then "A".
      n = 1;
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace wallet
