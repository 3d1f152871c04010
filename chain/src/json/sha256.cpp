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

namespace chain {
namespace {

// Two lower-case hex digits for every byte value.
constexpr char kHexPairs[] =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
    "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"
    "404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
    "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f"
    "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
    "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
    "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
    "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

}  // namespace

void sha256_hex(std::string_view bytes, char out[64]) {
  SHA256_CTX ctx;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  const bool ok = SHA256_Init(&ctx) == 1 && SHA256_Update(&ctx, bytes.data(), bytes.size()) == 1 &&
                  SHA256_Final(digest, &ctx) == 1;
  if (!ok) throw std::runtime_error("SHA-256 is not available from OpenSSL");
  for (unsigned int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
    out[2 * i] = kHexPairs[2 * digest[i]];
    out[2 * i + 1] = kHexPairs[2 * digest[i] + 1];
  }
}

std::string sha256(std::string_view bytes) {
  char hex[64];
  sha256_hex(bytes, hex);
  return std::string(hex, sizeof hex);
}

}  // namespace chain
