// Key files: one Ed25519 private key as 64 lower-case hex characters with no
// line end, readable and writable by its owner only.
//
// Reading ignores white space at both ends of the file; writing goes through
// create_file_durably, so a key file is either whole or absent and an
// existing one is never replaced.
#ifndef CHAIN_KEY_FILE_H_
#define CHAIN_KEY_FILE_H_

#include <cstddef>
#include <string>

#include "chain/durable_file.h"
#include "chain/wallet.h"

namespace chain {

// Files larger than this are refused unread: a key is 64 characters.
inline constexpr size_t kMaxKeyFileSize = 1 << 20;

// Reads the key file at `path` whole, removes the six ASCII white-space
// characters (space, \t, \n, \v, \f, \r) at both ends and gives the rest to
// Wallet::from_private_hex.
// Throws KeyFormatError when the text is not the hex form of 32 bytes, and
// std::runtime_error, with a message naming the file and the reason, when
// it cannot be opened or read or is larger than kMaxKeyFileSize. Every
// buffer that held the key text is wiped before it is freed. The file is
// never written.
Wallet load_key_file(const std::string& path, FileSystem& fs = FileSystem::system());

// Creates the key file at `path` holding `wallet`'s private_hex and nothing
// else, mode 0600, through create_file_durably; never overwrites an existing
// file (kExists). The hex text is wiped afterwards. See CreateOutcome for
// the meaning of the result and its message.
CreateOutcome create_key_file(const std::string& path, const Wallet& wallet,
                              FileSystem& fs = FileSystem::system());

}  // namespace chain

#endif  // CHAIN_KEY_FILE_H_
