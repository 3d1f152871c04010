// Helpers for the start-up tests: a temporary directory that removes itself,
// small file helpers, and a StartupEnv built from a map.
#ifndef TESTS_WALLET_STARTUP_TEST_SUPPORT_H_
#define TESTS_WALLET_STARTUP_TEST_SUPPORT_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "startup_constants.h"
#include "startup_env.h"

namespace wallet_test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorinth-XXXXXX").string();
    // mkdtemp fills in XXXXXX in place. On failure the process aborts, because a constructor has
    // no result to report.
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    // Restore permissions that a test took away, so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // Directories get back owner read, write and search rights, because remove_all needs them to
      // delete their entries.
      if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
    }
    // Using the error_code overloads keeps the destructor from throwing when something still
    // cannot be removed.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  // Plain string joining, so `name` may hold sub-paths such as "app/wallet.key".
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Any earlier content is cut away. Binary mode keeps the text byte for byte.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as nullopt, so tests can compare the result against
  // absence.
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing. An error yields a
  // status for which exists() is false.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

inline unsigned mode_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the type bits: a
  // regular file with mode 0100600 gives 0600. stat follows links, and a failed stat gives 0.
  return st.st_mode & 07777;
}

// A StartupEnv whose environment is `vars`.
inline wallet::StartupEnv make_env(wallet::Platform platform, std::string home,
                                   std::map<std::string, std::string> vars,
                                   std::string program_dir = "/nonexistent/bin") {
  wallet::StartupEnv env;
  env.platform = platform;
  env.home = std::move(home);
  env.program_dir = std::move(program_dir);
  // The lambda owns its copy of the map. Names not in it read as unset, so the real environment
  // never reaches the code under test.
  env.getenv = [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  return env;
}

// Constants for a program in `app_dir` with its data folder in `data_dir`.
inline wallet::StartupConstants constants_in(const std::string& app_dir,
                                             const std::string& data_dir) {
  wallet::StartupConstants c;
  // All three program folders are the same folder here.
  c.HERE = c.BUNDLE_DIR = c.APP_DIR = app_dir;
  c.DATA_DIR = data_dir;
  c.KEY_FILE = data_dir + "/wallet.key";
  c.CLIENT_CONFIG = data_dir + "/wallet_config.json";
  c.INDEX = app_dir + "/web/index.html";
  c.DEFAULT_SERVER = wallet::BUILTIN_SERVER;
  return c;
}

}  // namespace wallet_test

#endif  // TESTS_WALLET_STARTUP_TEST_SUPPORT_H_
