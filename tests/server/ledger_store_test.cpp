// LedgerStore: what it keeps exactly, and the writes it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chain/json_reader.h"
#include "server_test_support.h"
#include "store/ledger_store.h"

namespace server_test {
namespace {

using ledger_server::LedgerStore;
using ::testing::HasSubstr;

// Opens the store and records a failed open as a non-fatal expectation carrying the store's
// message, then hands back whatever pointer LedgerStore::open set.
std::unique_ptr<LedgerStore> open_store(const std::string& path, bool read_only = false) {
  std::unique_ptr<LedgerStore> store;
  ledger_server::Status s = LedgerStore::open(path, read_only, &store);
  EXPECT_TRUE(s.ok()) << s.message();
  return store;
}

// Parses with the chain JSON reader and dereferences the result's value directly, so it expects
// text that parses.
Json parse(const char* text) { return *chain::read_json(text).value; }

TEST(LedgerStoreTest, NumberKindsAndOrderSurvive) {
  TempDir tmp;
  const std::string path = tmp.sub("ledger.db");
  // The amounts mix the integer 5, the float 5.0, negative zero and two exponent forms;
  // chain::identical later requires each back with its kind and sign, not just an equal value.
  const Json genesis = parse(R"({"index":0,"timestamp":0,"amounts":[5,5.0,-0.0,1e-07,1e+16]})");
  // A fractional timestamp and a note holding an unpaired surrogate escape.
  const Json block = parse(R"({"index":1,"timestamp":1700000000.5,"note":"\ud800"})");
  const Json tx1 = parse(R"({"amount":2,"txid":"a"})");
  // Differs from tx1 only by 2.0 against 2 and by its txid.
  const Json tx2 = parse(R"({"amount":2.0,"txid":"b"})");
  {
    auto store = open_store(path);
    ASSERT_TRUE(store->store_genesis(genesis, 7).ok());
    ASSERT_TRUE(store->add_waiting("a", tx1).ok());
    // The last argument is how many waiting entries the block seals; it matches the single waiting
    // tx1, so that entry leaves the waiting list.
    ASSERT_TRUE(store->append_block(1, block, 1).ok());
    // The same "a" is accepted again after its first copy was sealed; with "b" this leaves two
    // waiting entries in insertion order.
    ASSERT_TRUE(store->add_waiting("a", tx1).ok());
    ASSERT_TRUE(store->add_waiting("b", tx2).ok());
  }
  // The writing handle is destroyed first, so this fresh read-only handle sees only what reached
  // the database file.
  auto store = open_store(path, /*read_only=*/true);
  std::vector<Json> blocks;
  ASSERT_TRUE(store->load_blocks(&blocks).ok());
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_TRUE(chain::identical(blocks[0], genesis));
  EXPECT_TRUE(chain::identical(blocks[1], block));
  std::vector<Json> waiting;
  ASSERT_TRUE(store->load_waiting(&waiting).ok());
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_TRUE(chain::identical(waiting[0], tx1));
  EXPECT_TRUE(chain::identical(waiting[1], tx2));
  std::optional<std::string> ticks;
  ASSERT_TRUE(store->get_meta("ticks", &ticks).ok());
  // The 7 given to store_genesis comes back as the "ticks" meta value, as the string "7".
  EXPECT_EQ(ticks, "7");
}

TEST(LedgerStoreTest, RefusedWritesChangeNothing) {
  TempDir tmp;
  auto store = open_store(tmp.sub("ledger.db"));
  ASSERT_TRUE(store->store_genesis(parse(R"({"index":0})"), 0).ok());
  EXPECT_THAT(store->store_genesis(parse(R"({"index":0})"), 0).message(),
              HasSubstr("already holds a ledger"));
  ASSERT_TRUE(store->add_waiting("a", parse(R"({"txid":"a"})")).ok());
  // The block must seal exactly the waiting list.
  EXPECT_FALSE(store->append_block(1, parse(R"({"index":1})"), 2).ok());
  // A position that is taken.
  EXPECT_FALSE(store->append_block(0, parse(R"({"index":1})"), 1).ok());
  // Neither refused append added a block: only the genesis counts.
  int64_t count = 0;
  ASSERT_TRUE(store->block_count(&count).ok());
  EXPECT_EQ(count, 1);
  // The waiting entry survives both refusals, so a refused append does not consume it.
  std::vector<Json> waiting;
  ASSERT_TRUE(store->load_waiting(&waiting).ok());
  EXPECT_EQ(waiting.size(), 1u);
}

TEST(LedgerStoreTest, SessionsMoveOnlyFromPending) {
  TempDir tmp;
  auto store = open_store(tmp.sub("ledger.db"));
  // A 32-hex-character session id, a 64-character second field and amount 2, created in the
  // "pending" status.
  ledger_server::DepositSession s{
      "00112233445566778899aabbccddeeff", std::string(64, 'a'), Json(2), "", "pending", ""};
  ASSERT_TRUE(store->insert_session(s).ok());
  // A second insert with the same session id is refused.
  EXPECT_FALSE(store->insert_session(s).ok());
  ASSERT_TRUE(store->mark_paid(s.session_id, "t1", parse(R"({"txid":"t1"})")).ok());
  // Once paid, both a second payment and a cancel are refused, and the first txid stays.
  EXPECT_FALSE(store->mark_paid(s.session_id, "t2", parse(R"({"txid":"t2"})")).ok());
  EXPECT_FALSE(store->cancel_session(s.session_id).ok());
  std::optional<ledger_server::DepositSession> found;
  ASSERT_TRUE(store->find_session(s.session_id, &found).ok());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->status, "paid");
  EXPECT_EQ(found->txid, "t1");
  EXPECT_EQ(found->amount, Json(2));
  std::vector<Json> waiting;
  ASSERT_TRUE(store->load_waiting(&waiting).ok());
  EXPECT_EQ(waiting.size(), 1u);  // the second payment added no mint
  // An unknown id is not an error: the lookup succeeds and leaves found empty.
  ASSERT_TRUE(store->find_session("ffffffffffffffffffffffffffffffff", &found).ok());
  EXPECT_FALSE(found.has_value());
}

TEST(LedgerStoreTest, ReadOnlyNeedsALedgerDatabase) {
  TempDir tmp;
  std::unique_ptr<LedgerStore> store;
  // Read-only open refuses both a path with no file and an empty file that is not a ledger
  // database.
  EXPECT_FALSE(LedgerStore::open(tmp.sub("missing.db"), true, &store).ok());
  std::ofstream(tmp.sub("other.db")) << "";
  EXPECT_FALSE(LedgerStore::open(tmp.sub("other.db"), true, &store).ok());
}

}  // namespace
}  // namespace server_test
