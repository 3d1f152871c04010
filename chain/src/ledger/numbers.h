// Amounts and nonces as the ledger's rules compare them.
//
// Only integer and floating JSON values are numbers here; text, null,
// booleans, lists and objects are not, whatever they hold. Integers and
// floating numbers compare by their exact values (an integer is never
// rounded to a double for a nonce comparison), and nothing here converts a
// double to an integer without checking that it fits.
#ifndef CHAIN_SRC_LEDGER_NUMBERS_H_
#define CHAIN_SRC_LEDGER_NUMBERS_H_

#include <cstdint>
#include <optional>

#include "chain/json.h"

namespace chain::ledger {

// True when `v` is a number greater than zero (NaN is not).
bool is_positive(const Json& v);

// Sets `out` to the value of a number as a double (an integer converted to
// the nearest double); false, leaving `out` alone, for any other kind.
bool number_as_double(const Json& v, double& out);

// True when `v` is a number whose exact value is `e` (3 and 3.0 match 3;
// 3.5, NaN and texts match nothing).
bool equals_integer(const Json& v, int64_t e);

// The expected nonce after a sealed last nonce, as admission computes it:
// 0 when `last` is null (nothing sent), else the last nonce with any
// fraction dropped, plus 1, plus `pending`. nullopt when that cannot be
// formed: `last` is not a number, is NaN or infinite, or the result leaves
// the 64-bit range.
std::optional<int64_t> expected_nonce(const Json* last, int64_t pending);

// Validation's nonce rule: whether `nonce` equals, by numeric value, the
// previous nonce plus 1 (0 when `prev` is null), with the previous nonce
// taken as stored: an integer plus 1 exactly, a floating number plus 1.0 in
// double arithmetic. nullopt when `prev` is not a number, so no successor
// exists.
std::optional<bool> follows(const Json* prev, const Json& nonce);

}  // namespace chain::ledger

#endif  // CHAIN_SRC_LEDGER_NUMBERS_H_
