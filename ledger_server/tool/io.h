// Small I/O helpers shared by the ledger_tool subcommands.
#ifndef LEDGER_TOOL_IO_H_
#define LEDGER_TOOL_IO_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace ledger_tool {

// Reads all of standard input as bytes.
inline std::string read_stdin() {
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) data.append(buf, n);
  return data;
}

// Writes bytes to standard output exactly.
inline void write_stdout(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Reports a call with the wrong arguments, showing the subcommand's `usage`
// (its name and argument form); returns the exit code 2.
inline int usage_error(const char* usage) {
  std::fprintf(stderr, "usage: ledger_tool %s (see ledger_tool --help)\n", usage);
  return 2;
}

// Reports arguments given to subcommand `name`, which takes none; returns
// the exit code 2.
inline int no_arguments_error(const char* name) {
  std::fprintf(stderr, "ledger_tool %s: takes no arguments (see ledger_tool --help)\n", name);
  return 2;
}

// Flushes standard output and returns `code`; a failed write is reported
// like any other error of subcommand `name` (exit code 2).
inline int finish(const char* name, int code = 0) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  std::fprintf(stderr, "ledger_tool %s: cannot write to standard output\n", name);
  return 2;
}

}  // namespace ledger_tool

#endif  // LEDGER_TOOL_IO_H_
