// The canonical byte form: the one form that is hashed or signed.
//
// Keys of every object sorted by code point (bytewise on the stored text),
// separators ", " and ": ", no other white space, ASCII only, numbers as
// append_float writes floating values and integers in plain decimal.
#ifndef CHAIN_CANONICAL_H_
#define CHAIN_CANONICAL_H_

#include <string>

#include "chain/json.h"

namespace chain {

// The canonical text of `v`. Never fails.
std::string canonical_json(const Json& v);
// Appends the canonical text of `v` to `out`.
void canonical_json_append(const Json& v, std::string& out);

}  // namespace chain

#endif  // CHAIN_CANONICAL_H_
