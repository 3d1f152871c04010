// Runs the real wallet_app in a window on a private X server (Xvfb), with
// test pages placed as its page, and collects what the page reports.
//
// The program is copied into a fresh directory together with web/ holding
// the chosen pages, so it runs as an unpackaged program whose INDEX is the
// test page. The page reports by setting its title to
// "vorinth-test-result:<text>"; with VORINTH_TEST_REPORT_TITLE=1 the shell
// prints <text> and closes the window. Every wait is bounded.
#ifndef TESTS_WALLET_WINDOW_TEST_SUPPORT_H_
#define TESTS_WALLET_WINDOW_TEST_SUPPORT_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "startup_test_support.h"

namespace wallet_test {

inline std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Reads everything from `fd` until EOF or `deadline`; false on time-out.
inline bool read_until_eof(int fd, std::string& out,
                           std::chrono::steady_clock::time_point deadline) {
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// A private X server on a display number it picks itself (-displayfd), so
// tests running side by side never collide.
class Xvfb {
 public:
  Xvfb() {
    std::optional<std::string> xvfb = find_program("Xvfb");
    if (!xvfb) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      ::execl(xvfb->c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x900x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Xvfb writes the number and a line end, and keeps the pipe open.
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // ":N", or empty when the server could not be started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct AppRun {
  bool finished = false;  // exited on its own before the deadline
  int status = -1;        // exit status when finished
  std::string out;        // standard output
};

// The wallet_app built beside these tests.
inline std::string built_app() {
  return std::string(VORINTH_BINARY_DIR) + "/wallet_app/wallet_app";
}

// Copies wallet_app into `dir` and `pages` (file names in tests/wallet/pages,
// the first becoming web/index.html) into dir/web.
inline void lay_out_app(const std::string& dir, const std::vector<std::string>& pages) {
  namespace fs = std::filesystem;
  fs::copy_file(built_app(), dir + "/wallet_app", fs::copy_options::overwrite_existing);
  fs::create_directories(dir + "/web");
  std::string source = std::string(VORINTH_SOURCE_DIR) + "/tests/wallet/pages/";
  for (size_t i = 0; i < pages.size(); ++i) {
    fs::copy_file(source + pages[i], dir + "/web/" + (i == 0 ? "index.html" : pages[i]),
                  fs::copy_options::overwrite_existing);
  }
}

// Runs dir/wallet_app on `display` (none when empty) with `env` added to a
// small clean environment (an entry of `env` replaces the default of the
// same name); its standard error goes to dir/stderr.txt. Kills it after
// `limit`.
inline AppRun run_app(const std::string& dir, const std::string& display,
                      const std::map<std::string, std::string>& env,
                      std::chrono::seconds limit = std::chrono::seconds(90)) {
  AppRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  std::vector<std::string> vars = {"PATH=/usr/bin:/bin", "NO_AT_BRIDGE=1", "LANG=C.UTF-8",
                                   "VORINTH_TEST_REPORT_TITLE=1"};
  if (!display.empty()) vars.push_back("DISPLAY=" + display);
  // WebKit and GTK keep global allocations for the life of the process;
  // the leak checker of a sanitizer build would count them.
  vars.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::erase_if(vars,
                [&env](const std::string& v) { return env.count(v.substr(0, v.find('='))) > 0; });
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    int err = ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, 2);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string app = dir + "/wallet_app";
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execle(app.c_str(), "wallet_app", static_cast<char*>(nullptr), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool eof = read_until_eof(fds[0], run.out, deadline);
  ::close(fds[0]);
  int status = 0;
  if (eof) {
    // Output closed: the program is ending; give it a moment to exit.
    for (int i = 0; i < 200; ++i) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        run.finished = true;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return run;
      }
      ::usleep(50 * 1000);
    }
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return run;
}

}  // namespace wallet_test

#endif  // TESTS_WALLET_WINDOW_TEST_SUPPORT_H_
