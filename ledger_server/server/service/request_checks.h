// Checks on the values of client requests.
#ifndef LEDGER_SERVER_SERVICE_REQUEST_CHECKS_H_
#define LEDGER_SERVER_SERVICE_REQUEST_CHECKS_H_

#include <string>
#include <string_view>

#include "chain/json.h"

namespace ledger_server {

// Whether `s` is exactly `n` hex digits (either case).
bool is_hex(std::string_view s, size_t n);

// `s` with A-F turned to a-f.
std::string to_lower_hex(std::string_view s);

// Whether `v` is an integer or a floating number that is finite and > 0.
bool is_positive_finite_number(const chain::Json& v);

// Whether `v` holds a NaN or an infinity anywhere (arrays and objects are
// searched).
bool holds_non_finite(const chain::Json& v);

// Whether `s` is a path segment naming an account: 1 to 128 ASCII letters
// and digits (a hex address, or the system addresses MINT and BURN).
bool is_account_segment(std::string_view s);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_REQUEST_CHECKS_H_
