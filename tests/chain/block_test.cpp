// Tests of the block record: the body as the canonical form of fields 1 to
// 10, what the digest covers, the dictionary round trip and from_dict's
// refusals.
#include "chain/block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/json.h"
#include "chain/proof_of_history.h"
#include "chain/transaction.h"
#include "chain/wallet.h"

namespace chain {
namespace {

// The twelve keys in the order to_dict writes them. The first ten form the body, and from_dict
// requires each of them. The last two, signature and hash, may be absent, and from_dict then fills
// them with empty text.
const char* const kFieldNames[] = {
    "index",        "prev_hash", "timestamp",        "transactions",
    "producer",     "poh_seed",  "poh_ticks_before", "poh_start_hash",
    "poh_end_hash", "poh_log",   "signature",        "hash"};

// The operator wallet comes from a fixed private key, so every genesis body, digest and signature
// in these tests comes out the same on each run. A new Wallet is built on each call.
Wallet operator_key() { return Wallet::from_private_hex(std::string(64, '3')); }

// Hash must be set before signing, because the signature is made over the hash text. Signing first
// would sign the previous hash, or an empty one.
void seal(Block& b) {
  b.hash = Json(b.compute_hash());
  b.signature = Json(operator_key().sign(b.hash.as_string()));
}

// Builds the genesis body by hand. A clock seeded with the genesis text records the producer
// address once, and the block keeps the clock's hash before and after that record, plus its log.
// Signature and hash stay at their defaults.
Block unsealed_genesis() {
  const std::string address = operator_key().address();
  ProofOfHistory clock("vorinth-genesis");
  // Taken before record, which moves clock.hash on; this becomes poh_start_hash.
  const std::string start = clock.hash;
  clock.record(address);
  Block b{.index = Json(0),
          .prev_hash = Json(std::string(64, '0')),
          .timestamp = Json(0),
          .transactions = Json(JsonArray{}),
          .producer = Json(address),
          .poh_seed = Json("vorinth-genesis"),
          .poh_ticks_before = Json(0),
          .poh_start_hash = Json(start),
          .poh_end_hash = Json(clock.hash),
          .poh_log = Json(clock.log)};
  return b;
}

Block genesis() {
  Block b = unsealed_genesis();
  seal(b);
  return b;
}

// A later block with two transactions: one floating amount, one integer.
Block later_block() {
  // The predecessor: this block's prev_hash and poh_seed are taken from its hash and PoH end hash.
  const Block first = genesis();
  const Wallet payer = Wallet::from_private_hex(std::string(64, '5'));
  Transaction t1(Json(payer.address()), Json(operator_key().address()), Json(2.5), Json(1),
                 Json(1734180000.25), Json("transfer"), Json("a"));
  Transaction t2(Json(MINT), Json(payer.address()), Json(7), Json(0), Json(1734180001.5),
                 Json("mint"), Json(""));
  t1.sign_with(payer);
  t2.sign_with(operator_key());
  // Seeding the clock with the predecessor's end hash makes poh_seed agree with it. The three
  // ticks run before any record match poh_ticks_before = 3, and tick's result becomes
  // poh_start_hash.
  ProofOfHistory clock(first.poh_end_hash.as_string());
  const std::string start = clock.tick(3);
  // Events are recorded in the same order as the transaction list.
  clock.record(t1.hash());
  clock.record(t2.hash());
  Block b{.index = Json(1),
          .prev_hash = first.hash,
          .timestamp = Json(1734180002.125),
          .transactions = Json(JsonArray{t1.to_dict(), t2.to_dict()}),
          .producer = Json(operator_key().address()),
          .poh_seed = first.poh_end_hash,
          .poh_ticks_before = Json(3),
          .poh_start_hash = Json(start),
          .poh_end_hash = Json(clock.hash),
          .poh_log = Json(clock.log)};
  seal(b);
  return b;
}

// Values the ledger never writes, which must still survive unchanged.
Block odd_block() {
  // The round trip must keep each kind exactly as given: -0.0 against 0, 1 against 1.0, an object
  // whose keys are out of sorted order, null, text and false in place of numbers.
  return Block{.index = Json(-0.0),
               .prev_hash = Json(),
               .timestamp = Json("now"),
               .transactions = Json(JsonObject{{"b", Json(1)}, {"a", Json(2)}}),
               .producer = Json(JsonArray{Json(1), Json(1.0)}),
               .poh_seed = Json(false),
               .poh_ticks_before = Json(5.0),
               .poh_start_hash = Json("\xf0\x9f\x98\x80"),
               .poh_end_hash = Json(1e16),
               .poh_log = Json(JsonArray{Json(JsonObject{})}),
               .signature = Json(3),
               .hash = Json()};
}

// Rebuilds the body independently: the full dictionary less the two sealing keys. The test then
// compares body() with canonical_json of the ten fields that remain.
Json body_object(const Block& b) {
  JsonObject o = b.to_dict().as_object();
  o.erase("signature");
  o.erase("hash");
  return Json(std::move(o));
}

TEST(BlockTest, BodyIsCanonicalFormOfTenFields) {
  // odd_block is included so that unusual kinds are compared too, not only the ones the ledger
  // writes.
  for (const Block& b : {genesis(), later_block(), odd_block()}) {
    EXPECT_EQ(b.body(), canonical_json(body_object(b)));
  }
  const std::string body = genesis().body();
  // The canonical form sorts keys. So "index" leads, "poh_end_hash" is the first poh_ key, and
  // "transactions" comes last. The integer 0 is written without a fraction.
  EXPECT_THAT(body, testing::StartsWith("{\"index\": 0, \"poh_end_hash\": "));
  EXPECT_THAT(body, testing::HasSubstr("\"timestamp\": 0, \"transactions\": []}"));
}

TEST(BlockTest, DictionaryRoundTripKeepsBodyHashAndKinds) {
  for (const Block& b : {genesis(), later_block(), odd_block()}) {
    const Json d = b.to_dict();
    const Block rebuilt = Block::from_dict(d);
    EXPECT_EQ(rebuilt.body(), b.body());
    EXPECT_EQ(rebuilt.compute_hash(), b.compute_hash());
    // identical is used rather than ==, so that number kinds are compared as well as values.
    EXPECT_TRUE(identical(rebuilt.signature, b.signature));
    EXPECT_TRUE(identical(rebuilt.hash, b.hash));
    EXPECT_TRUE(identical(rebuilt.to_dict(), d));
  }
  const Block g = Block::from_dict(genesis().to_dict());
  // The genesis timestamp must come back as the integer 0. The float 0.0 would change the digest,
  // as the last check of DigestCoversBodyOnly shows.
  EXPECT_TRUE(identical(g.timestamp, Json(0)));
  EXPECT_EQ(g.hash, Json(g.compute_hash()));
}

TEST(BlockTest, ToDictHasAllTwelveKeysInFieldOrder) {
  // Left out of the designated initialiser, signature and hash are empty
  // texts, and the dictionary holds them all the same.
  const Block b = unsealed_genesis();
  EXPECT_TRUE(identical(b.signature, Json("")));
  EXPECT_TRUE(identical(b.hash, Json("")));
  const Json d = b.to_dict();
  std::vector<std::string> keys;
  // Iteration follows insertion order, so this checks that to_dict inserts keys in field order,
  // not sorted order.
  for (const auto& [key, value] : d.as_object()) keys.emplace_back(key);
  EXPECT_THAT(keys, testing::ElementsAreArray(kFieldNames));
  EXPECT_TRUE(identical(*d.find("signature"), Json("")));
  EXPECT_TRUE(identical(*d.find("hash"), Json("")));
}

TEST(BlockTest, DigestCoversBodyOnly) {
  // Each case changes one thing on a copy of later_block and says whether compute_hash must move.
  struct Case {
    const char* name;
    std::function<void(Block&)> change;
    bool changes_hash;
  };
  // Swaps the first two elements in place, so the list must hold at least two.
  const auto swap_first_two = [](Json& list) { std::swap(list.as_array()[0], list.as_array()[1]); };
  // Signature and hash lie outside the body, so changing them must leave the digest alone. "index
  // kind" keeps the value 1 but makes it a float, and that alone moves the digest.
  const std::vector<Case> cases = {
      {"signature", [](Block& b) { b.signature = Json(std::string(128, 'f')); }, false},
      {"hash", [](Block& b) { b.hash = Json(""); }, false},
      {"index", [](Block& b) { b.index = Json(2); }, true},
      {"index kind", [](Block& b) { b.index = Json(1.0); }, true},
      {"prev_hash", [](Block& b) { b.prev_hash = Json(std::string(64, '0')); }, true},
      {"timestamp", [](Block& b) { b.timestamp = Json(1734180002.0); }, true},
      {"transaction order", [&](Block& b) { swap_first_two(b.transactions); }, true},
      {"transaction memo",
       [](Block& b) { b.transactions.as_array()[0].as_object().set("memo", Json("b")); }, true},
      {"producer", [](Block& b) { b.producer = Json(MINT); }, true},
      {"poh_seed", [](Block& b) { b.poh_seed = Json("x"); }, true},
      {"poh_ticks_before", [](Block& b) { b.poh_ticks_before = Json(4); }, true},
      {"poh_start_hash", [](Block& b) { b.poh_start_hash = b.poh_end_hash; }, true},
      {"poh_end_hash", [](Block& b) { b.poh_end_hash = b.poh_start_hash; }, true},
      {"log order", [&](Block& b) { swap_first_two(b.poh_log); }, true},
  };
  const Block base = later_block();
  for (const Case& c : cases) {
    Block b = base;
    c.change(b);
    // The flag is compared both ways, so a case that should not move the hash fails if it does.
    EXPECT_EQ(b.compute_hash() != base.compute_hash(), c.changes_hash) << c.name;
  }
  Block g = genesis();
  const std::string before = g.compute_hash();
  // Same value, another kind: 0 becomes 0.0, and the digest still changes.
  g.timestamp = Json(0.0);
  EXPECT_NE(g.compute_hash(), before);
}

TEST(BlockTest, FromDictWithoutSignatureAndHash) {
  const Block b = later_block();
  Json d = b.to_dict();
  d.as_object().erase("signature");
  d.as_object().erase("hash");
  // Missing sealing keys become empty text, and the body, and hence the digest, is unchanged.
  const Block rebuilt = Block::from_dict(d);
  EXPECT_TRUE(identical(rebuilt.signature, Json("")));
  EXPECT_TRUE(identical(rebuilt.hash, Json("")));
  EXPECT_EQ(rebuilt.compute_hash(), b.compute_hash());
}

TEST(BlockTest, FromDictRefusesMissingAndUnknownKeys) {
  const Json good = genesis().to_dict();
  // Only the first ten names are required. Each is removed in turn, and the message must quote
  // exactly that key.
  for (size_t i = 0; i < 10; ++i) {
    Json d = good;
    d.as_object().erase(kFieldNames[i]);
    try {
      Block::from_dict(d);
      ADD_FAILURE() << kFieldNames[i] << ": no MalformedDataError";
    } catch (const MalformedDataError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("block dictionary lacks \"") + kFieldNames[i] + "\"");
    }
  }
  struct Extra {
    const char* key;
    const char* in_message;
  };
  // Unknown keys are refused too: one differing only in letter case, the empty key, and one
  // holding a newline, which the message must show escaped as \n.
  for (const Extra& extra : {Extra{"txid", "\"txid\""}, Extra{"Index", "\"Index\""},
                             Extra{"", "\"\""}, Extra{"a\nb", "\"a\\nb\""}}) {
    Json d = good;
    d.as_object().set(extra.key, Json());
    try {
      Block::from_dict(d);
      ADD_FAILURE() << extra.in_message << ": no MalformedDataError";
    } catch (const MalformedDataError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(extra.in_message));
    }
  }
  // A null, an array (even one holding a valid dictionary) and a number are all refused, because
  // from_dict needs an object.
  for (const Json& not_object : {Json(), Json(JsonArray{good}), Json(1)}) {
    EXPECT_THROW(Block::from_dict(not_object), MalformedDataError);
  }
}

}  // namespace
}  // namespace chain
