/*
 * Defines the defaults TxView and the replay substitute for omitted members, the error path for a
 * transaction dictionary that cannot be read, and TxView's canonical payload writer.
 */
#include "tx_view.h"

#include <string>

#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/transaction.h"

namespace chain::ledger {

const Json kDefaultNonce(0);
const Json kDefaultKind("transfer");
const Json kDefaultMemo("");

void refuse_tx(const Json& d, size_t block_pos, size_t tx_pos) {
  std::string where =
      "block " + std::to_string(block_pos) + ": transaction " + std::to_string(tx_pos) + ": ";
  // from_dict is run only for its error message, so the thrown text matches what rebuilding the
  // record would report.
  try {
    (void)Transaction::from_dict(d);
  } catch (const MalformedDataError& e) {
    throw MalformedDataError(where + e.what());
  }
  // Reached when from_dict accepts a dictionary the caller refused; the result is still a
  // MalformedDataError.
  throw MalformedDataError(where + "not a transaction dictionary");
}

void TxView::append_payload(std::string& out) const {
  // Keys are written in sorted order with ", " and ": " separators; the order here must not
  // change.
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
