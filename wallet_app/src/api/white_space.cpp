#include "white_space.h"

#include <cstdint>

namespace wallet {
namespace {

bool is_space_code_point(uint32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Every white-space code point above is encoded in one to three bytes.
// Returns the length of the white-space character that starts at `pos`,
// or 0 when none does.
size_t space_at(std::string_view s, size_t pos) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const size_t left = s.size() - pos;
  const uint8_t b0 = b(pos);
  if (b0 < 0x80) return is_space_code_point(b0) ? 1 : 0;
  if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && (b(pos + 1) & 0xC0) == 0x80) {
    uint32_t c = (uint32_t(b0 & 0x1F) << 6) | (b(pos + 1) & 0x3F);
    return is_space_code_point(c) ? 2 : 0;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && (b(pos + 1) & 0xC0) == 0x80 &&
      (b(pos + 2) & 0xC0) == 0x80) {
    uint32_t c =
        (uint32_t(b0 & 0x0F) << 12) | (uint32_t(b(pos + 1) & 0x3F) << 6) | (b(pos + 2) & 0x3F);
    return c >= 0x800 && is_space_code_point(c) ? 3 : 0;
  }
  return 0;
}

// Returns the length of the white-space character that ends at `end`
// (exclusive), or 0 when none does.
size_t space_before(std::string_view s, size_t end) {
  for (size_t len = 1; len <= 3 && len <= end; ++len) {
    if (space_at(s, end - len) == len) return len;
  }
  return 0;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t n = space_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t n = space_before(text, end);
    if (n == 0 || end - n < begin) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

}  // namespace wallet
