// A new ledger, its genesis block, and the replayed figures: balance,
// next_nonce, circulating, history_for, and rounding to 8 places.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "blockchain_test_support.h"
#include "chain/errors.h"
#include "chain/proof_of_history.h"
#include "chain/sha256.h"

namespace ledger_test {
namespace {

// The same fixed wallets as in the admission tests.
const Wallet kOp = key(1);
const Wallet kA = key(2);
const Wallet kB = key(3);

TEST(Genesis, NewLedgerHoldsOneSignedBlockAndNothingElse) {
  Blockchain bc(kOp, 0);
  ASSERT_EQ(bc.chain.size(), 1u);
  EXPECT_TRUE(bc.mempool.empty());
  EXPECT_EQ(bc.operator_address, kOp.address());

  const Block& g = bc.chain[0];
  EXPECT_TRUE(chain::identical(g.index, Json(0)));
  EXPECT_EQ(g.prev_hash, Json(std::string(64, '0')));
  EXPECT_TRUE(chain::identical(g.timestamp, Json(0)));  // the integer, written 0
  EXPECT_EQ(g.transactions, Json(JsonArray{}));
  EXPECT_EQ(g.producer, Json(kOp.address()));
  EXPECT_EQ(g.poh_seed, Json("vorinth-genesis"));
  EXPECT_TRUE(chain::identical(g.poh_ticks_before, Json(0)));
  // The start hash is the SHA-256 of the seed text. The single log entry records the operator
  // address at tick 1, and its hash is the end hash.
  EXPECT_EQ(g.poh_start_hash, Json(chain::sha256("vorinth-genesis")));
  ASSERT_TRUE(g.poh_log.is_array());
  ASSERT_EQ(g.poh_log.as_array().size(), 1u);
  const Json& entry = g.poh_log.as_array()[0];
  EXPECT_TRUE(chain::identical(*entry.find("tick"), Json(1)));
  EXPECT_EQ(*entry.find("event"), Json(kOp.address()));
  EXPECT_EQ(*entry.find("hash"), g.poh_end_hash);
  EXPECT_EQ(g.hash, Json(g.compute_hash()));
  // The signature is the operator's signature over the hash text.
  EXPECT_TRUE(chain::Wallet::verify(kOp.address(), g.hash.as_string(), g.signature.as_string()));
  EXPECT_TRUE(chain::ProofOfHistory::verify(g.poh_seed, g.poh_ticks_before, g.poh_log,
                                            g.poh_start_hash, g.poh_end_hash));
  // In write_json's compact form, the integer timestamp is written as 0 with no fraction.
  EXPECT_NE(chain::write_json(g.to_dict()).find("\"timestamp\":0,"), std::string::npos);
}

TEST(Genesis, SameKeyGivesTheSameBlockWhateverTheTicks) {
  // Genesis runs no ticks before its record, so every ticks value, negative ones included, gives
  // the same block. Only the operator key changes it.
  const std::string reference = chain::write_json(Blockchain(kOp, 5000).chain[0].to_dict());
  for (int64_t ticks : {int64_t{0}, int64_t{-7}, int64_t{5000}, int64_t{1}}) {
    EXPECT_EQ(chain::write_json(Blockchain(kOp, ticks).chain[0].to_dict()), reference) << ticks;
  }
  EXPECT_NE(chain::write_json(Blockchain(kA, 5000).chain[0].to_dict()), reference);
  // The default ticks is 5000, and a negative value is kept as given.
  EXPECT_EQ(Blockchain(kOp).ticks, 5000);
  EXPECT_EQ(Blockchain(kOp, -3).ticks, -3);
}

TEST(Genesis, GenesisResetsTheChain) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(5))});
  bc.mempool.clear();
  ASSERT_EQ(bc.chain.size(), 2u);
  // _genesis replaces the whole chain with a fresh genesis, the same one a new ledger starts with.
  bc._genesis();
  ASSERT_EQ(bc.chain.size(), 1u);
  EXPECT_EQ(bc.chain[0].hash, Blockchain(kOp, 0).chain[0].hash);
}

TEST(Replay, NewLedgerKnowsNobody) {
  Blockchain bc(kOp, 0);
  for (const std::string& a :
       {kA.address(), kOp.address(), std::string("MINT"), std::string("BURN"), std::string("")}) {
    // Unknown addresses, the system names and the empty text all give positive zero, nonce 0 and
    // no history.
    EXPECT_EQ(bc.balance(a), 0.0);
    EXPECT_FALSE(std::signbit(bc.balance(a)));
    EXPECT_EQ(bc.next_nonce(a), 0);
    EXPECT_TRUE(chain::history_for(bc.chain, a).empty());
  }
  EXPECT_EQ(bc.circulating(), 0.0);
  // The replay maps hold only addresses met in sealed records, and genesis has none.
  Blockchain::ReplayState s = bc._replay();
  EXPECT_TRUE(s.balances.empty());
  EXPECT_TRUE(s.last_nonces.empty());
}

TEST(Replay, MintCreditsWithoutMovingNonces) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(5))});
  EXPECT_EQ(bc.balance(kA.address()), 5.0);
  EXPECT_EQ(bc.next_nonce(kA.address()), 0);
  // MINT is the sender of mints, yet is neither debited nor given a nonce.
  EXPECT_EQ(bc.balance("MINT"), 0.0);
  EXPECT_EQ(bc.next_nonce("MINT"), 0);
  Blockchain::ReplayState s = bc._replay();
  ASSERT_EQ(s.balances.count(kA.address()), 1u);
  EXPECT_EQ(s.balances.at(kA.address()), 5.0);  // the integer 5 counts as 5.0
  EXPECT_EQ(s.balances.count("MINT"), 0u);
  EXPECT_TRUE(s.last_nonces.empty());
}

TEST(Replay, SealedBurnDebitsAndSetsTheNonce) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  // A sealed burn debits A and records its nonce, but credits no BURN account in the replay.
  seal(bc, {burn(kA, Json(3.0), Json(0))});
  EXPECT_EQ(bc.balance(kA.address()), 7.0);
  EXPECT_EQ(bc.next_nonce(kA.address()), 1);
  EXPECT_EQ(bc.circulating(), 7.0);
  EXPECT_EQ(bc.balance("BURN"), 0.0);
  Blockchain::ReplayState s = bc._replay();
  // last_nonces keeps the sealed Json value with its kind; next_nonce is built from it.
  EXPECT_TRUE(chain::identical(s.last_nonces.at(kA.address()), Json(0)));
  EXPECT_EQ(s.balances.count("BURN"), 0u);
}

TEST(Replay, PendingRecordsMoveNoncesButNoBalances) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  bc.add_transfer(transfer(kA, kB, Json(1.0), Json(0)));
  bc.operator_burn(burn(kA, Json(1.0), Json(1)));
  bc.operator_mint(Json(kB.address()), Json(4.0));
  // The pending transfer (nonce 0) and burn (nonce 1) move A's next nonce to 2, while the balances
  // still count only sealed records.
  EXPECT_EQ(bc.next_nonce(kA.address()), 2);
  EXPECT_EQ(bc.balance(kA.address()), 10.0);
  EXPECT_EQ(bc.balance(kB.address()), 0.0);
  EXPECT_EQ(bc.next_nonce(kB.address()), 0);
  EXPECT_EQ(bc.next_nonce("MINT"), 1);  // the pending mint's sender
  EXPECT_EQ(bc.circulating(), 10.0);
  ASSERT_TRUE(bc.produce_block());
  // Once sealed, the mint no longer counts towards MINT's nonce, because sealed mints set no
  // nonce.
  EXPECT_EQ(bc.next_nonce("MINT"), 0);
  EXPECT_EQ(bc.next_nonce(kA.address()), 2);
  // A: 10 - 1 - 1 = 8. B: 1 + 4 = 5. Circulating: 10 + 4 - 1 = 13.
  EXPECT_EQ(bc.balance(kA.address()), 8.0);
  EXPECT_EQ(bc.balance(kB.address()), 5.0);
  EXPECT_EQ(bc.circulating(), 13.0);
}

TEST(Replay, LastNonceKeepsItsKindAndDropsTheFractionForNextNonce) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  // Sealed unexamined, as a loaded chain may hold them.
  seal(bc, {transfer(kA, kB, Json(1.0), Json(4.0))});
  // The float 4.0 continues as 5.
  EXPECT_EQ(bc.next_nonce(kA.address()), 5);
  EXPECT_TRUE(chain::identical(bc._replay().last_nonces.at(kA.address()), Json(4.0)));
  seal(bc, {burn(kA, Json(1.0), Json(6.75))});
  // 6.75 drops to 6, plus 1 gives 7.
  EXPECT_EQ(bc.next_nonce(kA.address()), 7);
  seal(bc, {burn(kA, Json(1.0), Json(-2.5))});
  // Only the last sealed nonce counts, even when it is lower: -2.5 drops to -2, and -2 + 1 is -1.
  EXPECT_EQ(bc.next_nonce(kA.address()), -1);  // fraction dropped towards zero
}

TEST(Replay, LastNonceThatCannotBeContinuedIsMalformed) {
  // None of these can be continued: text, null, a boolean, NaN, infinity, a float far beyond
  // int64, and the int64 maximum, whose successor overflows.
  const Json cases[] = {Json("seven"),
                        Json(nullptr),
                        Json(true),
                        Json(std::numeric_limits<double>::quiet_NaN()),
                        Json(std::numeric_limits<double>::infinity()),
                        Json(1e300),
                        Json(std::numeric_limits<int64_t>::max())};
  for (const Json& nonce : cases) {
    SCOPED_TRACE(chain::write_json(nonce));
    Blockchain bc(kOp, 0);
    seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
    seal(bc, {burn(kA, Json(1.0), nonce)});
    EXPECT_THROW(bc.next_nonce(kA.address()), chain::MalformedDataError);
    EXPECT_EQ(bc.balance(kA.address()), 9.0);  // the other figures still answer
    EXPECT_EQ(bc.next_nonce(kB.address()), 0);
  }
}

TEST(Replay, TransferToOneselfIsDebitedThenCredited) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(0.1))});
  seal(bc, {transfer(kA, kA, Json(0.7), Json(0))});  // unexamined: (0.1 - 0.7) + 0.7
  const double expected = (0.1 - 0.7) + 0.7;
  // In doubles the result does not come back to 0.1. That shows the self-transfer is debited and
  // then credited, not skipped.
  ASSERT_NE(expected, 0.1);
  // _replay keeps the unrounded figure; balance rounds it.
  EXPECT_EQ(bc._replay().balances.at(kA.address()), expected);
  EXPECT_EQ(bc.balance(kA.address()), chain::round8(expected));
  EXPECT_EQ(bc.next_nonce(kA.address()), 1);
  EXPECT_EQ(chain::history_for(bc.chain, kA.address()).size(), 2u);  // the mint and the transfer
}

TEST(Replay, DefaultsOfMissingMembersAreThoseOfFromDict) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  // A dictionary without nonce and kind is a transfer with nonce 0.
  JsonObject d{{"sender", Json(kA.address())},
               {"recipient", Json(kB.address())},
               {"amount", Json(2.0)},
               {"timestamp", Json(1.5)}};
  // Appended straight into a sealed block, so replay reads it without any admission check.
  bc.chain.back().transactions.as_array().push_back(Json(d));
  EXPECT_EQ(bc.balance(kA.address()), 8.0);
  EXPECT_EQ(bc.balance(kB.address()), 2.0);
  EXPECT_EQ(bc.next_nonce(kA.address()), 1);
  EXPECT_EQ(bc.circulating(), 10.0);  // a missing kind counts as neither
}

TEST(Replay, MalformedDictionariesFailAsFromDictDoes) {
  struct Case {
    const char* name;
    Json tx;
    std::string needle;
  };
  // Each needle must appear in the message. The not-an-object case shows the message names block 1
  // and transaction 0.
  const Case cases[] = {
      {"no sender", Json(JsonObject{{"recipient", Json("x")}, {"amount", Json(1)}}), "sender"},
      {"no timestamp",
       Json(JsonObject{{"sender", Json("s")}, {"recipient", Json("x")}, {"amount", Json(1)}}),
       "timestamp"},
      {"not an object", Json(JsonArray{Json(1)}), "block 1: transaction 0"},
      {"text amount",
       Json(JsonObject{{"sender", Json("s")},
                       {"recipient", Json("x")},
                       {"amount", Json("1")},
                       {"timestamp", Json(0)}}),
       "amount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blockchain bc(kOp, 0);
    seal(bc, {bc.operator_mint(Json(kA.address()), Json(1.0))});
    // Replaces the sealed mint, which is entry 0 of block 1.
    bc.chain.back().transactions.as_array()[0] = c.tx;
    // The unary + turns each capture-less lambda into a function pointer, so the braced list has a
    // single element type.
    for (auto query : {+[](const Blockchain& b) { (void)b._replay(); },
                       +[](const Blockchain& b) { (void)b.balance("x"); },
                       +[](const Blockchain& b) { (void)b.next_nonce("x"); }}) {
      try {
        query(bc);
        ADD_FAILURE() << "no failure";
      } catch (const chain::MalformedDataError& e) {
        EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
      }
    }
  }
  Blockchain bc(kOp, 0);
  // With a transactions field that is not a list, every query that walks the chain fails.
  bc.chain[0].transactions = Json("none");
  EXPECT_THROW(bc._replay(), chain::MalformedDataError);
  EXPECT_THROW(bc.circulating(), chain::MalformedDataError);
  EXPECT_THROW(chain::history_for(bc.chain, "x"), chain::MalformedDataError);
}

TEST(Replay, NonTextRecipientsAreCountedByNoAccount) {
  Blockchain bc(kOp, 0);
  // Recipients 42 and 7 are numbers, not text. Circulating counts both mints (3 + 2 = 5), A keeps
  // 2 - 1 = 1, and no text address sees the number recipients' coins.
  seal(bc, {bc.operator_mint(Json(42), Json(3.0)), bc.operator_mint(Json(kA.address()), Json(2.0)),
            signed_tx(kA, Json(7), Json(1.0), Json(0))});
  EXPECT_EQ(bc.circulating(), 5.0);
  EXPECT_EQ(bc.balance(kA.address()), 1.0);
  EXPECT_EQ(bc.balance("42"), 0.0);
  EXPECT_EQ(bc.balance("7"), 0.0);
  Blockchain::ReplayState s = bc._replay();
  // Only A is keyed; the number recipients get no entry.
  EXPECT_EQ(s.balances.size(), 1u);
  EXPECT_TRUE(bc.is_valid().first);
}

TEST(Replay, ReplayMapsAgreeWithPerAccountQueries) {
  Blockchain bc(kOp, 0);
  const Wallet c = key(4);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(0.7)),
            bc.operator_mint(Json(kB.address()), Json(1.1))});
  seal(bc, {transfer(kA, kB, Json(0.1), Json(0)), transfer(kB, c, Json(0.2), Json(0)),
            transfer(c, kA, Json(0.05), Json(0)), burn(kB, Json(0.3), Json(1))});
  Blockchain::ReplayState s = bc._replay();
  for (const Wallet* w : {&kA, &kB, &c}) {
    EXPECT_EQ(bc.balance(w->address()), chain::round8(s.balances.at(w->address())));
    // For these integer nonces, next_nonce is the last sealed nonce plus 1.
    EXPECT_EQ(bc.next_nonce(w->address()), s.last_nonces.at(w->address()).as_int() + 1);
  }
}

TEST(Circulating, OneRunningTotalOfSealedMintsLessBurns) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10)),
            bc.operator_mint(Json(kB.address()), Json(2.5))});
  // 10 + 2.5 - 4 = 8.5.
  seal(bc, {burn(kA, Json(4), Json(0))});
  EXPECT_EQ(bc.circulating(), 8.5);
  bc.operator_mint(Json(kA.address()), Json(100.0));
  bc.operator_burn(burn(kB, Json(1.0), Json(0)));
  EXPECT_EQ(bc.circulating(), 8.5);  // pending mints and burns do not count
}

TEST(History, ListsMatchingDictionariesWithTheBlockAddedLast) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(5.0))});
  seal(bc, {transfer(kA, kB, Json(1.0), Json(0)), transfer(kA, kA, Json(1.0), Json(1))});
  seal(bc, {burn(kB, Json(0.5), Json(0))});
  bc.operator_mint(Json(kA.address()), Json(1.0));  // pending: never listed

  // A is the recipient of the block 1 mint and the sender of both block 2 transfers. The
  // self-transfer is listed once.
  JsonArray a = chain::history_for(bc.chain, kA.address());
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(chain::identical(*a[0].find("block"), Json(1)));
  EXPECT_TRUE(chain::identical(*a[1].find("block"), Json(2)));
  EXPECT_TRUE(chain::identical(*a[2].find("block"), Json(2)));
  // "block" is appended as the last member of each entry.
  for (const Json& e : a) EXPECT_EQ(e.as_object().members().back().first, "block");
  // The entry is the sealed dictionary plus "block".
  JsonObject expected = bc.chain[2].transactions.as_array()[0].as_object();
  expected.append_unique("block", Json(2));
  EXPECT_TRUE(chain::identical(a[1], Json(expected)));

  // MINT is the sender of the one sealed mint; the pending mint is left out. BURN appears as the
  // recipient of the burn.
  EXPECT_EQ(chain::history_for(bc.chain, "MINT").size(), 1u);
  JsonArray burns = chain::history_for(bc.chain, "BURN");
  ASSERT_EQ(burns.size(), 1u);
  EXPECT_EQ(*burns[0].find("kind"), Json("burn"));
  // B appears as a transfer recipient and as the sender of the burn.
  EXPECT_EQ(chain::history_for(bc.chain, kB.address()).size(), 2u);
  EXPECT_TRUE(chain::history_for(bc.chain, "nobody").empty());
}

TEST(History, ExistingBlockMemberKeepsItsPlace) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(5.0))});
  JsonObject d{{"block", Json("old")}, {"sender", Json("s")}, {"recipient", Json("r")}};
  bc.chain[1].transactions.as_array().push_back(Json(d));
  JsonArray h = chain::history_for(bc.chain, "r");
  ASSERT_EQ(h.size(), 1u);
  // A "block" key already present keeps its first place, but its value is replaced by the block
  // index 1.
  EXPECT_EQ(h[0].as_object().members().front().first, "block");
  EXPECT_TRUE(chain::identical(*h[0].find("block"), Json(1)));
}

TEST(Round8, CorrectDecimalRoundingOfTheExactValue) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    double out;
  };
  // 0.001953125 is 2^-9, held exactly, so it is a true tie. Values whose precision stops before
  // the 8th decimal place, such as 2^52 + 1 and 1e300, come back unchanged, as do the infinities.
  const Case cases[] = {
      {0.001953125, 0.00195312},      // exact tie: to the even digit 2
      {0.005859375, 0.00585938},      // exact tie: to the even digit 8
      {100.123456785, 100.12345679},  // the double lies just above the tie
      {0.1 + 0.2, 0.3},
      {5.0, 5.0},
      {-1.234567895, -1.2345679},
      {1e-9, 0.0},
      {123456789.123456789, 123456789.12345679},
      {4503599627370497.0, 4503599627370497.0},
      {1e300, 1e300},
      {-1e300, -1e300},
      {inf, inf},
      {-inf, -inf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chain::round8(c.in), c.out) << c.in;
  }
  // A tiny negative rounds to zero but keeps its negative sign; positive input keeps a positive
  // sign, and NaN stays NaN.
  const double neg = chain::round8(-3e-17);
  EXPECT_EQ(neg, 0.0);
  EXPECT_TRUE(std::signbit(neg));
  EXPECT_TRUE(std::signbit(chain::round8(-0.0)));
  EXPECT_FALSE(std::signbit(chain::round8(3e-17)));
  EXPECT_TRUE(std::isnan(chain::round8(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Round8, BalanceAndCirculatingReportRoundedFigures) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(0.001953125)),
            bc.operator_mint(Json(kB.address()), Json(100.123456785))});
  // The 2^-9 tie rounds to the even digit, giving 0.00195312.
  EXPECT_EQ(bc.balance(kA.address()), 0.00195312);
  EXPECT_EQ(bc.balance(kB.address()), 100.12345679);
  EXPECT_EQ(bc._replay().balances.at(kA.address()), 0.001953125);  // unrounded inside
  // Circulating rounds the unrounded sum once, rather than adding the rounded balances.
  EXPECT_EQ(bc.circulating(), chain::round8(0.001953125 + 100.123456785));
}

}  // namespace
}  // namespace ledger_test
