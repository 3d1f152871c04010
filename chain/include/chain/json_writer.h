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

// Ordinary JSON of `v`. Never fails.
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

// Appends a text as a quoted, escaped JSON string using only ASCII.
void append_quoted(std::string_view text, std::string& out);

}  // namespace chain

#endif  // CHAIN_JSON_WRITER_H_
