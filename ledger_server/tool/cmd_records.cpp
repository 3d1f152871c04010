// ledger_tool txid | block-hash: rebuild a transaction or block dictionary
// read from standard input and print what is hashed and its digest.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "chain/block.h"
#include "chain/errors.h"
#include "chain/json_reader.h"
#include "chain/transaction.h"
#include "command.h"
#include "io.h"

namespace ledger_tool {
namespace {

// Reads one JSON text from standard input; on failure prints why and gives
// nothing.
std::optional<chain::Json> read_input(const char* name) {
  chain::JsonReadResult read = chain::read_json(read_stdin());
  if (!read.ok()) {
    std::fprintf(stderr, "ledger_tool %s: invalid JSON: %s\n", name, read.error.c_str());
    return std::nullopt;
  }
  return std::move(read.value);
}

// Prints the payload bytes of the transaction dictionary on stdin on one line
// and its txid on the next. A dictionary that from_dict refuses: the
// refusal's message alone on stderr, exit 2.
int run_txid(const std::vector<std::string>& args) {
  if (!args.empty()) return no_arguments_error("txid");
  const std::optional<chain::Json> d = read_input("txid");
  if (!d) return 2;
  try {
    const chain::Transaction tx = chain::Transaction::from_dict(*d);
    write_stdout(tx.payload() + "\n" + tx.hash() + "\n");
  } catch (const chain::MalformedDataError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return finish("txid");
}

// Prints compute_hash() of the block dictionary on stdin. A dictionary that
// from_dict refuses: the refusal's message alone on stderr, exit 2.
int run_block_hash(const std::vector<std::string>& args) {
  if (!args.empty()) return no_arguments_error("block-hash");
  const std::optional<chain::Json> d = read_input("block-hash");
  if (!d) return 2;
  try {
    write_stdout(chain::Block::from_dict(*d).compute_hash() + "\n");
  } catch (const chain::MalformedDataError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return finish("block-hash");
}

const Registrar txid_command({"txid", "txid",
                              "payload and txid of the transaction dictionary on stdin", run_txid});
const Registrar block_hash_command({"block-hash", "block-hash",
                                    "compute_hash() of the block dictionary on stdin",
                                    run_block_hash});

}  // namespace
}  // namespace ledger_tool
