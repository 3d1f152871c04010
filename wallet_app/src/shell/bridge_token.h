// The secret that proves a page call comes from the injected script.
#ifndef WALLET_SHELL_BRIDGE_TOKEN_H_
#define WALLET_SHELL_BRIDGE_TOKEN_H_

#include <string>
#include <string_view>

namespace wallet {

// 32 lower-case hex digits from the cryptographic random source. Throws
// std::runtime_error only when the random source fails.
std::string new_bridge_token();

// Compares a presented token with the real one in time independent of where
// they differ. False when the lengths differ.
bool token_matches(std::string_view presented, std::string_view token);

}  // namespace wallet

#endif  // WALLET_SHELL_BRIDGE_TOKEN_H_
