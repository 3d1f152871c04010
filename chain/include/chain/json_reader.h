// Reading JSON text into values.
//
// No packaged JSON library follows the reading rules this system needs
// (integers and floating numbers kept apart, the bare words NaN, Infinity and
// -Infinity, lone surrogate escapes kept, integers refused rather than
// rounded when they do not fit), so this reader is our own.
//
// Rules:
//  1. A number with a fraction or an exponent is floating, one with neither
//     an integer. "-0" is the integer 0; "-0.0" is floating negative zero.
//  2. A floating number reads as the nearest double; too large gives the
//     infinity of its sign, too small zero of its sign.
//  3. The bare words NaN, Infinity and -Infinity read as those doubles.
//  4. An escaped surrogate pair reads as the one code point it encodes; an
//     escaped lone surrogate reads as that code point.
//  5. Where an object repeats a key the last value counts (at the position
//     where the key first appeared).
// Beyond those: standard JSON grammar (RFC 8259), white space around the
// value allowed, nothing else after it. Raw text must be valid UTF-8. An
// integer outside the 64-bit signed range is refused. Nesting deeper than
// `max_depth` arrays and objects is refused, so hostile input can never
// exhaust the stack.
#ifndef CHAIN_JSON_READER_H_
#define CHAIN_JSON_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "chain/json.h"

namespace chain {

// The default bound on nesting of arrays and objects.
inline constexpr size_t kJsonMaxDepth = 512;

struct JsonReadResult {
  std::optional<Json> value;  // set on success
  std::string error;          // one-line description on failure, with the byte offset

  bool ok() const { return value.has_value(); }
};

// Reads one JSON text. Never throws for any input (apart from std::bad_alloc).
JsonReadResult read_json(std::string_view text, size_t max_depth = kJsonMaxDepth);

}  // namespace chain

#endif  // CHAIN_JSON_READER_H_
