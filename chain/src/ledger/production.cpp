// Block production: sealing the mempool into a new block.
#include <limits>
#include <string>
#include <utility>

#include "chain/blockchain.h"
#include "chain/errors.h"
#include "chain/proof_of_history.h"
#include "shared_texts.h"

namespace chain {

namespace {

// The index after `prev`: an integer plus 1, a floating number plus 1.0.
// Validation does not look at indexes, so a loaded chain may end in a block
// whose index has no successor; that is refused rather than guessed.
Json next_index(const Json& prev) {
  if (prev.is_int() && prev.as_int() < std::numeric_limits<int64_t>::max()) {
    return Json(prev.as_int() + 1);
  }
  if (prev.is_float()) return Json(prev.as_float() + 1.0);
  throw MalformedDataError("cannot produce a block: the last block's \"index\" has no successor");
}

}  // namespace

std::optional<Block> Blockchain::produce_block() {
  if (mempool.empty()) return std::nullopt;
  const Block& prev = chain.back();
  if (!prev.poh_end_hash.is_string()) {
    throw MalformedDataError(
        "cannot produce a block: the last block's \"poh_end_hash\" is not text");
  }

  Block b;
  b.index = next_index(prev.index);
  b.prev_hash = prev.hash;

  ProofOfHistory clock(prev.poh_end_hash.as_string());
  clock.tick(ticks);
  std::string start_hash = clock.hash;
  int64_t ticks_before = clock.counter;

  JsonArray txs;
  txs.reserve(mempool.size());
  for (const Transaction& t : mempool) {
    Json d = t.to_dict();
    // The dictionary's txid is the record's hash: one payload digest each.
    clock.record(d.find("txid")->as_string());
    txs.push_back(std::move(d));
  }

  b.timestamp = Json(wall_clock_now());
  b.transactions = Json(std::move(txs));
  b.producer = Json(operator_address);
  b.poh_seed = prev.poh_end_hash;
  b.poh_ticks_before = Json(ticks_before);
  b.poh_start_hash = Json(std::move(start_hash));
  b.poh_end_hash = Json(clock.hash);
  b.poh_log = Json(std::move(clock.log));
  ledger::share_event_texts(b);
  std::string hash = b.compute_hash();
  b.signature = Json(operator_.sign(hash));
  b.hash = Json(std::move(hash));

  chain.push_back(b);
  mempool.clear();
  return b;
}

}  // namespace chain
