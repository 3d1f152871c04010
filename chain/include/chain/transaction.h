// Transaction: the one record of a movement of coins (transfer, mint, burn).
//
// Every field holds a JSON value exactly as given; nothing is validated or
// converted when a record is constructed or rebuilt, and the payload and txid
// are computed from the current field values at every call.
#ifndef CHAIN_TRANSACTION_H_
#define CHAIN_TRANSACTION_H_

#include <optional>
#include <string>

#include "chain/json.h"
#include "chain/wallet.h"

namespace chain {

// Seconds since the Unix epoch, with the clock's fraction.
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

  // canonical_json of the seven members sender, recipient, amount, nonce,
  // timestamp, kind and memo (never signature or txid).
  std::string payload() const;
  // sha256 of payload(): the transaction id.
  std::string hash() const;
  // Sets signature to w.sign(payload()), replacing any earlier one.
  void sign_with(const Wallet& w);
  // The transaction dictionary: sender, recipient, amount, nonce, timestamp,
  // kind, memo, signature (null when absent), txid, in that order.
  Json to_dict() const;
  // Rebuilds a record from a transaction dictionary. Defaults apply only to
  // missing keys (nonce 0, kind "transfer", memo ""); a null value is kept,
  // except that a null signature means absent. Other members (txid among
  // them) are ignored. Throws MalformedDataError naming the first missing
  // key of sender, recipient, amount, timestamp, or when `d` is not an
  // object.
  static Transaction from_dict(const Json& d);
};

}  // namespace chain

#endif  // CHAIN_TRANSACTION_H_
