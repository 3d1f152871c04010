// What start-up learns from the machine it runs on: the platform's identity,
// the environment, the user's home directory and the directory of the
// executable. Everything is passed in as a StartupEnv, so the rules for
// Windows and macOS can be exercised on any machine.
#ifndef WALLET_STARTUP_STARTUP_ENV_H_
#define WALLET_STARTUP_STARTUP_ENV_H_

#include <functional>
#include <optional>
#include <string>

#include "chain/durable_file.h"

namespace wallet {

enum class Platform { kWindows, kMacOS, kOther };

struct StartupEnv {
  Platform platform = Platform::kOther;
  // Looks up an environment variable: nullopt when unset, the (possibly
  // empty) value when set.
  std::function<std::optional<std::string>(const std::string& name)> getenv;
  // The user's home directory (absolute).
  std::string home;
  // The absolute directory that holds the executable file itself.
  std::string program_dir;
  // The file system used for every file that start-up creates; tests inject
  // failures through it.
  chain::FileSystem* fs = &chain::FileSystem::system();

  // The environment of this process: the platform it was built for, the real
  // environment, $HOME (else the password database's home directory) and
  // the directory of /proc/self/exe. Throws StartupError when the
  // executable's directory or the home directory cannot be found.
  static StartupEnv from_process();
};

}  // namespace wallet

#endif  // WALLET_STARTUP_STARTUP_ENV_H_
