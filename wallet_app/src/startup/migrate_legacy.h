// Moving the wallet's files from their legacy place beside the executable
// into the data folder.
#ifndef WALLET_STARTUP_MIGRATE_LEGACY_H_
#define WALLET_STARTUP_MIGRATE_LEGACY_H_

#include "chain/durable_file.h"
#include "startup_constants.h"

namespace wallet {

// For "wallet.key" and then "wallet_config.json", each on its own: when
// APP_DIR/<name> exists and DATA_DIR/<name> does not, copies the legacy file
// whole into DATA_DIR/<name> with chain::create_file_durably (owner-only,
// synced, linked into place so an existing target is never replaced, the
// folder synced), and only once that copy is in place deletes the legacy
// file. A legacy file whose target already exists is left untouched. Any
// failure (unreadable legacy file, copy failed or raced, delete failed) is
// ignored and the next name is taken; the legacy file then still exists.
// Never throws (apart from std::bad_alloc).
void _migrate_legacy(const StartupConstants& c,
                     chain::FileSystem& fs = chain::FileSystem::system());

}  // namespace wallet

#endif  // WALLET_STARTUP_MIGRATE_LEGACY_H_
