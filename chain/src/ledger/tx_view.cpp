#include "tx_view.h"

#include <string>

#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/transaction.h"

namespace chain::ledger {

namespace {

const Json kDefaultNonce(0);
const Json kDefaultKind("transfer");
const Json kDefaultMemo("");

// Transaction dictionaries are almost always written in field order, so the
// member at `hint` is tried first before searching the object.
const Json* member(const JsonObject& o, size_t hint, std::string_view key) {
  const auto& m = o.members();
  if (hint < m.size() && m[hint].first == key) return &m[hint].second;
  return o.find(key);
}

[[noreturn]] void refuse(const Json& d, size_t block_pos, size_t tx_pos) {
  std::string where =
      "block " + std::to_string(block_pos) + ": transaction " + std::to_string(tx_pos) + ": ";
  try {
    (void)Transaction::from_dict(d);
  } catch (const MalformedDataError& e) {
    throw MalformedDataError(where + e.what());
  }
  throw MalformedDataError(where + "not a transaction dictionary");
}

}  // namespace

TxView TxView::read(const Json& d, size_t block_pos, size_t tx_pos) {
  if (!d.is_object()) refuse(d, block_pos, tx_pos);
  const JsonObject& o = d.as_object();
  TxView v;
  v.sender = member(o, 0, "sender");
  v.recipient = member(o, 1, "recipient");
  v.amount = member(o, 2, "amount");
  v.nonce = member(o, 3, "nonce");
  v.timestamp = member(o, 4, "timestamp");
  if (!v.sender || !v.recipient || !v.amount || !v.timestamp) refuse(d, block_pos, tx_pos);
  if (!v.nonce) v.nonce = &kDefaultNonce;
  v.kind = member(o, 5, "kind");
  if (!v.kind) v.kind = &kDefaultKind;
  v.memo = member(o, 6, "memo");
  if (!v.memo) v.memo = &kDefaultMemo;
  v.signature = member(o, 7, "signature");
  if (v.signature && v.signature->is_null()) v.signature = nullptr;
  v.txid = member(o, 8, "txid");
  return v;
}

TxKind classify_kind(const Json& kind) {
  if (kind.is_string()) {
    const std::string& k = kind.as_string();
    if (k == "mint") return TxKind::kMint;
    if (k == "burn") return TxKind::kBurn;
  }
  return TxKind::kOther;
}

TxKind TxView::kind_class() const { return classify_kind(*kind); }

void TxView::append_payload(std::string& out) const {
  out += "{\"amount\": ";
  canonical_json_append(*amount, out);
  out += ", \"kind\": ";
  canonical_json_append(*kind, out);
  out += ", \"memo\": ";
  canonical_json_append(*memo, out);
  out += ", \"nonce\": ";
  canonical_json_append(*nonce, out);
  out += ", \"recipient\": ";
  canonical_json_append(*recipient, out);
  out += ", \"sender\": ";
  canonical_json_append(*sender, out);
  out += ", \"timestamp\": ";
  canonical_json_append(*timestamp, out);
  out += '}';
}

}  // namespace chain::ledger
