// ledger_tool: the offline command-line tool of the ledger core.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command.h"

namespace ledger_tool {

// A function-local static is built on first call, so it exists before any Registrar in another
// file's static initialisers pushes into it.
std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

}  // namespace ledger_tool

namespace {

void print_help(std::FILE* out) {
  // Sorts a copy, so help lists commands by name while the registry keeps the registration order
  // that main searches.
  auto commands = ledger_tool::registry();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fprintf(out, "usage: ledger_tool COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& c : commands) {
    std::fprintf(out, "  %-40s %s\n", c.usage.c_str(), c.help.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_help(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    print_help(stdout);
    return 0;
  }
  // Linear search in which the first registered command with a matching name runs; a later
  // duplicate is never reached.
  for (const auto& c : ledger_tool::registry()) {
    if (c.name == name) {
      std::vector<std::string> args(argv + 2, argv + argc);
      // An exception a subcommand lets escape becomes one line on stderr and exit code 2, like the
      // subcommands' own failures.
      try {
        return c.run(args);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "ledger_tool %s: %s\n", name.c_str(), e.what());
        return 2;
      }
    }
  }
  std::fprintf(stderr, "ledger_tool: unknown command '%s' (see ledger_tool --help)\n",
               name.c_str());
  return 2;
}
