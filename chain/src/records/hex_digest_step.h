// The proof-of-history clock's plain tick: the SHA-256 digest of a
// 64-character text, written back as 64 lower-case hex characters.
//
// The message is always exactly one 64-byte block followed by the fixed
// padding block, so the step is two compressions and a hex write. On
// processors with the SHA extensions it runs them directly on the text and
// the digest in registers (no buffering, no byte copying); elsewhere it
// uses OpenSSL's low-level SHA-256. Both give the digest of FIPS 180-4.
#ifndef CHAIN_SRC_RECORDS_HEX_DIGEST_STEP_H_
#define CHAIN_SRC_RECORDS_HEX_DIGEST_STEP_H_

namespace chain::records {

// Replaces the 64 characters at `text` with the lower-case hex text of
// their SHA-256 digest. Allocates nothing; never fails.
void hex_digest_step(char text[64]);

// The two implementations, for tests that compare them. The SHA-extension
// one may be called only when sha_extensions_available() is true.
void hex_digest_step_portable(char text[64]);
void hex_digest_step_sha_ni(char text[64]);
bool sha_extensions_available();

}  // namespace chain::records

#endif  // CHAIN_SRC_RECORDS_HEX_DIGEST_STEP_H_
