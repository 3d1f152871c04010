// The wallet's module constants, fixed once at start-up in this order:
// HERE, BUNDLE_DIR, APP_DIR, DATA_DIR, KEY_FILE, CLIENT_CONFIG, INDEX,
// DEFAULT_SERVER. APP_VERSION is fixed at build time (build_settings.h).
//
// Packaged and unpackaged runs. An unpackaged run (from the build tree, where
// the build copies web/ beside the executable) keeps its page beside the
// program: BUNDLE_DIR and APP_DIR are both HERE. A packaged run is an
// installed copy laid out as
//     <prefix>/bin/wallet_app
//     <prefix>/share/vorinth-wallet/web/index.html
// and is recognised by HERE having no "web" folder while
// HERE/../share/vorinth-wallet/web/index.html exists; then BUNDLE_DIR is
// <prefix>/share/vorinth-wallet and APP_DIR, the legacy place of the wallet's
// files, is the executable's directory HERE.
#ifndef WALLET_STARTUP_STARTUP_CONSTANTS_H_
#define WALLET_STARTUP_STARTUP_CONSTANTS_H_

#include <string>

#include "chain/json.h"
#include "startup_env.h"
#include "wallet_build_settings.h"

namespace wallet {

// The packaged resources' folder below an install prefix.
inline constexpr const char* kPackagedResources = "share/vorinth-wallet";

struct StartupConstants {
  std::string HERE;
  std::string BUNDLE_DIR;
  std::string APP_DIR;
  std::string DATA_DIR;
  std::string KEY_FILE;
  std::string CLIENT_CONFIG;
  std::string INDEX;
  // VORINTH_SERVER when set (even when empty), else BUILTIN_SERVER.
  chain::Json DEFAULT_SERVER;
};

// Step 1: fills HERE, BUNDLE_DIR and APP_DIR from the executable's directory
// `program_dir`, telling a packaged run from an unpackaged one as above.
// Never fails; reads only whether two paths exist.
void resolve_program_dirs(const std::string& program_dir, StartupConstants& c);

// Steps 1 to 3: every constant. Creates the data folder (see _data_dir).
// Throws StartupError when the data folder cannot be made.
StartupConstants resolve_constants(const StartupEnv& env);

}  // namespace wallet

#endif  // WALLET_STARTUP_STARTUP_CONSTANTS_H_
