// Fast scanning over runs of plain ASCII inside JSON strings (internal).
//
// Both the reader and the writer spend most of their time in texts made of
// plain characters that pass through unchanged. These helpers find the end
// of such a run eight bytes at a time (SWAR on a 64-bit word), then finish
// byte by byte.
#ifndef CHAIN_SRC_JSON_SCAN_H_
#define CHAIN_SRC_JSON_SCAN_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace chain::json_internal {

// Bytes that end a run: below 0x20, the double quote, the backslash, bytes
// from 0x80 up, and DEL (0x7F) when `stop_at_del` is set.
template <bool stop_at_del>
inline bool ends_run(unsigned char c) {
  return c < 0x20 || c == '"' || c == '\\' || c >= 0x80 || (stop_at_del && c == 0x7F);
}

// Returns the first position in [p, end) whose byte ends a run, or `end`.
template <bool stop_at_del>
inline const unsigned char* scan_plain(const unsigned char* p, const unsigned char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      // Each term sets the high bit of a byte that matches; borrows can only
      // flag bytes above a true match, so the lowest flag is exact.
      uint64_t hit = w & kHigh;                  // >= 0x80
      hit |= (w - kOnes * 0x20) & ~w & kHigh;    // < 0x20
      const uint64_t quote = w ^ (kOnes * '"');  // == '"'
      hit |= (quote - kOnes) & ~quote & kHigh;
      const uint64_t backslash = w ^ (kOnes * '\\');  // == '\\'
      hit |= (backslash - kOnes) & ~backslash & kHigh;
      if constexpr (stop_at_del) {
        const uint64_t del = w ^ (kOnes * 0x7F);  // == DEL
        hit |= (del - kOnes) & ~del & kHigh;
      }
      if (hit != 0) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p < end && !ends_run<stop_at_del>(*p)) ++p;
  return p;
}

}  // namespace chain::json_internal

#endif  // CHAIN_SRC_JSON_SCAN_H_
