// Chain validation: the first broken rule of a chain, block by block.
//
// The walk applies the rules in chain order. The checks that need no
// running state (hashes, signatures, proof-of-history runs) come from a
// ledger::Checks, which computes them either as the walk reaches them or
// ahead on several threads; the walk is the same either way.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "chain/blockchain.h"
#include "chain/errors.h"
#include "chain_walk.h"
#include "numbers.h"
#include "tx_view.h"
#include "validation_checks.h"

namespace chain {

namespace {

using ledger::TxKind;
using ledger::TxView;

constexpr const char* kValid = "valid: blocks, signatures, balances and PoH all check out";

std::pair<bool, std::string> fault(size_t i, const char* what) {
  return {false, "block " + std::to_string(i) + ": " + what};
}

// The running state of one validation.
class Walk {
 public:
  // The balance of a text address; 0.0 when unseen.
  double balance_of(std::string_view a) const {
    auto it = balances_.find(a);
    return it == balances_.end() ? 0.0 : it->second;
  }
  void add(const Json& address, double delta) {
    if (!address.is_string()) return;  // names no account
    const std::string_view a = address.as_string();
    auto it = balances_.find(a);
    if (it == balances_.end()) {
      // 0.0 + delta keeps a first delta of -0.0 as +0.0, matching add_to in the replay.
      balances_.emplace(a, 0.0 + delta);
    } else {
      it->second += delta;
    }
  }
  const Json* last_nonce(std::string_view a) const {
    auto it = last_.find(a);
    return it == last_.end() ? nullptr : it->second;
  }
  void set_last_nonce(std::string_view a, const Json* nonce) {
    auto it = last_.find(a);
    if (it == last_.end()) {
      last_.emplace(a, nonce);
    } else {
      it->second = nonce;
    }
  }

 private:
  AddressMap<double> balances_;
  // These point into the blocks being validated and are read only within one is_valid call.
  AddressMap<const Json*> last_;  // into the chain being validated
};

double amount_or_throw(const TxView& v, size_t i, size_t j) {
  double a;
  if (!ledger::number_as_double(*v.amount, a)) ledger::throw_amount_not_number(i, j);
  return a;
}

}  // namespace

unsigned default_validation_workers() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown; one worker then selects the lazy
  // checks.
  return n == 0 ? 1 : std::min(n, kMaxValidationWorkers);
}

std::pair<bool, std::string> Blockchain::is_valid(const std::vector<Block>* blocks_in) const {
  return is_valid(blocks_in, default_validation_workers());
}

std::pair<bool, std::string> Blockchain::is_valid(const std::vector<Block>* blocks_in,
                                                  unsigned workers) const {
  // A null or empty list validates the ledger's own chain.
  const std::vector<Block>& blocks =
      (blocks_in == nullptr || blocks_in->empty()) ? chain : *blocks_in;
  // With one worker, each check is computed when the walk asks for it; with more, they are
  // computed ahead on at most kMaxValidationWorkers threads.
  const std::unique_ptr<ledger::Checks> checks =
      workers <= 1 ? ledger::lazy_checks(blocks, operator_address)
                   : ledger::parallel_checks(blocks, operator_address,
                                             std::min(workers, kMaxValidationWorkers));
  Walk walk;

  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    if (!checks->block_hash_ok(i)) return fault(i, "hash mismatch (tampered)");
    if (!checks->block_signed(i)) return fault(i, "not signed by the operator");
    // The genesis block has no predecessor, so its link and its PoH run are not checked here.
    if (i > 0) {
      if (!(b.prev_hash == blocks[i - 1].hash)) return fault(i, "broken link");
      if (!checks->poh_ok(i)) return fault(i, "Proof of History invalid");
    }

    const JsonArray& txs = ledger::transactions_of(b, i);
    for (size_t j = 0; j < txs.size(); ++j) {
      // The full view, since the txid and signature checks read memo, signature and txid as well.
      const TxView v = TxView::read(txs[j], i, j);
      if (!checks->txid_ok(i, j, v)) return fault(i, "transaction altered");

      switch (v.kind_class()) {
        case TxKind::kMint: {
          // Mints face no balance or nonce rule; the signature check alone decides whether they
          // stand.
          if (!checks->tx_signed(i, j, v)) return fault(i, "mint not authorized by operator");
          walk.add(*v.recipient, amount_or_throw(v, i, j));
          break;
        }
        case TxKind::kBurn: {
          if (!checks->tx_signed(i, j, v)) return fault(i, "burn not signed by holder");
          const std::string_view sender = v.sender->as_string();
          const double amount = amount_or_throw(v, i, j);
          // A balance equal to the amount is enough: holding 5.0, a burn of 5.0 passes and leaves
          // 0.
          if (walk.balance_of(sender) < amount) return fault(i, "overspend (burn)");
          walk.add(*v.sender, -amount);
          // A burn is not held to the nonce sequence, but its nonce becomes the one the next
          // transfer must follow.
          walk.set_last_nonce(sender, v.nonce);
          break;
        }
        case TxKind::kOther: {
          if (!checks->tx_signed(i, j, v)) return fault(i, "bad signature");
          const std::string_view sender = v.sender->as_string();
          const double amount = amount_or_throw(v, i, j);
          if (walk.balance_of(sender) < amount) return fault(i, "overspend");
          // E.g. with no earlier send the nonce must be 0; after a previous 4 it must be 5 or 5.0.
          std::optional<bool> follows = ledger::follows(walk.last_nonce(sender), *v.nonce);
          if (!follows) {
            // A non-numeric previous nonce is thrown as malformed data instead of being reported
            // as a fault.
            throw MalformedDataError("block " + std::to_string(i) + ": transaction " +
                                     std::to_string(j) +
                                     ": the sender's previous nonce is not a number");
          }
          if (!*follows) return fault(i, "bad nonce");
          walk.add(*v.sender, -amount);
          // Debit before credit, so a transfer to oneself nets to zero.
          walk.add(*v.recipient, amount);
          walk.set_last_nonce(sender, v.nonce);
          break;
        }
      }
    }
  }
  return {true, kValid};
}

}  // namespace chain
