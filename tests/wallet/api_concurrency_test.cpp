// Many page calls at once: every operation of one bridge object dispatched
// from many threads against a loopback ledger server, alongside calls on a
// bridge object whose server is unreachable and calls that break the
// calling convention. Each answer must be the one a lone call gets. Run
// under ThreadSanitizer (scripts/tsan) this also shows that the calls share
// no unsynchronised state.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api.h"
#include "api_test_util.h"
#include "chain/json_writer.h"
#include "chain/transaction.h"
#include "chain/wallet.h"
#include "dispatch.h"
#include "loopback_server.h"
#include "raw_server.h"
#include "url_opener.h"
#include "wallet_build_settings.h"

namespace wallet {
namespace {

using chain::Json;
using wallet_test::LoopbackServer;

std::atomic<int> g_opened{0};
void count_opened(const std::string&) { ++g_opened; }

// A call and the answer it must get; an empty answer means the call must
// fail, and a `prefix` answer is compared on its start only.
struct Call {
  std::string name;
  std::string args;
  std::string answer;
  bool prefix = false;
};

class ConcurrentCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_launcher_ = set_url_launcher(&count_opened);
    const std::string address = wallet_test::test_wallet().address();
    server_.answer("GET", "/api/state/" + address, 200, R"({"balance":2.5})");
    server_.answer("GET", "/next-nonce/" + address, 200, R"({"nonce":7})");
    server_.answer("POST", "/api/deposit/start", 200, R"({"ok":true,"session_id":"s1"})");
    server_.answer("POST", "/api/deposit/status", 200, R"({"ok":true,"status":"pending"})");
    server_.answer("POST", "/api/deposit/cancel", 500, R"({"ok":false,"error":"no"})");
    server_.answer("GET", "/api/stripe/health", 200, R"({"ok":true,"mode":"test"})");
    server_.answer("GET", "/info", 200, R"({"latest_app_version":"9.0"})");
    // Posted transactions are checked as a ledger would: signed by the
    // wallet over the payload rebuilt from the dictionary.
    auto verify_tx = [this, address](const Json& dict, httplib::Response& res) {
      chain::Transaction t = chain::Transaction::from_dict(dict);
      const Json* sig = dict.find("signature");
      const bool good = sig != nullptr && sig->is_string() &&
                        chain::Wallet::verify(address, t.payload(), sig->as_string());
      if (good) ++verified_;
      res.set_content(good ? R"({"ok":true})" : R"({"ok":false})", "application/json");
    };
    server_.route("POST", "/tx", [verify_tx](const httplib::Request& req, httplib::Response& res) {
      verify_tx(wallet_test::parse(req.body), res);
    });
    server_.route("POST", "/api/withdraw",
                  [verify_tx](const httplib::Request& req, httplib::Response& res) {
                    verify_tx(*wallet_test::parse(req.body).find("tx"), res);
                  });
  }
  void TearDown() override { set_url_launcher(previous_launcher_); }

  LoopbackServer server_;
  std::atomic<int> verified_{0};
  UrlLauncher previous_launcher_ = nullptr;
};

TEST_F(ConcurrentCalls, EveryOperationFromManyThreadsAnswersAsAlone) {
  const Api api(wallet_test::test_wallet(), Json(server_.base_url()));
  const Api offline(wallet_test::test_wallet(),
                    Json("http://127.0.0.1:" + std::to_string(wallet_test::unused_port())));
  const std::string address = api.wallet().address();
  const std::string other(64, 'b');
  const std::string unreachable = R"({"ok":false,"error":"server unreachable"})";

  const std::vector<Call> calls = {
      {"address", "[]",
       R"({"address":")" + address + R"(","server":")" + server_.base_url() + "\"}"},
      {"state", "[]", R"({"balance":2.5,"server":")" + server_.base_url() + "\"}"},
      {"send", R"([{"to":")" + other + R"(","amount":1.5,"memo":"hi"}])", R"({"ok":true})"},
      {"send", R"([{"to":")" + other + R"(","amount":"x"}])",
       R"({"ok":false,"error":"invalid amount"})"},
      {"deposit_start", R"([{"amount":5,"method":"card"}])", R"({"ok":true,"session_id":"s1"})"},
      {"deposit_status", R"([{"session_id":"s1"}])", R"({"ok":true,"status":"pending"})"},
      {"deposit_cancel", R"([{"session_id":"s1"}])", R"({"ok":false,"error":"no"})"},
      {"withdraw", R"([{"amount":0.25,"method":"bank"}])", R"({"ok":true})"},
      {"health", "[]", R"({"ok":true,"mode":"test"})"},
      {"version", "[]",
       R"({"current":")" + std::string(APP_VERSION) +
           R"(","latest":"9.0","update_available":true,"download_url":)",
       true},
      {"qr", R"([{"data":"vrn"}])", R"({"ok":true,"svg":"<)", true},
      {"open_url", R"([{"url":"https://example.org/help"}])", R"({"ok":true})"},
      {"open_url", R"([{"url":"file:///etc/passwd"}])", R"({"ok":true})"},
      {"send", "[]", ""},     // a required argument missing
      {"nothing", "[]", ""},  // not an operation
      {"state", "[1,2", ""},  // not a JSON array
  };
  const std::vector<Call> offline_calls = {
      {"state", "[]", R"({"ok":false,"offline":true})"},
      {"send", R"([{"to":")" + other + R"(","amount":1}])", unreachable},
      {"withdraw", R"([{"amount":1}])", unreachable},
      {"health", "[]", unreachable},
  };

  constexpr int kThreads = 12;
  constexpr int kRounds = 3;
  std::atomic<int> wrong{0};
  std::vector<std::string> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < calls.size() + offline_calls.size(); ++i) {
          // Each thread walks the list from its own starting point, so that
          // different operations overlap.
          const size_t k = (i + static_cast<size_t>(t) * 5) % (calls.size() + offline_calls.size());
          const bool on_offline = k >= calls.size();
          const Call& c = on_offline ? offline_calls[k - calls.size()] : calls[k];
          BridgeResult r = dispatch(on_offline ? offline : api, c.name, c.args);
          const std::string got = r.ok ? chain::write_json(r.answer) : "";
          const bool match = c.prefix ? got.rfind(c.answer, 0) == 0 : got == c.answer;
          if (!match || (c.answer.empty() && r.error.empty())) {
            ++wrong;
            mismatches[t] = c.name + " " + c.args + " -> " + (r.ok ? got : "failed: " + r.error);
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  for (const std::string& m : mismatches) {
    if (!m.empty()) ADD_FAILURE() << m;
  }
  // Every signed transfer and burn reached the server intact; only the
  // http link was opened.
  EXPECT_EQ(verified_.load(), 2 * kThreads * kRounds);
  EXPECT_EQ(g_opened.load(), kThreads * kRounds);
}

}  // namespace
}  // namespace wallet
