// SHA-256 through OpenSSL's low-level SHA256_* interface.
//
// That interface is deprecated in OpenSSL 3 but is the cheapest way to hash
// the short texts this system digests (payloads, block bodies, 64-character
// hash texts): the whole state lives on the stack, there is no provider
// dispatch and nothing is allocated, while EVP_DigestInit re-creates its
// internal state on the heap at every initialisation. It uses the same
// compression code as EVP (SHA extensions where the processor has them).
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include "chain/sha256.h"

#include <openssl/sha.h>

#include <stdexcept>

#include "hex_pairs.h"

namespace chain {

void sha256_hex(std::string_view bytes, char out[64]) {
  SHA256_CTX ctx;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  const bool ok = SHA256_Init(&ctx) == 1 && SHA256_Update(&ctx, bytes.data(), bytes.size()) == 1 &&
                  SHA256_Final(digest, &ctx) == 1;
  if (!ok) throw std::runtime_error("SHA-256 is not available from OpenSSL");
  json_internal::write_hex_pairs(digest, SHA256_DIGEST_LENGTH, out);
}

std::string sha256(std::string_view bytes) {
  char hex[64];
  sha256_hex(bytes, hex);
  return std::string(hex, sizeof hex);
}

}  // namespace chain
