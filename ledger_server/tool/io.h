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

}  // namespace ledger_tool

#endif  // LEDGER_TOOL_IO_H_
