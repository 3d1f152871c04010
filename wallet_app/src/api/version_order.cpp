#include "version_order.h"

#include <algorithm>

#include "white_space.h"

namespace wallet {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The integer value of one piece, or 0 when the piece is no integer.
VersionPart read_piece(std::string_view piece) {
  std::string_view t = trim_space(piece);
  VersionPart part;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || !is_digit(t.front()) || !is_digit(t.back())) return part;
  std::string digits;
  for (size_t i = 0; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      if (!(digits.empty() && t[i] == '0')) digits.push_back(t[i]);
    } else if (t[i] == '_' && is_digit(t[i - 1]) && is_digit(t[i + 1])) {
      // a single underscore between two digits (the ends are digits, so
      // t[i - 1] and t[i + 1] exist)
    } else {
      return part;
    }
  }
  if (digits.empty()) return part;  // all zeros
  part.negative = negative;
  part.digits = std::move(digits);
  return part;
}

// Compares magnitudes given as digit texts without leading zeros.
int compare_magnitudes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int compare_parts(const VersionPart& a, const VersionPart& b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int m = compare_magnitudes(a.digits, b.digits);
  return a.negative ? -m : m;
}

std::vector<VersionPart> parts(std::string_view version) {
  std::vector<VersionPart> out;
  size_t start = 0;
  while (true) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) {
      out.push_back(read_piece(version.substr(start)));
      return out;
    }
    out.push_back(read_piece(version.substr(start, dot - start)));
    start = dot + 1;
  }
}

bool _version_gt(std::string_view a, std::string_view b) {
  std::vector<VersionPart> pa = parts(a);
  std::vector<VersionPart> pb = parts(b);
  size_t n = std::min(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    int c = compare_parts(pa[i], pb[i]);
    if (c != 0) return c > 0;
  }
  return pa.size() > pb.size();
}

}  // namespace wallet
