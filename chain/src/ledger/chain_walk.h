// Walking the sealed transactions of a chain in order, reading each
// dictionary in place.
#ifndef CHAIN_SRC_LEDGER_CHAIN_WALK_H_
#define CHAIN_SRC_LEDGER_CHAIN_WALK_H_

#include <algorithm>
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

// The walks below ask the processor for the memory of a transaction a few
// places ahead, so that reading the chain is not a chain of cache misses:
// first the dictionary's leading members, later (once those have arrived)
// the texts of its sender and recipient.
inline constexpr size_t kPrefetchAhead = 4;

// Asks for the members of dictionary `d` up to its "kind" (the sixth).
inline void prefetch_members(const Json& d) {
  if (!d.is_object()) return;
  const auto& m = d.as_object().members();
  const char* p = reinterpret_cast<const char*>(m.data());
  const size_t bytes = std::min<size_t>(m.size(), 6) * sizeof(JsonObject::Member);
  for (size_t off = 0; off < bytes; off += 64) __builtin_prefetch(p + off);
}

// Asks for the texts of the first two members (sender and recipient in a
// dictionary written in field order). Reads those members, so it is meant
// for a dictionary whose members were asked for earlier.
inline void prefetch_addresses(const Json& d) {
  if (!d.is_object()) return;
  const auto& m = d.as_object().members();
  for (size_t k = 0; k < 2 && k < m.size(); ++k) {
    if (!m[k].second.is_string()) continue;
    const std::string_view s = m[k].second.as_string();
    __builtin_prefetch(s.data());
    __builtin_prefetch(s.data() + s.size());
  }
}

// Prefetches for position `j` of `txs`: members 2 * kPrefetchAhead ahead,
// addresses kPrefetchAhead ahead.
inline void prefetch_ahead(const JsonArray& txs, size_t j) {
  if (j + 2 * kPrefetchAhead < txs.size()) prefetch_members(txs[j + 2 * kPrefetchAhead]);
  if (j + kPrefetchAhead < txs.size()) prefetch_addresses(txs[j + kPrefetchAhead]);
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
      prefetch_ahead(txs, j);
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
