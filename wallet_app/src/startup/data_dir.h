// The per-user data folder that holds the key file and the configuration.
//
//   Windows  $APPDATA, or the home directory when APPDATA is unset or empty,
//            joined with "Vorinth"
//   macOS    ~/Library/Application Support/Vorinth
//   other    $XDG_CONFIG_HOME, or ~/.config when XDG_CONFIG_HOME is unset,
//            empty or not an absolute path, joined with "Vorinth"
#ifndef WALLET_STARTUP_DATA_DIR_H_
#define WALLET_STARTUP_DATA_DIR_H_

#include <string>

#include "startup_env.h"

namespace wallet {

// The data folder's path for `env`, without touching the file system.
std::string data_dir_path(const StartupEnv& env);

// Gives data_dir_path(env) after creating the folder and any missing parents,
// each owner-only (0700), through env.fs. An existing folder (or a symbolic
// link to one) is used unchanged. Throws StartupError naming the folder when
// a component cannot be created or a non-folder stands in the way.
std::string _data_dir(const StartupEnv& env);

// Creates `dir` and its missing parents owner-only through `fs`; existing
// folders are left as they are. Returns false and sets `error` on failure.
bool make_dirs_owner_only(const std::string& dir, chain::FileSystem& fs, std::string& error);

}  // namespace wallet

#endif  // WALLET_STARTUP_DATA_DIR_H_
