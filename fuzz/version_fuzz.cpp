// Fuzzes the version comparison.
//
// Input: three version texts a, b and c separated by NUL bytes.
//  - parts gives one well-formed part per "."-separated piece, equal to a
//    separate reading of each piece, and writing the parts back as a
//    version text reads as the same parts;
//  - _version_gt is a strict total order on the part lists: irreflexive,
//    antisymmetric, transitive, and it tells any two different lists apart
//    while equal lists compare false both ways.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "version_order.h"
#include "white_space.h"

namespace {

using wallet::VersionPart;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One piece read by the rule, written independently of the wallet's reader.
VersionPart reference_piece(std::string_view piece) {
  std::string_view t = wallet::trim_space(piece);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  std::string digits;
  bool after_digit = false;
  bool after_underscore = false;
  for (char c : t) {
    if (is_digit(c)) {
      digits += c;
      after_digit = true;
      after_underscore = false;
    } else if (c == '_' && after_digit) {
      after_digit = false;
      after_underscore = true;
    } else {
      return VersionPart{};
    }
  }
  if (digits.empty() || after_underscore) return VersionPart{};
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return VersionPart{};
  return VersionPart{negative, digits.substr(first)};
}

void check_parts(std::string_view version, const std::vector<VersionPart>& got) {
  size_t start = 0;
  size_t i = 0;
  for (;; ++i) {
    FUZZ_CHECK(i < got.size());
    const VersionPart& p = got[i];
    FUZZ_CHECK(!p.digits.empty());
    FUZZ_CHECK(p.digits.find_first_not_of("0123456789") == std::string::npos);
    FUZZ_CHECK(p.digits == "0" ? !p.negative : p.digits[0] != '0');
    size_t dot = version.find('.', start);
    std::string_view piece =
        version.substr(start, dot == std::string_view::npos ? dot : dot - start);
    FUZZ_CHECK(p == reference_piece(piece));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  FUZZ_CHECK(i + 1 == got.size());

  std::string written;
  for (size_t k = 0; k < got.size(); ++k) {
    if (k > 0) written += '.';
    if (got[k].negative) written += '-';
    written += got[k].digits;
  }
  FUZZ_CHECK(wallet::parts(written) == got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> v = fuzz::split(fuzz::as_text(data, size), 3);
  const std::string_view a = v[0], b = v[1], c = v[2];

  for (std::string_view x : {a, b, c}) {
    check_parts(x, wallet::parts(x));
    FUZZ_CHECK(!wallet::_version_gt(x, x));
  }
  const bool ab = wallet::_version_gt(a, b);
  const bool ba = wallet::_version_gt(b, a);
  FUZZ_CHECK(!(ab && ba));
  FUZZ_CHECK((ab || ba) == (wallet::parts(a) != wallet::parts(b)));
  if (ab && wallet::_version_gt(b, c)) FUZZ_CHECK(wallet::_version_gt(a, c));
  if (ba && wallet::_version_gt(a, c)) FUZZ_CHECK(wallet::_version_gt(b, c));
  return 0;
}
