/*
 * Makes the bridge token by hex-encoding 16 bytes from RAND_bytes. Presented tokens are checked
 * with CRYPTO_memcmp.
 */
#include "bridge_token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "chain/hex.h"

namespace wallet {

std::string new_bridge_token() {
  std::array<uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the system's random source failed");
  }
  return chain::to_hex(bytes.data(), bytes.size());
}

bool token_matches(std::string_view presented, std::string_view token) {
  // An empty real token matches nothing, so an empty presented token never passes.
  if (presented.size() != token.size() || token.empty()) return false;
  return CRYPTO_memcmp(presented.data(), token.data(), token.size()) == 0;
}

}  // namespace wallet
