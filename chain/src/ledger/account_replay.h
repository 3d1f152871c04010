// The replayed figures of one account, computed without building the maps
// of every account.
#ifndef CHAIN_SRC_LEDGER_ACCOUNT_REPLAY_H_
#define CHAIN_SRC_LEDGER_ACCOUNT_REPLAY_H_

#include <string_view>
#include <vector>

#include "chain/block.h"
#include "chain/json.h"

namespace chain::ledger {

struct AccountReplay {
  double balance = 0.0;              // unrounded, as Blockchain::_replay's map holds it
  const Json* last_nonce = nullptr;  // into the chain; nullptr when nothing sent
};

// Replays `chain` for `address` alone. Every balance is its own running sum
// in chain order, so the figures are those of _replay's maps for that
// address, bit for bit; and every dictionary is read and checked as _replay
// checks it, so it fails (MalformedDataError) exactly where _replay does.
AccountReplay replay_account(const std::vector<Block>& chain, std::string_view address);

}  // namespace chain::ledger

#endif  // CHAIN_SRC_LEDGER_ACCOUNT_REPLAY_H_
