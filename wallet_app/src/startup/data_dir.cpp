#include "data_dir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "startup_error.h"

namespace wallet {

namespace fs = std::filesystem;

namespace {

// The value of `name` when it is set and not empty.
std::optional<std::string> non_empty_env(const StartupEnv& env, const char* name) {
  if (!env.getenv) return std::nullopt;
  std::optional<std::string> v = env.getenv(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

std::string data_dir_path(const StartupEnv& env) {
  fs::path home(env.home);
  switch (env.platform) {
    case Platform::kWindows: {
      std::optional<std::string> appdata = non_empty_env(env, "APPDATA");
      return ((appdata ? fs::path(*appdata) : home) / "Vorinth").string();
    }
    case Platform::kMacOS:
      return (home / "Library" / "Application Support" / "Vorinth").string();
    case Platform::kOther:
      break;
  }
  // A relative XDG_CONFIG_HOME would make the key's place depend on the
  // working directory, so it counts as unset (as the XDG rules ask).
  std::optional<std::string> xdg = non_empty_env(env, "XDG_CONFIG_HOME");
  if (xdg && fs::path(*xdg).is_absolute()) return (fs::path(*xdg) / "Vorinth").string();
  return (home / ".config" / "Vorinth").string();
}

bool make_dirs_owner_only(const std::string& dir, chain::FileSystem& fsys, std::string& error) {
  fs::path target = fs::path(dir).lexically_normal();
  fs::path prefix;
  for (const fs::path& part : target) {
    prefix /= part;
    if (part.empty() || is_dir(prefix)) continue;
    if (fsys.mkdir(prefix.c_str(), 0700) == 0) continue;
    int err = errno;
    if (err == EEXIST && is_dir(prefix)) continue;  // made by someone else meanwhile
    error = prefix.string() + ": " +
            (err == EEXIST ? std::string("a file that is not a folder is in the way")
                           : std::string(std::strerror(err)));
    return false;
  }
  return true;
}

std::string _data_dir(const StartupEnv& env) {
  std::string dir = data_dir_path(env);
  std::string error;
  if (!make_dirs_owner_only(dir, *env.fs, error)) {
    throw StartupError("Cannot create the wallet's data folder " + dir + " (" + error + ").");
  }
  return dir;
}

}  // namespace wallet
