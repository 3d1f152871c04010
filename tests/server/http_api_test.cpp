// The ledger server's HTTP interface, driven through a real HTTP client
// against an in-process server on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_test_support.h"

namespace server_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Drives the ledger server's HTTP routes end to end and checks status codes, JSON bodies and exact
// refusal messages. Each HttpApiTest builds a fresh temporary data directory, starts an in-process
// server on it and points a client at that server's port. Coins reach a wallet only through a
// sandbox deposit: start a session, pay it, then call produce() to seal the pending mint into a
// block; fund() wraps these three steps. Pending transactions count against balances and nonces
// before produce() seals them. The tests with their own fixtures build a server without the
// sandbox provider, and send custom Host headers.
class HttpApiTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order, not in this list's order, so dir_ must stay
  // above server_ and server_ above client_: the server needs the directory, and the client needs
  // the server's port.
  HttpApiTest() : server_(dir_.sub("data")), client_(server_.port()) {}

  // Deposits `amount` to `w` through the sandbox and seals it.
  void fund(const chain::Wallet& w, const Json& amount) {
    // The deposit request has the same shape as the valid bodies in the refusal tests, so only the
    // amount varies between callers.
    Reply start = client_.post(
        "/api/deposit/start",
        Json(JsonObject{{"address", Json(w.address())}, {"amount", amount}, {"method", Json("")}}));
    ASSERT_EQ(start.status, 200) << start.raw;
    Reply paid = client_.post_raw(
        "/sandbox/checkout/" + std::string(start.get("session_id").as_string()) + "/pay", "");
    ASSERT_EQ(paid.status, 200) << paid.raw;
    // A fatal assertion here returns only from fund(), so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test when funding fails. The count of one is the single
    // mint that paying queued.
    ASSERT_EQ(server_.produce(), 1u);
  }

  // Returns the body even on failure, so callers that dereference find() results may crash if the
  // status check above failed.
  Json state(const chain::Wallet& w) {
    Reply r = client_.get("/api/state/" + w.address());
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.body;
  }

  TempDir dir_;
  InProcessServer server_;
  Client client_;
  chain::Wallet alice_;
  chain::Wallet bob_;
};

TEST_F(HttpApiTest, InfoDescribesTheLedger) {
  Reply r = client_.get("/info");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.get("ok"), Json(true));
  EXPECT_EQ(r.get("symbol"), Json("VRN"));
  EXPECT_TRUE(r.get("operator_address").is_string());
  // Addresses are 64 characters, the length the deposit refusals demand of "address".
  EXPECT_EQ(r.get("operator_address").as_string().size(), 64u);
  EXPECT_EQ(r.get("height"), Json(0));
  EXPECT_EQ(r.get("ticks"), Json(3));
  // Height is compared against an integer and circulating against a floating value, so each check
  // also pins the kind of number the server writes.
  EXPECT_EQ(r.get("circulating"), Json(0.0));
  EXPECT_EQ(r.get("latest_app_version"), Json("1.2.0"));
  EXPECT_EQ(r.get("download_url"), Json("https://example.invalid/download"));
}

TEST_F(HttpApiTest, DepositPayBlockBalance) {
  Reply start =
      client_.post("/api/deposit/start", Json(JsonObject{{"address", Json(alice_.address())},
                                                         {"amount", Json(12.5)},
                                                         {"method", Json("sandbox")}}));
  ASSERT_EQ(start.status, 200) << start.raw;
  EXPECT_EQ(start.get("ok"), Json(true));
  EXPECT_EQ(start.get("status"), Json("pending"));
  EXPECT_EQ(start.get("amount"), Json(12.5));
  const std::string id(start.get("session_id").as_string());
  // Session ids are 32 characters; the unknown-session tests use an id of the same length so that
  // they exercise the lookup itself.
  EXPECT_EQ(id.size(), 32u);
  // Built from the host and port this client connected to; the Host-header test shows how other
  // hosts change this prefix.
  EXPECT_EQ(start.get("checkout_url"),
            Json("http://127.0.0.1:" + std::to_string(server_.port()) + "/sandbox/checkout/" + id));

  // The checkout page offers both buttons while the session is pending.
  httplib::Result page = client_.raw().Get("/sandbox/checkout/" + id);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->get_header_value("Content-Type"), StartsWith("text/html"));
  // The form actions are relative: "ID/pay" resolved against "/sandbox/checkout/ID" replaces the
  // last segment and gives "/sandbox/checkout/ID/pay".
  EXPECT_THAT(page->body, HasSubstr("action=\"" + id + "/pay\""));
  EXPECT_THAT(page->body, HasSubstr("action=\"" + id + "/cancel\""));

  Reply status = client_.post("/api/deposit/status", Json(JsonObject{{"session_id", Json(id)}}));
  EXPECT_EQ(status.get("status"), Json("pending"));
  // Before payment the status reply has no "txid" key at all, so find() returns null rather than a
  // null value.
  EXPECT_EQ(status.body.find("txid"), nullptr);

  // Paying twice mints once.
  Reply paid = client_.post_raw("/sandbox/checkout/" + id + "/pay", "");
  ASSERT_EQ(paid.status, 200) << paid.raw;
  EXPECT_EQ(paid.get("status"), Json("paid"));
  // A second pay on the same session answers 200 with the first txid instead of queueing another
  // mint.
  Reply again = client_.post_raw("/sandbox/checkout/" + id + "/pay", "");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.get("txid"), paid.get("txid"));

  // Paid but not yet sealed: the mint shows under "pending" while the balance is still 0.0.
  Json pending_state = state(alice_);
  ASSERT_EQ(pending_state.find("pending")->as_array().size(), 1u);
  EXPECT_EQ(*pending_state.find("balance"), Json(0.0));
  EXPECT_EQ(*pending_state.find("pending")->as_array()[0].find("txid"), paid.get("txid"));

  // Sealing moves the mint into block 1; the mint is not sent by alice, so her next_nonce stays 0.
  EXPECT_EQ(server_.produce(), 1u);
  Json s = state(alice_);
  EXPECT_EQ(*s.find("ok"), Json(true));
  EXPECT_EQ(*s.find("address"), Json(alice_.address()));
  EXPECT_EQ(*s.find("symbol"), Json("VRN"));
  EXPECT_EQ(*s.find("balance"), Json(12.5));
  EXPECT_EQ(*s.find("next_nonce"), Json(0));
  EXPECT_EQ(*s.find("circulating"), Json(12.5));
  EXPECT_EQ(*s.find("height"), Json(1));
  EXPECT_TRUE(s.find("pending")->as_array().empty());
  const JsonArray& history = s.find("history")->as_array();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(*history[0].find("kind"), Json("mint"));
  EXPECT_EQ(*history[0].find("block"), Json(1));
  EXPECT_EQ(*history[0].find("txid"), paid.get("txid"));

  // A paid session stays paid: cancelling is refused.
  Reply cancel = client_.post("/api/deposit/cancel", Json(JsonObject{{"session_id", Json(id)}}));
  // Once paid, a session cannot be cancelled; the status below still reports "paid" and keeps the
  // same txid.
  EXPECT_EQ(cancel.status, 400);
  EXPECT_EQ(cancel.get("ok"), Json(false));
  status = client_.post("/api/deposit/status", Json(JsonObject{{"session_id", Json(id)}}));
  EXPECT_EQ(status.get("status"), Json("paid"));
  EXPECT_EQ(status.get("txid"), paid.get("txid"));
}

TEST_F(HttpApiTest, CancelledDepositIsNeverMinted) {
  Reply start = client_.post(
      "/api/deposit/start",
      Json(JsonObject{
          {"address", Json(alice_.address())}, {"amount", Json(3)}, {"method", Json("")}}));
  ASSERT_EQ(start.status, 200);
  // An integer amount is echoed back as the integer 3, not as 3.0.
  EXPECT_EQ(start.get("amount"), Json(3));  // the integer stays an integer
  const std::string id(start.get("session_id").as_string());
  Reply cancel = client_.post_raw("/sandbox/checkout/" + id + "/cancel", "");
  EXPECT_EQ(cancel.get("status"), Json("cancelled"));
  Reply pay = client_.post_raw("/sandbox/checkout/" + id + "/pay", "");
  // Paying a cancelled session is refused, and produce() then seals nothing.
  EXPECT_EQ(pay.status, 400);
  EXPECT_EQ(pay.get("ok"), Json(false));
  EXPECT_EQ(server_.produce(), 0u);
  // Cancelling again answers the same session.
  Reply again = client_.post("/api/deposit/cancel", Json(JsonObject{{"session_id", Json(id)}}));
  // Cancelling a cancelled session is not an error; it returns the session as it stands.
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.get("status"), Json("cancelled"));
}

TEST_F(HttpApiTest, BrowserFormGetsThePageBack) {
  Reply start = client_.post(
      "/api/deposit/start",
      Json(JsonObject{
          {"address", Json(alice_.address())}, {"amount", Json(1.0)}, {"method", Json("")}}));
  const std::string id(start.get("session_id").as_string());
  // An Accept header that asks for HTML makes the pay route answer with the checkout page instead
  // of JSON.
  httplib::Headers html{{"Accept", "text/html,application/xhtml+xml"}};
  httplib::Result r = client_.raw().Post("/sandbox/checkout/" + id + "/pay", html, "",
                                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_THAT(r->body, HasSubstr("<strong>paid</strong>"));
  // The page now shows the paid status and no longer carries a pay form action.
  EXPECT_THAT(r->body, Not(HasSubstr("/pay\"")));
}

TEST_F(HttpApiTest, DepositStartRefusals) {
  const Json addr(alice_.address());
  struct Case {
    const char* name;
    std::string body;
    const char* error;
  };
  // A JSON fragment for alice's valid address, spliced into each case so that only the field under
  // test is wrong.
  const std::string a = "\"address\":\"" + alice_.address() + "\"";
  // The expected messages show that a missing or short address is checked first. A string "5" is
  // not coerced to a number. The NaN and Infinity tokens get past parsing and are refused by the
  // amount rule. 1e13 passes the positive check but exceeds the cap of 1000000000000.
  const std::vector<Case> cases = {
      {"no address", R"({"amount":1.0,"method":""})", "address must be 64 hex characters"},
      {"short address", R"({"address":"abc","amount":1.0,"method":""})",
       "address must be 64 hex characters"},
      {"zero", "{" + a + R"(,"amount":0.0,"method":""})",
       "amount must be a finite number greater than zero"},
      {"negative", "{" + a + R"(,"amount":-1,"method":""})",
       "amount must be a finite number greater than zero"},
      {"text amount", "{" + a + R"(,"amount":"5","method":""})",
       "amount must be a finite number greater than zero"},
      {"NaN", "{" + a + R"(,"amount":NaN,"method":""})",
       "amount must be a finite number greater than zero"},
      {"infinite", "{" + a + R"(,"amount":Infinity,"method":""})",
       "amount must be a finite number greater than zero"},
      {"huge", "{" + a + R"(,"amount":1e13,"method":""})", "amount must not exceed 1000000000000"},
      {"method kind", "{" + a + R"(,"amount":1.0,"method":5})", "method must be text"},
      {"unknown method", "{" + a + R"(,"amount":1.0,"method":"card"})", "unknown payment method"},
  };
  for (const Case& c : cases) {
    // post_raw sends each body byte for byte, which a Json value could not express for the NaN and
    // Infinity cases.
    Reply r = client_.post_raw("/api/deposit/start", c.body);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.get("ok"), Json(false)) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

TEST_F(HttpApiTest, UnknownAndMalformedSessions) {
  struct Case {
    Json session_id;
    int status;
  };
  // A missing (null) or non-string id is a bad request (400). A string that names no session,
  // including an empty one or one shaped like a path, is not found (404).
  const std::vector<Case> cases = {
      {Json(), 400},
      {Json(7), 400},
      {Json(""), 404},
      {Json("0123456789abcdef0123456789abcdef"), 404},
      {Json("../../etc/passwd"), 404},
  };
  for (const char* path : {"/api/deposit/status", "/api/deposit/cancel"}) {
    for (const Case& c : cases) {
      Reply r = client_.post(path, Json(JsonObject{{"session_id", c.session_id}}));
      EXPECT_EQ(r.status, c.status) << path << " " << chain::write_json(c.session_id);
      EXPECT_EQ(r.get("ok"), Json(false));
      EXPECT_TRUE(r.get("error").is_string());
    }
  }
  // A well-formed but unknown id on the checkout page is also 404.
  EXPECT_EQ(client_.get("/sandbox/checkout/0123456789abcdef0123456789abcdef").status, 404);
}

TEST_F(HttpApiTest, TransferRefusalsCarryTheLedgerMessages) {
  ASSERT_NO_FATAL_FAILURE(fund(alice_, Json(10.0)));
  const Json bob(bob_.address());
  chain::Wallet mallory;
  // signed_tx takes sender wallet, recipient, amount, nonce and an optional kind. Clearing the
  // signature afterwards gives the "unsigned" case.
  Json unsigned_tx = signed_tx(alice_, bob, Json(1.0), Json(0));
  unsigned_tx.as_object().set("signature", Json());
  Json forged = signed_tx(mallory, bob, Json(1.0), Json(0));
  // Signed by a different wallet and then relabelled as alice's, so the signature no longer
  // matches the sender.
  forged.as_object().set("sender", Json(alice_.address()));
  struct Case {
    const char* name;
    Json tx;
    const char* error;
  };
  // The "overspend and bad nonce" case expects the balance message, so balance is checked before
  // nonce: 11.0 exceeds the 10.0 funded whatever the nonce.
  const std::vector<Case> cases = {
      {"mint", signed_tx(alice_, bob, Json(1.0), Json(0), "mint"),
       "only transfers may be submitted by clients"},
      {"burn", signed_burn(alice_, Json(1.0), Json(0)),
       "only transfers may be submitted by clients"},
      {"system recipient", signed_tx(alice_, Json("MINT"), Json(1.0), Json(0)),
       "clients cannot use system addresses"},
      {"zero", signed_tx(alice_, bob, Json(0.0), Json(0)), "amount must be positive"},
      {"negative", signed_tx(alice_, bob, Json(-2), Json(0)), "amount must be positive"},
      {"unsigned", unsigned_tx, "bad or missing signature"},
      {"forged", forged, "bad or missing signature"},
      {"overspend", signed_tx(alice_, bob, Json(10.5), Json(0)), "insufficient balance"},
      {"overspend and bad nonce", signed_tx(alice_, bob, Json(11.0), Json(4)),
       "insufficient balance"},
      {"nonce", signed_tx(alice_, bob, Json(1.0), Json(1)), "wrong nonce (expected 0)"},
  };
  for (const Case& c : cases) {
    Reply r = client_.post("/tx", c.tx);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.get("ok"), Json(false)) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  // Nothing of that was admitted.
  EXPECT_TRUE(state(alice_).find("pending")->as_array().empty());
}

TEST_F(HttpApiTest, BurnRefusalsCarryTheLedgerMessages) {
  ASSERT_NO_FATAL_FAILURE(fund(alice_, Json(5.0)));
  chain::Wallet mallory;
  Json forged = signed_burn(mallory, Json(1.0), Json(0));
  forged.as_object().set("sender", Json(alice_.address()));
  struct Case {
    const char* name;
    Json tx;
    const char* error;
  };
  // "wrong recipient" is signed with kind "burn" but names bob, and is still refused as "not a
  // burn". The overspend asks for 6.0 against the 5.0 funded.
  const std::vector<Case> cases = {
      {"transfer", signed_tx(alice_, Json(bob_.address()), Json(1.0), Json(0)), "not a burn"},
      {"wrong recipient", signed_tx(alice_, Json(bob_.address()), Json(1.0), Json(0), "burn"),
       "not a burn"},
      {"zero", signed_burn(alice_, Json(0), Json(0)), "burn must be positive"},
      {"forged", forged, "burn not signed by holder"},
      {"overspend", signed_burn(alice_, Json(6.0), Json(0)), "not enough coins to redeem"},
      {"nonce", signed_burn(alice_, Json(1.0), Json(3)), "wrong nonce (expected 0)"},
  };
  for (const Case& c : cases) {
    // Withdrawals wrap the burn transaction under "tx" beside a payment method.
    Reply r = client_.post("/api/withdraw", Json(JsonObject{{"tx", c.tx}, {"method", Json("")}}));
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.get("ok"), Json(false)) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

TEST_F(HttpApiTest, NonceFlowAcrossTransfersBurnsAndBlocks) {
  ASSERT_NO_FATAL_FAILURE(fund(alice_, Json(10.0)));
  // Captures by reference and checks that the reply echoes alice's address before returning the
  // nonce.
  auto nonce = [&] {
    Reply r = client_.get("/next-nonce/" + alice_.address());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.get("address"), Json(alice_.address()));
    return r.get("nonce");
  };
  EXPECT_EQ(nonce(), Json(0));

  // The nonce is read from the server at submission time, so this transfer uses 0; once accepted,
  // the next nonce becomes 1.
  Reply first = client_.post("/tx", signed_tx(alice_, Json(bob_.address()), Json(6.0), nonce()));
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.get("ok"), Json(true));
  EXPECT_EQ(first.get("txid").as_string().size(), 64u);
  EXPECT_EQ(nonce(), Json(1));
  // The pending transfer counts against the balance left.
  Reply over = client_.post("/tx", signed_tx(alice_, Json(bob_.address()), Json(5.0), Json(1)));
  EXPECT_EQ(over.error(), "insufficient balance");
  // The same transfer again: its nonce is used up.
  Reply replay = client_.post("/tx", signed_tx(alice_, Json(bob_.address()), Json(6.0), Json(0)));
  // Replaying the 6.0 transfer also exceeds the 4.0 left, and the balance check answers before the
  // nonce check.
  EXPECT_EQ(replay.error(), "insufficient balance");
  Reply small_replay =
      client_.post("/tx", signed_tx(alice_, Json(bob_.address()), Json(1.0), Json(0)));
  // 1.0 fits within the 4.0 left, so this replay reaches the nonce check, which expects 1.
  EXPECT_EQ(small_replay.error(), "wrong nonce (expected 1)");

  Reply burn = client_.post(
      "/api/withdraw",
      Json(JsonObject{{"tx", signed_burn(alice_, Json(1.5), Json(1))}, {"method", Json("bank")}}));
  ASSERT_EQ(burn.status, 200) << burn.raw;
  EXPECT_EQ(burn.get("status"), Json("queued"));
  EXPECT_EQ(nonce(), Json(2));

  Json pending = *state(alice_).find("pending");
  // Pending entries are listed in the order they were admitted: the transfer, then the burn.
  ASSERT_EQ(pending.as_array().size(), 2u);
  EXPECT_EQ(*pending.as_array()[0].find("txid"), first.get("txid"));
  EXPECT_EQ(*pending.as_array()[1].find("txid"), burn.get("txid"));
  // Bob sees the incoming transfer as pending too, but cannot spend it yet.
  EXPECT_EQ(state(bob_).find("pending")->as_array().size(), 1u);
  // Bob's incoming 6.0 is only pending, so his spendable balance is still zero.
  Reply early = client_.post("/tx", signed_tx(bob_, Json(alice_.address()), Json(1.0), Json(0)));
  EXPECT_EQ(early.error(), "insufficient balance");

  // Both pending transactions are sealed together. Alice keeps 10 - 6 - 1.5 = 2.5. Circulating
  // drops by the burned 1.5 to 8.5. Her history holds mint, transfer and burn.
  EXPECT_EQ(server_.produce(), 2u);
  EXPECT_EQ(nonce(), Json(2));
  Json s = state(alice_);
  EXPECT_EQ(*s.find("balance"), Json(2.5));
  EXPECT_EQ(*s.find("circulating"), Json(8.5));
  EXPECT_EQ(s.find("history")->as_array().size(), 3u);
  // After sealing, bob's 6.0 can be spent with his first nonce, 0.
  Reply spend = client_.post("/tx", signed_tx(bob_, Json(alice_.address()), Json(6.0), Json(0)));
  EXPECT_EQ(spend.status, 200) << spend.raw;
}

TEST_F(HttpApiTest, MalformedRequests) {
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    const char* error_prefix;
  };
  // Each transaction is valid except for one field, the erased sender or the NaN timestamp, so
  // parsing succeeds and the transaction check refuses it.
  Json no_sender = signed_tx(alice_, Json(bob_.address()), Json(1.0), Json(0));
  no_sender.as_object().erase("sender");
  Json nan_time = signed_tx(alice_, Json(bob_.address()), Json(1.0), Json(0));
  nan_time.as_object().set("timestamp", Json(std::nan("")));
  // One hundred nested arrays are refused as invalid JSON, like truncated or empty bodies. A
  // form-encoded body gets the same refusal on the deposit route.
  const std::vector<Case> cases = {
      {"not JSON", "/tx", "{\"sender\":", "request body is not valid JSON"},
      {"empty", "/tx", "", "request body is not valid JSON"},
      {"array", "/tx", "[1,2]", "request body must be a JSON object"},
      {"deep", "/tx", std::string(100, '[') + std::string(100, ']'),
       "request body is not valid JSON"},
      {"missing sender", "/tx", chain::write_json(no_sender), "malformed transaction"},
      {"NaN timestamp", "/tx", chain::write_json(nan_time), "malformed transaction"},
      {"tx not an object", "/api/withdraw", R"({"tx":"burn","method":""})",
       "tx must be a transaction object"},
      {"no tx", "/api/withdraw", R"({"method":""})", "tx must be a transaction object"},
      {"deposit not JSON", "/api/deposit/start", "address=1", "request body is not valid JSON"},
  };
  for (const Case& c : cases) {
    Reply r = client_.post_raw(c.path, c.body);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.get("ok"), Json(false)) << c.name;
    // Prefix match, because these messages may carry detail after the fixed text.
    EXPECT_THAT(r.error(), StartsWith(c.error_prefix)) << c.name;
  }
}

// Bodies whose framing breaks the limits are refused from their headers
// alone, before any of the body is read. Each request is sent whole at once,
// so the answer arrives before the connection closes.
TEST_F(HttpApiTest, BodyFramingIsJudgedBeforeReading) {
  struct Case {
    const char* name;
    std::string headers;
    const char* error;
  };
  // Lengths too large for a 64-bit integer, such as the 20-digit case, are still reported as too
  // large rather than malformed. A negative length and two conflicting lengths are malformed.
  // Chunked bodies are refused outright.
  const std::vector<Case> cases = {
      {"over 64 KiB", "Content-Length: 65537\r\n", "request body larger than 65536 bytes"},
      {"10 GiB", "Content-Length: 10737418240\r\n", "request body larger than 65536 bytes"},
      {"20 digits", "Content-Length: 99999999999999999999\r\n",
       "request body larger than 65536 bytes"},
      {"negative", "Content-Length: -1\r\n", "malformed Content-Length"},
      {"two lengths", "Content-Length: 2\r\nContent-Length: 3\r\n", "malformed Content-Length"},
      {"chunked", "Transfer-Encoding: chunked\r\n",
       "request bodies must be sent with a Content-Length"},
  };
  for (const Case& c : cases) {
    // Only headers are sent, with no body, so any answer shows the server judged the request
    // before reading.
    Reply r = raw_exchange(server_.port(),
                           "POST /tx HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers + "\r\n");
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.get("ok"), Json(false)) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  // Exactly 64 KiB is read and judged as JSON.
  Reply at_limit = client_.post_raw("/tx", std::string(64 * 1024, ' '));
  EXPECT_EQ(at_limit.status, 400);
  EXPECT_THAT(at_limit.error(), StartsWith("request body is not valid JSON"));
  // The server goes on serving.
  EXPECT_EQ(client_.get("/info").status, 200);
}

TEST_F(HttpApiTest, UnknownPathsAnd404AsJson) {
  // An empty address segment, an extra path segment and a checkout id of the wrong form all fall
  // through to a JSON 404.
  for (const char* path :
       {"/", "/nope", "/api/state/", "/api/state/a/b", "/next-nonce/", "/sandbox/checkout/xyz"}) {
    Reply r = client_.get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.get("ok"), Json(false)) << path;
  }
  // /info answers only GET; a POST to it is a JSON 404, not a method error.
  Reply r = client_.post_raw("/info", "{}");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.get("ok"), Json(false));
}

TEST_F(HttpApiTest, SystemAddressesHaveState) {
  ASSERT_NO_FATAL_FAILURE(fund(alice_, Json(2.0)));
  // The system address used as mint source has a state of its own; after one funding its history
  // holds one entry.
  Reply r = client_.get("/api/state/MINT");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.get("history").as_array().size(), 1u);
  // A path that matches the state route but has a non-hex address is a bad request (400), not a
  // 404.
  EXPECT_EQ(client_.get("/api/state/not%20hex").status, 400);
}

TEST_F(HttpApiTest, HealthReportsTheSandbox) {
  Reply r = client_.get("/api/stripe/health");
  ASSERT_EQ(r.status, 200);
  // The whole body is compared, so any extra field in the health reply fails this test.
  EXPECT_EQ(r.body,
            Json(JsonObject{
                {"ok", Json(true)}, {"provider", Json("sandbox")}, {"mode", Json("sandbox")}}));
}

TEST(HttpApiNoProviderTest, DepositsAreDisabled) {
  TempDir dir;
  // Without the sandbox provider the server reports deposits as disabled, refuses to start a
  // session and has no checkout pages.
  InProcessServer server(dir.sub("data"), /*sandbox=*/false);
  Client client(server.port());
  Reply health = client.get("/api/stripe/health");
  EXPECT_EQ(
      health.body,
      Json(JsonObject{{"ok", Json(true)}, {"provider", Json("none")}, {"mode", Json("disabled")}}));
  chain::Wallet w;
  Reply start = client.post("/api/deposit/start", Json(JsonObject{{"address", Json(w.address())},
                                                                  {"amount", Json(1.0)},
                                                                  {"method", Json("")}}));
  EXPECT_EQ(start.status, 400);
  EXPECT_EQ(start.error(), "deposits are not available on this server");
  EXPECT_EQ(client.get("/sandbox/checkout/0123456789abcdef0123456789abcdef").status, 404);
}

TEST(HttpApiHostHeaderTest, CheckoutUrlFollowsAWellFormedHost) {
  TempDir dir;
  InProcessServer server(dir.sub("data"));
  chain::Wallet w;
  const std::string body = chain::write_json(Json(
      JsonObject{{"address", Json(w.address())}, {"amount", Json(1.0)}, {"method", Json("")}}));
  struct Case {
    std::string host;
    std::string expected_prefix;
  };
  // The prefix used when the Host header is rejected: the address and port the server actually
  // listens on.
  const std::string fallback = "http://127.0.0.1:" + std::to_string(server.port());
  // A host:port, including a bracketed IPv6 address, is echoed into the URL. A host carrying a
  // path or markup, or bare colons outside brackets, is ignored in favour of the fallback.
  const std::vector<Case> cases = {
      {"localhost:9999", "http://localhost:9999/sandbox/checkout/"},
      {"[::1]:80", "http://[::1]:80/sandbox/checkout/"},
      {"evil.example/<script>", fallback + "/sandbox/checkout/"},
      {"a:b:c", fallback + "/sandbox/checkout/"},
  };
  for (const Case& c : cases) {
    // A fresh raw httplib client per case, so that the Host header sent is exactly the case's
    // value; to_reply then parses its answer like the helper client's replies.
    httplib::Client cli("127.0.0.1", server.port());
    httplib::Headers headers{{"Host", c.host}};
    httplib::Result r = cli.Post("/api/deposit/start", headers, body, "application/json");
    ASSERT_TRUE(r);
    Reply reply = to_reply(r);
    EXPECT_THAT(reply.get("checkout_url").as_string(), StartsWith(c.expected_prefix)) << c.host;
  }
}

}  // namespace
}  // namespace server_test
