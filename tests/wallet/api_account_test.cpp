// The account operations (state, send, deposits, withdraw) against a real
// loopback server: exact requests, signed payloads, refusals before any
// request, answers passed on unchanged, unreachable answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "api.h"
#include "api_test_util.h"
#include "chain/constants.h"
#include "chain/json_writer.h"
#include "chain/transaction.h"
#include "loopback_server.h"
#include "raw_server.h"

namespace wallet {
namespace {

using chain::Json;
using chain::JsonArray;
using chain::JsonObject;
using wallet_test::LoopbackServer;
using wallet_test::parse;

// The dictionary the Api returns for refusals and unreachable servers; EXPECT_EQ against it
// compares by value.
Json failure(const char* message) { return JsonObject{{"ok", false}, {"error", message}}; }

class AccountOps : public ::testing::Test {
 protected:
  // server_ is declared before api_, so it is constructed first and its base_url already exists
  // when api_ is pointed at it, with a trailing slash.
  AccountOps()
      : api_(wallet_test::test_wallet(), Json(server_.base_url() + "/"),
             wallet_test::fast_settings()) {
    address_ = api_.wallet().address();
    // The path send and withdraw use to fetch the next nonce before signing.
    nonce_path_ = "/next-nonce/" + address_;
  }

  // The body of the latest request to `path`, parsed.
  Json posted(const std::string& path) const {
    // Walks newest first, so a path requested several times yields its last body; when the path
    // was never requested it records a failure and returns null.
    auto requests = server_.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->path == path) return parse(it->body);
    }
    ADD_FAILURE() << "no request to " << path;
    return Json();
  }

  // Checks that `dict` is a transaction dictionary signed by the test
  // wallet over the payload that the ledger rebuilds from it.
  void expect_signed(const Json& dict) const {
    // Rebuilding the transaction from the dictionary yields the payload and hash the ledger would
    // compute, independent of what the dictionary claims.
    chain::Transaction tx = chain::Transaction::from_dict(dict);
    ASSERT_TRUE(dict.find("signature") != nullptr && dict.find("signature")->is_string());
    EXPECT_TRUE(chain::Wallet::verify(address_, tx.payload(), dict.find("signature")->as_string()));
    EXPECT_EQ(*dict.find("txid"), Json(tx.hash()));
    EXPECT_EQ(*dict.find("sender"), Json(address_));
    const Json* ts = dict.find("timestamp");
    ASSERT_TRUE(ts != nullptr && ts->is_float());
    // The timestamp must be a float within 30 seconds of now, so it is stamped when signing.
    EXPECT_NEAR(ts->as_float(), chain::wall_clock_now(), 30.0);
  }

  LoopbackServer server_;
  Api api_;
  std::string address_;
  std::string nonce_path_;
};

TEST_F(AccountOps, StateAddsTheConfiguredServerToTheAnswer) {
  // The server's own "server" field must be replaced in the answer by the configured URL.
  server_.answer("GET", "/api/state/" + address_, 200,
                 "{\"balance\": 12.5, \"server\": \"https://elsewhere\", \"nonce\": 3}");
  // state ignores its argument whatever its type.
  for (const Json& arg : {Json(), Json("text"), Json(JsonArray{Json(1)})}) {
    Json answer = api_.state(&arg);
    EXPECT_TRUE(chain::identical(
        answer, JsonObject{{"balance", 12.5}, {"server", server_.base_url() + "/"}, {"nonce", 3}}))
        << chain::write_json(answer);
  }
  EXPECT_EQ(api_.state(nullptr).find("server")->as_string(), server_.base_url() + "/");
}

TEST_F(AccountOps, StateErrorStatusesPassThroughWithServerAdded) {
  // A 500 status still returns the body, with the server field added.
  server_.answer("GET", "/api/state/" + address_, 500, "{\"ok\": false}");
  EXPECT_TRUE(chain::identical(api_.state(nullptr),
                               JsonObject{{"ok", false}, {"server", server_.base_url() + "/"}}));
}

TEST_F(AccountOps, StateAnswerThatIsNoObjectFailsTheCall) {
  // Any JSON answer that is not an object throws CallFailed instead of being returned.
  for (const char* body : {"[]", "5", "\"x\"", "null"}) {
    server_.answer("GET", "/api/state/" + address_, 200, body);
    EXPECT_THROW(api_.state(nullptr), CallFailed) << body;
  }
}

TEST(AccountOpsOffline, EveryOperationAnswersItsUnreachableAnswer) {
  // The unused port should refuse connections. An empty string, null and a number as the server
  // value are expected to behave like that unreachable server.
  const std::string refused = "http://127.0.0.1:" + std::to_string(wallet_test::unused_port());
  for (const Json& server : {Json(""), Json(refused), Json(), Json(7)}) {
    Api api(wallet_test::test_wallet(), server, wallet_test::fast_settings());
    Json send_arg(JsonObject{{"to", "abc"}, {"amount", 1}});
    Json amount_arg(JsonObject{{"amount", 1}});
    Json session(JsonObject{{"session_id", "s"}});
    // state reports offline with no error text, while every other operation returns the same
    // failure.
    EXPECT_TRUE(chain::identical(api.state(nullptr), JsonObject{{"ok", false}, {"offline", true}}));
    EXPECT_EQ(api.send(&send_arg), failure("server unreachable"));
    EXPECT_EQ(api.deposit_start(&amount_arg), failure("server unreachable"));
    EXPECT_EQ(api.deposit_status(&session), failure("server unreachable"));
    EXPECT_EQ(api.deposit_cancel(&session), failure("server unreachable"));
    EXPECT_EQ(api.withdraw(&amount_arg), failure("server unreachable"));
  }
}

// The case order shows the order of the checks: amount conversion, then recipient, then
// positivity. For example, an empty "to" with amount "x" gives "invalid amount", but with amount
// -1 it gives "recipient address required". false converts to 0, padded strings are trimmed, and
// "1e-400" converts to zero, so all of them fail the positivity check.
TEST_F(AccountOps, SendRefusalsComeInOrderAndContactNoServer) {
  struct Case {
    Json arg;
    const char* message;
  } cases[] = {
      {Json(), "invalid amount"},
      {Json(JsonObject{}), "invalid amount"},
      {Json(false), "invalid amount"},
      {Json(JsonObject{{"to", "abc"}}), "invalid amount"},
      {Json(JsonObject{{"to", "abc"}, {"amount", Json()}}), "invalid amount"},
      {Json(JsonObject{{"to", "abc"}, {"amount", "ten"}}), "invalid amount"},
      {Json(JsonObject{{"to", "abc"}, {"amount", JsonArray{Json(1)}}}), "invalid amount"},
      {Json(JsonObject{{"to", ""}, {"amount", "x"}}), "invalid amount"},
      {Json(JsonObject{{"amount", 5}}), "recipient address required"},
      {Json(JsonObject{{"to", "   \t"}, {"amount", 5}}), "recipient address required"},
      {Json(JsonObject{{"to", Json()}, {"amount", 5}}), "recipient address required"},
      {Json(JsonObject{{"to", false}, {"amount", 5}}), "recipient address required"},
      {Json(JsonObject{{"to", 0}, {"amount", 5}}), "recipient address required"},
      {Json(JsonObject{{"to", ""}, {"amount", -1}}), "recipient address required"},
      {Json(JsonObject{{"to", "abc"}, {"amount", 0}}), "amount must be positive"},
      {Json(JsonObject{{"to", "abc"}, {"amount", -1}}), "amount must be positive"},
      {Json(JsonObject{{"to", "abc"}, {"amount", -0.0}}), "amount must be positive"},
      {Json(JsonObject{{"to", "abc"}, {"amount", false}}), "amount must be positive"},
      {Json(JsonObject{{"to", "abc"}, {"amount", "nan"}}), "amount must be positive"},
      {Json(JsonObject{{"to", "abc"}, {"amount", "-inf"}}), "amount must be positive"},
      {Json(JsonObject{{"to", "abc"}, {"amount", " -0 "}}), "amount must be positive"},
      {Json(JsonObject{{"to", "abc"}, {"amount", "1e-400"}}), "amount must be positive"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api_.send(&c.arg), failure(c.message)) << chain::write_json(c.arg);
  }
  // Refusals happen before any request, not even the nonce fetch.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AccountOps, SendCallFailures) {
  EXPECT_THROW(api_.send(nullptr), CallFailed);
  // Falsy recipients count as missing, but truthy non-string recipients throw, even when the
  // amount would also be refused. Arguments that are not objects throw too.
  for (const Json& arg : {Json("to abc"), Json(1), Json(true), Json(JsonArray{Json(1)}),
                          Json(JsonObject{{"to", 5}, {"amount", 1}}),
                          Json(JsonObject{{"to", JsonArray{Json("a")}}, {"amount", 1}}),
                          Json(JsonObject{{"to", true}, {"amount", "x"}})}) {
    EXPECT_THROW(api_.send(&arg), CallFailed) << chain::write_json(arg);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AccountOps, SendSignsAndPostsTheTransfer) {
  server_.answer("GET", nonce_path_, 200, "{\"nonce\": 7, \"extra\": true}");
  server_.answer("POST", "/tx", 200, "{\"ok\": true, \"txid\": \"abc\", \"height\": 2}");
  // The recipient must be trimmed and the string amount "1e3" converted to the float 1000.0.
  Json arg(JsonObject{{"to", "  fedcba  "}, {"amount", "1e3"}, {"memo", "rent"}});
  Json answer = api_.send(&arg);
  EXPECT_TRUE(chain::identical(answer, parse("{\"ok\": true, \"txid\": \"abc\", \"height\": 2}")));

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, nonce_path_);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].path, "/tx");
  // Checks the raw text, so the amount must be written with a decimal point rather than as the
  // integer 1000.
  EXPECT_NE(requests[1].body.find("\"amount\":1000.0"), std::string::npos) << requests[1].body;
  Json tx = parse(requests[1].body);
  EXPECT_EQ(*tx.find("recipient"), Json("fedcba"));
  EXPECT_TRUE(chain::identical(*tx.find("amount"), Json(1000.0)));
  // The nonce is copied from the server's answer as the integer 7; the extra member there is
  // ignored.
  EXPECT_TRUE(chain::identical(*tx.find("nonce"), Json(7)));
  EXPECT_EQ(*tx.find("kind"), Json("transfer"));
  EXPECT_EQ(*tx.find("memo"), Json("rent"));
  expect_signed(tx);
}

TEST_F(AccountOps, SendMemoAmountAndNonceTravelAsGiven) {
  struct Case {
    Json arg;  // "to" is added
    const char* nonce_answer;
    Json amount;  // as signed
    Json nonce;   // as signed
    Json memo;    // as signed
  } cases[] = {
      {JsonObject{{"amount", 5}}, "{\"nonce\": 0}", Json(5.0), Json(0), Json("")},
      {JsonObject{{"amount", " 2.5 "}, {"memo", Json()}}, "{\"nonce\": 1}", Json(2.5), Json(1),
       Json()},
      {JsonObject{{"amount", true}, {"memo", false}}, "{\"nonce\": 2.0}", Json(1.0), Json(2.0),
       Json(false)},
      {JsonObject{{"amount", 0.1}, {"memo", 5}}, "{\"nonce\": \"n\"}", Json(0.1), Json("n"),
       Json(5)},
      {JsonObject{{"amount", "1_000.5"}, {"memo", ""}}, "{\"nonce\": null}", Json(1000.5), Json(),
       Json("")},
  };
  // The cases are taken non-const so "to" can be added to each argument in place.
  for (Case& c : cases) {
    c.arg.as_object().set("to", "recipient");
    server_.answer("GET", nonce_path_, 200, c.nonce_answer);
    server_.answer("POST", "/tx", 200, "{\"ok\": true}");
    ASSERT_EQ(api_.send(&c.arg), Json(JsonObject{{"ok", true}}));
    Json tx = parse(server_.requests().back().body);
    EXPECT_TRUE(chain::identical(*tx.find("amount"), c.amount)) << chain::write_json(tx);
    EXPECT_TRUE(chain::identical(*tx.find("nonce"), c.nonce)) << chain::write_json(tx);
    EXPECT_TRUE(chain::identical(*tx.find("memo"), c.memo)) << chain::write_json(tx);
    expect_signed(tx);
  }
}

// For each of 400, 409 and 500, the server's error text comes back inside the failure dictionary.
TEST_F(AccountOps, SendPassesOnTheServersRefusalsUnchanged) {
  server_.answer("GET", nonce_path_, 200, "{\"nonce\": 4}");
  for (int status : {400, 409, 500}) {
    server_.answer("POST", "/tx", status, "{\"ok\": false, \"error\": \"bad nonce\"}");
    Json arg(JsonObject{{"to", "abc"}, {"amount", 1}});
    EXPECT_EQ(api_.send(&arg), failure("bad nonce"));
  }
}

TEST_F(AccountOps, WrongNonceAnswersFailTheCallBeforeAnythingIsPosted) {
  // Bodies that are not objects, or that lack a lowercase "nonce" member, throw CallFailed in both
  // send and withdraw.
  for (const char* body : {"{}", "[7]", "7", "{\"Nonce\": 7}"}) {
    server_.answer("GET", nonce_path_, 200, body);
    Json send_arg(JsonObject{{"to", "abc"}, {"amount", 1}});
    Json withdraw_arg(JsonObject{{"amount", 1}});
    EXPECT_THROW(api_.send(&send_arg), CallFailed) << body;
    EXPECT_THROW(api_.withdraw(&withdraw_arg), CallFailed) << body;
  }
  // Only nonce GETs may have reached the server; nothing was posted.
  for (const auto& r : server_.requests()) EXPECT_EQ(r.method, "GET");
}

// "inf" and "1e999" get past the positivity check, but no POST follows, and the call returns the
// same failure as an unreachable server.
TEST_F(AccountOps, AnInfiniteAmountIsNeverPosted) {
  server_.answer("GET", nonce_path_, 200, "{\"nonce\": 1}");
  Json send_arg(JsonObject{{"to", "abc"}, {"amount", "inf"}});
  Json withdraw_arg(JsonObject{{"amount", "1e999"}});
  EXPECT_EQ(api_.send(&send_arg), failure("server unreachable"));
  EXPECT_EQ(api_.withdraw(&withdraw_arg), failure("server unreachable"));
  for (const auto& r : server_.requests()) EXPECT_EQ(r.method, "GET");
}

// The 402 answer body is still returned unchanged. Amounts are not sign-checked here, only
// converted to float. Falsy methods become "", while other method values travel as given, even
// numbers and arrays.
TEST_F(AccountOps, DepositStartPostsAddressFloatingAmountAndMethod) {
  server_.answer("POST", "/api/deposit/start", 402, "{\"url\": \"https://pay\", \"n\": 1.0}");
  struct Case {
    Json arg;
    Json amount;
    Json method;
  } cases[] = {
      {JsonObject{{"amount", -1}}, Json(-1.0), Json("")},
      {JsonObject{{"amount", 5}, {"method", "card"}}, Json(5.0), Json("card")},
      {JsonObject{{"amount", 0}, {"method", false}}, Json(0.0), Json("")},
      {JsonObject{{"amount", "-0"}, {"method", Json()}}, Json(-0.0), Json("")},
      {JsonObject{{"amount", "2.50"}, {"method", 3}}, Json(2.5), Json(3)},
      {JsonObject{{"amount", false}, {"method", JsonArray{Json("x")}}}, Json(0.0),
       Json(JsonArray{Json("x")})},
  };
  for (const Case& c : cases) {
    Json answer = api_.deposit_start(&c.arg);
    EXPECT_TRUE(chain::identical(answer, parse("{\"url\": \"https://pay\", \"n\": 1.0}")));
    const wallet_test::RecordedRequest req = server_.requests().back();
    EXPECT_EQ(req.path, "/api/deposit/start");
    EXPECT_TRUE(chain::identical(
        parse(req.body),
        JsonObject{{"address", address_}, {"amount", c.amount}, {"method", c.method}}))
        << req.body;
  }
  Json five(JsonObject{{"amount", 5}});
  api_.deposit_start(&five);
  // An integer amount of 5 must be written as 5.0.
  EXPECT_NE(server_.requests().back().body.find("\"amount\":5.0"), std::string::npos);
}

// Only amounts that fail to convert are refused without a request. A null argument or a non-object
// argument throws instead.
TEST_F(AccountOps, DepositStartRefusesOnlyAmountsThatDoNotConvert) {
  for (const Json& arg : {Json(), Json(JsonObject{}), Json(JsonObject{{"amount", "five"}}),
                          Json(JsonObject{{"amount", JsonObject{}}})}) {
    EXPECT_EQ(api_.deposit_start(&arg), failure("invalid amount"));
  }
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_THROW(api_.deposit_start(nullptr), CallFailed);
  Json text("5");
  EXPECT_THROW(api_.deposit_start(&text), CallFailed);
}

// The session id is copied as it stands, falsy values included, and is null when missing. The 404
// error text passes through in the failure dictionary.
TEST_F(AccountOps, DepositStatusAndCancelPostTheSessionIdUnchanged) {
  server_.answer("POST", "/api/deposit/status", 200, "{\"status\": \"paid\"}");
  server_.answer("POST", "/api/deposit/cancel", 404, "{\"ok\": false, \"error\": \"unknown\"}");
  struct Case {
    Json arg;
    Json session_id;
  } cases[] = {
      {Json(), Json()},
      {Json(JsonObject{}), Json()},
      {Json(JsonObject{{"session_id", "cs_1"}}), Json("cs_1")},
      {Json(JsonObject{{"session_id", ""}}), Json("")},
      {Json(JsonObject{{"session_id", false}}), Json(false)},
      {Json(JsonObject{{"session_id", 0}}), Json(0)},
      {Json(JsonObject{{"session_id", Json()}}), Json()},
  };
  for (const Case& c : cases) {
    // posted() finds the status body even though the cancel request is sent right after it.
    EXPECT_TRUE(chain::identical(api_.deposit_status(&c.arg), parse("{\"status\": \"paid\"}")));
    EXPECT_TRUE(
        chain::identical(posted("/api/deposit/status"), JsonObject{{"session_id", c.session_id}}));
    EXPECT_EQ(api_.deposit_cancel(&c.arg), failure("unknown"));
    EXPECT_TRUE(chain::identical(parse(server_.requests().back().body),
                                 JsonObject{{"session_id", c.session_id}}));
    EXPECT_EQ(server_.requests().back().path, "/api/deposit/cancel");
  }
  EXPECT_THROW(api_.deposit_status(nullptr), CallFailed);
  Json list(JsonArray{Json(1)});
  EXPECT_THROW(api_.deposit_cancel(&list), CallFailed);
}

// The withdraw body must hold exactly two members, "tx" and "method", with false turned into "".
// The burn is signed with the memo "withdraw" and the fetched nonce.
TEST_F(AccountOps, WithdrawSignsABurnAndPostsItWithTheMethod) {
  server_.answer("GET", nonce_path_, 200, "{\"nonce\": 9}");
  server_.answer("POST", "/api/withdraw", 200, "{\"ok\": true, \"payout\": \"po_1\"}");
  Json arg(JsonObject{{"amount", "3"}, {"method", false}});
  EXPECT_TRUE(chain::identical(api_.withdraw(&arg), parse("{\"ok\": true, \"payout\": \"po_1\"}")));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, nonce_path_);
  EXPECT_EQ(requests[1].path, "/api/withdraw");
  Json body = parse(requests[1].body);
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body.as_object().size(), 2u);
  EXPECT_EQ(*body.find("method"), Json(""));
  const Json& tx = *body.find("tx");
  EXPECT_EQ(*tx.find("recipient"), Json(chain::BURN));
  EXPECT_EQ(*tx.find("kind"), Json("burn"));
  EXPECT_EQ(*tx.find("memo"), Json("withdraw"));
  EXPECT_TRUE(chain::identical(*tx.find("amount"), Json(3.0)));
  EXPECT_TRUE(chain::identical(*tx.find("nonce"), Json(9)));
  expect_signed(tx);

  Json with_method(JsonObject{{"amount", 1}, {"method", "bank"}});
  api_.withdraw(&with_method);
  EXPECT_EQ(*parse(server_.requests().back().body).find("method"), Json("bank"));
}

// Withdraw refuses with the same messages and order as send, minus the recipient check, and
// contacts no server.
TEST_F(AccountOps, WithdrawRefusalsContactNoServer) {
  struct Case {
    Json arg;
    const char* message;
  } cases[] = {
      {Json(), "invalid amount"},
      {Json(JsonObject{{"method", "bank"}}), "invalid amount"},
      {Json(JsonObject{{"amount", "one"}}), "invalid amount"},
      {Json(JsonObject{{"amount", 0}}), "amount must be positive"},
      {Json(JsonObject{{"amount", -2.5}}), "amount must be positive"},
      {Json(JsonObject{{"amount", "NaN"}}), "amount must be positive"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api_.withdraw(&c.arg), failure(c.message)) << chain::write_json(c.arg);
  }
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_THROW(api_.withdraw(nullptr), CallFailed);
}

// This server reads the request and never answers while pause keeps returning true. send must wait
// at least 350 ms, return the unreachable failure and open only one connection.
TEST(AccountOpsTimeOut, ANonceRequestThatTimesOutSignsNothing) {
  wallet_test::RawServer silent([](int fd, const wallet_test::RawServer& s) {
    s.read_request(fd);
    while (s.pause(std::chrono::milliseconds(50))) {
    }
  });
  Api api(wallet_test::test_wallet(), Json(silent.base_url()), wallet_test::fast_settings());
  Json arg(JsonObject{{"to", "abc"}, {"amount", 1}});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(api.send(&arg), failure("server unreachable"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
  EXPECT_EQ(silent.connections(), 1);  // the nonce request only, not retried
}

// The handler sleeps 900 ms, longer than the Api waits. The extra 600 ms sleep gives a retried
// POST time to arrive before the POSTs are counted.
TEST(AccountOpsTimeOut, APostThatTimesOutIsNotRetried) {
  LoopbackServer server;
  Api api(wallet_test::test_wallet(), Json(server.base_url()), wallet_test::fast_settings());
  server.answer("GET", "/next-nonce/" + api.wallet().address(), 200, "{\"nonce\": 1}");
  server.route("POST", "/tx", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    res.set_content("{\"ok\": true}", "application/json");
  });
  Json arg(JsonObject{{"to", "abc"}, {"amount", 1}});
  EXPECT_EQ(api.send(&arg), failure("server unreachable"));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  int posts = 0;
  for (const auto& r : server.requests()) posts += r.method == "POST";
  EXPECT_EQ(posts, 1);
}

}  // namespace
}  // namespace wallet
