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
#include <cstring>
#include <string>
#include <string_view>

#include "chain/json.h"

namespace chain::ledger {

enum class TxKind { kMint, kBurn, kOther };

// The defaults of members that a dictionary may omit.
extern const Json kDefaultNonce;  // the integer 0
extern const Json kDefaultKind;   // "transfer"
extern const Json kDefaultMemo;   // ""

// The member `key` of `o`. Transaction dictionaries are almost always
// written in field order, so the member at `hint` is tried first before the
// object is searched.
inline const Json* member_at(const JsonObject& o, size_t hint, std::string_view key) {
  const auto& m = o.members();
  if (hint < m.size()) {
    const std::string_view k = m[hint].first;
    if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0) {
      return &m[hint].second;
    }
  }
  return o.find(key);
}

// Kind of a kind value: "mint", "burn", else other.
inline TxKind classify_kind(const Json& kind) {
  if (!kind.is_string()) return TxKind::kOther;
  const std::string_view k = kind.as_string();
  if (k.size() == 4) {
    if (std::memcmp(k.data(), "mint", 4) == 0) return TxKind::kMint;
    if (std::memcmp(k.data(), "burn", 4) == 0) return TxKind::kBurn;
  }
  return TxKind::kOther;
}

// Throws the MalformedDataError that Transaction::from_dict throws for `d`,
// its message prefixed with "block {block_pos}: transaction {tx_pos}: ".
[[noreturn]] void refuse_tx(const Json& d, size_t block_pos, size_t tx_pos);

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
  static TxView read(const Json& d, size_t block_pos, size_t tx_pos) {
    TxView v = read_core(d, block_pos, tx_pos);
    const JsonObject& o = d.as_object();
    v.memo = member_at(o, 6, "memo");
    if (!v.memo) v.memo = &kDefaultMemo;
    v.signature = member_at(o, 7, "signature");
    if (v.signature && v.signature->is_null()) v.signature = nullptr;
    v.txid = member_at(o, 8, "txid");
    return v;
  }

  // As read, but leaves memo, signature and txid null: what a replay needs,
  // without touching the members it does not use.
  static TxView read_core(const Json& d, size_t block_pos, size_t tx_pos) {
    if (!d.is_object()) refuse_tx(d, block_pos, tx_pos);
    const JsonObject& o = d.as_object();
    TxView v;
    v.sender = member_at(o, 0, "sender");
    v.recipient = member_at(o, 1, "recipient");
    v.amount = member_at(o, 2, "amount");
    v.nonce = member_at(o, 3, "nonce");
    v.timestamp = member_at(o, 4, "timestamp");
    if (!v.sender || !v.recipient || !v.amount || !v.timestamp) refuse_tx(d, block_pos, tx_pos);
    if (!v.nonce) v.nonce = &kDefaultNonce;
    v.kind = member_at(o, 5, "kind");
    if (!v.kind) v.kind = &kDefaultKind;
    v.memo = nullptr;
    v.signature = nullptr;
    v.txid = nullptr;
    return v;
  }

  // "mint", "burn", or any other kind (a non-text kind included).
  TxKind kind_class() const { return classify_kind(*kind); }

  // Appends the canonical payload: the seven members amount, kind, memo,
  // nonce, recipient, sender, timestamp in key order.
  void append_payload(std::string& out) const;
};

// True when `v` is the text `s`.
inline bool is_text(const Json& v, std::string_view s) {
  return v.is_string() && v.as_string() == s;
}

}  // namespace chain::ledger

#endif  // CHAIN_SRC_LEDGER_TX_VIEW_H_
