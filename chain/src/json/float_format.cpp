// append_float: the one written form of a floating number.
//
// std::to_chars in scientific format gives the shortest digits that read
// back as the same double (nearest to the exact value, ties to an even last
// digit). Those digits and their decimal exponent are then laid out in plain
// notation for exponents -4..15 and in exponent notation otherwise.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "chain/json_writer.h"

namespace chain {

void append_float(double d, std::string& out) {
  if (std::isnan(d)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(d)) {
    out.append(d < 0 ? "-Infinity" : "Infinity");
    return;
  }

  // Shortest round-trip digits, e.g. "-1.2345e+16", "5e-324", "0e+00".
  char sci[32];
  const auto r = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
  const char* p = sci;
  const char* const sci_end = r.ptr;

  char buf[48];
  char* o = buf;
  if (*p == '-') *o++ = *p++;

  char digits[24];
  int n = 0;
  digits[n++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) digits[n++] = *p;
  }
  ++p;  // 'e'
  const bool exp_negative = *p == '-';
  ++p;  // exponent sign, always present
  int magnitude = 0;
  std::from_chars(p, sci_end, magnitude);
  const int e = exp_negative ? -magnitude : magnitude;

  if (e >= 0 && e <= 15) {
    // Whole part: the first e+1 digits, padded with zeros; then the rest.
    const int whole = e + 1;
    for (int i = 0; i < whole; ++i) *o++ = i < n ? digits[i] : '0';
    *o++ = '.';
    if (n > whole) {
      std::memcpy(o, digits + whole, static_cast<size_t>(n - whole));
      o += n - whole;
    } else {
      *o++ = '0';
    }
  } else if (e < 0 && e >= -4) {
    *o++ = '0';
    *o++ = '.';
    for (int i = 0; i < -e - 1; ++i) *o++ = '0';
    std::memcpy(o, digits, static_cast<size_t>(n));
    o += n;
  } else {
    *o++ = digits[0];
    if (n > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, static_cast<size_t>(n - 1));
      o += n - 1;
    }
    *o++ = 'e';
    *o++ = exp_negative ? '-' : '+';
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, buf + sizeof buf, magnitude).ptr;
  }
  out.append(buf, static_cast<size_t>(o - buf));
}

}  // namespace chain
