// Construction of a ledger and its genesis block.
#include "chain/blockchain.h"

#include <string>
#include <utility>

#include "chain/proof_of_history.h"

namespace chain {

namespace {

// The genesis clock's seed, also stored as the genesis block's poh_seed next to the clock's start
// and end hashes.
constexpr const char* kGenesisSeed = "vorinth-genesis";

}  // namespace

Blockchain::Blockchain(Wallet op, int64_t ticks_per_block)
    : operator_(std::move(op)), operator_address(operator_.address()), ticks(ticks_per_block) {
  // A new ledger always begins with exactly one block, built from the operator_ and
  // operator_address set above.
  _genesis();
}

void Blockchain::_genesis() {
  ProofOfHistory clock(kGenesisSeed);
  std::string start_hash = clock.hash;
  // The genesis clock records a single event, the operator's address, with no ticks first, which
  // is why poh_ticks_before is 0.
  clock.record(operator_address);

  Block b;
  b.index = Json(0);
  b.prev_hash = Json(std::string(64, '0'));
  b.timestamp = Json(0);
  b.transactions = Json(JsonArray{});
  b.producer = Json(operator_address);
  b.poh_seed = Json(kGenesisSeed);
  b.poh_ticks_before = Json(0);
  b.poh_start_hash = Json(std::move(start_hash));
  b.poh_end_hash = Json(clock.hash);
  b.poh_log = Json(std::move(clock.log));
  // The hash is taken while signature and hash are still unset, and the operator then signs that
  // hash text.
  std::string hash = b.compute_hash();
  b.signature = Json(operator_.sign(hash));
  b.hash = Json(std::move(hash));

  std::vector<Block> fresh;
  fresh.push_back(std::move(b));
  // chain is assigned only after the block is complete, so a throwing sign leaves chain untouched.
  chain = std::move(fresh);
}

}  // namespace chain
