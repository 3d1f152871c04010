// End to end: the wallet's transfers and burns admitted by a real ledger
// (chain::Blockchain) behind a loopback server, so the bytes that the
// wallet signs are the bytes that the ledger checks.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "api.h"
#include "api_test_util.h"
#include "chain/blockchain.h"
#include "chain/errors.h"
#include "chain/json_writer.h"
#include "chain/transaction.h"
#include "loopback_server.h"

namespace wallet {
namespace {

using chain::Json;
using chain::JsonObject;
using wallet_test::LoopbackServer;
using wallet_test::parse;

// A minimal ledger server: nonces, transfers and withdrawals on one ledger.
class LedgerServer {
 public:
  // The ledger starts from a fresh chain::Wallet, and both posting routes go through admit. Each
  // posted dictionary is therefore rebuilt into a chain::Transaction and judged by the ledger
  // under the same mutex the test's own calls use.
  LedgerServer() : ledger_(chain::Wallet(), 10) {
    server_.route("POST", "/tx", [this](const httplib::Request& req, httplib::Response& res) {
      admit(res,
            [&] { return ledger_.add_transfer(chain::Transaction::from_dict(parse(req.body))); });
    });
    // A withdrawal carries its transaction under "tx", and the ledger admits it as an operator
    // burn. The parsed body is held in the outer lambda, so the pointer from find stays valid
    // while admit runs.
    server_.route("POST", "/api/withdraw",
                  [this](const httplib::Request& req, httplib::Response& res) {
                    Json body = parse(req.body);
                    admit(res, [&] {
                      return ledger_.operator_burn(chain::Transaction::from_dict(*body.find("tx")));
                    });
                  });
  }

  // Serves next-nonce for `address`.
  void serve_nonce_of(const std::string& address) {
    // This route is added after construction because the wallet's address is known only once the
    // Api exists. The nonce is read under the lock, so it agrees with transfers being admitted on
    // other server threads.
    server_.route("GET", "/next-nonce/" + address,
                  [this, address](const httplib::Request&, httplib::Response& res) {
                    std::lock_guard<std::mutex> lock(mu_);
                    res.set_content(
                        chain::write_json(JsonObject{{"nonce", ledger_.next_nonce(address)}}),
                        "application/json");
                  });
  }

  // Runs f on the ledger under the handlers' mutex and returns whatever f returns. The test can
  // then mint, produce blocks and read balances without racing the server's threads.
  template <typename F>
  auto locked(F f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f(ledger_);
  }

  std::string base_url() const { return server_.base_url(); }

 private:
  // Turns the ledger's verdict into the HTTP answer. An admitted transaction answers ok with its
  // hash as txid. A LedgerError answers status 400 with the ledger's own message, which the wallet
  // hands to the page unchanged (see the insufficient balance case below). Other exceptions are
  // not caught here.
  template <typename F>
  void admit(httplib::Response& res, F f) {
    std::lock_guard<std::mutex> lock(mu_);
    try {
      chain::Transaction tx = f();
      res.set_content(chain::write_json(JsonObject{{"ok", true}, {"txid", tx.hash()}}),
                      "application/json");
    } catch (const chain::LedgerError& e) {
      res.status = 400;
      res.set_content(chain::write_json(JsonObject{{"ok", false}, {"error", e.what()}}),
                      "application/json");
    }
  }

  // Members are destroyed in reverse order. server_ is declared last, so it goes before the ledger
  // and mutex its handlers use.
  std::mutex mu_;
  chain::Blockchain ledger_;
  LoopbackServer server_;
};

TEST(Ledger, AdmitsTheWalletsSignedTransfersAndBurns) {
  LedgerServer ledger;
  Api api(wallet_test::test_wallet(), Json(ledger.base_url()), wallet_test::fast_settings());
  const std::string me = api.wallet().address();
  const std::string friend_address = chain::Wallet().address();
  ledger.serve_nonce_of(me);
  // The mint must be in a block before the wallet sends, or the transfer below would find no
  // balance to spend.
  ledger.locked([&](chain::Blockchain& l) {
    l.operator_mint(me, 100.0);
    return l.produce_block();
  });

  // The recipient is padded with spaces and the amount is given as text. The friend's balance of
  // 12.5 below shows that both were read as meant.
  Json send(JsonObject{{"to", " " + friend_address + " "}, {"amount", "12.5"}, {"memo", "rent"}});
  Json answer = api.send(&send);
  ASSERT_EQ(*answer.find("ok"), Json(true)) << chain::write_json(answer);

  Json withdraw(JsonObject{{"amount", 2}, {"method", "bank"}});
  answer = api.withdraw(&withdraw);
  ASSERT_EQ(*answer.find("ok"), Json(true)) << chain::write_json(answer);

  // The ledger's own refusals reach the page as it words them.
  Json too_much(JsonObject{{"to", friend_address}, {"amount", 1000}});
  // 1000 is more than the 100 minted, so the ledger refuses it and its own wording comes back as
  // the error.
  EXPECT_EQ(api.send(&too_much),
            Json(JsonObject{{"ok", false}, {"error", "insufficient balance"}}));

  // Producing a block applies the pending transfer and burn. The wallet keeps 100 − 12.5 − 2 =
  // 85.5 and the friend gets 12.5. Circulation falls by the burn only: 100 − 2 = 98.
  ledger.locked([&](chain::Blockchain& l) {
    EXPECT_TRUE(l.produce_block().has_value());
    EXPECT_EQ(l.balance(me), 85.5);
    EXPECT_EQ(l.balance(friend_address), 12.5);
    EXPECT_EQ(l.circulating(), 98.0);
    EXPECT_TRUE(l.is_valid().first) << l.is_valid().second;
    return 0;
  });
}

}  // namespace
}  // namespace wallet
