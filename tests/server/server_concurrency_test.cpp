// Many requests at once against one in-process ledger server while its
// block producer runs: transfers and burns from several holders, deposits
// started, paid, cancelled and polled, and state reads, all in parallel.
// Afterwards the ledger must be valid, hold every acknowledged transaction
// exactly once, conserve coins, and load again from its data folder (with
// the parallel validation). Run under ThreadSanitizer (scripts/tsan) this
// also shows that requests share no unsynchronised state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chain/blockchain.h"
#include "server_test_support.h"
#include "service/block_producer.h"

namespace server_test {
namespace {

using std::chrono::milliseconds;

constexpr int kHolders = 4;
constexpr int kTransfersEach = 12;
constexpr double kFunding = 100.0;

class ServerConcurrency : public ::testing::Test {
 protected:
  ServerConcurrency() : server_(std::make_unique<InProcessServer>(dir_.sub("data"))) {}

  // Starts a deposit for `address` and pays it; the mint's txid.
  std::string deposit_and_pay(Client& c, const std::string& address, double amount) {
    Reply start = c.post("/api/deposit/start", Json(JsonObject{{"address", Json(address)},
                                                               {"amount", Json(amount)},
                                                               {"method", Json("")}}));
    if (start.status != 200) return "";
    Reply paid = c.post_raw(
        "/sandbox/checkout/" + std::string(start.get("session_id").as_string()) + "/pay", "");
    Reply status =
        c.post("/api/deposit/status", Json(JsonObject{{"session_id", start.get("session_id")}}));
    Json txid = status.get("txid");
    return paid.status == 200 && txid.is_string() ? std::string(txid.as_string()) : "";
  }

  // Records a txid the server acknowledged.
  void acknowledged(const std::string& txid) {
    std::lock_guard<std::mutex> lock(mu_);
    acked_.push_back(txid);
  }

  TempDir dir_;
  std::unique_ptr<InProcessServer> server_;
  std::mutex mu_;
  std::vector<std::string> acked_;
};

TEST_F(ServerConcurrency, ParallelRequestsKeepTheLedgerWholeAndValid) {
  std::vector<chain::Wallet> holders(kHolders);
  {
    Client c = server_->client();
    for (const chain::Wallet& w : holders) {
      const std::string txid = deposit_and_pay(c, w.address(), kFunding);
      ASSERT_FALSE(txid.empty());
      acknowledged(txid);
    }
    ASSERT_EQ(server_->produce(), static_cast<size_t>(kHolders));
  }

  ledger_server::BlockProducer producer(server_->host(), milliseconds(20), /*quiet=*/true);
  std::atomic<bool> writers_done{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;

  // Each holder sends transfers to the next one and a burn, asking for its
  // nonce every time.
  for (int h = 0; h < kHolders; ++h) {
    threads.emplace_back([&, h] {
      Client c = server_->client();
      const chain::Wallet& me = holders[h];
      const chain::Wallet& next = holders[(h + 1) % kHolders];
      for (int i = 0; i <= kTransfersEach; ++i) {
        Reply n = c.get("/next-nonce/" + me.address());
        if (n.status != 200) {
          ++failures;
          continue;
        }
        const bool burn = i == kTransfersEach;
        Reply r = burn ? c.post("/api/withdraw",
                                Json(JsonObject{{"tx", signed_burn(me, Json(1.5), n.get("nonce"))},
                                                {"method", Json("")}}))
                       : c.post("/tx", signed_tx(me, Json(next.address()), Json(0.25 * (i + 1)),
                                                 n.get("nonce")));
        if (r.status == 200 && r.get("txid").is_string()) {
          acknowledged(std::string(r.get("txid").as_string()));
        } else {
          ++failures;
          ADD_FAILURE() << r.status << " " << r.raw;
        }
      }
    });
  }
  // Deposits: paid ones become mints, cancelled ones must never be minted.
  for (int d = 0; d < 2; ++d) {
    threads.emplace_back([&] {
      Client c = server_->client();
      chain::Wallet payee;
      for (int i = 0; i < 6; ++i) {
        const std::string txid = deposit_and_pay(c, payee.address(), 2.0);
        if (txid.empty()) {
          ++failures;
        } else {
          acknowledged(txid);
        }
        Reply start =
            c.post("/api/deposit/start",
                   Json(JsonObject{{"address", Json(payee.address())}, {"amount", Json(7.0)}}));
        Reply cancel = c.post("/api/deposit/cancel",
                              Json(JsonObject{{"session_id", start.get("session_id")}}));
        if (cancel.status != 200) ++failures;
      }
    });
  }
  // Readers, until the writers are done.
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&, r] {
      Client c = server_->client();
      while (!writers_done.load()) {
        const std::string& a = holders[r % kHolders].address();
        for (const std::string& path : {"/api/state/" + a, std::string("/info"), "/next-nonce/" + a,
                                        std::string("/api/stripe/health")}) {
          if (c.get(path).status != 200) ++failures;
        }
      }
    });
  }
  for (size_t i = 0; i + 3 < threads.size(); ++i) threads[i].join();
  writers_done = true;
  for (size_t i = threads.size() - 3; i < threads.size(); ++i) threads[i].join();
  producer.stop();
  server_->produce();
  EXPECT_EQ(failures.load(), 0);

  // Every acknowledged transaction is sealed exactly once, in a valid chain
  // whose coins add up.
  server_->host().with_ledger([&](chain::Blockchain& ledger, ledger_server::LedgerStore&) {
    std::multiset<std::string> sealed;
    for (const chain::Block& b : ledger.chain) {
      for (const Json& tx : b.transactions.as_array()) sealed.emplace(tx.find("txid")->as_string());
    }
    for (const std::string& txid : acked_) EXPECT_EQ(sealed.count(txid), 1u) << txid;
    EXPECT_EQ(sealed.size(), acked_.size());
    EXPECT_TRUE(ledger.mempool.empty());
    auto [valid, message] = ledger.is_valid();
    EXPECT_TRUE(valid) << message;
    double held = 0;
    for (const chain::Wallet& w : holders) held += ledger.balance(w.address());
    EXPECT_NEAR(held, kHolders * (kFunding - 1.5), 1e-6);
    return 0;
  });
  const size_t blocks = server_->host().with_ledger(
      [](chain::Blockchain& ledger, ledger_server::LedgerStore&) { return ledger.chain.size(); });

  RecordProperty("blocks", static_cast<int>(blocks));
  EXPECT_GT(blocks, 3u) << "the producer sealed blocks while requests ran";

  // The stored ledger loads again, through the full validation.
  server_.reset();
  std::unique_ptr<ledger_server::LedgerHost> reopened;
  ledger_server::Status s = ledger_server::LedgerHost::open(dir_.sub("data"), 3, &reopened);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(reopened->with_ledger([](chain::Blockchain& ledger, ledger_server::LedgerStore&) {
    return ledger.chain.size();
  }),
            blocks);
}

}  // namespace
}  // namespace server_test
