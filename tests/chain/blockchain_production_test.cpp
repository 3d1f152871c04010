// Block production: sealing the mempool into a linked, clocked, signed block.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "blockchain_test_support.h"
#include "chain/errors.h"
#include "chain/proof_of_history.h"
#include "chain/sha256.h"

namespace ledger_test {
namespace {

const Wallet kOp = key(1);
const Wallet kA = key(2);
const Wallet kB = key(3);

TEST(Production, EmptyMempoolGivesNoBlockAndChangesNothing) {
  Blockchain bc(kOp, 0);
  const std::string before = chain_text(bc);
  // With nothing pending there is no block, and asking a second time gives the same answer.
  EXPECT_FALSE(bc.produce_block().has_value());
  EXPECT_FALSE(bc.produce_block().has_value());
  EXPECT_EQ(chain_text(bc), before);
  EXPECT_TRUE(bc.mempool.empty());
}

TEST(Production, BlockSealsTheMempoolInOrderOnTheLastBlock) {
  Blockchain bc(kOp, 5000);
  Transaction m = bc.operator_mint(Json(kA.address()), Json(10.0));
  ASSERT_TRUE(bc.produce_block());
  const Block first = bc.chain[1];
  EXPECT_TRUE(chain::identical(first.index, Json(1)));
  EXPECT_EQ(first.prev_hash, bc.chain[0].hash);
  // Each block's clock is seeded with the previous block's poh_end_hash, so the proof of history
  // runs on across blocks.
  EXPECT_EQ(first.poh_seed, bc.chain[0].poh_end_hash);

  Transaction t1 = bc.add_transfer(transfer(kA, kB, Json(1.0), Json(0)));
  Transaction t2 = bc.operator_mint(Json(kB.address()), Json(2));
  Transaction t3 = bc.operator_burn(burn(kA, Json(1.5), Json(1)));
  // Read before production, so the block's timestamp must be at least this value.
  const double before = chain::wall_clock_now();
  std::optional<Block> made = bc.produce_block();
  ASSERT_TRUE(made.has_value());
  const Block& b = *made;

  EXPECT_TRUE(bc.mempool.empty());
  ASSERT_EQ(bc.chain.size(), 3u);
  EXPECT_EQ(chain::write_json(bc.chain.back().to_dict()), chain::write_json(b.to_dict()));
  EXPECT_TRUE(chain::identical(b.index, Json(2)));
  EXPECT_EQ(b.prev_hash, first.hash);
  EXPECT_EQ(b.producer, Json(kOp.address()));
  EXPECT_EQ(b.poh_seed, first.poh_end_hash);
  EXPECT_TRUE(chain::identical(b.poh_ticks_before, Json(5000)));
  ASSERT_TRUE(b.timestamp.is_float());
  EXPECT_GE(b.timestamp.as_float(), before);

  chain::ProofOfHistory clock(first.poh_end_hash.as_string());
  // With ticks 5000, the start hash is the seed ticked 5000 times before any transaction is
  // recorded.
  EXPECT_EQ(b.poh_start_hash, Json(clock.tick(5000)));

  const Transaction* records[] = {&t1, &t2, &t3};
  ASSERT_EQ(b.transactions.as_array().size(), 3u);
  ASSERT_EQ(b.poh_log.as_array().size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(chain::identical(b.transactions.as_array()[k], records[k]->to_dict())) << k;
    const Json& e = b.poh_log.as_array()[k];
    // Each transaction takes one tick after the 5000 plain ones, so the ticks are 5001, 5002 and
    // 5003, in mempool order.
    EXPECT_TRUE(chain::identical(*e.find("tick"), Json(static_cast<int64_t>(5001 + k))));
    EXPECT_EQ(*e.find("event"), Json(records[k]->hash()));
  }
  // The block's end hash is the hash in its last log entry.
  EXPECT_EQ(*b.poh_log.as_array()[2].find("hash"), b.poh_end_hash);
  EXPECT_EQ(b.hash, Json(b.compute_hash()));
  EXPECT_TRUE(Wallet::verify(kOp.address(), b.hash.as_string(), b.signature.as_string()));
  EXPECT_EQ(bc.is_valid(), std::make_pair(true, std::string("valid: blocks, signatures, "
                                                            "balances and PoH all check out")));
  EXPECT_FALSE(bc.produce_block().has_value());
  (void)m;
}

TEST(Production, NoPlainTicksWhenTicksIsNotPositive) {
  for (int64_t ticks : {int64_t{0}, int64_t{-5}}) {
    Blockchain bc(kOp, ticks);
    bc.operator_mint(Json(kA.address()), Json(1.0));
    std::optional<Block> b = bc.produce_block();
    ASSERT_TRUE(b);
    // With zero or negative ticks, the start hash is a single sha256 of the seed, and the first
    // transaction is logged at tick 1.
    EXPECT_EQ(b->poh_start_hash, Json(chain::sha256(bc.chain[0].poh_end_hash.as_string())));
    EXPECT_TRUE(chain::identical(b->poh_ticks_before, Json(0)));
    EXPECT_TRUE(chain::identical(*b->poh_log.as_array()[0].find("tick"), Json(1)));
    EXPECT_TRUE(bc.is_valid().first);
  }
}

TEST(Production, SealsWithoutApplyingAdmissionRulesAgain) {
  Blockchain bc(kOp, 0);
  // Pushing straight onto the mempool skips add_transfer's checks. produce_block seals the
  // transfer anyway, and validation reports overspend before the bad nonce.
  bc.mempool.push_back(transfer(kA, kB, Json(5.0), Json(3)));  // overspend, bad nonce
  ASSERT_TRUE(bc.produce_block());
  EXPECT_EQ(bc.chain.size(), 2u);
  EXPECT_EQ(bc.is_valid().second, "block 1: overspend");
}

TEST(Production, LastBlockThatCannotBeBuiltOnIsRefusedUnchanged) {
  struct Case {
    const char* name;
    // A pointer to a Json member lets each case replace one field of block 0.
    Json Block::*field;
    Json value;
  };
  const Case cases[] = {
      {"poh_end_hash a number", &Block::poh_end_hash, Json(5)},
      {"index text", &Block::index, Json("one")},
      {"index null", &Block::index, Json(nullptr)},
      {"index at the top", &Block::index, Json(std::numeric_limits<int64_t>::max())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blockchain bc(kOp, 0);
    bc.chain[0].*c.field = c.value;
    // Re-sealing restores block 0's hash and signature, so only the replaced value is at fault.
    reseal(bc.chain[0], kOp);
    ASSERT_TRUE(bc.is_valid().first);  // block 0's index and clock are not examined
    bc.operator_mint(Json(kA.address()), Json(1.0));
    const std::string before = chain_text(bc);
    // Production needs the last block's index and end hash to build the next block. When they
    // cannot be used, it throws without touching the chain or the mempool. An index at the int64
    // maximum has no next value.
    EXPECT_THROW(bc.produce_block(), chain::MalformedDataError);
    EXPECT_EQ(chain_text(bc), before);
    EXPECT_EQ(bc.mempool.size(), 1u);
  }
}

TEST(Production, IndexKeepsCountingFromWhatTheLastBlockHolds) {
  Blockchain bc(kOp, 0);
  bc.chain[0].index = Json(41.5);
  reseal(bc.chain[0], kOp);
  bc.operator_mint(Json(kA.address()), Json(1.0));
  std::optional<Block> b = bc.produce_block();
  ASSERT_TRUE(b);
  // The next index is the last index plus one and keeps its kind, so 41.5 becomes 42.5.
  EXPECT_TRUE(chain::identical(b->index, Json(42.5)));
  EXPECT_TRUE(bc.is_valid().first);
}

}  // namespace
}  // namespace ledger_test
