// ledger_tool export | import: the ledger of a ledger server's data folder
// as a ledger dictionary, and back.
//
//   export DIR              prints the ledger dictionary stored in
//                           DIR/ledger.db, after loading it with load_chain
//                           into a ledger for DIR/operator.key. The database
//                           is opened read-only, so a running server may
//                           keep serving. Waiting (unsealed) transactions
//                           are not part of a ledger dictionary; their
//                           number is noted on standard error.
//   import DIR LEDGER.json  loads a ledger dictionary with load_chain into a
//                           ledger for DIR/operator.key and stores its chain
//                           as DIR's ledger. DIR must hold the operator key
//                           that signed the chain and nothing else but an
//                           empty database or a lock file; anything more is
//                           refused.
//
// Exit codes: 0 success; 1 the chain breaks a ledger rule (the validation
// message is printed); 2 anything else, with a message on standard error.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chain/blockchain.h"
#include "chain/durable_file.h"
#include "chain/errors.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "command.h"
#include "io.h"
#include "store/data_dir.h"
#include "store/ledger_store.h"

namespace ledger_tool {
namespace {

constexpr std::string_view kRefusalPrefix = "refusing to load invalid chain: ";
constexpr int64_t kDefaultTicks = 5000;

int fail(const char* name, const std::string& message) {
  std::fprintf(stderr, "ledger_tool %s: %s\n", name, message.c_str());
  return 2;
}

// Loads `d` into `ledger`; 0, or 1/2 after printing why.
int load_into(const char* name, chain::Blockchain& ledger, const chain::Json& d) {
  try {
    ledger.load_chain(d);
  } catch (const chain::LedgerError& e) {
    std::string_view m = e.what();
    if (m.substr(0, kRefusalPrefix.size()) == kRefusalPrefix) {
      m.remove_prefix(kRefusalPrefix.size());
    }
    std::fprintf(stderr, "ledger_tool %s: %.*s\n", name, static_cast<int>(m.size()), m.data());
    return 1;
  } catch (const chain::MalformedDataError& e) {
    return fail(name, e.what());
  }
  return 0;
}

int run_export(const std::vector<std::string>& args) {
  if (args.size() != 1) return fail("export", "usage: ledger_tool export DIR");
  const std::string& dir = args[0];
  std::optional<chain::Wallet> key;
  ledger_server::Status s = ledger_server::load_operator_key(dir, /*may_create=*/false, &key);
  if (!s.ok()) return fail("export", s.message());
  std::unique_ptr<ledger_server::LedgerStore> store;
  s = ledger_server::LedgerStore::open(
      ledger_server::data_path(dir, ledger_server::LedgerStore::kFileName), /*read_only=*/true,
      &store);
  if (!s.ok()) return fail("export", s.message());
  std::vector<chain::Json> blocks;
  std::vector<chain::Json> waiting;
  std::optional<std::string> ticks_text;
  s = store->load_blocks(&blocks);
  if (s.ok()) s = store->load_waiting(&waiting);
  if (s.ok()) s = store->get_meta("ticks", &ticks_text);
  if (!s.ok()) return fail("export", s.message());
  if (blocks.empty()) return fail("export", dir + " holds no ledger yet");

  int64_t ticks = kDefaultTicks;
  if (ticks_text) {
    chain::JsonReadResult t = chain::read_json(*ticks_text);
    if (t.ok() && t.value->is_int()) ticks = t.value->as_int();
  }
  chain::Blockchain ledger(std::move(*key), ticks);
  chain::JsonObject d;
  d.append_unique("chain", chain::Json(std::move(blocks)));
  if (int code = load_into("export", ledger, chain::Json(std::move(d))); code != 0) return code;
  if (!waiting.empty()) {
    std::fprintf(stderr,
                 "ledger_tool export: note: %zu waiting transaction(s) are not sealed yet and "
                 "not part of the ledger dictionary\n",
                 waiting.size());
  }
  write_stdout(chain::write_json(ledger.to_dict()) + "\n");
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return fail("export", "cannot write to standard output");
  }
  return 0;
}

// Names in a data folder that an import may find there: the key it needs,
// the lock file and a database without a ledger (left by a failed import).
bool may_precede_import(const std::string& name) {
  return name == ledger_server::kOperatorKeyFile || name == ledger_server::kLockFile ||
         name == "ledger.db" || name == "ledger.db-wal" || name == "ledger.db-shm";
}

int run_import(const std::vector<std::string>& args) {
  if (args.size() != 2) return fail("import", "usage: ledger_tool import DIR LEDGER.json");
  const std::string& dir = args[0];
  const std::string key_path = ledger_server::data_path(dir, ledger_server::kOperatorKeyFile);
  if (!ledger_server::path_exists(key_path)) {
    return fail("import",
                key_path + " is needed: put the operator key that signed the ledger there");
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (!may_precede_import(name)) {
      return fail("import", dir + " is not empty (it holds " + name + ")");
    }
  }
  if (ec) return fail("import", "cannot list " + dir + ": " + ec.message());

  std::unique_ptr<ledger_server::DataDirLock> lock;
  ledger_server::Status s = ledger_server::DataDirLock::acquire(dir, &lock);
  if (!s.ok()) return fail("import", s.message());
  std::optional<chain::Wallet> key;
  s = ledger_server::load_operator_key(dir, /*may_create=*/false, &key);
  if (!s.ok()) return fail("import", s.message());

  std::string text;
  std::string error;
  if (!chain::read_whole_file(args[1], text, error)) return fail("import", error);
  chain::JsonReadResult parsed = chain::read_json(text);
  if (!parsed.ok()) return fail("import", args[1] + ": not readable JSON: " + parsed.error);
  int64_t ticks = kDefaultTicks;
  if (const chain::Json* t = parsed.value->find("ticks"); t != nullptr && t->is_int()) {
    ticks = t->as_int();
  }
  chain::Blockchain ledger(std::move(*key), ticks);
  if (int code = load_into("import", ledger, *parsed.value); code != 0) return code;

  std::vector<chain::Json> blocks;
  blocks.reserve(ledger.chain.size());
  for (const chain::Block& b : ledger.chain) blocks.push_back(b.to_dict());
  std::unique_ptr<ledger_server::LedgerStore> store;
  s = ledger_server::LedgerStore::open(
      ledger_server::data_path(dir, ledger_server::LedgerStore::kFileName), /*read_only=*/false,
      &store);
  if (s.ok()) s = store->import_chain(blocks, ticks);
  if (!s.ok()) return fail("import", s.message());
  std::printf("imported %zu block(s) into %s\n", blocks.size(), dir.c_str());
  return 0;
}

const Registrar kExport({"export", "export DIR",
                         "print the ledger dictionary of a ledger server's data folder",
                         run_export});
const Registrar kImport({"import", "import DIR LEDGER.json",
                         "store a ledger dictionary as the ledger of a new data folder",
                         run_import});

}  // namespace
}  // namespace ledger_tool
