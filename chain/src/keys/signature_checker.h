// Ed25519 verification for one thread that checks many signatures, as a
// chain validation does: Wallet::verify's answer for every input, without
// making OpenSSL objects again for every signature. The public-key objects
// of recently seen addresses and one digest context are kept and reused.
//
// Not thread-safe: each thread uses its own checker.
#ifndef CHAIN_SRC_KEYS_SIGNATURE_CHECKER_H_
#define CHAIN_SRC_KEYS_SIGNATURE_CHECKER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace chain::keys {

class SignatureChecker {
 public:
  SignatureChecker();
  ~SignatureChecker();
  SignatureChecker(const SignatureChecker&) = delete;
  SignatureChecker& operator=(const SignatureChecker&) = delete;

  // Exactly Wallet::verify(address, msg, sig). Never throws (apart from
  // std::bad_alloc).
  bool verify(std::string_view address, std::string_view msg, std::string_view sig);

 private:
  using RawKey = std::array<uint8_t, 32>;
  struct RawKeyHash {
    size_t operator()(const RawKey& k) const noexcept;
  };

  // The key object for `raw`, made on first use; nullptr when OpenSSL
  // refuses it.
  EVP_PKEY* key_for(const RawKey& raw);

  // Keys kept at most; the cache is emptied when it is full.
  static constexpr size_t kMaxKeys = 4096;
  std::unordered_map<RawKey, EVP_PKEY*, RawKeyHash> keys_;
  EVP_MD_CTX* ctx_;
};

}  // namespace chain::keys

#endif  // CHAIN_SRC_KEYS_SIGNATURE_CHECKER_H_
