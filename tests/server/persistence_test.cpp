// What a ledger server keeps across restarts, and what it refuses to start
// from: the chain, the waiting transactions and the deposit sessions in
// ledger.db, the operator key, tampered files, and failing writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "chain/key_file.h"
#include "server_test_support.h"
#include "store/data_dir.h"

namespace server_test {
namespace {

using ::testing::HasSubstr;

// Runs constant SQL on the data folder's database through a second
// connection, as an operator (or an attacker) with file access would.
void run_sql(const std::string& data_dir, const char* sql) {
  // The busy timeout lets this second connection wait up to five seconds for a lock the server's
  // own connection holds, instead of failing at once with SQLITE_BUSY.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data_dir + "/ledger.db").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  // The error text is copied before sqlite3_free releases it, so the last assertion can still
  // print it after the database is closed.
  std::string message = err != nullptr ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Starts a deposit for the wallet's address with an empty method, expects 200 and returns the
// session_id that pay takes.
Json start_deposit(Client& c, const chain::Wallet& w, const Json& amount) {
  Reply r = c.post(
      "/api/deposit/start",
      Json(JsonObject{{"address", Json(w.address())}, {"amount", amount}, {"method", Json("")}}));
  EXPECT_EQ(r.status, 200) << r.raw;
  return r.get("session_id");
}

// Presses Pay on the sandbox checkout for the session with an empty body.
Reply pay(Client& c, const Json& session_id) {
  return c.post_raw("/sandbox/checkout/" + std::string(session_id.as_string()) + "/pay", "");
}

// Expects the open to fail and the host pointer to stay null, and returns the error message for
// the caller to match.
std::string open_error(const std::string& dir) {
  std::unique_ptr<ledger_server::LedgerHost> host;
  ledger_server::Status s = ledger_server::LedgerHost::open(dir, 3, &host);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(host, nullptr);
  return s.message();
}

TEST(PersistenceTest, FirstStartMakesAnOwnerOnlyFolderKeyAndGenesis) {
  TempDir tmp;
  // The data folder sits under a/b, which the test never creates, so the first start must make the
  // whole path.
  const std::string dir = tmp.sub("a/b/data");
  std::string operator_address;
  {
    InProcessServer server(dir);
    operator_address = server.client().get("/info").get("operator_address").as_string();
  }
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir + "/operator.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The key stored on disk is the one the server reports as its operator.
  EXPECT_EQ(chain::load_key_file(dir + "/operator.key").address(), operator_address);

  // A second start reuses that key and the stored genesis: same operator address, height still 0.
  InProcessServer again(dir);
  Reply info = again.client().get("/info");
  EXPECT_EQ(info.get("operator_address"), Json(operator_address));
  EXPECT_EQ(info.get("height"), Json(0));
}

TEST(PersistenceTest, RestartKeepsTheChainTheWaitingListAndSessions) {
  TempDir tmp;
  const std::string dir = tmp.sub("data");
  chain::Wallet alice;
  chain::Wallet bob;
  Json before_alice;
  Json before_bob;
  Json paid_session;
  Json pending_session;
  {
    InProcessServer server(dir);
    Client c = server.client();
    // Alice is funded with 20 by a paid deposit, whose mint the first block seals.
    ASSERT_EQ(pay(c, start_deposit(c, alice, Json(20.0))).status, 200);
    ASSERT_EQ(server.produce(), 1u);
    // Alice sends bob 5 with nonce 0, sealed in the second block.
    ASSERT_EQ(c.post("/tx", signed_tx(alice, Json(bob.address()), Json(5), Json(0))).status, 200);
    ASSERT_EQ(server.produce(), 1u);
    // Waiting at the restart: a transfer with an integer amount, a burn, a
    // mint, in this order.
    ASSERT_EQ(c.post("/tx", signed_tx(alice, Json(bob.address()), Json(2), Json(1))).status, 200);
    Reply burn = c.post(
        "/api/withdraw",
        Json(JsonObject{{"tx", signed_burn(alice, Json(1.25), Json(2))}, {"method", Json("")}}));
    ASSERT_EQ(burn.status, 200) << burn.raw;
    paid_session = start_deposit(c, bob, Json(4.0));
    ASSERT_EQ(pay(c, paid_session).status, 200);
    pending_session = start_deposit(c, bob, Json(9.0));
    // Both states are captured before the restart so the reloaded server's answers can be compared
    // byte for byte through write_json.
    before_alice = c.get("/api/state/" + alice.address()).body;
    before_bob = c.get("/api/state/" + bob.address()).body;
    // Alice's pending list holds the waiting transfer and the burn.
    ASSERT_EQ(before_alice.find("pending")->as_array().size(), 2u);
  }
  {
    InProcessServer server(dir);
    Client c = server.client();
    EXPECT_EQ(chain::write_json(c.get("/api/state/" + alice.address()).body),
              chain::write_json(before_alice));
    EXPECT_EQ(chain::write_json(c.get("/api/state/" + bob.address()).body),
              chain::write_json(before_bob));
    // Nonces 0, 1 and 2 are taken, one sealed and two still waiting, so the reloaded waiting list
    // must count toward the next nonce 3.
    EXPECT_EQ(c.get("/next-nonce/" + alice.address()).get("nonce"), Json(3));
    EXPECT_EQ(
        c.post("/api/deposit/status", Json(JsonObject{{"session_id", paid_session}})).get("status"),
        Json("paid"));
    // The session survives and still pays once.
    ASSERT_EQ(pay(c, pending_session).status, 200);
    // Paying the already paid session again answers 200 but adds no mint.
    ASSERT_EQ(pay(c, paid_session).status, 200);
    // Four seal: the transfer, burn and mint waiting since before the restart, plus the mint of
    // the session paid just now.
    EXPECT_EQ(server.produce(), 4u);
  }
  InProcessServer server(dir);
  Client c = server.client();
  Json alice_state = c.get("/api/state/" + alice.address()).body;
  // Worked: 20 − 5 − 2 − 1.25 = 11.75, at height 3 after the block sealed by the second run.
  EXPECT_EQ(*alice_state.find("balance"), Json(11.75));
  EXPECT_EQ(*alice_state.find("height"), Json(3));
  // Bob: 5 + 2 + 4 + 9 = 20.
  EXPECT_EQ(*c.get("/api/state/" + bob.address()).body.find("balance"), Json(20.0));
  // Circulating is the 33 minted (20 + 4 + 9) minus the 1.25 burned.
  EXPECT_EQ(c.get("/info").get("circulating"), Json(31.75));
}

TEST(PersistenceTest, TamperedChainStopsTheStart) {
  TempDir tmp;
  const std::string dir = tmp.sub("data");
  chain::Wallet alice;
  {
    InProcessServer server(dir);
    Client c = server.client();
    ASSERT_EQ(pay(c, start_deposit(c, alice, Json(20.0))).status, 200);
    ASSERT_EQ(server.produce(), 1u);
  }
  // Rewrites the amount of block 1's first transaction straight in SQLite without recomputing
  // anything, so opening must catch the stale hash.
  ASSERT_NO_FATAL_FAILURE(
      run_sql(dir,
              "UPDATE blocks SET dict = json_set(dict, '$.transactions[0].amount', 2000.0) "
              "WHERE position = 1"));
  EXPECT_THAT(open_error(dir), HasSubstr("block 1: hash mismatch (tampered)"));
}

TEST(PersistenceTest, TamperedWaitingTransactionStopsTheStart) {
  TempDir tmp;
  const std::string dir = tmp.sub("data");
  chain::Wallet alice;
  {
    InProcessServer server(dir);
    Client c = server.client();
    ASSERT_EQ(pay(c, start_deposit(c, alice, Json(20.0))).status, 200);
  }
  // Raising a waiting mint breaks its txid.
  ASSERT_NO_FATAL_FAILURE(
      run_sql(dir, "UPDATE waiting SET dict = json_set(dict, '$.amount', 99.0)"));
  // Index 0 names the first waiting entry.
  EXPECT_THAT(open_error(dir), HasSubstr("waiting transaction 0: txid does not match"));
}

TEST(PersistenceTest, MissingKeyBesideALedgerIsNotReplaced) {
  TempDir tmp;
  const std::string dir = tmp.sub("data");
  { InProcessServer server(dir); }
  // Only the key is deleted; ledger.db stays beside it.
  ASSERT_EQ(std::remove((dir + "/operator.key").c_str()), 0);
  EXPECT_THAT(open_error(dir), HasSubstr("operator.key is missing"));
  // The failed start does not write a new key in its place.
  EXPECT_FALSE(ledger_server::path_exists(dir + "/operator.key"));
}

TEST(PersistenceTest, MalformedKeyStopsTheStart) {
  TempDir tmp;
  const std::string dir = tmp.sub("data");
  // The folder is prepared without any ledger, so the malformed key alone is what fails the start.
  ASSERT_TRUE(ledger_server::prepare_data_dir(dir).ok());
  std::ofstream(dir + "/operator.key") << "not a key";
  EXPECT_THAT(open_error(dir), HasSubstr("operator.key"));
}

// A write that fails leaves memory as it was, and nothing is acknowledged.
TEST(PersistenceTest, FailedWritesRollMemoryBack) {
  TempDir tmp;
  const std::string dir = tmp.sub("data");
  chain::Wallet alice;
  chain::Wallet bob;
  {
    InProcessServer server(dir);
    Client c = server.client();
    ASSERT_EQ(pay(c, start_deposit(c, alice, Json(20.0))).status, 200);
    ASSERT_EQ(server.produce(), 1u);

    // Every insert into waiting now aborts, so both the transfer and the mint of a paid deposit
    // fail to persist.
    ASSERT_NO_FATAL_FAILURE(run_sql(dir,
                                    "CREATE TRIGGER fail_waiting BEFORE INSERT ON waiting "
                                    "BEGIN SELECT RAISE(ABORT, 'injected'); END;"));
    Reply refused = c.post("/tx", signed_tx(alice, Json(bob.address()), Json(1.0), Json(0)));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.get("ok"), Json(false));
    Json session = start_deposit(c, bob, Json(3.0));
    EXPECT_EQ(pay(c, session).status, 500);
    EXPECT_EQ(
        c.post("/api/deposit/status", Json(JsonObject{{"session_id", session}})).get("status"),
        Json("pending"));
    // The refused transfer did not take nonce 0.
    EXPECT_EQ(c.get("/next-nonce/" + alice.address()).get("nonce"), Json(0));
    // Nothing reached the waiting list, so nothing seals.
    EXPECT_EQ(server.produce(), 0u);
    ASSERT_NO_FATAL_FAILURE(run_sql(dir, "DROP TRIGGER fail_waiting"));

    // Once the trigger is gone, the same transfer with nonce 0 is accepted and the same session
    // pays.
    ASSERT_EQ(c.post("/tx", signed_tx(alice, Json(bob.address()), Json(1.0), Json(0))).status, 200);
    ASSERT_EQ(pay(c, session).status, 200);

    // Now every block insert aborts, so producing must fail and leave the waiting transactions
    // unsealed in memory.
    ASSERT_NO_FATAL_FAILURE(run_sql(dir,
                                    "CREATE TRIGGER fail_blocks BEFORE INSERT ON blocks "
                                    "BEGIN SELECT RAISE(ABORT, 'injected'); END;"));
    ledger_server::Production p = server.host().produce_block();
    EXPECT_FALSE(p.status.ok());
    EXPECT_FALSE(p.sealed);
    // Height stays 1; alice still has her transfer pending, and bob both that incoming transfer
    // and his mint.
    EXPECT_EQ(c.get("/info").get("height"), Json(1));
    EXPECT_EQ(c.get("/api/state/" + alice.address()).get("pending").as_array().size(), 1u);
    EXPECT_EQ(c.get("/api/state/" + bob.address()).get("pending").as_array().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(run_sql(dir, "DROP TRIGGER fail_blocks"));

    // The two held transactions seal once writes work again.
    EXPECT_EQ(server.produce(), 2u);
    EXPECT_EQ(c.get("/info").get("height"), Json(2));
    // Bob holds 1 + 3 = 4.
    EXPECT_EQ(c.get("/api/state/" + bob.address()).get("balance"), Json(4.0));
  }
  // And what is on disk loads again.
  InProcessServer reopened(dir);
  EXPECT_EQ(reopened.client().get("/info").get("height"), Json(2));
}

TEST(PersistenceTest, OneServerPerDataFolder) {
  TempDir tmp;
  const std::string dir = tmp.sub("data");
  InProcessServer server(dir);
  // A second open fails while the first server holds the folder.
  EXPECT_THAT(open_error(dir), HasSubstr("in use by another ledger server"));
}

}  // namespace
}  // namespace server_test
