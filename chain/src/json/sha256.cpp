// SHA-256 through OpenSSL's EVP interface. The algorithm is fetched once per
// process and each thread keeps one digest context that it re-initialises
// for every digest, so a digest costs no lookup and no allocation of ours.
#include "chain/sha256.h"

#include <openssl/evp.h>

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

// The fetched algorithm; kept for the life of the process.
const EVP_MD* sha256_algorithm() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return md;
}

struct ThreadContext {
  ThreadContext() : ctx(EVP_MD_CTX_new()) {}
  ~ThreadContext() { EVP_MD_CTX_free(ctx); }
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
  EVP_MD_CTX* const ctx;
};

}  // namespace

void sha256_hex(std::string_view bytes, char out[64]) {
  thread_local ThreadContext context;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = context.ctx != nullptr &&
                  EVP_DigestInit_ex2(context.ctx, sha256_algorithm(), nullptr) == 1 &&
                  EVP_DigestUpdate(context.ctx, bytes.data(), bytes.size()) == 1 &&
                  EVP_DigestFinal_ex(context.ctx, digest, &length) == 1 && length == 32;
  if (!ok) throw std::runtime_error("SHA-256 is not available from OpenSSL");
  for (unsigned int i = 0; i < 32; ++i) {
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
