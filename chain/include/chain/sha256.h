// SHA-256 digests as 64 lower-case hex characters.
#ifndef CHAIN_SHA256_H_
#define CHAIN_SHA256_H_

#include <string>
#include <string_view>

namespace chain {

// The SHA-256 digest (FIPS 180-4) of `bytes`, as 64 lower-case hex digits,
// high half of each byte first. Fails for no input; throws
// std::runtime_error only if libcrypto cannot provide SHA-256 at all (a
// broken installation), never returning a wrong digest.
std::string sha256(std::string_view bytes);

// Writes the digest of `bytes` as 64 lower-case hex characters to `out`
// (exactly 64 bytes, no terminator). Allocates nothing: the digest state
// lives on the caller's stack. Thread-safe. Failure as for sha256().
void sha256_hex(std::string_view bytes, char out[64]);

}  // namespace chain

#endif  // CHAIN_SHA256_H_
