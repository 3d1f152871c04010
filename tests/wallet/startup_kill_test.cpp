// The wallet's start-up killed, or failed, at every file-system call.
//
// Each case runs the real start-up (run_startup: data folder, legacy move,
// key, server choice) in a forked child whose file system stops at its k-th
// call, for every k until a run completes: either the process is killed
// there (SIGKILL, as a power cut or a crash would stop it) or the call fails
// with EIO. Writes and reads are cut into a few bytes per call, so a kill
// also lands in the middle of a file's contents. After each run the files
// are inspected and the wallet is started again normally:
//   - the key is never lost: the legacy key is still beside the program or
//     the data folder holds it whole;
//   - the key file is never half-written and never replaced: whenever it
//     exists it holds a whole key, and every later start uses that key;
//   - nothing in the data folder, leftover temporary files included, is
//     readable by others, and leftovers do not disturb the next start;
//   - a start-up that cannot go on says so with a message naming the file
//     or folder concerned.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "chain/wallet.h"
#include "startup.h"
#include "startup_error.h"
#include "startup_test_support.h"

namespace wallet {
namespace {

namespace fsys = std::filesystem;
using wallet_test::exists;
using wallet_test::mode_of;
using wallet_test::read_file;
using wallet_test::TempDir;
using wallet_test::write_file;

constexpr const char* kLegacyKey =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr const char* kOwnKey = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
constexpr const char* kLegacyConfig = R"({"server": "https://legacy.example/"})";

// Bytes moved per read or write call, so that a kill can fall between the
// bytes of one file.
constexpr size_t kBytesPerCall = 16;

enum class Fault { kKill, kFail };

// `text` without its line end, as the key file reader takes it.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Forwards to the system, except that call number `stop_at` (counted from 1
// over every operation) kills the process or fails with EIO. Reads and
// writes move at most kBytesPerCall bytes each.
class StepFs : public chain::FileSystem {
 public:
  StepFs(long stop_at, Fault fault) : stop_at_(stop_at), fault_(fault) {}

  int open(const char* path, int flags, mode_t mode) override {
    return step() ? fail() : FileSystem::open(path, flags, mode);
  }
  ssize_t write(int fd, const void* buf, size_t n) override {
    return step() ? fail() : FileSystem::write(fd, buf, std::min(n, kBytesPerCall));
  }
  ssize_t read(int fd, void* buf, size_t n) override {
    return step() ? fail() : FileSystem::read(fd, buf, std::min(n, kBytesPerCall));
  }
  int fsync(int fd) override { return step() ? fail() : FileSystem::fsync(fd); }
  int fchmod(int fd, mode_t mode) override {
    return step() ? fail() : FileSystem::fchmod(fd, mode);
  }
  int close(int fd) override {
    if (step()) {
      // A failed close still releases the descriptor (as on Linux).
      FileSystem::close(fd);
      return fail();
    }
    return FileSystem::close(fd);
  }
  int link(const char* from, const char* to) override {
    return step() ? fail() : FileSystem::link(from, to);
  }
  int unlink(const char* path) override { return step() ? fail() : FileSystem::unlink(path); }
  int mkdir(const char* path, mode_t mode) override {
    return step() ? fail() : FileSystem::mkdir(path, mode);
  }

 private:
  // Counts a call; true when this call is to fail. Kills the process here
  // when that is the fault.
  bool step() {
    if (++calls_ != stop_at_) return false;
    if (fault_ == Fault::kKill) ::raise(SIGKILL);
    return true;
  }
  static int fail() {
    errno = EIO;
    return -1;
  }

  long calls_ = 0;
  const long stop_at_;
  const Fault fault_;
};

// How one start-up in a child process ended.
struct ChildRun {
  bool killed = false;     // stopped by SIGKILL
  bool completed = false;  // run_startup returned
  std::string address;     // when completed: the bridge object's address
  std::string error;       // when it threw: the message
};

// What the files looked like before the start-up under test.
struct Scenario {
  const char* name;
  bool legacy_key = false;
  bool legacy_config = false;
  bool own_key = false;  // a key already in the data folder
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class StartupKill : public testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    fsys::create_directories(root_ / "app");
    fsys::create_directories(root_ / "home");
    const Scenario& s = GetParam();
    if (s.legacy_key) write_file(app("wallet.key"), std::string(kLegacyKey) + "\n");
    if (s.legacy_config) write_file(app("wallet_config.json"), kLegacyConfig);
    if (s.own_key) {
      fsys::create_directories(data_dir());
      fsys::permissions(root_ / "config", fsys::perms::owner_all);
      fsys::permissions(data_dir(), fsys::perms::owner_all);
      write_file(key_file(), kOwnKey);
      ::chmod(key_file().c_str(), 0600);
    }
    // A copy of the initial files, restored before each run.
    fsys::copy(root_.path(), pristine_.path(), fsys::copy_options::recursive);
  }

  StartupEnv env() const {
    return wallet_test::make_env(Platform::kOther, root_ / "home",
                                 {{"XDG_CONFIG_HOME", root_ / "config"}}, root_ / "app");
  }
  std::string app(const char* name) const { return root_ / (std::string("app/") + name); }
  std::string data_dir() const { return root_ / "config/Vorinth"; }
  std::string key_file() const { return data_dir() + "/wallet.key"; }

  // Puts the initial files back.
  void reset() {
    for (const char* sub : {"app", "home", "config"}) fsys::remove_all(root_ / sub);
    fsys::copy(pristine_.path(), root_.path(), fsys::copy_options::recursive);
  }

  // Runs start-up in a child whose file system stops at call `k`.
  ChildRun run_in_child(long k, Fault fault) const {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
      ::close(pipe_fds[0]);
      StepFs fs(k, fault);
      StartupEnv e = env();
      e.fs = &fs;
      std::string report;
      int status = 0;
      try {
        Started s = run_startup(e);
        report = s.api->wallet().address();
      } catch (const std::exception& ex) {
        report = ex.what();
        status = 1;
      }
      const char* p = report.data();
      size_t left = report.size();
      while (left > 0) {
        ssize_t n = ::write(pipe_fds[1], p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
      }
      ::_exit(status);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) {
      report.append(buf, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      run.completed = true;
      run.address = report;
    } else if (WIFEXITED(status)) {
      run.error = report;
    }
    return run;
  }

  // The files after an interrupted or failed start-up: checks what must
  // hold at every instant, then starts the wallet normally (twice) and
  // checks that it uses the right key. `reported` is the address the
  // interrupted run answered, when it completed.
  //
  // When a failing call stops the legacy key's move but not the creation of
  // a new key (failed reads or syncs of the copy), start-up goes on with a
  // new key, as moving legacy files ignores failures; the legacy key then
  // stays beside the program, unchanged. `after_kill` runs leave no room
  // for that: a killed start-up makes no new key, so the next start finishes
  // the move.
  void check_after(const std::optional<std::string>& reported, bool after_kill) {
    const Scenario& s = GetParam();
    const std::string legacy_text = std::string(kLegacyKey) + "\n";
    const std::optional<std::string> key_text = read_file(key_file());
    const bool moving = s.legacy_key && !s.own_key;
    if (key_text) {
      // Whole, never half-written, owner-only.
      EXPECT_NO_THROW(chain::Wallet::from_private_hex(trimmed(*key_text))) << *key_text;
      EXPECT_EQ(mode_of(key_file()), 0600u);
      if (s.own_key) {
        EXPECT_EQ(*key_text, kOwnKey);  // never rewritten
      }
      if (moving && after_kill) {
        EXPECT_EQ(*key_text, legacy_text);
      }
      if (moving && *key_text != legacy_text) {
        EXPECT_EQ(read_file(app("wallet.key")), legacy_text) << "the legacy key was lost";
      }
    } else if (moving) {
      // Not yet moved: it must still be beside the program, unchanged.
      EXPECT_EQ(read_file(app("wallet.key")), legacy_text);
    }
    if (s.legacy_config) {
      const std::optional<std::string> moved = read_file(data_dir() + "/wallet_config.json");
      if (moved) {
        EXPECT_EQ(*moved, kLegacyConfig);
      } else {
        EXPECT_EQ(read_file(app("wallet_config.json")), kLegacyConfig);
      }
    }
    // Leftovers of an interrupted copy may remain; none is readable by
    // others, and none is mistaken for the key.
    if (exists(data_dir())) {
      EXPECT_EQ(mode_of(data_dir()) & 077u, 0u);
      for (const auto& entry : fsys::directory_iterator(data_dir())) {
        EXPECT_EQ(mode_of(entry.path().string()) & 077u, 0u) << entry.path();
      }
    }

    // The next starts use the key that is now in place, else the legacy
    // key, else a new one, and keep using it.
    std::string expected;
    if (s.own_key) {
      expected = chain::Wallet::from_private_hex(kOwnKey).address();
    } else if (key_text) {
      expected = chain::Wallet::from_private_hex(trimmed(*key_text)).address();
    } else if (s.legacy_key && exists(app("wallet.key"))) {
      expected = chain::Wallet::from_private_hex(kLegacyKey).address();
    }
    if (reported && !expected.empty()) {
      EXPECT_EQ(*reported, expected);
    }
    std::string first;
    ASSERT_NO_THROW(first = run_startup(env()).api->wallet().address());
    if (!expected.empty()) {
      EXPECT_EQ(first, expected);
    }
    if (key_text) {
      EXPECT_EQ(read_file(key_file()), key_text);
    }
    EXPECT_EQ(run_startup(env()).api->wallet().address(), first);
    if (s.legacy_config) {
      EXPECT_EQ(read_file(data_dir() + "/wallet_config.json"), kLegacyConfig);
    }
  }

  TempDir root_;
  TempDir pristine_;
};

// The number of file-system calls one undisturbed start-up makes.
long calls_of_a_clean_start(const StartupEnv& base) {
  struct Counter : chain::FileSystem {
    long n = 0;
    int open(const char* p, int f, mode_t m) override { return ++n, FileSystem::open(p, f, m); }
    ssize_t write(int fd, const void* b, size_t c) override {
      return ++n, FileSystem::write(fd, b, std::min(c, kBytesPerCall));
    }
    ssize_t read(int fd, void* b, size_t c) override {
      return ++n, FileSystem::read(fd, b, std::min(c, kBytesPerCall));
    }
    int fsync(int fd) override { return ++n, FileSystem::fsync(fd); }
    int fchmod(int fd, mode_t m) override { return ++n, FileSystem::fchmod(fd, m); }
    int close(int fd) override { return ++n, FileSystem::close(fd); }
    int link(const char* a, const char* b) override { return ++n, FileSystem::link(a, b); }
    int unlink(const char* p) override { return ++n, FileSystem::unlink(p); }
    int mkdir(const char* p, mode_t m) override { return ++n, FileSystem::mkdir(p, m); }
  } counter;
  StartupEnv e = base;
  e.fs = &counter;
  run_startup(e);
  return counter.n;
}

TEST_P(StartupKill, KilledAtEveryCallLosesNoKey) {
  long k = 1;
  for (;; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    reset();
    ChildRun run = run_in_child(k, Fault::kKill);
    if (!run.killed) {
      // Fewer than k calls: this run went to the end undisturbed.
      ASSERT_TRUE(run.completed) << run.error;
      check_after(run.address, true);
      break;
    }
    check_after(std::nullopt, true);
    if (HasFatalFailure()) return;
  }
  // Every call of a whole start-up was a place to be killed.
  reset();
  EXPECT_EQ(k - 1, calls_of_a_clean_start(env()));
  RecordProperty("kill_points", static_cast<int>(k - 1));
}

TEST_P(StartupKill, FailingAtEveryCallLosesNoKeyAndExplains) {
  reset();
  const long total = calls_of_a_clean_start(env());
  for (long k = 1; k <= total + 1; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " fails");
    reset();
    ChildRun run = run_in_child(k, Fault::kFail);
    ASSERT_FALSE(run.killed);
    if (k > total) {
      EXPECT_TRUE(run.completed) << run.error;
    }
    if (!run.completed) {
      // Start-up stopped: the message names the file or folder concerned
      // and holds no key material.
      EXPECT_NE(run.error.find(data_dir()), std::string::npos) << run.error;
      EXPECT_EQ(run.error.find(kLegacyKey), std::string::npos);
      EXPECT_EQ(run.error.find(kOwnKey), std::string::npos);
    }
    check_after(run.completed ? std::optional<std::string>(run.address) : std::nullopt, false);
    if (HasFatalFailure()) return;
  }
}

const Scenario kScenarios[] = {
    {"FirstStart"},
    {"LegacyKeyAndConfig", true, true, false},
    {"LegacyKeyBesideAnOwnKey", true, false, true},
    {"OwnKey", false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, StartupKill, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace wallet
