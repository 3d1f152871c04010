#include "chain/hex.h"

namespace chain {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// The value of one hex digit in either case, or -1.
int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The six ASCII white-space characters: space, \t, \n, \v, \f, \r.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Walks `text` by the read form and hands each byte to `emit`, which returns
// false to stop early. Returns false when the text is malformed or `emit`
// stopped; true when every byte was read.
template <typename Emit>
bool decode(std::string_view text, Emit&& emit) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_space(c)) {
      ++i;
      continue;
    }
    const int high = digit_value(c);
    if (high < 0 || i + 1 >= n) return false;
    const int low = digit_value(static_cast<unsigned char>(text[i + 1]));
    if (low < 0) return false;
    if (!emit(static_cast<uint8_t>((high << 4) | low))) return false;
    i += 2;
  }
  return true;
}

}  // namespace

std::string to_hex(const uint8_t* data, size_t n) {
  std::string out(2 * n, '\0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[data[i] >> 4];
    out[2 * i + 1] = kDigits[data[i] & 0x0f];
  }
  return out;
}

std::optional<std::vector<uint8_t>> read_hex(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  if (!decode(text, [&out](uint8_t b) {
        out.push_back(b);
        return true;
      })) {
    return std::nullopt;
  }
  return out;
}

bool read_hex_exact(std::string_view text, uint8_t* out, size_t n) {
  size_t count = 0;
  const bool ok = decode(text, [&](uint8_t b) {
    if (count == n) return false;  // more bytes than wanted
    out[count++] = b;
    return true;
  });
  return ok && count == n;
}

}  // namespace chain
