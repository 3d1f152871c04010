// Walking the sealed transactions of a chain in order, reading each
// dictionary in place.
#ifndef CHAIN_SRC_LEDGER_CHAIN_WALK_H_
#define CHAIN_SRC_LEDGER_CHAIN_WALK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "chain/block.h"
#include "chain/errors.h"
#include "chain/json.h"
#include "tx_view.h"

namespace chain::ledger {

// The transaction list of the block at `block_pos`. Throws MalformedDataError
// when it is not a list.
inline const JsonArray& transactions_of(const Block& b, size_t block_pos) {
  if (!b.transactions.is_array()) {
    throw MalformedDataError("block " + std::to_string(block_pos) +
                             ": \"transactions\" is not a list");
  }
  return b.transactions.as_array();
}

[[noreturn]] inline void throw_amount_not_number(size_t block_pos, size_t tx_pos) {
  throw MalformedDataError("block " + std::to_string(block_pos) + ": transaction " +
                           std::to_string(tx_pos) + ": \"amount\" is not a number");
}

// Calls fn(view, kind, amount) for every sealed transaction of `chain`, in
// chain order, as the replay reads it: each dictionary as from_dict would
// read it, and its amount as a double. Throws MalformedDataError as
// transactions_of and TxView::read do, and for an amount that is not a
// number.
template <typename Fn>
void walk_sealed(const std::vector<Block>& chain, Fn&& fn) {
  for (size_t i = 0; i < chain.size(); ++i) {
    const JsonArray& txs = transactions_of(chain[i], i);
    for (size_t j = 0; j < txs.size(); ++j) {
      TxView v = TxView::read_core(txs[j], i, j);
      const Json& a = *v.amount;
      double amount;
      if (a.is_float()) {
        amount = a.as_float();
      } else if (a.is_int()) {
        amount = static_cast<double>(a.as_int());
      } else {
        throw_amount_not_number(i, j);
      }
      fn(v, v.kind_class(), amount);
    }
  }
}

}  // namespace chain::ledger

#endif  // CHAIN_SRC_LEDGER_CHAIN_WALK_H_
