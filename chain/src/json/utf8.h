// UTF-8 helpers shared by the JSON reader and writer (internal).
//
// Texts are stored as generalised UTF-8: ordinary UTF-8 extended to the
// surrogate code points U+D800..U+DFFF (three bytes ED A0..BF 80..BF), which
// is how an escaped lone surrogate is kept. Raw JSON text must be strict
// UTF-8; only escapes can bring surrogates into a stored text.
#ifndef CHAIN_SRC_JSON_UTF8_H_
#define CHAIN_SRC_JSON_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace chain::json_internal {

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence starting at `p` (p < end, *p >= 0x80). On
// success stores the code point in `cp` and returns the sequence length
// (2..4); returns 0 when the bytes are not a well-formed sequence: a stray
// continuation byte, an overlong form, a code point above U+10FFFF, a
// truncated sequence, or a surrogate unless `allow_surrogates` is set.
inline size_t decode_utf8(const unsigned char* p, const unsigned char* end, bool allow_surrogates,
                          uint32_t& cp) {
  const unsigned char c = p[0];
  const size_t avail = static_cast<size_t>(end - p);
  if (c >= 0xC2 && c <= 0xDF) {
    if (avail < 2 || !is_continuation(p[1])) return 0;
    cp = (uint32_t{c} & 0x1F) << 6 | (p[1] & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (avail < 3 || !is_continuation(p[1]) || !is_continuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;                        // overlong
    if (c == 0xED && p[1] >= 0xA0 && !allow_surrogates) return 0;  // surrogate
    cp = (uint32_t{c} & 0x0F) << 12 | (uint32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (avail < 4 || !is_continuation(p[1]) || !is_continuation(p[2]) || !is_continuation(p[3])) {
      return 0;
    }
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
    cp = (uint32_t{c} & 0x07) << 18 | (uint32_t{p[1]} & 0x3F) << 12 | (uint32_t{p[2]} & 0x3F) << 6 |
         (p[3] & 0x3F);
    return 4;
  }
  return 0;
}

// Appends code point `cp` (at most U+10FFFF; surrogates allowed) as
// generalised UTF-8.
inline void append_utf8(uint32_t cp, std::string& out) {
  char buf[4];
  size_t n;
  if (cp < 0x80) {
    buf[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (cp >> 6));
    buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (cp >> 12));
    buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (cp >> 18));
    buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  out.append(buf, n);
}

}  // namespace chain::json_internal

#endif  // CHAIN_SRC_JSON_UTF8_H_
