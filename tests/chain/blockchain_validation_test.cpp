// Chain validation and persistence: is_valid's walk and messages, the
// ledger dictionary, and load_chain's all-or-nothing replacement.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blockchain_test_support.h"
#include "chain/errors.h"

namespace ledger_test {
namespace {

// Fixed wallets from seeds 1 to 4, so every run signs with the same keys. kOp is the operator that
// bc_ is built with, and kA, kB and kC are ordinary holders.
const Wallet kOp = key(1);
const Wallet kA = key(2);
const Wallet kB = key(3);
const Wallet kC = key(4);
// This is the exact text is_valid gives for a passing chain. verdict() ties the boolean result to
// it, so the tests only need to compare messages.
const std::string kValid = "valid: blocks, signatures, balances and PoH all check out";

// A ledger of four blocks: genesis; mints to A and B; a transfer and a burn;
// a mint to C. Ticks are few, so every clock is cheap but not empty.
class Validation : public ::testing::Test {
 protected:
  // After SetUp, blocks 0 to 2 leave these balances: A has 10.0 - 1.0 = 9.0, B has 5 + 1.0 - 2.0 =
  // 4.0, and C has 1.25. C's 1.25 comes only from block 3, which with_last_block_txs replaces. So
  // in those tests C holds nothing, and the next nonce is 1 for A and for B and 0 for C.
  void SetUp() override {
    // Each admission call has already appended its record to the mempool. seal finds the record by
    // id, so it goes into the block only once.
    seal(bc_, {bc_.operator_mint(Json(kA.address()), Json(10.0)),
               bc_.operator_mint(Json(kB.address()), Json(5))});
    seal(bc_, {bc_.add_transfer(transfer(kA, kB, Json(1.0), Json(0))),
               bc_.operator_burn(burn(kB, Json(2.0), Json(0)))});
    seal(bc_, {bc_.operator_mint(Json(kC.address()), Json(1.25))});
    ASSERT_EQ(bc_.chain.size(), 4u);
    // SetUp stops here if the untouched ledger does not pass. That way every message in a test
    // comes from the change the test itself made.
    ASSERT_EQ(bc_.is_valid().second, kValid);
  }

  // The chain passes by value, and is_valid gets a pointer to this copy, so bc_.chain is never
  // touched. The EXPECT checks that the flag is true exactly when the message is kValid.
  std::string verdict(std::vector<Block> blocks) const {
    std::pair<bool, std::string> r = bc_.is_valid(&blocks);
    EXPECT_EQ(r.first, r.second == kValid) << r.second;
    return r.second;
  }

  // A copy of the chain whose last block holds `txs` (dictionaries) in
  // place of its own, hashed and signed again by the operator.
  std::vector<Block> with_last_block_txs(const JsonArray& txs) const {
    // The block is hashed and signed again, so the hash and operator checks pass. Any verdict must
    // then come from the transactions, checked against the state left by blocks 0 to 2.
    std::vector<Block> blocks = bc_.chain;
    blocks.back().transactions = Json(txs);
    reseal(blocks.back(), kOp);
    return blocks;
  }

  Blockchain bc_{kOp, 3};
};

// A fresh ledger holding only its genesis block is valid.
TEST_F(Validation, OwnChainsAreValid) {
  EXPECT_EQ(Blockchain(kOp, 3).is_valid(), std::make_pair(true, kValid));
  std::vector<Block> none;
  EXPECT_EQ(bc_.is_valid(&none), std::make_pair(true, kValid));  // an empty list: own chain
  std::vector<Block> broken = bc_.chain;
  broken[1].producer = Json("x");
  // The copy keeps the operator but carries a tampered block 1. Both calls report it, which shows
  // that an empty list makes is_valid fall back to the ledger's own chain.
  Blockchain other = bc_;
  other.chain = broken;
  EXPECT_EQ(other.is_valid(&none).second, "block 1: hash mismatch (tampered)");
  EXPECT_EQ(other.is_valid().second, "block 1: hash mismatch (tampered)");
}

// Every block field shown, each transaction member and the stored hash itself feed the hash
// comparison. Changing any of them without recomputing is reported as tampering. The same goes for
// the numeric kind, such as 2.0 in place of 2, and a hash that is not text.
TEST_F(Validation, ChangingAnyBodyFieldWithoutRehashingIsTampering) {
  struct Case {
    const char* name;
    std::function<void(Block&)> change;
  };
  const Case cases[] = {
      {"index", [](Block& b) { b.index = Json(7); }},
      {"index kind", [](Block& b) { b.index = Json(2.0); }},
      {"prev_hash", [](Block& b) { b.prev_hash = Json(std::string(64, '1')); }},
      {"timestamp", [](Block& b) { b.timestamp = Json(b.timestamp.as_float() + 1); }},
      {"producer", [](Block& b) { b.producer = Json(kA.address()); }},
      {"poh_seed", [](Block& b) { b.poh_seed = Json("seed"); }},
      {"poh_ticks_before", [](Block& b) { b.poh_ticks_before = Json(3.0); }},
      {"poh_start_hash", [](Block& b) { b.poh_start_hash = Json(""); }},
      {"poh_end_hash", [](Block& b) { b.poh_end_hash = Json(""); }},
      {"poh_log", [](Block& b) { b.poh_log = Json(JsonArray{}); }},
      {"transactions removed", [](Block& b) { b.transactions = Json(JsonArray{}); }},
      {"transaction order",
       [](Block& b) {
         // Block 2 holds the transfer and then the burn, so swapping entries 0 and 1 only changes
         // their order.
         JsonArray& t = b.transactions.as_array();
         std::swap(t[0], t[1]);
       }},
      {"amount",
       [](Block& b) { b.transactions.as_array()[0].as_object().set("amount", Json(9.0)); }},
      {"amount kind",
       [](Block& b) { b.transactions.as_array()[0].as_object().set("amount", Json(1)); }},
      {"memo", [](Block& b) { b.transactions.as_array()[1].as_object().set("memo", Json("x")); }},
      {"txid", [](Block& b) { b.transactions.as_array()[1].as_object().set("txid", Json("")); }},
      {"extra member",
       [](Block& b) { b.transactions.as_array()[1].as_object().set("note", Json(1)); }},
      {"hash", [](Block& b) { b.hash = Json(std::string(64, 'a')); }},
      {"hash not text", [](Block& b) { b.hash = Json(nullptr); }},
  };
  // Each case changes a fresh copy, so one case's change cannot leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Block> blocks = bc_.chain;
    c.change(blocks[2]);
    EXPECT_EQ(verdict(blocks), "block 2: hash mismatch (tampered)");
  }
  // Unlike the link and clock checks, the hash check also covers block 0.
  std::vector<Block> blocks = bc_.chain;
  blocks[0].poh_seed = Json("other");
  EXPECT_EQ(verdict(blocks), "block 0: hash mismatch (tampered)");
}

// The hash is recomputed after each change, so it matches. What fails is the signature: it is
// still over the old hash, empty, not text, or made by kA over the new hash.
TEST_F(Validation, RehashedWithoutSigningIsNotSignedByTheOperator) {
  const std::function<void(Block&)> changes[] = {
      [](Block& b) { b.producer = Json(kA.address()); },
      [](Block& b) { b.signature = Json(""); },
      [](Block& b) { b.signature = Json(5); },
      [](Block& b) { b.signature = Json(kA.sign(b.hash.as_string())); },
  };
  for (const auto& change : changes) {
    std::vector<Block> blocks = bc_.chain;
    change(blocks[3]);
    blocks[3].hash = Json(blocks[3].compute_hash());
    EXPECT_EQ(verdict(blocks), "block 3: not signed by the operator");
  }
}

// The other chain's genesis block is signed by kA. verdict judges it with bc_, whose operator is
// kOp, so the walk stops at block 0.
TEST_F(Validation, ChainOfAnotherOperatorFailsAtBlockZero) {
  Blockchain other(kA, 0);
  seal(other, {other.operator_mint(Json(kB.address()), Json(1.0))});
  EXPECT_EQ(verdict(other.chain), "block 0: not signed by the operator");
}

// Taking out block 2 leaves the old block 3 in position 2, and its prev_hash names a block that is
// no longer there.
TEST_F(Validation, RemovingBlocks) {
  std::vector<Block> blocks = bc_.chain;
  blocks.erase(blocks.begin() + 2);
  EXPECT_EQ(verdict(blocks), "block 2: broken link");
  blocks = bc_.chain;
  blocks.pop_back();
  // A prefix of a valid chain is valid.
  EXPECT_EQ(verdict(blocks), kValid);
  blocks = bc_.chain;
  blocks.erase(blocks.begin());  // the old block 1 is tested as block 0
  // The old block 1 passes at position 0, so its index field is not compared with its position,
  // and the first block's link is not checked.
  EXPECT_EQ(verdict(blocks), kValid);
}

// Each case reseals block 3, so the hash and signature match. The failure then comes from the link
// to block 2 or from the Proof of History data.
TEST_F(Validation, LinkAndClockAreTestedAfterTheFirstBlockOnly) {
  struct Case {
    const char* name;
    std::function<void(Block&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"prev_hash", [](Block& b) { b.prev_hash = Json(std::string(64, '0')); }, "broken link"},
      {"prev_hash not text", [](Block& b) { b.prev_hash = Json(1); }, "broken link"},
      {"log tick", [](Block& b) { b.poh_log.as_array()[0].as_object().set("tick", Json(9)); },
       "Proof of History invalid"},
      {"log hash",
       [](Block& b) {
         b.poh_log.as_array()[0].as_object().set("hash", Json(std::string(64, 'f')));
       },
       "Proof of History invalid"},
      {"ticks before", [](Block& b) { b.poh_ticks_before = Json(4); }, "Proof of History invalid"},
      {"end hash not text", [](Block& b) { b.poh_end_hash = Json(0); }, "Proof of History invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Block> blocks = bc_.chain;
    c.change(blocks[3]);
    // Block 3 has at least one log entry, so indexing entry 0 is sound.
    reseal(blocks[3], kOp);
    EXPECT_EQ(verdict(blocks), std::string("block 3: ") + c.message);
    // The same change in block 0, alone in its chain, is not looked at.
    blocks = {bc_.chain[0]};
    c.change(blocks[0]);
    reseal(blocks[0], kOp);
    // The same changes to a lone block 0 pass, because link and clock are only checked against a
    // predecessor.
    EXPECT_EQ(verdict(blocks), kValid);
  }
}

// Each case replaces block 3's transactions and is judged against balances A 9.0, B 4.0 and C 0,
// with next nonces A 1, B 1 and C 0.
TEST_F(Validation, TransactionFaults) {
  const JsonArray own = bc_.chain.back().transactions.as_array();
  auto dict = [](const Transaction& t) { return t.to_dict(); };
  // A mint from the "MINT" sender to C. Passing the signer lets a case sign it with someone other
  // than the operator.
  auto op_mint = [&](const Json& amount, const Wallet& signer) {
    Transaction t(Json("MINT"), Json(kC.address()), amount, Json(0), Json(1.5), Json("mint"),
                  Json(""));
    t.sign_with(signer);
    return t;
  };
  struct Case {
    const char* name;
    std::function<JsonArray()> txs;
    const char* message;
  };
  const Case cases[] = {
      {"memo changed, old txid",
       [&] {
         JsonArray t = own;
         // The stored txid no longer matches the changed contents.
         t[0].as_object().set("memo", Json("x"));
         return t;
       },
       "transaction altered"},
      {"txid missing",
       [&] {
         JsonArray t = own;
         t[0].as_object().erase("txid");
         return t;
       },
       "transaction altered"},
      {"txid upper case",
       [&] {
         // Upper-casing the txid makes it mismatch, so the txid is compared as exact text.
         JsonArray t = own;
         std::string id(t[0].find("txid")->as_string());
         for (char& ch : id) ch = static_cast<char>(std::toupper(ch));
         t[0].as_object().set("txid", Json(id));
         return t;
       },
       "transaction altered"},
      {"mint signed by another", [&] { return JsonArray{dict(op_mint(Json(1.0), kA))}; },
       "mint not authorized by operator"},
      {"mint unsigned",
       [&] {
         JsonArray t{dict(op_mint(Json(1.0), kOp))};
         t[0].as_object().set("signature", Json(nullptr));
         return t;
       },
       "mint not authorized by operator"},
      {"mint signature not text",
       [&] {
         JsonArray t{dict(op_mint(Json(1.0), kOp))};
         t[0].as_object().set("signature", Json(JsonArray{}));
         return t;
       },
       "mint not authorized by operator"},
      {"burn signed by another",
       [&] {
         // burn() signs with the holder. Signing again with kB makes the holder's signature fail.
         Transaction b = burn(kA, Json(1.0), Json(1));
         b.sign_with(kB);
         return JsonArray{dict(b)};
       },
       "burn not signed by holder"},
      {"burn overspends", [&] { return JsonArray{dict(burn(kA, Json(9.5), Json(1)))}; },
       "overspend (burn)"},
      {"transfer signed by another",
       [&] {
         return JsonArray{
             dict(signed_tx(kA, Json(kB.address()), Json(1.0), Json(1), "transfer", &kB))};
       },
       "bad signature"},
      {"transfer from a non-text sender",
       [&] {
         // Its txid is computed from the same dictionary, so it matches. The error therefore comes
         // from the signature check, not from the txid.
         JsonObject d{{"sender", Json(5)},
                      {"recipient", Json("x")},
                      {"amount", Json(1)},
                      {"timestamp", Json(0)},
                      {"signature", Json("00")}};
         d.set("txid", Json(Transaction::from_dict(Json(d)).hash()));
         return JsonArray{Json(d)};
       },
       "bad signature"},
      {"transfer of an unknown kind signed by another",
       [&] {
         // A kind that is neither mint nor burn is checked like a transfer, by the sender's
         // signature.
         return JsonArray{dict(signed_tx(kA, Json(kB.address()), Json(1.0), Json(1), "gift", &kB))};
       },
       "bad signature"},
      {"transfer overspends", [&] { return JsonArray{dict(transfer(kA, kB, Json(9.5), Json(1)))}; },
       "overspend"},
      {"overspend by a newcomer",
       [&] { return JsonArray{dict(transfer(kC, kB, Json(0.5), Json(0)))}; }, "overspend"},
      {"transfer repeats a nonce",
       [&] { return JsonArray{dict(transfer(kA, kB, Json(1.0), Json(0)))}; }, "bad nonce"},
      {"transfer skips a nonce",
       [&] { return JsonArray{dict(transfer(kA, kB, Json(1.0), Json(2)))}; }, "bad nonce"},
      {"transfer nonce as text",
       [&] { return JsonArray{dict(transfer(kA, kB, Json(1.0), Json("1")))}; }, "bad nonce"},
      {"the same transfer twice",
       [&] {
         // The second copy reuses nonce 1, which the first copy has just consumed.
         Json t = dict(transfer(kA, kB, Json(1.0), Json(1)));
         return JsonArray{t, t};
       },
       "bad nonce"},
      {"fault after a good transaction",
       [&] {
         // The first transfer is valid. B's burn of 100.0 against 4.0 is the first fault, and that
         // is what is reported.
         return JsonArray{dict(transfer(kA, kB, Json(1.0), Json(1))),
                          dict(burn(kB, Json(100.0), Json(1)))};
       },
       "overspend (burn)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verdict(with_last_block_txs(c.txs())), std::string("block 3: ") + c.message);
  }
}

// Each case replaces block 3's transactions and must pass.
TEST_F(Validation, WhatValidationAccepts) {
  auto dict = [](const Transaction& t) { return t.to_dict(); };
  // A mint whose sender is "anyone", with nonce 77, signed by the operator. Both copies pass, so
  // mints are checked by kind and operator signature, not by sender or nonce.
  Transaction mint_c(Json("anyone"), Json(kC.address()), Json(2.0), Json(77), Json(1.5),
                     Json("mint"), Json(""));
  // A's 3.0 reaches C inside the block before C spends it with nonce 0, which shows balances
  // update entry by entry.
  mint_c.sign_with(kOp);
  struct Case {
    const char* name;
    JsonArray txs;
  };
  // A burn's nonce is not checked against the sender's next nonce, but a later transfer must
  // follow it. So nonce 40 on a burn, then 41 on a transfer, passes.
  const Case cases[] = {
      {"spend coins that arrived earlier in the block",
       {dict(transfer(kA, kC, Json(3.0), Json(1))), dict(transfer(kC, kB, Json(3.0), Json(0)))}},
      {"a mint twice, with any sender and nonce", {dict(mint_c), dict(mint_c)}},
      {"a burn twice", {dict(burn(kB, Json(1.0), Json(1))), dict(burn(kB, Json(1.0), Json(1)))}},
      {"a burn whose nonce skips ahead, then its successor",
       {dict(burn(kA, Json(1.0), Json(40))), dict(transfer(kA, kB, Json(1.0), Json(41)))}},
      {"a negative transfer", {dict(transfer(kC, kB, Json(-3.0), Json(0)))}},
      {"transfers to system addresses",
       {dict(signed_tx(kA, Json("MINT"), Json(1.0), Json(1))),
        dict(signed_tx(kA, Json("BURN"), Json(1), Json(2)))}},
      {"a burn to anyone", {dict(signed_tx(kA, Json(kB.address()), Json(1.0), Json(-4), "burn"))}},
      {"a nonce of 1.0 after 0", {dict(transfer(kA, kB, Json(1.0), Json(1.0)))}},
      {"no transactions", {}},
  };
  // Other accepted cases: a -3.0 transfer by C passes with C holding 0, transfers named to MINT or
  // BURN pass as ordinary transfers, and an empty transaction list passes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verdict(with_last_block_txs(c.txs)), kValid);
  }
  // The last nonce is taken as stored: after 40.5 only 41.5 follows.
  EXPECT_EQ(verdict(with_last_block_txs({dict(burn(kA, Json(1.0), Json(40.5))),
                                         dict(transfer(kA, kB, Json(1.0), Json(41)))})),
            "block 3: bad nonce");
  // Nonces compare as numbers: 41.5 follows 40.5, and 1.0 follows 0.
  EXPECT_EQ(verdict(with_last_block_txs({dict(burn(kA, Json(1.0), Json(40.5))),
                                         dict(transfer(kA, kB, Json(1.0), Json(41.5)))})),
            kValid);
  // The burn sets A's last nonce to 3, so a transfer also using 3 is rejected.
  EXPECT_EQ(verdict(with_last_block_txs(
                {dict(burn(kA, Json(1.0), Json(3))), dict(transfer(kA, kB, Json(1.0), Json(3)))})),
            "block 3: bad nonce");
}

// Data of the wrong shape makes is_valid throw MalformedDataError rather than return a verdict.
// The message must contain the needle.
TEST_F(Validation, MalformedDataIsAFailureNotAVerdict) {
  auto dict = [](const Transaction& t) { return t.to_dict(); };
  // A mint signed by the operator whose amount is the text "1".
  Transaction text_mint(Json("MINT"), Json(kC.address()), Json("1"), Json(0), Json(1.5),
                        Json("mint"), Json(""));
  text_mint.sign_with(kOp);
  struct Case {
    const char* name;
    std::function<std::vector<Block>()> blocks;
    const char* needle;
  };
  const Case cases[] = {
      {"text amount on a mint", [&] { return with_last_block_txs({dict(text_mint)}); }, "amount"},
      {"null amount on a transfer",
       [&] { return with_last_block_txs({dict(transfer(kA, kB, Json(nullptr), Json(1)))}); },
       "amount"},
      {"missing sender",
       [&] {
         return with_last_block_txs(
             {Json(JsonObject{{"recipient", Json("x")}, {"amount", Json(1)}})});
       },
       "sender"},
      {"missing timestamp",
       [&] {
         return with_last_block_txs({Json(
             JsonObject{{"sender", Json("s")}, {"recipient", Json("x")}, {"amount", Json(1)}})});
       },
       "timestamp"},
      {"entry not an object", [&] { return with_last_block_txs({Json(3)}); }, "block 3"},
      {"transactions not a list",
       [&] {
         // The block is resealed, so the list-shape fault is reached and not hidden by a hash
         // mismatch.
         std::vector<Block> b = bc_.chain;
         b[3].transactions = Json(JsonObject{});
         reseal(b[3], kOp);
         return b;
       },
       "transactions"},
      {"log not a list",
       [&] {
         std::vector<Block> b = bc_.chain;
         b[3].poh_log = Json("log");
         reseal(b[3], kOp);
         return b;
       },
       "block 3"},
      {"seed not text",
       [&] {
         std::vector<Block> b = bc_.chain;
         b[3].poh_seed = Json(1);
         reseal(b[3], kOp);
         return b;
       },
       "block 3"},
      {"a transfer after a burn with a text nonce",
       [&] {
         // The burn's text nonce is only read as a number when the following transfer compares
         // against it.
         return with_last_block_txs(
             {dict(burn(kA, Json(1.0), Json("n"))), dict(transfer(kA, kB, Json(1.0), Json(1)))});
       },
       "nonce"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Block> blocks = c.blocks();
    try {
      (void)bc_.is_valid(&blocks);
      // Reaching this line means is_valid returned instead of throwing.
      ADD_FAILURE() << "no failure";
    } catch (const chain::MalformedDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
    }
  }
  // Malformed data behind a fault is never reached.
  std::vector<Block> blocks = with_last_block_txs({dict(text_mint)});
  // Block 2 is now tampered and block 3 is malformed. The walk stops at the first fault in order,
  // so no exception is thrown.
  blocks[2].producer = Json("x");
  EXPECT_EQ(verdict(blocks), "block 2: hash mismatch (tampered)");
}

}  // namespace
}  // namespace ledger_test
