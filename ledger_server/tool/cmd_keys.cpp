// ledger_tool keygen | address | sign | verify: Ed25519 key files and
// signatures.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "chain/durable_file.h"
#include "chain/errors.h"
#include "chain/key_file.h"
#include "chain/wallet.h"
#include "command.h"
#include "io.h"

namespace ledger_tool {
namespace {

// Loads the key file `path`; on failure prints why (never the key text) and
// gives nothing.
std::optional<chain::Wallet> load(const char* name, const std::string& path) {
  try {
    return chain::load_key_file(path);
  } catch (const chain::KeyFormatError& e) {
    std::fprintf(stderr, "ledger_tool %s: %s: %s\n", name, path.c_str(), e.what());
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "ledger_tool %s: %s\n", name, e.what());
  }
  return std::nullopt;
}

// Creates a key file with a fresh key (never over an existing file) and
// prints its address.
int run_keygen(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("keygen FILE");
  const chain::Wallet wallet;
  const chain::CreateOutcome outcome = chain::create_key_file(args[0], wallet);
  if (outcome.result != chain::CreateResult::kCreated) {
    std::fprintf(stderr, "ledger_tool keygen: %s\n", outcome.error.c_str());
    return 2;
  }
  if (!outcome.error.empty()) {
    std::fprintf(stderr, "ledger_tool keygen: warning: %s\n", outcome.error.c_str());
  }
  write_stdout(wallet.address() + "\n");
  return finish("keygen", 0);
}

// Prints the address of a key file.
int run_address(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("address FILE");
  const std::optional<chain::Wallet> wallet = load("address", args[0]);
  if (!wallet) return 2;
  write_stdout(wallet->address() + "\n");
  return finish("address", 0);
}

// Prints the signature of standard input's bytes under a key file's key.
int run_sign(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("sign FILE");
  const std::optional<chain::Wallet> wallet = load("sign", args[0]);
  if (!wallet) return 2;
  write_stdout(wallet->sign(read_stdin()) + "\n");
  return finish("sign", 0);
}

// Verifies a signature of standard input's bytes: prints true (exit 0) or
// false (exit 1).
int run_verify(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("verify ADDRESS SIGNATURE");
  const bool ok = chain::Wallet::verify(args[0], read_stdin(), args[1]);
  write_stdout(ok ? "true\n" : "false\n");
  return finish("verify", ok ? 0 : 1);
}

const Registrar keygen_command({"keygen", "keygen FILE",
                                "create a key file with a fresh key; print its address",
                                run_keygen});
const Registrar address_command({"address", "address FILE", "print the address of a key file",
                                 run_address});
const Registrar sign_command({"sign", "sign FILE",
                              "print the signature of stdin's bytes under a key file", run_sign});
const Registrar verify_command({"verify", "verify ADDRESS SIGNATURE",
                                "verify stdin's bytes: print true (exit 0) or false (exit 1)",
                                run_verify});

}  // namespace
}  // namespace ledger_tool
