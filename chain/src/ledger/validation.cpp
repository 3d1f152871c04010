// Chain validation: the first broken rule of a chain, block by block.
#include <string>
#include <string_view>
#include <utility>

#include "chain/blockchain.h"
#include "chain/errors.h"
#include "chain/proof_of_history.h"
#include "chain/sha256.h"
#include "chain_walk.h"
#include "numbers.h"
#include "tx_view.h"

namespace chain {

namespace {

using ledger::TxKind;
using ledger::TxView;

constexpr const char* kValid = "valid: blocks, signatures, balances and PoH all check out";

std::pair<bool, std::string> fault(size_t i, const char* what) {
  return {false, "block " + std::to_string(i) + ": " + what};
}

// Whether `sig` is a text signature that verifies for the text `signer`
// over `payload`. An absent signature, or one or a signer of another kind,
// does not.
bool signed_by(const Json* sig, std::string_view signer, std::string_view payload) {
  if (sig == nullptr || !sig->is_string()) return false;
  return Wallet::verify(signer, payload, sig->as_string());
}

bool signed_by(const Json* sig, const Json& signer, std::string_view payload) {
  return signer.is_string() && signed_by(sig, std::string_view(signer.as_string()), payload);
}

// The running state of one validation.
class Walk {
 public:
  // The balance of a text address; 0.0 when unseen.
  double balance_of(const std::string& a) const {
    auto it = balances_.find(std::string_view(a));
    return it == balances_.end() ? 0.0 : it->second;
  }
  void add(const Json& address, double delta) {
    if (!address.is_string()) return;  // names no account
    const std::string& a = address.as_string();
    auto it = balances_.find(std::string_view(a));
    if (it == balances_.end()) {
      balances_.emplace(a, 0.0 + delta);
    } else {
      it->second += delta;
    }
  }
  const Json* last_nonce(const std::string& a) const {
    auto it = last_.find(std::string_view(a));
    return it == last_.end() ? nullptr : it->second;
  }
  void set_last_nonce(const std::string& a, const Json* nonce) {
    auto it = last_.find(std::string_view(a));
    if (it == last_.end()) {
      last_.emplace(a, nonce);
    } else {
      it->second = nonce;
    }
  }

 private:
  AddressMap<double> balances_;
  AddressMap<const Json*> last_;  // into the chain being validated
};

double amount_or_throw(const TxView& v, size_t i, size_t j) {
  double a;
  if (!ledger::number_as_double(*v.amount, a)) ledger::throw_amount_not_number(i, j);
  return a;
}

bool poh_ok(const Block& b, size_t i) {
  try {
    return ProofOfHistory::verify(b.poh_seed, b.poh_ticks_before, b.poh_log, b.poh_start_hash,
                                  b.poh_end_hash);
  } catch (const MalformedDataError& e) {
    throw MalformedDataError("block " + std::to_string(i) + ": " + e.what());
  }
}

}  // namespace

std::pair<bool, std::string> Blockchain::is_valid(const std::vector<Block>* blocks_in) const {
  const std::vector<Block>& blocks =
      (blocks_in == nullptr || blocks_in->empty()) ? chain : *blocks_in;
  Walk walk;
  std::string payload;
  char txid[64];

  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    const std::string computed = b.compute_hash();
    if (!b.hash.is_string() || b.hash.as_string() != computed) {
      return fault(i, "hash mismatch (tampered)");
    }
    if (!b.signature.is_string() ||
        !Wallet::verify(operator_address, computed, b.signature.as_string())) {
      return fault(i, "not signed by the operator");
    }
    if (i > 0) {
      if (!(b.prev_hash == blocks[i - 1].hash)) return fault(i, "broken link");
      if (!poh_ok(b, i)) return fault(i, "Proof of History invalid");
    }

    const JsonArray& txs = ledger::transactions_of(b, i);
    for (size_t j = 0; j < txs.size(); ++j) {
      const TxView v = TxView::read(txs[j], i, j);
      payload.clear();
      v.append_payload(payload);
      sha256_hex(payload, txid);
      if (v.txid == nullptr || !v.txid->is_string() ||
          v.txid->as_string() != std::string_view(txid, sizeof txid)) {
        return fault(i, "transaction altered");
      }

      switch (v.kind_class()) {
        case TxKind::kMint: {
          if (!signed_by(v.signature, std::string_view(operator_address), payload)) {
            return fault(i, "mint not authorized by operator");
          }
          walk.add(*v.recipient, amount_or_throw(v, i, j));
          break;
        }
        case TxKind::kBurn: {
          if (!signed_by(v.signature, *v.sender, payload)) {
            return fault(i, "burn not signed by holder");
          }
          const std::string& sender = v.sender->as_string();
          const double amount = amount_or_throw(v, i, j);
          if (walk.balance_of(sender) < amount) return fault(i, "overspend (burn)");
          walk.add(*v.sender, -amount);
          walk.set_last_nonce(sender, v.nonce);
          break;
        }
        case TxKind::kOther: {
          if (!signed_by(v.signature, *v.sender, payload)) return fault(i, "bad signature");
          const std::string& sender = v.sender->as_string();
          const double amount = amount_or_throw(v, i, j);
          if (walk.balance_of(sender) < amount) return fault(i, "overspend");
          std::optional<bool> follows = ledger::follows(walk.last_nonce(sender), *v.nonce);
          if (!follows) {
            throw MalformedDataError("block " + std::to_string(i) + ": transaction " +
                                     std::to_string(j) +
                                     ": the sender's previous nonce is not a number");
          }
          if (!*follows) return fault(i, "bad nonce");
          walk.add(*v.sender, -amount);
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
