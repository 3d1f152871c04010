// The page's arguments: the "empty" rule and member look-ups shared by the
// bridge operations.
#ifndef WALLET_API_ARGUMENTS_H_
#define WALLET_API_ARGUMENTS_H_

#include <string_view>

#include "chain/json.h"

namespace wallet {

// True when `v` counts as empty: null, false, a number equal to zero (the
// integer 0, 0.0 or -0.0; NaN is not empty), the empty text, an empty array
// or an empty object. Every other value is non-empty.
bool is_empty(const chain::Json& v);

// The object that an operation reads its members from. An absent argument
// (nullptr) or an empty one gives an empty object. Throws CallFailed (api.h)
// when `arg` is non-empty and not an object.
const chain::JsonObject& object_argument(const chain::Json* arg);

// Like object_argument, for the operations whose argument is required:
// throws CallFailed when `arg` is nullptr (the page passed none).
const chain::JsonObject& required_object_argument(const chain::Json* arg);

// The member `key` of `obj` when it is present and non-empty, else `fallback`.
chain::Json member_or(const chain::JsonObject& obj, std::string_view key, chain::Json fallback);

}  // namespace wallet

#endif  // WALLET_API_ARGUMENTS_H_
