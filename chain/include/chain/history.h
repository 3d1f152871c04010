// An address's sealed transactions, as the ledger reports them.
#ifndef CHAIN_HISTORY_H_
#define CHAIN_HISTORY_H_

#include <string_view>
#include <vector>

#include "chain/block.h"
#include "chain/json.h"

namespace chain {

// Walks `chain` in order, and each block's transaction dictionaries in order,
// and returns a copy of every dictionary whose "sender" or "recipient" is the
// text `address` (a missing or non-text member matches nothing), with the
// member "block" set to the block's "index". The copy keeps the dictionary's
// members in their order with "block" appended last (a dictionary that
// already holds "block" keeps it in place, with the new value). A transaction
// to oneself appears once. Empty when nothing matches.
// Throws MalformedDataError when a block's "transactions" is not a list or
// one of its entries is not an object.
JsonArray history_for(const std::vector<Block>& chain, std::string_view address);

}  // namespace chain

#endif  // CHAIN_HISTORY_H_
