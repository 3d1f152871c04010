// Tests of the transaction record: the exact payload bytes, the dictionary
// round trip with every kind of value, from_dict's defaults and refusals,
// and signing.
#include "chain/transaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/json.h"
#include "chain/wallet.h"

namespace chain {
namespace {

// Same sender and recipient as the ledger tool test's worked example.
const std::string kSender = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kRecipient = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// The worked transaction. Its payload is 251 bytes, and its hash is also what `ledger_tool txid`
// must print.
Transaction example() {
  return Transaction(Json(kSender), Json(kRecipient), Json(12.5), Json(3), Json(1734180000.25),
                     Json("transfer"), Json("rent"));
}

// A fixed private key, so every call gives the same wallet.
Wallet test_wallet() { return Wallet::from_private_hex(std::string(64, '7')); }

TEST(TransactionTest, WorkedExamplePayloadByteForByte) {
  // Keys sorted, ", " and ": " separators, 12.5 and the timestamp's fraction written as given.
  // signature and txid are not part of it.
  const std::string expected =
      "{\"amount\": 12.5, \"kind\": \"transfer\", \"memo\": \"rent\", \"nonce\": 3, "
      "\"recipient\": \"" +
      kRecipient + "\", \"sender\": \"" + kSender + "\", \"timestamp\": 1734180000.25}";
  const Transaction tx = example();
  EXPECT_EQ(tx.payload(), expected);
  EXPECT_EQ(tx.payload().size(), 251u);
  // Digest of those 251 bytes, computed independently.
  EXPECT_EQ(tx.hash(), "ff3ea768bc7f198e6d9b42d50ac14b9d2d3c7eceb7b11b92bf93fae2e54d6544");

  Transaction whole = example();
  whole.amount = Json(12);
  // The integer 12 is written without a decimal point.
  EXPECT_THAT(whole.payload(), testing::StartsWith("{\"amount\": 12, "));
  EXPECT_NE(whole.hash(), tx.hash());
  const Wallet w = test_wallet();
  // Different payloads give different signatures, so the amount is covered by signing.
  EXPECT_NE(w.sign(whole.payload()), w.sign(tx.payload()));
}

// Values of every kind, including ones the system never puts there itself.
std::vector<Transaction> odd_transactions() {
  // Members out of key order plus null, negative zero and a boolean, to test sorting and kinds
  // inside nested values.
  JsonObject nested{{"z", Json(1)}, {"a", Json(JsonArray{Json(), Json(-0.0), Json(true)})}};
  // Covers a BURN recipient, a MINT sender, a floating 5.0, null nonce and kind, a memo with
  // non-ASCII bytes, a quote, a newline, a slash and DEL, and non-text parties with NaN, int64
  // minimum and negative infinity.
  std::vector<Transaction> txs = {
      example(),
      Transaction(Json(kSender), Json(BURN), Json(5), Json(0), Json(0), Json("burn"),
                  Json("withdraw")),
      Transaction(Json(MINT), Json(kRecipient), Json(5.0), Json(), Json(1e300), Json(),
                  Json("\xc3\xa9\xe2\x82\xac \"q\"\n/\x7f")),
      Transaction(Json(nested), Json(JsonArray{}), Json(std::nan("")),
                  Json(std::numeric_limits<int64_t>::min()),
                  Json(-std::numeric_limits<double>::infinity()), Json(false), Json(0.1), Json(42)),
  };
  // Signed, so the round trip also carries a text signature.
  Transaction signed_tx = example();
  signed_tx.sign_with(test_wallet());
  txs.push_back(signed_tx);
  return txs;
}

TEST(TransactionTest, PayloadIsCanonicalFormOfSevenMembers) {
  for (const Transaction& tx : odd_transactions()) {
    const JsonObject seven{
        {"sender", tx.sender}, {"recipient", tx.recipient}, {"amount", tx.amount},
        {"nonce", tx.nonce},   {"timestamp", tx.timestamp}, {"kind", tx.kind},
        {"memo", tx.memo}};
    // The payload equals the canonical form of the seven members whatever their insertion order
    // here.
    EXPECT_EQ(tx.payload(), canonical_json(Json(seven)));
  }
}

TEST(TransactionTest, DictionaryRoundTripKeepsValuesKindsAndTxid) {
  for (const Transaction& tx : odd_transactions()) {
    const Json d = tx.to_dict();
    const Json again = Transaction::from_dict(d).to_dict();
    // identical compares kinds too, so 5.0 must come back floating, 5 integer, and nulls null.
    EXPECT_TRUE(identical(d, again)) << canonical_json(d) << "\n" << canonical_json(again);
    EXPECT_EQ(*again.find("txid"), Json(tx.hash()));
  }
}

TEST(TransactionTest, ToDictOrderAndUnsignedSignature) {
  const Json d = example().to_dict();
  std::vector<std::string> keys;
  for (const auto& [key, value] : d.as_object()) keys.emplace_back(key);
  // to_dict keeps field order, unlike the sorted payload, and always ends with signature then
  // txid.
  EXPECT_THAT(keys, testing::ElementsAre("sender", "recipient", "amount", "nonce", "timestamp",
                                         "kind", "memo", "signature", "txid"));
  EXPECT_TRUE(d.find("signature")->is_null());
}

// Only absent keys get defaults: nonce 0, kind "transfer", memo "" and no signature. The timestamp
// comes from the dictionary.
TEST(TransactionTest, FromDictDefaultsOnlyMissingKeys) {
  const JsonObject minimal{{"sender", Json(kSender)},
                           {"recipient", Json(kRecipient)},
                           {"amount", Json(1.0)},
                           {"timestamp", Json(2.5)}};
  const Transaction tx = Transaction::from_dict(Json(minimal));
  EXPECT_TRUE(identical(tx.nonce, Json(0)));
  EXPECT_TRUE(identical(tx.kind, Json("transfer")));
  EXPECT_TRUE(identical(tx.memo, Json("")));
  EXPECT_FALSE(tx.signature.has_value());
  EXPECT_TRUE(identical(tx.timestamp, Json(2.5)));  // never the wall clock
  EXPECT_TRUE(tx.to_dict().find("signature")->is_null());

  // Present nulls are kept, except that a null signature means absent.
  JsonObject nulls = minimal;
  for (const char* key : {"nonce", "kind", "memo", "signature"}) nulls.set(key, Json());
  const Transaction kept = Transaction::from_dict(Json(nulls));
  EXPECT_TRUE(kept.nonce.is_null());
  EXPECT_TRUE(kept.kind.is_null());
  EXPECT_TRUE(kept.memo.is_null());
  EXPECT_FALSE(kept.signature.has_value());
  // The kept nulls appear in sorted key order inside the payload.
  EXPECT_THAT(kept.payload(),
              testing::HasSubstr("\"kind\": null, \"memo\": null, \"nonce\": null"));
}

TEST(TransactionTest, FromDictIgnoresStatedTxid) {
  Json d = example().to_dict();
  d.as_object().set("txid", Json(std::string(64, '0')));
  d.as_object().set("extra", Json("ignored"));
  // The stated txid and the unknown key are both ignored, and the hash is recomputed from the
  // seven members.
  EXPECT_EQ(Transaction::from_dict(d).hash(), example().hash());
}

TEST(TransactionTest, FromDictNamesFirstMissingRequiredKey) {
  struct Case {
    std::vector<const char*> removed;
    const char* named;
  };
  // Required keys are checked in the order sender, recipient, amount, timestamp. So removing
  // timestamp, amount, recipient and sender still names sender.
  const std::vector<Case> cases = {
      {{"sender"}, "sender"},
      {{"recipient", "timestamp"}, "recipient"},
      {{"amount", "timestamp"}, "amount"},
      {{"timestamp", "nonce", "kind", "memo"}, "timestamp"},
      {{"timestamp", "amount", "recipient", "sender"}, "sender"},
  };
  for (const Case& c : cases) {
    Json d = example().to_dict();
    for (const char* key : c.removed) d.as_object().erase(key);
    try {
      Transaction::from_dict(d);
      ADD_FAILURE() << c.named << ": no MalformedDataError";
    } catch (const MalformedDataError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("transaction dictionary lacks \"") + c.named + "\"");
    }
  }
  // Null, an array and text are refused alike, before any key is looked up.
  for (const Json& not_object : {Json(), Json(JsonArray{example().to_dict()}), Json("tx")}) {
    EXPECT_THROW(Transaction::from_dict(not_object), MalformedDataError);
  }
}

TEST(TransactionTest, SigningKeepsIdAndCoversPayload) {
  const Wallet w = test_wallet();
  Transaction tx = example();
  const std::string id = tx.hash();
  tx.sign_with(w);
  ASSERT_TRUE(tx.signature.has_value() && tx.signature->is_string());
  // Signing leaves the id unchanged, so the hash excludes the signature.
  EXPECT_EQ(tx.hash(), id);
  EXPECT_TRUE(Wallet::verify(w.address(), tx.payload(), tx.signature->as_string()));
  EXPECT_EQ(tx.to_dict().find("signature")->as_string(), tx.signature->as_string());

  // Editing a member changes the id and invalidates the old signature. A second sign_with replaces
  // it with one over the new payload.
  tx.memo = Json("rent!");
  EXPECT_NE(tx.hash(), id);
  EXPECT_FALSE(Wallet::verify(w.address(), tx.payload(), tx.signature->as_string()));
  tx.sign_with(w);
  EXPECT_TRUE(Wallet::verify(w.address(), tx.payload(), tx.signature->as_string()));
}

TEST(TransactionTest, ConstructorDefaults) {
  const double before = wall_clock_now();
  // With three arguments, the timestamp is read from the wall clock as floating seconds, bracketed
  // here by the before and after readings.
  const Transaction tx(Json(kSender), Json(kRecipient), Json(1.0));
  const double after = wall_clock_now();
  ASSERT_TRUE(tx.timestamp.is_float());
  EXPECT_GE(tx.timestamp.as_float(), before);
  EXPECT_LE(tx.timestamp.as_float(), after);
  EXPECT_GT(before, 1.7e9);  // seconds, not milliseconds
  EXPECT_TRUE(identical(tx.nonce, Json(0)));
  EXPECT_TRUE(identical(tx.kind, Json("transfer")));
  EXPECT_TRUE(identical(tx.memo, Json("")));
  EXPECT_FALSE(tx.signature.has_value());
}

}  // namespace
}  // namespace chain
