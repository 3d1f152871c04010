// Converting the page's "amount" member into a number of coins.
#ifndef WALLET_API_AMOUNT_H_
#define WALLET_API_AMOUNT_H_

#include <optional>
#include <string_view>

#include "chain/json.h"

namespace wallet {

// The number that `text` spells, or nullopt when it spells none. Accepted:
// white space (as trim_space) around
//   [sign] digits [ "." [digits] ] [exponent]
//   [sign] "." digits [exponent]
//   [sign] ("inf" | "infinity" | "nan"), letters in any case
// where sign is "+" or "-", digits are ASCII decimal digits with single
// underscores allowed between two digits, and exponent is "e" or "E",
// an optional sign and digits. A value beyond the range of double gives the
// infinity of its sign; one too small for the smallest subnormal gives zero
// of its sign; otherwise the result is the correctly rounded double.
// Never throws.
std::optional<double> parse_amount_text(std::string_view text);

// The amount conversion of the wallet operations, applied to the member
// "amount" (nullptr when it is missing): an integer or floating number gives
// its value as a double, true gives 1.0 and false 0.0, a text gives
// parse_amount_text of it; anything else (missing, null, array, object, a
// text that spells no number) gives nullopt, which the operations answer
// with "invalid amount". Never throws.
std::optional<double> convert_amount(const chain::Json* amount);

}  // namespace wallet

#endif  // WALLET_API_AMOUNT_H_
