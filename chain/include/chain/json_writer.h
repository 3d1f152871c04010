// Writing values as JSON text.
//
// write_json writes ordinary JSON: members in their stored order, the compact
// separators "," and ":", texts escaped as the canonical form escapes them
// (so the output is ASCII), and every number exactly as canonical_json writes
// it, so that read_json gives back the same kinds and values.
//
// Non-finite floating numbers are written as the bare words NaN, Infinity
// and -Infinity, which read_json accepts. write_standard_json refuses them
// instead, for peers that speak only standard JSON.
#ifndef CHAIN_JSON_WRITER_H_
#define CHAIN_JSON_WRITER_H_

#include <optional>
#include <string>

#include "chain/json.h"

namespace chain {

// Ordinary JSON of `v`. Never fails. The _append form appends to `out`.
// Recursion follows the nesting of `v` (values read by read_json nest at
// most kJsonMaxDepth deep).
std::string write_json(const Json& v);
void write_json_append(const Json& v, std::string& out);

// Ordinary JSON of `v`, or nullopt when `v` holds a NaN or an infinity
// anywhere (those have no standard JSON form).
std::optional<std::string> write_standard_json(const Json& v);

// Appends the canonical form of a floating number: "NaN", "Infinity",
// "-Infinity", or the shortest round-trip digits in plain notation for
// decimal exponents -4..15 (always with a point) and exponent notation
// ("1e+16", "1.5e-05") outside that range.
void append_float(double d, std::string& out);

// Appends a text (generalised UTF-8, see json.h) as a quoted JSON string
// using only ASCII, escaped as the canonical form escapes it: printable
// ASCII as itself, except the double quote and the backslash, which get a
// backslash before them; \b \f \n \r \t; other controls, DEL and U+0080..U+FFFF (lone surrogates
// included) as
// "\u" and four lower-case hex digits; above U+FFFF as a surrogate pair of
// such escapes. A byte that does not begin a well-formed sequence is written
// as "\ufffd" (U+FFFD), identically by every writer.
void append_quoted(std::string_view text, std::string& out);

}  // namespace chain

#endif  // CHAIN_JSON_WRITER_H_
