/*
 * Builds a StartupEnv from the running process: the platform fixed at compile time, a lookup over
 * the real environment, the home directory and the executable's directory. Home comes from a
 * non-empty $HOME, else from the password database entry for the real user id. The program
 * directory comes from the /proc/self/exe link. Either lookup throws StartupError, so from_process
 * returns only a fully filled environment.
 */
#include "startup_env.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "startup_error.h"

namespace wallet {

namespace {

std::optional<std::string> process_getenv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string home_directory() {
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') return h;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when it reports no limit, so a 16384-byte buffer is used then.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  throw StartupError("Cannot find your home directory: HOME is not set.");
}

std::string executable_directory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty or relative link target gives no usable absolute directory, so it is rejected.
  if (ec || exe.empty() || !exe.is_absolute()) {
    throw StartupError("Cannot find the directory of the wallet program (/proc/self/exe).");
  }
  return exe.parent_path().string();
}

}  // namespace

StartupEnv StartupEnv::from_process() {
  StartupEnv env;
#if defined(_WIN32)
  env.platform = Platform::kWindows;
#elif defined(__APPLE__)
  env.platform = Platform::kMacOS;
#else
  env.platform = Platform::kOther;
#endif
  env.getenv = process_getenv;
  env.home = home_directory();
  env.program_dir = executable_directory();
  return env;
}

}  // namespace wallet
