// Wallet: one Ed25519 key pair (RFC 8032, pure, no context), on OpenSSL.
//
// An account is named by its address: the 64 lower-case hex characters of
// the raw 32-byte public key. Nothing but the 32-byte private seed is held;
// the public key and address are derived whenever they are asked for. The
// seed is wiped when the Wallet is destroyed.
#ifndef CHAIN_WALLET_H_
#define CHAIN_WALLET_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace chain {

class Wallet {
 public:
  using PrivateKey = std::array<uint8_t, 32>;

  // A fresh key pair from the system's cryptographic random source.
  // Throws std::runtime_error only if the random source fails.
  Wallet();
  // Holds the given 32-byte private seed.
  explicit Wallet(const PrivateKey& sk);

  // A copy holds its own copy of the seed; each is wiped when destroyed, and
  // assignment overwrites the old seed in place.
  Wallet(const Wallet& other);
  Wallet& operator=(const Wallet& other);
  ~Wallet();

  // The raw public key in the written hex form: 64 characters.
  // address() and sign() fail only if OpenSSL runs out of resources, which
  // they report as std::runtime_error; any 32-byte seed is a valid key.
  std::string address() const;
  // The raw private key in the written hex form: 64 characters. The only way
  // the key leaves a Wallet; its one use is writing a key file. Callers wipe
  // the returned text when done (OPENSSL_cleanse on its buffer).
  std::string private_hex() const;
  // The Ed25519 signature of the whole of `msg`, 128 lower-case hex
  // characters. Deterministic. Never fails.
  std::string sign(std::string_view msg) const;

  // Reads `h` by the read hex form (see hex.h); it must give exactly 32
  // bytes, which become the private key. Throws KeyFormatError otherwise.
  // Trims nothing beyond the white space the read form skips.
  static Wallet from_private_hex(std::string_view h);

  // True only if `address` reads as exactly 32 bytes, `sig` reads as hex, and
  // OpenSSL's one-shot Ed25519 verification accepts sig over msg under that
  // public key. A signature that does not read as exactly 64 bytes is false
  // without asking OpenSSL. Never throws; malformed input (any length, any
  // character, "MINT", "BURN", the empty text) is simply false. Thread-safe;
  // decodes into stack buffers and allocates nothing beyond OpenSSL's own
  // key and context objects.
  static bool verify(std::string_view address, std::string_view msg, std::string_view sig);

 private:
  PrivateKey _sk;
};

}  // namespace chain

#endif  // CHAIN_WALLET_H_
