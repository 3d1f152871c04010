// Reading a sealed transaction dictionary in place.
//
// TxView points at the members of a transaction dictionary the way
// Transaction::from_dict would take them (missing nonce 0, missing kind
// "transfer", missing memo "", a null signature absent) without copying any
// of them, and writes the transaction's payload straight from them, byte for
// byte what Transaction::payload() writes for the rebuilt record.
#ifndef CHAIN_SRC_LEDGER_TX_VIEW_H_
#define CHAIN_SRC_LEDGER_TX_VIEW_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chain/json.h"

namespace chain::ledger {

enum class TxKind { kMint, kBurn, kOther };

struct TxView {
  const Json* sender;
  const Json* recipient;
  const Json* amount;
  const Json* nonce;
  const Json* timestamp;
  const Json* kind;
  const Json* memo;
  const Json* signature;  // nullptr when absent or null
  const Json* txid;       // nullptr when absent

  // The view of `d`, valid while `d` lives. Throws MalformedDataError, its
  // message beginning "block {block_pos}: transaction {tx_pos}: " followed by
  // Transaction::from_dict's own message, when from_dict would refuse `d`
  // (not an object, or a missing sender, recipient, amount or timestamp).
  static TxView read(const Json& d, size_t block_pos, size_t tx_pos);

  // "mint", "burn", or any other kind (a non-text kind included).
  TxKind kind_class() const;

  // Appends the canonical payload: the seven members amount, kind, memo,
  // nonce, recipient, sender, timestamp in key order.
  void append_payload(std::string& out) const;
};

// True when `v` is the text `s`.
inline bool is_text(const Json& v, std::string_view s) {
  return v.is_string() && v.as_string() == s;
}

// Kind of a kind value: "mint", "burn", else other.
TxKind classify_kind(const Json& kind);

}  // namespace chain::ledger

#endif  // CHAIN_SRC_LEDGER_TX_VIEW_H_
