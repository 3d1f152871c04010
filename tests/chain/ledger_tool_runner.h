// Running the built ledger_tool as a child process, for its tests: standard
// input from a string, standard output and error captured through files (so
// no pipe can fill up), arguments passed exactly as given (no shell).
#ifndef TESTS_CHAIN_LEDGER_TOOL_RUNNER_H_
#define TESTS_CHAIN_LEDGER_TOOL_RUNNER_H_

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace ledger_tool_test {

namespace fs = std::filesystem;

inline const std::string kLedgerTool = VORINTH_BINARY_DIR "/ledger_server/ledger_tool";

struct ToolRun {
  int code = -1;  // exit code; -1 when the tool could not run or was killed
  std::string out;
  std::string err;
};

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// A fresh folder under the system's temporary folder, removed with the
// object. path() is empty if it could not be made.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "ledger_tool_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// Runs ledger_tool with `args` and `input` on standard input, keeping its
// three streams in files named stdin, stdout and stderr in `scratch`.
inline ToolRun run_ledger_tool(const fs::path& scratch, const std::vector<std::string>& args,
                               const std::string& input = "") {
  const fs::path in = scratch / "stdin", out = scratch / "stdout", err = scratch / "stderr";
  spit(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {kLedgerTool};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolRun result;
  pid_t pid;
  if (posix_spawn(&pid, kLedgerTool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

}  // namespace ledger_tool_test

#endif  // TESTS_CHAIN_LEDGER_TOOL_RUNNER_H_
