/*
 * Loads the key at KEY_FILE or creates it, turning failures into StartupError messages for the
 * user.
 */
#include "key_loading.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "chain/errors.h"
#include "chain/key_file.h"
#include "startup_error.h"

namespace wallet {

namespace {

bool entry_exists(const std::string& path) {
  std::error_code ec;
  // symlink_status makes a dangling link count as present; an error reading the status counts as
  // absent.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

chain::Wallet load_existing(const std::string& path, chain::FileSystem& fs) {
  try {
    return chain::load_key_file(path, fs);
  } catch (const chain::KeyFormatError&) {
    throw StartupError("The wallet key file " + path +
                       " does not hold a private key (64 hexadecimal digits). It was left as it "
                       "is: restore it from a backup, or move it away to start with a new key.");
  } catch (const std::exception& e) {
    throw StartupError("Cannot read the wallet key file " + path + " (" + e.what() +
                       "). It was left as it is.");
  }
}

}  // namespace

chain::Wallet load_or_create_wallet(const StartupConstants& c, chain::FileSystem& fs) {
  if (entry_exists(c.KEY_FILE)) return load_existing(c.KEY_FILE, fs);

  chain::Wallet wallet;
  chain::CreateOutcome out = chain::create_key_file(c.KEY_FILE, wallet, fs);
  switch (out.result) {
    case chain::CreateResult::kCreated:
      return wallet;
    case chain::CreateResult::kExists:
      // Another start of the wallet created the key first: use that one.
      return load_existing(c.KEY_FILE, fs);
    // kFailed leaves the switch and reaches the throw below, carrying create_key_file's own error
    // text.
    case chain::CreateResult::kFailed:
      break;
  }
  throw StartupError("Cannot create the wallet key file " + c.KEY_FILE + " (" + out.error + ").");
}

}  // namespace wallet
