// Kills the real ledger_server with SIGKILL at random moments while clients
// submit transfers and pay deposits, and checks that after a restart every
// acknowledged transaction is sealed or waiting and the chain validates.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_process.h"
#include "server_test_support.h"

namespace server_test {
namespace {

constexpr int kKills = 5;
constexpr unsigned kSeed = 20240611;

class CrashTest : public ::testing::Test {
 protected:
  // Writing to a connection that the killed server dropped must fail the
  // write, not end the test with SIGPIPE.
  CrashTest() : data_(tmp_.sub("data")), log_(tmp_.sub("server.log")) { signal(SIGPIPE, SIG_IGN); }

  std::unique_ptr<ServerProcess> start() {
    auto p = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--data", data_, "--ticks", "0", "--block-interval", "0.05",
                                 "--sandbox-payments"},
        log_);
    port_ = p->wait_listening();
    return p;
  }

  // Records an acknowledged transaction id.
  void acked(const Json& txid) {
    std::lock_guard<std::mutex> lock(mu_);
    acked_.emplace(txid.as_string());
  }

  // Sends transfers from `from` until a request fails.
  void transfer_loop(const chain::Wallet& from, const std::string& to) {
    Client c(port_);
    for (;;) {
      Reply n = c.get("/next-nonce/" + from.address());
      if (n.status != 200) return;
      Reply r = c.post("/tx", signed_tx(from, Json(to), Json(0.001), n.get("nonce")));
      if (r.status == 0) return;
      if (r.status == 200) acked(r.get("txid"));
    }
  }

  // Starts and pays deposits until a request fails.
  void deposit_loop(const chain::Wallet& to) {
    Client c(port_);
    for (;;) {
      Reply s = c.post("/api/deposit/start", Json(JsonObject{{"address", Json(to.address())},
                                                             {"amount", Json(1.0)},
                                                             {"method", Json("")}}));
      if (s.status != 200) return;
      Reply p = c.post_raw(
          "/sandbox/checkout/" + std::string(s.get("session_id").as_string()) + "/pay", "");
      if (p.status == 0) return;
      if (p.status == 200) acked(p.get("txid"));
    }
  }

  // Every transaction id sealed or waiting that names `w`.
  std::set<std::string> known_for(Client& c, const chain::Wallet& w) {
    std::set<std::string> ids;
    Reply s = c.get("/api/state/" + w.address());
    EXPECT_EQ(s.status, 200) << s.raw;
    for (const char* key : {"history", "pending"}) {
      const Json list = s.get(key);
      if (!list.is_array()) continue;
      for (const Json& t : list.as_array()) ids.emplace(t.find("txid")->as_string());
    }
    return ids;
  }

  TempDir tmp_;
  const std::string data_;
  const std::string log_;
  int port_ = 0;
  std::mutex mu_;
  std::set<std::string> acked_;
};

TEST_F(CrashTest, KilledServerLosesNothingAcknowledged) {
  std::mt19937 rng(kSeed);
  std::vector<chain::Wallet> senders(3);
  chain::Wallet sink;

  // Fund the senders before the first kill.
  {
    auto server = start();
    ASSERT_GT(port_, 0) << read_file(log_);
    Client c(port_);
    for (const auto& w : senders) {
      Reply s = c.post("/api/deposit/start", Json(JsonObject{{"address", Json(w.address())},
                                                             {"amount", Json(1000.0)},
                                                             {"method", Json("")}}));
      ASSERT_EQ(
          c.post_raw("/sandbox/checkout/" + std::string(s.get("session_id").as_string()) + "/pay",
                     "")
              .status,
          200);
    }
    for (int i = 0;
         i < 200 && c.get("/api/state/" + senders[2].address()).get("balance") == Json(0.0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(server->signal_and_wait(SIGKILL) & 0x7f, SIGKILL);
  }

  std::uniform_int_distribution<int> delay_ms(30, 600);
  for (int round = 0; round < kKills; ++round) {
    auto server = start();
    ASSERT_GT(port_, 0) << "round " << round << ":\n" << read_file(log_);
    std::vector<std::thread> clients;
    for (const auto& w : senders) clients.emplace_back([&] { transfer_loop(w, sink.address()); });
    clients.emplace_back([&] { deposit_loop(sink); });
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
    int status = server->signal_and_wait(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    for (auto& t : clients) t.join();
  }
  // A kill while starting up loses nothing either.
  {
    ServerProcess early({"--data", data_, "--ticks", "0", "--sandbox-payments"}, log_);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng) / 30));
    early.signal_and_wait(SIGKILL);
  }

  auto server = start();
  ASSERT_GT(port_, 0) << read_file(log_);
  Client c(port_);
  std::set<std::string> known = known_for(c, sink);
  for (const auto& w : senders) {
    std::set<std::string> more = known_for(c, w);
    known.insert(more.begin(), more.end());
  }
  EXPECT_GT(acked_.size(), 20u) << "too few transactions were acknowledged to test anything";
  size_t lost = 0;
  for (const std::string& id : acked_) {
    if (known.count(id) == 0) ++lost;
  }
  EXPECT_EQ(lost, 0u) << "of " << acked_.size() << " acknowledged";
  RecordProperty("acknowledged", static_cast<int>(acked_.size()));

  // SIGTERM stops the server cleanly.
  int status = server->signal_and_wait(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(log_);

  // The stored chain validates on its own.
  const std::string ledger = tmp_.sub("ledger.json");
  ASSERT_EQ(run_tool({binary_path("ledger_tool"), "export", data_}, ledger), 0) << read_file(log_);
  EXPECT_EQ(run_tool({binary_path("ledger_tool"), "validate", data_ + "/operator.key", ledger},
                     tmp_.sub("verdict.txt")),
            0);
  EXPECT_EQ(read_file(tmp_.sub("verdict.txt")),
            "valid: blocks, signatures, balances and PoH all check out\n");
}

}  // namespace
}  // namespace server_test
