/*
 * Pairs a block's transactions with its proof-of-history log by position and, where entry k's
 * event text equals transaction k's txid, assigns the txid value to the event so both share one
 * text.
 */
#include "shared_texts.h"

#include <algorithm>

namespace chain::ledger {

void share_event_texts(Block& b) noexcept {
  if (!b.transactions.is_array() || !b.poh_log.is_array()) return;
  const JsonArray& txs = b.transactions.as_array();
  JsonArray& log = b.poh_log.as_array();
  // Only the shorter length is paired; extra entries on either side are left as they are.
  const size_t n = std::min(txs.size(), log.size());
  for (size_t k = 0; k < n; ++k) {
    if (!log[k].is_object()) continue;
    Json* event = log[k].as_object().find("event");
    const Json* txid = txs[k].find("txid");
    if (event == nullptr || txid == nullptr || !event->is_string() || !txid->is_string()) continue;
    // Copying a text never allocates or throws.
    if (event->as_string() == txid->as_string()) *event = *txid;
  }
}

}  // namespace chain::ledger
