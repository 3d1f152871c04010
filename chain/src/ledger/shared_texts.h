// Keeping one copy of the texts that a block repeats.
#ifndef CHAIN_LEDGER_SHARED_TEXTS_H_
#define CHAIN_LEDGER_SHARED_TEXTS_H_

#include "chain/block.h"

namespace chain::ledger {

// A sealed block's clock records each transaction's id as an event, in
// transaction order. Where log entry k's "event" is the same text as
// transaction k's "txid", the entry is made to share that text (texts are
// immutable and shared between copies), so a chain in memory holds each id
// once. No value changes; anything else is left as it is. Never throws.
void share_event_texts(Block& b) noexcept;

}  // namespace chain::ledger

#endif  // CHAIN_LEDGER_SHARED_TEXTS_H_
