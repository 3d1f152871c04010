// Validation with its independent checks computed ahead on several threads
// gives exactly the sequential walk's answer: the same first fault and
// message, the same MalformedDataError where the walk reaches malformed
// data, and none where an earlier fault ends the walk first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blockchain_test_support.h"
#include "chain/errors.h"

namespace ledger_test {
namespace {

const Wallet kOp = key(11);
const Wallet kA = key(12);
const Wallet kB = key(13);
const Wallet kC = key(14);
const Wallet kStranger = key(15);
const std::string kValid = "valid: blocks, signatures, balances and PoH all check out";

// The outcome of one validation as comparable text: the verdict, or the
// kind and message of what it threw.
std::string outcome(const Blockchain& bc, const std::vector<Block>& blocks, unsigned workers) {
  try {
    const std::pair<bool, std::string> r = bc.is_valid(&blocks, workers);
    return (r.first ? "true: " : "false: ") + r.second;
  } catch (const chain::MalformedDataError& e) {
    return std::string("malformed: ") + e.what();
  }
}

// The outcome of load_chain of these block dictionaries, and whether it
// left the ledger's chain alone when it failed.
std::string load_outcome(const Blockchain& original, const JsonArray& dicts, unsigned workers) {
  Blockchain bc = original;
  const std::string before = chain_text(bc);
  try {
    bc.load_chain(Json(JsonObject{{"chain", Json(dicts)}}), workers);
    return "loaded";
  } catch (const chain::LedgerError& e) {
    EXPECT_EQ(chain_text(bc), before);
    return std::string("ledger: ") + e.what();
  } catch (const chain::MalformedDataError& e) {
    EXPECT_EQ(chain_text(bc), before);
    return std::string("malformed: ") + e.what();
  }
}

std::string load_outcome(const Blockchain& original, const std::vector<Block>& blocks,
                         unsigned workers) {
  JsonArray dicts;
  for (const Block& b : blocks) dicts.push_back(b.to_dict());
  return load_outcome(original, dicts, workers);
}

Json& tx_at(Block& b, size_t j) { return b.transactions.as_array()[j]; }

// Puts `t`'s dictionary in place of transaction `j` of block `k`.
void put_tx(std::vector<Block>& blocks, size_t k, size_t j, const Transaction& t) {
  tx_at(blocks[k], j) = t.to_dict();
}

// Hashes and signs block `k` again, then re-links and re-seals every later
// block, so that only the change made to block `k` is at fault.
void reseal_from(std::vector<Block>& blocks, size_t k) {
  reseal(blocks[k], kOp);
  for (size_t i = k + 1; i < blocks.size(); ++i) {
    blocks[i].prev_hash = blocks[i - 1].hash;
    reseal(blocks[i], kOp);
  }
}

// A chain of nine blocks, three or four transactions in each: mints,
// transfers and burns among A, B and C, so every rule has something to
// judge in every block.
class ParallelValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    seal(bc_, {bc_.operator_mint(Json(kA.address()), Json(50.0)),
               bc_.operator_mint(Json(kB.address()), Json(50)),
               bc_.operator_mint(Json(kC.address()), Json(50.0))});
    int64_t nonce_a = 0, nonce_b = 0, nonce_c = 0;
    for (int k = 0; k < 7; ++k) {
      seal(bc_,
           {transfer(kA, kB, Json(1.0), Json(nonce_a++)),
            transfer(kB, kC, Json(0.5), Json(nonce_b++)),
            transfer(kC, kA, Json(0.25), Json(nonce_c++)), burn(kA, Json(0.125), Json(nonce_a++))});
    }
    ASSERT_EQ(bc_.chain.size(), 9u);
    ASSERT_EQ(outcome(bc_, bc_.chain, 1), "true: " + kValid);
  }

  Blockchain bc_{kOp, 2};
};

using Change = std::function<void(std::vector<Block>&)>;

struct Case {
  const char* name;
  std::vector<Change> changes;  // applied in order
  std::string expected;         // the sequential walk's outcome
};

// Faults of every kind, in one block or several, and malformed data before,
// inside and after a fault. A change that re-seals a block re-seals every
// later one too, so plain tampering comes last in a list of changes.
std::vector<Case> broken_chains() {
  const auto tampered = [](size_t k) -> Change {
    return [k](std::vector<Block>& b) { b[k].timestamp = Json(1.5); };
  };
  const auto unsigned_by_operator = [](size_t k) -> Change {
    return [k](std::vector<Block>& b) {
      b[k].signature = Json(kStranger.sign(b[k].hash.as_string()));
    };
  };
  const auto unlinked = [](size_t k) -> Change {
    return [k](std::vector<Block>& b) { b.erase(b.begin() + static_cast<long>(k)); };
  };
  const auto poh_broken = [](size_t k) -> Change {
    return [k](std::vector<Block>& b) {
      b[k].poh_log.as_array()[1].as_object().set("tick", Json(999));
      reseal_from(b, k);
    };
  };
  const auto poh_malformed = [](size_t k) -> Change {
    return [k](std::vector<Block>& b) {
      b[k].poh_log.as_array()[0].as_object().erase("event");
      reseal_from(b, k);
    };
  };
  const auto altered = [](size_t k, size_t j) -> Change {
    return [k, j](std::vector<Block>& b) {
      tx_at(b[k], j).as_object().set("memo", Json("changed"));
      reseal_from(b, k);
    };
  };
  const auto without_amount = [](size_t k, size_t j) -> Change {
    return [k, j](std::vector<Block>& b) {
      tx_at(b[k], j).as_object().erase("amount");
      reseal_from(b, k);
    };
  };
  const auto txs_not_list = [](size_t k) -> Change {
    return [k](std::vector<Block>& b) {
      b[k].transactions = Json("none");
      reseal_from(b, k);
    };
  };
  const auto with_tx = [](size_t k, size_t j, std::function<Transaction()> make) -> Change {
    return [k, j, make](std::vector<Block>& b) {
      put_tx(b, k, j, make());
      reseal_from(b, k);
    };
  };
  // Transaction 0 of block 3 is A's transfer with nonce 2; transaction 3
  // is A's burn with nonce 3.
  const auto bad_signature = with_tx(3, 0, [] {
    return signed_tx(kA, Json(kB.address()), Json(1.0), Json(2), "transfer", &kStranger);
  });
  const auto overspend = with_tx(3, 0, [] { return transfer(kA, kB, Json(1e6), Json(2)); });
  const auto bad_nonce = with_tx(3, 0, [] { return transfer(kA, kB, Json(1.0), Json(9)); });
  const auto burn_unsigned = with_tx(3, 3, [] {
    Transaction t = burn(kA, Json(0.125), Json(3));
    t.sign_with(kStranger);
    return t;
  });
  const auto burn_overspend = with_tx(3, 3, [] { return burn(kA, Json(1e6), Json(3)); });
  const auto mint_unauthorized = with_tx(5, 1, [] {
    Transaction t(Json(chain::MINT), Json(kA.address()), Json(1.0), Json(0), Json(1.0),
                  Json("mint"), Json(""));
    t.sign_with(kA);
    return t;
  });
  const auto amount_not_number =
      with_tx(6, 2, [] { return transfer(kC, kA, Json("lots"), Json(4)); });
  // A burn whose nonce is text, then a transfer of the same sender: its
  // previous nonce cannot be continued.
  const auto nonce_not_number = [](std::vector<Block>& b) {
    put_tx(b, 4, 3, burn(kA, Json(0.125), Json("x")));
    reseal_from(b, 4);
  };

  const std::string malformed_poh_7 =
      "malformed: block 7: proof-of-history log entry 0 lacks \"event\"";
  const std::string no_amount_2 =
      "malformed: block 2: transaction 1: transaction dictionary lacks \"amount\"";
  return {
      {"valid", {}, "true: " + kValid},
      {"tampered 0", {tampered(0)}, "false: block 0: hash mismatch (tampered)"},
      {"tampered 8", {tampered(8)}, "false: block 8: hash mismatch (tampered)"},
      {"not signed 4", {unsigned_by_operator(4)}, "false: block 4: not signed by the operator"},
      {"broken link 5", {unlinked(5)}, "false: block 5: broken link"},
      {"poh 6", {poh_broken(6)}, "false: block 6: Proof of History invalid"},
      {"poh malformed 7", {poh_malformed(7)}, malformed_poh_7},
      {"altered 2", {altered(2, 2)}, "false: block 2: transaction altered"},
      {"bad signature", {bad_signature}, "false: block 3: bad signature"},
      {"overspend", {overspend}, "false: block 3: overspend"},
      {"bad nonce", {bad_nonce}, "false: block 3: bad nonce"},
      {"burn unsigned", {burn_unsigned}, "false: block 3: burn not signed by holder"},
      {"burn overspend", {burn_overspend}, "false: block 3: overspend (burn)"},
      {"mint unauthorized", {mint_unauthorized}, "false: block 5: mint not authorized by operator"},
      {"amount not a number",
       {amount_not_number},
       "malformed: block 6: transaction 2: \"amount\" is not a number"},
      {"previous nonce not a number",
       {nonce_not_number},
       "malformed: block 5: transaction 0: the sender's previous nonce is not a number"},
      {"missing amount 2", {without_amount(2, 1)}, no_amount_2},
      {"transactions not a list",
       {txs_not_list(6)},
       "malformed: block 6: \"transactions\" is not a list"},
      // Several faults: the first in chain order wins.
      {"faults in 2, 5, 7",
       {poh_broken(7), altered(5, 0), tampered(2)},
       "false: block 2: hash mismatch (tampered)"},
      {"faults in 3 and 6", {poh_broken(6), bad_nonce}, "false: block 3: bad nonce"},
      // Malformed data after a fault is never reached.
      {"fault before malformed clock",
       {poh_malformed(7), altered(2, 0)},
       "false: block 2: transaction altered"},
      {"fault before malformed transaction",
       {without_amount(6, 0), bad_signature},
       "false: block 3: bad signature"},
      {"fault before non-list",
       {txs_not_list(8), unsigned_by_operator(1)},
       "false: block 1: not signed by the operator"},
      // Malformed data before a fault is.
      {"malformed before fault", {poh_broken(6), without_amount(2, 1)}, no_amount_2},
      {"malformed clock before fault", {poh_malformed(7), tampered(8)}, malformed_poh_7},
      // Within one block: header checks, then the clock, then the
      // transactions in order.
      {"tampered block with a malformed clock",
       {poh_malformed(7), tampered(7)},
       "false: block 7: hash mismatch (tampered)"},
      {"malformed clock before a bad transaction",
       {altered(7, 1), poh_malformed(7)},
       malformed_poh_7},
      {"bad transaction before a malformed one",
       {without_amount(2, 3), altered(2, 1)},
       "false: block 2: transaction altered"},
      {"malformed transaction before a bad one",
       {altered(2, 3), without_amount(2, 1)},
       no_amount_2},
  };
}

TEST_F(ParallelValidation, SameOutcomeAsTheSequentialWalk) {
  for (const Case& c : broken_chains()) {
    SCOPED_TRACE(c.name);
    std::vector<Block> blocks = bc_.chain;
    for (const Change& change : c.changes) change(blocks);
    const std::string sequential = outcome(bc_, blocks, 1);
    EXPECT_EQ(sequential, c.expected);
    for (unsigned workers : {2u, 3u, 8u}) {
      EXPECT_EQ(outcome(bc_, blocks, workers), sequential) << workers << " workers";
    }
    EXPECT_EQ(outcome(bc_, blocks, 0), sequential) << "0 workers";
  }
}

TEST_F(ParallelValidation, EveryBlockPositionOfAFault) {
  for (size_t k = 1; k < bc_.chain.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<Block> blocks = bc_.chain;
    tx_at(blocks[k], 0).as_object().set("memo", Json("changed"));
    reseal_from(blocks, k);
    const std::string expected = "false: block " + std::to_string(k) + ": transaction altered";
    EXPECT_EQ(outcome(bc_, blocks, 1), expected);
    EXPECT_EQ(outcome(bc_, blocks, 2), expected);
  }
}

TEST_F(ParallelValidation, LoadingGivesTheSameFailures) {
  const std::vector<Case> cases = broken_chains();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Block> blocks = bc_.chain;
    for (const Change& change : c.changes) change(blocks);
    const std::string sequential = load_outcome(bc_, blocks, 1);
    EXPECT_EQ(load_outcome(bc_, blocks, 2), sequential);
  }
  EXPECT_EQ(load_outcome(bc_, bc_.chain, 2), "loaded");
}

TEST_F(ParallelValidation, LoadingRefusesTheFirstBlockThatCannotBeBuilt) {
  JsonArray dicts;
  for (const Block& b : bc_.chain) dicts.push_back(b.to_dict());
  dicts[6].as_object().erase("poh_log");
  dicts[3].as_object().set("note", Json(1));
  dicts[8] = Json("not a block");
  const std::string expected = "malformed: block 3: block dictionary has unknown key \"note\"";
  for (unsigned workers : {1u, 2u, 8u}) {
    EXPECT_EQ(load_outcome(bc_, dicts, workers), expected) << workers << " workers";
  }
}

TEST_F(ParallelValidation, DefaultUsesTheMachinesCores) {
  EXPECT_GE(chain::default_validation_workers(), 1u);
  EXPECT_LE(chain::default_validation_workers(), chain::kMaxValidationWorkers);
  std::vector<Block> blocks = bc_.chain;
  tx_at(blocks[4], 1).as_object().set("memo", Json("changed"));
  reseal_from(blocks, 4);
  EXPECT_EQ(bc_.is_valid(&blocks).second, "block 4: transaction altered");
  EXPECT_EQ(bc_.is_valid(&blocks, 1000).second, "block 4: transaction altered");
}

}  // namespace
}  // namespace ledger_test
