#include "chain/wallet.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

#include "chain/errors.h"
#include "chain/hex.h"

namespace chain {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kSignatureSize = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// OpenSSL fails on a valid seed only when it runs out of resources; that is
// reported as an exception rather than a wrong answer.
[[noreturn]] void openssl_failure(const char* what) {
  ERR_clear_error();
  throw std::runtime_error(std::string("OpenSSL Ed25519 failure: ") + what);
}

// An OpenSSL key object for the seed. OpenSSL keeps its own copy of the seed
// in its secure heap and wipes it when the object is freed.
PkeyPtr private_key(const Wallet::PrivateKey& sk) {
  PkeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, sk.data(), sk.size()));
  if (!key) openssl_failure("cannot import private key");
  return key;
}

// A non-null pointer for `s`, since OpenSSL may treat a null message
// pointer specially even when its length is zero.
const unsigned char* bytes_of(std::string_view s) {
  static const unsigned char kEmpty = 0;
  return s.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

Wallet::Wallet() {
  if (RAND_priv_bytes(_sk.data(), static_cast<int>(_sk.size())) != 1) {
    OPENSSL_cleanse(_sk.data(), _sk.size());
    ERR_clear_error();
    throw std::runtime_error("the system's cryptographic random source failed");
  }
}

Wallet::Wallet(const PrivateKey& sk) : _sk(sk) {}

Wallet::Wallet(const Wallet& other) : _sk(other._sk) {}

Wallet& Wallet::operator=(const Wallet& other) {
  // Plain element copy: the old seed is overwritten in place, so no stale
  // copy of it is left behind. Self-assignment copies onto itself.
  _sk = other._sk;
  return *this;
}

Wallet::~Wallet() { OPENSSL_cleanse(_sk.data(), _sk.size()); }

std::string Wallet::address() const {
  PkeyPtr key = private_key(_sk);
  uint8_t pub[kKeySize];
  size_t len = sizeof pub;
  if (EVP_PKEY_get_raw_public_key(key.get(), pub, &len) != 1 || len != kKeySize) {
    openssl_failure("cannot derive public key");
  }
  return to_hex(pub, len);
}

std::string Wallet::private_hex() const { return to_hex(_sk.data(), _sk.size()); }

std::string Wallet::sign(std::string_view msg) const {
  PkeyPtr key = private_key(_sk);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx) openssl_failure("cannot allocate signing context");
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    openssl_failure("cannot start signing");
  }
  uint8_t sig[kSignatureSize];
  size_t len = sizeof sig;
  if (EVP_DigestSign(ctx.get(), sig, &len, bytes_of(msg), msg.size()) != 1 ||
      len != kSignatureSize) {
    openssl_failure("cannot sign");
  }
  return to_hex(sig, len);
}

Wallet Wallet::from_private_hex(std::string_view h) {
  PrivateKey sk;
  const bool ok = read_hex_exact(h, sk.data(), sk.size());
  if (!ok) {
    // read_hex_exact may have decoded part of the key before it failed.
    OPENSSL_cleanse(sk.data(), sk.size());
    throw KeyFormatError();
  }
  Wallet wallet(sk);
  OPENSSL_cleanse(sk.data(), sk.size());
  return wallet;
}

bool Wallet::verify(std::string_view address, std::string_view msg, std::string_view sig) {
  uint8_t pub[kKeySize];
  uint8_t sig_bytes[kSignatureSize];
  // Ed25519 signatures are exactly 64 bytes; any other length cannot verify,
  // so it is refused here without asking OpenSSL.
  if (!read_hex_exact(address, pub, sizeof pub)) return false;
  if (!read_hex_exact(sig, sig_bytes, sizeof sig_bytes)) return false;

  PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub, sizeof pub));
  MdCtxPtr ctx(key ? EVP_MD_CTX_new() : nullptr);
  const bool ok =
      ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(ctx.get(), sig_bytes, sizeof sig_bytes, bytes_of(msg), msg.size()) == 1;
  // A refused signature or key leaves entries in this thread's OpenSSL error
  // queue; drop them so they are not mistaken for a later failure.
  if (!ok) ERR_clear_error();
  return ok;
}

}  // namespace chain
