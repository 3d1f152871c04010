// The page's calling convention: names, argument counts and kinds, and
// failures inside an operation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "api.h"
#include "chain/json_writer.h"
#include "chain/wallet.h"
#include "dispatch.h"
#include "operations.h"

namespace wallet {
namespace {

using chain::Json;
using chain::JsonObject;

// The fixed private key the shared wallet is built from. The last tests check that its hex never
// appears in any answer.
constexpr const char* kKeyHex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

// An empty server address: every server operation answers as for an
// unreachable server without touching the network.
const Api& api() {
  // A function-local static, built once and shared by every test here.
  static const Api a(chain::Wallet::from_private_hex(kKeyHex), Json(""));
  return a;
}

// A failed call maps to empty text, so answers compare as plain strings.
std::string answer_of(const BridgeResult& r) { return r.ok ? chain::write_json(r.answer) : ""; }

struct Case {
  const char* name;
  const char* args;
  bool ok;
  const char* answer;  // when ok and not null: the exact answer
};

TEST(Dispatch, AppliesTheArgumentRules) {
  const std::string address =
      R"({"address":"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a","server":""})";
  // The rows show the rules. A second argument always fails. address, state, health and version
  // ignore their argument. send and withdraw need one and read null, 0, empty text and an empty
  // array as {}, but refuse other non-objects. qr and open_url refuse a non-object.
  const Case cases[] = {
      // address, state, health, version: argument optional and ignored.
      {"address", "[]", true, address.c_str()},
      {"address", "[null]", true, address.c_str()},
      {"address", R"(["text"])", true, address.c_str()},
      {"address", "[[1,2]]", true, address.c_str()},
      {"address", "[1,2]", false, nullptr},
      {"state", R"(["a text"])", true, R"({"ok":false,"offline":true})"},
      {"state", "[]", true, R"({"ok":false,"offline":true})"},
      {"state", "[{},{}]", false, nullptr},
      {"health", "[42]", true, R"({"ok":false,"error":"server unreachable"})"},
      {"version", "[true]", true, nullptr},
      // send: required; null and other empty values read as {}.
      {"send", "[]", false, nullptr},
      {"send", "[null]", true, R"({"ok":false,"error":"invalid amount"})"},
      {"send", "[0]", true, R"({"ok":false,"error":"invalid amount"})"},
      {"send", R"([""])", true, R"({"ok":false,"error":"invalid amount"})"},
      {"send", "[[]]", true, R"({"ok":false,"error":"invalid amount"})"},
      {"send", R"(["text"])", false, nullptr},
      {"send", "[[1]]", false, nullptr},
      {"send", "[1]", false, nullptr},
      {"send", "[true]", false, nullptr},
      {"send", R"([{"to":"x","amount":1},{}])", false, nullptr},
      {"send", R"([{"to":"x","amount":1}])", true, R"({"ok":false,"error":"server unreachable"})"},
      {"deposit_start", "[]", false, nullptr},
      {"deposit_status", "[]", false, nullptr},
      {"deposit_cancel", R"(["sess"])", false, nullptr},
      {"withdraw", "[]", false, nullptr},
      {"withdraw", "[{}]", true, R"({"ok":false,"error":"invalid amount"})"},
      // qr: optional, an object when non-empty.
      {"qr", "[]", true, nullptr},
      {"qr", R"(["data"])", false, nullptr},
      // open_url: required; the failures below never reach the browser.
      {"open_url", "[]", false, nullptr},
      {"open_url", R"(["https://example.org"])", false, nullptr},
      {"open_url", R"([{"url":"https://example.org"},{}])", false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + k.args);
    BridgeResult r = dispatch(api(), k.name, k.args);
    EXPECT_EQ(r.ok, k.ok) << r.error;
    if (k.ok && k.answer != nullptr) {
      EXPECT_EQ(answer_of(r), k.answer);
    }
    // Every failure must carry a message for the page.
    if (!k.ok) {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

// kOperations lists eleven names and lookup is exact. Internal member names, script prototype
// names, case and whitespace variants and call syntax all answer unknown operation.
TEST(Dispatch, ReachesTheElevenOperationsAndNothingElse) {
  EXPECT_EQ(kOperations.size(), 11u);
  for (const char* name : {"", "wallet", "server", "client", "_get", "_post", "next_nonce",
                           "private_hex", "sign", "constructor", "__proto__", "toString", "Address",
                           "address ", " address", "address\n", "qr()"}) {
    SCOPED_TRACE(name);
    BridgeResult r = dispatch(api(), name, "[]");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "unknown operation");
  }
  // A name with a trailing NUL byte must not be cut at the NUL and so match address.
  BridgeResult nul = dispatch(api(), std::string_view("address\0", 8), "[]");
  EXPECT_FALSE(nul.ok);
}

TEST(Dispatch, RefusesArgumentsThatAreNotAJsonArray) {
  // Empty text, non-arrays, broken or trailing JSON, NaN and invalid UTF-8 all fail.
  for (const char* args :
       {"", "null", "{}", R"("x")", "[", "[1,]", "[] []", "1", "[NaN,", "\xff", "[\"\xc3\x28\"]"}) {
    SCOPED_TRACE(args);
    BridgeResult r = dispatch(api(), "address", args);
    EXPECT_FALSE(r.ok);
  }
  // Deep nesting is refused rather than followed.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(dispatch(api(), "address", deep).ok);
}

// An exception inside send becomes a failed result whose message begins with the operation's name.
// The dispatcher then answers the next call as usual.
TEST(Dispatch, AFailureInsideTheOperationFailsOnlyThatCall) {
  // A non-text recipient is a failure the operation does not handle.
  BridgeResult r = dispatch(api(), "send", R"([{"to": 5, "amount": 1}])");
  EXPECT_FALSE(r.ok);
  EXPECT_THAT(r.error, testing::StartsWith("send failed"));
  EXPECT_TRUE(dispatch(api(), "address", "[]").ok);
}

// Every operation but open_url is called with a null argument. The answers of failed calls are
// checked as well.
TEST(Dispatch, NoAnswerHoldsThePrivateKey) {
  for (const Operation& op : kOperations) {
    if (op.name == "open_url") continue;  // would start a browser
    BridgeResult r = dispatch(api(), op.name, "[null]");
    EXPECT_THAT(chain::write_json(r.answer), testing::Not(testing::HasSubstr(kKeyHex))) << op.name;
  }
}

// Random arguments never break the dispatcher, whatever the operation.
TEST(Dispatch, SurvivesRandomArguments) {
  // The fixed seed makes the 3000 argument strings the same on every run. Each is an open bracket
  // followed by 0 to 11 random tokens, closed half the time.
  std::mt19937 rng(12345);
  const char* pieces[] = {"[",     "]",        "{",          "}",    ",",           ":",
                          "\"a\"", "\"to\"",   "\"amount\"", "1",    "-0",          "1e999",
                          "NaN",   "Infinity", "null",       "true", "\"\\ud800\"", "\"memo\"",
                          "0.1",   "\"data\"", " "};
  for (int i = 0; i < 3000; ++i) {
    std::string args = "[";
    int n = static_cast<int>(rng() % 12);
    for (int j = 0; j < n; ++j) args += pieces[rng() % std::size(pieces)];
    if (rng() % 2) args += "]";
    const Operation& op = kOperations[rng() % kOperations.size()];
    // Rounds that draw open_url are skipped, not redrawn, so no browser starts.
    if (op.name == "open_url") continue;
    BridgeResult r = dispatch(api(), op.name, args);
    if (!r.ok) {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

}  // namespace
}  // namespace wallet
