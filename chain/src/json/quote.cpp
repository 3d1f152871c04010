// append_quoted: a text as a JSON string of ASCII characters only.
//
// Plain printable ASCII passes through; the double quote and backslash are
// backslash-escaped; U+0008, U+000C, U+000A, U+000D, U+0009 use their short
// escapes; every other control character, DEL and every code point from
// U+0080 to U+FFFF (lone surrogates included) is written "\u" with four
// lower-case hex digits; code points above U+FFFF as a surrogate pair of such
// escapes.
//
// A stored text is generalised UTF-8. A byte that does not begin a
// well-formed sequence cannot stand for any code point; it is written as
// U+FFFD ("\ufffd"), the same way by every writer, so the canonical form
// and the ordinary form of a value always agree.
#include <cstdint>
#include <string>

#include "chain/json_writer.h"
#include "scan.h"
#include "utf8.h"

namespace chain {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_u_escape(uint32_t unit, std::string& out) {
  const char buf[6] = {'\\',
                       'u',
                       kHexDigits[(unit >> 12) & 0xF],
                       kHexDigits[(unit >> 8) & 0xF],
                       kHexDigits[(unit >> 4) & 0xF],
                       kHexDigits[unit & 0xF]};
  out.append(buf, sizeof buf);
}

void append_ascii_escape(unsigned char c, std::string& out) {
  switch (c) {
    case '"':
      out.append("\\\"", 2);
      break;
    case '\\':
      out.append("\\\\", 2);
      break;
    case '\b':
      out.append("\\b", 2);
      break;
    case '\f':
      out.append("\\f", 2);
      break;
    case '\n':
      out.append("\\n", 2);
      break;
    case '\r':
      out.append("\\r", 2);
      break;
    case '\t':
      out.append("\\t", 2);
      break;
    default:  // other controls and DEL
      append_u_escape(c, out);
      break;
  }
}

}  // namespace

void append_quoted(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char* run_end = json_internal::scan_plain<true>(p, end);
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(run_end - p));
    p = run_end;
    if (p == end) break;
    if (*p < 0x80) {
      append_ascii_escape(*p, out);
      ++p;
      continue;
    }
    uint32_t cp;
    const size_t n = json_internal::decode_utf8(p, end, /*allow_surrogates=*/true, cp);
    if (n == 0) {
      append_u_escape(0xFFFD, out);
      ++p;
      continue;
    }
    p += n;
    if (cp < 0x10000) {
      append_u_escape(cp, out);
    } else {
      const uint32_t v = cp - 0x10000;
      append_u_escape(0xD800 + (v >> 10), out);
      append_u_escape(0xDC00 + (v & 0x3FF), out);
    }
  }
  out.push_back('"');
}

}  // namespace chain
