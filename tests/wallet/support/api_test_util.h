// Small helpers shared by the bridge-operation tests.
#ifndef WALLET_TEST_SUPPORT_API_TEST_UTIL_H_
#define WALLET_TEST_SUPPORT_API_TEST_UTIL_H_

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/wallet.h"
#include "client_settings.h"

namespace wallet_test {

// The fixed key of the test wallet (the private key is all 0x11 bytes).
inline chain::Wallet test_wallet() { return chain::Wallet::from_private_hex(std::string(64, '1')); }

// Short time-outs so that tests of silent servers finish quickly.
inline wallet::ClientSettings fast_settings(std::string ca_file = {}) {
  wallet::ClientSettings s;
  s.get_timeout = std::chrono::milliseconds(400);
  s.post_timeout = std::chrono::milliseconds(400);
  s.ca_file = std::move(ca_file);
  return s;
}

// Parses JSON text that a test knows to be valid; throws otherwise.
inline chain::Json parse(std::string_view text) {
  chain::JsonReadResult r = chain::read_json(text);
  if (!r.ok()) throw std::runtime_error("test JSON: " + r.error + " in " + std::string(text));
  return *r.value;
}

}  // namespace wallet_test

#endif  // WALLET_TEST_SUPPORT_API_TEST_UTIL_H_
