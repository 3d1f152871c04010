// Transaction: the one record of a movement of coins (transfer, mint, burn).
//
// Every field holds a JSON value exactly as given, of any kind; nothing is
// validated or converted when a record is constructed or rebuilt, and the
// payload and txid are computed from the current field values at every call.
// A number keeps its kind: an amount of 5.0 is written "5.0" and one of 5 is
// written "5", so the two give different payloads, txids and signatures.
//
// The system addresses MINT and BURN and the ticker SYMBOL are in
// constants.h, included here.
#ifndef CHAIN_TRANSACTION_H_
#define CHAIN_TRANSACTION_H_

#include <optional>
#include <string>

#include "chain/constants.h"
#include "chain/json.h"
#include "chain/wallet.h"

namespace chain {

// Seconds since the Unix epoch, with the clock's fraction. Never fails.
double wall_clock_now();

struct Transaction {
  Json sender;
  Json recipient;
  Json amount;
  Json nonce = Json(0);
  Json timestamp;
  Json kind = Json("transfer");
  Json memo = Json("");
  std::optional<Json> signature;  // absent when unsigned

  // Stores the values unchanged; reads the wall clock only when `timestamp`
  // is not given.
  Transaction(Json sender, Json recipient, Json amount, Json nonce = Json(0),
              std::optional<Json> timestamp = std::nullopt, Json kind = Json("transfer"),
              Json memo = Json(""), std::optional<Json> signature = std::nullopt);

  // canonical_json of the object of the seven members sender, recipient,
  // amount, nonce, timestamp, kind and memo (never signature or txid), so
  // written in the order amount, kind, memo, nonce, recipient, sender,
  // timestamp. Never fails.
  std::string payload() const;
  // sha256 of payload(): the transaction id, 64 lower-case hex characters.
  // Signing does not change it. Never fails.
  std::string hash() const;
  // Sets signature to the text w.sign(payload()), replacing any earlier one.
  void sign_with(const Wallet& w);
  // A new transaction dictionary: sender, recipient, amount, nonce,
  // timestamp, kind, memo, signature (null when absent) and txid (hash() at
  // this moment), in that order, values copied unchanged. Never fails.
  Json to_dict() const;
  // Rebuilds a record from a transaction dictionary, taking every value
  // unchanged. Defaults apply only to missing keys (nonce 0, kind
  // "transfer", memo ""); a null value is kept, except that a null signature
  // means absent. The wall clock is never read. Other members (txid among
  // them) are ignored and not compared with anything. Throws
  // MalformedDataError when `d` is not an object, or naming the first
  // missing key in the order sender, recipient, amount, timestamp (message:
  // transaction dictionary lacks "amount").
  static Transaction from_dict(const Json& d);
};

}  // namespace chain

#endif  // CHAIN_TRANSACTION_H_
