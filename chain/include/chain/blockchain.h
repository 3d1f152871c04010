// Blockchain: the authoritative ledger. One operator key, a chain of sealed
// blocks beginning with a deterministic signed genesis block, and a mempool
// of admitted transactions waiting to be sealed.
//
// No balance is stored: every figure is recomputed by replaying the chain.
// The ledger holds no lock; its host calls admission, block production and
// loading one at a time.
#ifndef CHAIN_BLOCKCHAIN_H_
#define CHAIN_BLOCKCHAIN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chain/block.h"
#include "chain/json.h"
#include "chain/transaction.h"
#include "chain/wallet.h"

namespace chain {

// Rounds to 8 decimal places by correct decimal rounding of the exact value
// of `x` (ties to even); infinities and NaN unchanged; a zero result keeps
// the sign of `x`.
double round8(double x);

// Every sealed transaction dictionary of `chain` whose sender or recipient
// equals `address`, each copied with one more key, "block", holding the
// block's index.
JsonArray history_for(const std::vector<Block>& chain, std::string_view address);

class Blockchain {
 public:
  // Replayed state: unrounded balances and last nonces (as the transaction
  // holds them) by address.
  struct ReplayState {
    std::unordered_map<std::string, double> balances;
    std::unordered_map<std::string, Json> last_nonces;
  };

  explicit Blockchain(Wallet op, int64_t ticks_per_block = 5000);

  void _genesis();
  ReplayState _replay() const;
  double balance(std::string_view address) const;
  int64_t next_nonce(std::string_view address) const;
  double circulating() const;

  // Admission. Each returns the admitted transaction (now last in the
  // mempool) or throws LedgerError with a fixed message, changing nothing.
  Transaction add_transfer(const Transaction& t);
  Transaction operator_mint(const Json& address, const Json& amount, const Json& memo = Json(""));
  Transaction operator_burn(const Transaction& holder_tx);

  // Seals the whole mempool into a new block; nullopt when it is empty.
  std::optional<Block> produce_block();

  // Validates `chain` (the ledger's own chain when null or empty): the flag
  // and the message of the first fault. Throws MalformedDataError only for
  // malformed data.
  std::pair<bool, std::string> is_valid(const std::vector<Block>* chain = nullptr) const;
  // The ledger dictionary: symbol, operator_address, ticks, chain.
  Json to_dict() const;
  // Replaces the chain with the valid chain in `d` and empties the mempool.
  // Throws MalformedDataError or LedgerError, leaving the ledger unchanged.
  void load_chain(const Json& d);

  Wallet operator_;  // the operator key ("operator" is a C++ keyword)
  std::string operator_address;
  int64_t ticks;
  std::vector<Block> chain;
  std::vector<Transaction> mempool;
};

}  // namespace chain

#endif  // CHAIN_BLOCKCHAIN_H_
