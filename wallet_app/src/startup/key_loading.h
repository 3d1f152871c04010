// Loading the user's key from KEY_FILE, or creating it on first start.
#ifndef WALLET_STARTUP_KEY_LOADING_H_
#define WALLET_STARTUP_KEY_LOADING_H_

#include "chain/durable_file.h"
#include "chain/wallet.h"
#include "startup_constants.h"

namespace wallet {

// When anything stands at KEY_FILE (even a dangling link), reads it with
// chain::load_key_file (white space at both ends ignored) and never writes
// it. Otherwise makes a fresh Wallet and creates KEY_FILE holding its
// private_hex (64 lower-case hex digits, no line end), owner-only (0600),
// with chain::create_key_file, which never replaces a file; when another
// process created KEY_FILE meanwhile, that file is loaded instead.
// Throws StartupError, with a message naming KEY_FILE, when the file cannot
// be read, does not hold a private key, or cannot be created; an existing
// file is then left exactly as it was.
chain::Wallet load_or_create_wallet(const StartupConstants& c,
                                    chain::FileSystem& fs = chain::FileSystem::system());

}  // namespace wallet

#endif  // WALLET_STARTUP_KEY_LOADING_H_
