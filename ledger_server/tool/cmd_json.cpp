// ledger_tool canonical | sha256: the canonical bytes of a JSON text and the
// digest of bytes, both read from standard input.
#include <cstdio>
#include <string>
#include <vector>

#include "chain/canonical.h"
#include "chain/json_reader.h"
#include "chain/sha256.h"
#include "command.h"
#include "io.h"

namespace ledger_tool {
namespace {

// Reads one JSON text from standard input and writes its canonical bytes,
// with no line end. Unreadable input: a one-line message, exit 2.
int run_canonical(const std::vector<std::string>& args) {
  if (!args.empty()) return no_arguments_error("canonical");
  const chain::JsonReadResult read = chain::read_json(read_stdin());
  if (!read.ok()) {
    std::fprintf(stderr, "ledger_tool canonical: invalid JSON: %s\n", read.error.c_str());
    return 2;
  }
  write_stdout(chain::canonical_json(*read.value));
  return finish("canonical");
}

// Writes the SHA-256 digest of standard input's bytes as one line.
int run_sha256(const std::vector<std::string>& args) {
  if (!args.empty()) return no_arguments_error("sha256");
  write_stdout(chain::sha256(read_stdin()) + "\n");
  return finish("sha256");
}

const Registrar canonical_command({"canonical", "canonical",
                                   "canonical bytes of the JSON text on stdin (no line end)",
                                   run_canonical});
const Registrar sha256_command({"sha256", "sha256", "SHA-256 of stdin's bytes as 64 hex digits",
                                run_sha256});

}  // namespace
}  // namespace ledger_tool
