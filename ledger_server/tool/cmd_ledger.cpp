// ledger_tool genesis | validate | state: a ledger for an operator key file,
// as its dictionary, its validation verdict, and one account's figures.
//
// Ledger files are read with read_json and written with write_json, so
// integer and floating numbers keep their kinds and every block's hash can
// be recomputed from them.
//
// Exit codes of validate and state: 0 success; 1 the chain breaks a ledger
// rule (the validation message, without the "refusing to load invalid
// chain: " prefix of load_chain, is printed: on standard output by validate,
// on standard error by state); 2 anything else (usage, an unreadable key or
// ledger file, JSON that cannot be read, malformed data), with a message on
// standard error.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chain/blockchain.h"
#include "chain/durable_file.h"
#include "chain/errors.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "chain/key_file.h"
#include "chain/wallet.h"
#include "command.h"
#include "io.h"

namespace ledger_tool {
namespace {

constexpr std::string_view kRefusalPrefix = "refusing to load invalid chain: ";

int fail(const char* name, const std::string& message) {
  std::fprintf(stderr, "ledger_tool %s: %s\n", name, message.c_str());
  return 2;
}

// Loads the operator key; on failure prints why (never the key text).
std::optional<chain::Wallet> load_key(const char* name, const std::string& path) {
  try {
    return chain::load_key_file(path);
  } catch (const chain::KeyFormatError& e) {
    fail(name, path + ": " + e.what());
  } catch (const std::runtime_error& e) {
    fail(name, e.what());
  }
  return std::nullopt;
}

// The outcome of loading a ledger file into a new ledger.
struct Loaded {
  int code = 0;         // 0 loaded, 1 a rule is broken, 2 anything else
  std::string message;  // for code 1: the validation message; for 2: why
  std::optional<chain::Blockchain> ledger;
};

Loaded load_ledger(const std::string& key_path, const std::string& ledger_path, const char* name) {
  Loaded out;
  std::optional<chain::Wallet> key = load_key(name, key_path);
  if (!key) {
    out.code = 2;
    return out;  // already reported
  }
  std::string text, error;
  if (!chain::read_whole_file(ledger_path, text, error)) {
    out.code = 2;
    out.message = error;
    return out;
  }
  chain::JsonReadResult parsed = chain::read_json(text);
  if (!parsed.ok()) {
    out.code = 2;
    out.message = ledger_path + ": not readable JSON: " + parsed.error;
    return out;
  }
  chain::Blockchain ledger(std::move(*key));
  try {
    ledger.load_chain(*parsed.value);
  } catch (const chain::LedgerError& e) {
    std::string_view m = e.what();
    if (m.substr(0, kRefusalPrefix.size()) == kRefusalPrefix)
      m.remove_prefix(kRefusalPrefix.size());
    out.code = 1;
    out.message = std::string(m);
    return out;
  } catch (const chain::MalformedDataError& e) {
    out.code = 2;
    out.message = ledger_path + ": " + e.what();
    return out;
  }
  out.ledger.emplace(std::move(ledger));
  return out;
}

// Reads a whole decimal int64 ("-3", "5000"); nullopt for anything else.
std::optional<int64_t> parse_int(const std::string& s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Prints the ledger dictionary of a new ledger for the key.
int run_genesis(const std::vector<std::string>& args) {
  const char* usage = "genesis KEYFILE [--ticks N]";
  std::optional<std::string> key_path;
  int64_t ticks = 5000;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--ticks") {
      if (i + 1 == args.size()) return usage_error(usage);
      std::optional<int64_t> n = parse_int(args[++i]);
      if (!n) return fail("genesis", "--ticks needs a whole number, not '" + args[i] + "'");
      ticks = *n;
    } else if (!key_path) {
      key_path = args[i];
    } else {
      return usage_error(usage);
    }
  }
  if (!key_path) return usage_error(usage);
  std::optional<chain::Wallet> key = load_key("genesis", *key_path);
  if (!key) return 2;
  const chain::Blockchain ledger(std::move(*key), ticks);
  write_stdout(chain::write_json(ledger.to_dict()) + "\n");
  return finish("genesis", 0);
}

// Validates a ledger file for the key: 0 valid, 1 a broken rule, 2 else.
int run_validate(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("validate KEYFILE LEDGER.json");
  Loaded l = load_ledger(args[0], args[1], "validate");
  if (l.code == 2) return l.message.empty() ? 2 : fail("validate", l.message);
  if (l.code == 1) {
    write_stdout(l.message + "\n");
    return finish("validate", 1);
  }
  write_stdout(l.ledger->is_valid().second + "\n");
  return finish("validate", 0);
}

// Prints {"balance", "next_nonce", "circulating", "history"} of an address.
int run_state(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage_error("state KEYFILE LEDGER.json ADDRESS");
  Loaded l = load_ledger(args[0], args[1], "state");
  if (l.code == 2) return l.message.empty() ? 2 : fail("state", l.message);
  if (l.code == 1) {
    std::fprintf(stderr, "ledger_tool state: %s\n", l.message.c_str());
    return 1;
  }
  const chain::Blockchain& ledger = *l.ledger;
  const std::string& address = args[2];
  chain::JsonObject state;
  try {
    state.append_unique("balance", chain::Json(ledger.balance(address)));
    state.append_unique("next_nonce", chain::Json(ledger.next_nonce(address)));
    state.append_unique("circulating", chain::Json(ledger.circulating()));
    state.append_unique("history", chain::Json(chain::history_for(ledger.chain, address)));
  } catch (const chain::MalformedDataError& e) {
    return fail("state", e.what());
  }
  write_stdout(chain::write_json(chain::Json(std::move(state))) + "\n");
  return finish("state", 0);
}

const Registrar genesis_command({"genesis", "genesis KEYFILE [--ticks N]",
                                 "print the ledger dictionary of a new ledger for the key",
                                 run_genesis});
const Registrar validate_command(
    {"validate", "validate KEYFILE LEDGER.json",
     "validate a ledger file for the key: exit 0 valid, 1 a broken rule, 2 malformed",
     run_validate});
const Registrar state_command({"state", "state KEYFILE LEDGER.json ADDRESS",
                               "print balance, next_nonce, circulating and history of an address",
                               run_state});

}  // namespace
}  // namespace ledger_tool
