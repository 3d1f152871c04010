// The wallet's start-up, steps 1 to 5: resolve the program's directories,
// make the data folder, form the file paths and read VORINTH_SERVER, move
// legacy files, then construct the bridge object (key first, then server).
// Step 6, the window, belongs to main.
#ifndef WALLET_STARTUP_STARTUP_H_
#define WALLET_STARTUP_STARTUP_H_

#include <memory>

#include "api.h"
#include "startup_constants.h"
#include "startup_env.h"

namespace wallet {

struct Started {
  StartupConstants constants;
  std::shared_ptr<const Api> api;
};

// Runs steps 1 to 5 against `env`. Throws StartupError, with a message for
// the user that names the folder or file, when the data folder cannot be
// made or the key file cannot be read, parsed or created; nothing is then
// shown and the key file is left as it was.
Started run_startup(const StartupEnv& env);

}  // namespace wallet

#endif  // WALLET_STARTUP_STARTUP_H_
