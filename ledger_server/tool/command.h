// Subcommand registry of ledger_tool. Each cmd_*.cpp registers its
// subcommands with a static Registrar, so adding one touches no other file.
#ifndef LEDGER_TOOL_COMMAND_H_
#define LEDGER_TOOL_COMMAND_H_

#include <functional>
#include <string>
#include <vector>

namespace ledger_tool {

// Runs a subcommand with the arguments after its name; returns the exit code.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  std::string name;
  std::string usage;  // e.g. "keygen FILE"
  std::string help;   // one line
  CommandFn run;
};

std::vector<Command>& registry();

struct Registrar {
  explicit Registrar(Command c) { registry().push_back(std::move(c)); }
};

}  // namespace ledger_tool

#endif  // LEDGER_TOOL_COMMAND_H_
