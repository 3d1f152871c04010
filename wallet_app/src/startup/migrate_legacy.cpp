#include "migrate_legacy.h"

#include <openssl/crypto.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace wallet {

namespace {

namespace fsys = std::filesystem;

// Both legacy files are small (a key, a short JSON object); a larger one is
// not ours and stays where it is.
constexpr size_t kMaxLegacySize = 1 << 20;

// True when something (even a dangling symbolic link) stands at `path`.
bool entry_exists(const fsys::path& path) {
  std::error_code ec;
  return fsys::exists(fsys::symlink_status(path, ec));
}

void migrate_one(const StartupConstants& c, const char* name, chain::FileSystem& fs) {
  fsys::path legacy = fsys::path(c.APP_DIR) / name;
  fsys::path target = fsys::path(c.DATA_DIR) / name;
  if (!entry_exists(legacy) || entry_exists(target)) return;

  std::string text;
  std::string error;
  if (chain::read_file_at_most(legacy.string(), kMaxLegacySize, text, error, fs)) {
    // Both copies are owner-only: the key is secret and the configuration
    // file has no reason to be readable by others.
    chain::CreateOutcome out = chain::create_file_durably(target.string(), text, 0600, fs);
    if (out.result == chain::CreateResult::kCreated) fs.unlink(legacy.c_str());
  }
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

}  // namespace

void _migrate_legacy(const StartupConstants& c, chain::FileSystem& fs) {
  migrate_one(c, "wallet.key", fs);
  migrate_one(c, "wallet_config.json", fs);
}

}  // namespace wallet
