/*
 * Collects, in chain order, a copy of every transaction dictionary whose sender or recipient is
 * exactly the given address text, each with its block's index added under "block". A block whose
 * transactions are not a list, or a transaction that is not an object, aborts the whole search
 * with MalformedDataError.
 */
#include "chain/history.h"

#include <string>

#include "chain/errors.h"

namespace chain {

namespace {

bool names(const Json* v, std::string_view address) {
  return v != nullptr && v->is_string() && v->as_string() == address;
}

}  // namespace

JsonArray history_for(const std::vector<Block>& chain, std::string_view address) {
  JsonArray out;
  for (size_t i = 0; i < chain.size(); ++i) {
    const Block& b = chain[i];
    if (!b.transactions.is_array()) {
      throw MalformedDataError("block " + std::to_string(i) + ": \"transactions\" is not a list");
    }
    const JsonArray& txs = b.transactions.as_array();
    for (size_t j = 0; j < txs.size(); ++j) {
      const Json& d = txs[j];
      if (!d.is_object()) {
        throw MalformedDataError("block " + std::to_string(i) + ": transaction " +
                                 std::to_string(j) + ": not an object");
      }
      const JsonObject& o = d.as_object();
      if (!names(o.find("sender"), address) && !names(o.find("recipient"), address)) continue;
      // A copy, so adding "block" leaves the sealed transaction in the chain unchanged.
      JsonObject entry = o;
      entry.set("block", b.index);
      out.emplace_back(std::move(entry));
    }
  }
  return out;
}

}  // namespace chain
