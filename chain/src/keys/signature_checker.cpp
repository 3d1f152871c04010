/*
 * Verifies Ed25519 signatures given as a hex address, a message and a hex signature, reusing
 * OpenSSL objects across calls. verify decodes both hex texts to fixed sizes, key_for finds or
 * builds the public-key object in keys_, and the one shared context is reset before each
 * verification. The destructor frees every cached key and the context.
 */
#include "signature_checker.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>

#include "chain/hex.h"

namespace chain::keys {
namespace {

constexpr size_t kSignatureSize = 64;

// Gives OpenSSL a non-null pointer even for an empty message.
const unsigned char* bytes_of(std::string_view s) {
  static const unsigned char kEmpty = 0;
  return s.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

size_t SignatureChecker::RawKeyHash::operator()(const RawKey& k) const noexcept {
  // Public keys are uniformly distributed bytes: any eight of them hash well.
  size_t h;
  // Copies only the first sizeof h bytes, for example 8 of the 32.
  std::memcpy(&h, k.data(), sizeof h);
  return h;
}

// ctx_ may be null if allocation fails; verify then returns false instead of throwing.
SignatureChecker::SignatureChecker() : ctx_(EVP_MD_CTX_new()) {}

SignatureChecker::~SignatureChecker() {
  for (auto& [raw, key] : keys_) EVP_PKEY_free(key);
  EVP_MD_CTX_free(ctx_);
}

EVP_PKEY* SignatureChecker::key_for(const RawKey& raw) {
  if (auto it = keys_.find(raw); it != keys_.end()) return it->second;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size());
  if (key == nullptr) return nullptr;
  // Emptying the whole cache keeps it within kMaxKeys without tracking use. A key OpenSSL refuses
  // is never stored, so it is rebuilt and refused on every call.
  if (keys_.size() >= kMaxKeys) {
    for (auto& [r, k] : keys_) EVP_PKEY_free(k);
    keys_.clear();
  }
  keys_.emplace(raw, key);
  return key;
}

bool SignatureChecker::verify(std::string_view address, std::string_view msg,
                              std::string_view sig) {
  RawKey raw;
  uint8_t sig_bytes[kSignatureSize];
  // A non-hex address, or one that is not 32 bytes, is refused before OpenSSL is used.
  if (!read_hex_exact(address, raw.data(), raw.size())) return false;
  if (!read_hex_exact(sig, sig_bytes, sizeof sig_bytes)) return false;

  EVP_PKEY* key = key_for(raw);
  const bool ok =
      key != nullptr && ctx_ != nullptr && EVP_MD_CTX_reset(ctx_) == 1 &&
      EVP_DigestVerifyInit(ctx_, nullptr, nullptr, nullptr, key) == 1 &&
      EVP_DigestVerify(ctx_, sig_bytes, sizeof sig_bytes, bytes_of(msg), msg.size()) == 1;
  // As Wallet::verify: a refused signature or key leaves entries in this
  // thread's OpenSSL error queue, which are dropped.
  if (!ok) ERR_clear_error();
  return ok;
}

}  // namespace chain::keys
