// Choosing the ledger server's base URL.
#ifndef WALLET_STARTUP_SERVER_CHOICE_H_
#define WALLET_STARTUP_SERVER_CHOICE_H_

#include "chain/durable_file.h"
#include "chain/json.h"
#include "startup_constants.h"

namespace wallet {

// The member "server" of CLIENT_CONFIG when the file exists, reads as JSON,
// holds an object and that member is present and non-empty (is_empty (arguments.h));
// the value is taken unchanged, whatever its kind, and a trailing "/" stays.
// Otherwise DEFAULT_SERVER (VORINTH_SERVER when set, even to the empty
// text, else the built-in default). An unreadable or malformed file is
// ignored without a message. Never throws (apart from std::bad_alloc).
chain::Json load_server(const StartupConstants& c,
                        chain::FileSystem& fs = chain::FileSystem::system());

}  // namespace wallet

#endif  // WALLET_STARTUP_SERVER_CHOICE_H_
