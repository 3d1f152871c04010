// The read side of the ledger: replayed balances and nonces, circulation.
#include <string>
#include <string_view>

#include "account_replay.h"
#include "chain/blockchain.h"
#include "chain/errors.h"
#include "chain_walk.h"
#include "numbers.h"
#include "tx_view.h"

namespace chain {

using ledger::TxKind;
using ledger::TxView;

namespace {

// Adds `delta` to the balance of `address` (a missing balance counts as 0.0);
// a non-text address names no account.
void add_to(AddressMap<double>& balances, const Json& address, double delta) {
  if (!address.is_string()) return;
  const std::string_view a = address.as_string();
  auto it = balances.find(std::string_view(a));
  if (it == balances.end()) {
    // 0.0 + delta turns a first delta of -0.0 into +0.0, matching the validation walk's add.
    balances.emplace(a, 0.0 + delta);
  } else {
    it->second += delta;
  }
}

void set_last_nonce(AddressMap<Json>& last, const Json& sender, const Json& nonce) {
  if (!sender.is_string()) return;
  const std::string_view s = sender.as_string();
  auto it = last.find(std::string_view(s));
  if (it == last.end()) {
    // Each later send overwrites the entry, so it ends as the sender's last nonce in chain order.
    last.emplace(s, nonce);
  } else {
    it->second = nonce;
  }
}

bool is_address(const Json& v, std::string_view address) {
  return v.is_string() && v.as_string() == address;
}

// The nonce of a transaction dictionary as from_dict takes it.
const Json* nonce_of(const JsonObject& o) {
  // Slot 3 is the nonce's place in a field-ordered dictionary; a missing nonce reads as the
  // integer 0, as in TxView::read_core.
  const Json* n = ledger::member_at(o, 3, "nonce");
  return n != nullptr ? n : &ledger::kDefaultNonce;
}

}  // namespace

namespace ledger {

AccountReplay replay_account(const std::vector<Block>& chain, std::string_view address) {
  // The walk of walk_sealed, reading only what this account needs: every
  // dictionary and amount is checked as walk_sealed checks them (so this
  // fails where _replay fails), but "kind" and "nonce" are read only from
  // the transactions that name the address.
  AccountReplay r;
  for (size_t i = 0; i < chain.size(); ++i) {
    const JsonArray& txs = transactions_of(chain[i], i);
    for (size_t j = 0; j < txs.size(); ++j) {
      prefetch_ahead(txs, j);
      const Json& d = txs[j];
      if (!d.is_object()) refuse_tx(d, i, j);
      const JsonObject& o = d.as_object();
      const Json* sender = member_at(o, 0, "sender");
      const Json* recipient = member_at(o, 1, "recipient");
      const Json* amount_value = member_at(o, 2, "amount");
      // The same required members as TxView::read_core, so this refuses the same dictionaries,
      // with from_dict's message.
      if (!sender || !recipient || !amount_value || !member_at(o, 4, "timestamp")) {
        refuse_tx(d, i, j);
      }
      double amount;
      // Checked on every transaction, even those not naming the address, so this fails on the same
      // chains as _replay.
      if (!number_as_double(*amount_value, amount)) throw_amount_not_number(i, j);
      const bool from = is_address(*sender, address);
      const bool to = is_address(*recipient, address);
      if (!from && !to) continue;
      const Json* kind = member_at(o, 5, "kind");
      // A missing kind counts as "transfer", which classifies as kOther.
      switch (classify_kind(kind != nullptr ? *kind : kDefaultKind)) {
        case TxKind::kMint:
          // A mint credits only its recipient; a mint sent from the address changes neither
          // balance nor nonce.
          if (to) r.balance += amount;
          break;
        case TxKind::kBurn:
          if (from) {
            r.balance -= amount;
            r.last_nonce = nonce_of(o);
          }
          break;
        case TxKind::kOther:
          if (from) {
            r.balance -= amount;
            r.last_nonce = nonce_of(o);
          }
          // A transfer to oneself debits and then credits the same amount, yet still advances
          // last_nonce.
          if (to) r.balance += amount;
          break;
      }
    }
  }
  return r;
}

}  // namespace ledger

// The whole-ledger counterpart of replay_account: one pass fills every account's balance and last
// nonce, using the same per-kind rules so the two agree.
Blockchain::ReplayState Blockchain::_replay() const {
  ReplayState s;
  ledger::walk_sealed(chain, [&](const TxView& v, TxKind kind, double amount) {
    switch (kind) {
      case TxKind::kMint:
        add_to(s.balances, *v.recipient, amount);
        break;
      case TxKind::kBurn:
        add_to(s.balances, *v.sender, -amount);
        set_last_nonce(s.last_nonces, *v.sender, *v.nonce);
        break;
      case TxKind::kOther:
        add_to(s.balances, *v.sender, -amount);
        add_to(s.balances, *v.recipient, amount);
        set_last_nonce(s.last_nonces, *v.sender, *v.nonce);
        break;
    }
  });
  return s;
}

double Blockchain::balance(std::string_view address) const {
  // round8 rounds the summed doubles to 8 decimals, e.g. 0.30000000000000004 becomes 0.3.
  return round8(ledger::replay_account(chain, address).balance);
}

int64_t Blockchain::next_nonce(std::string_view address) const {
  ledger::AccountReplay r = ledger::replay_account(chain, address);
  // Each mempool transaction from this sender takes one nonce; e.g. a last sealed nonce of 4 with
  // two pending gives 7.
  int64_t pending = 0;
  for (const Transaction& t : mempool) {
    if (is_address(t.sender, address)) ++pending;
  }
  std::optional<int64_t> n = ledger::expected_nonce(r.last_nonce, pending);
  // Thrown when the sealed last nonce is not a number, is NaN or infinite, or has no int64
  // successor.
  if (!n) {
    throw MalformedDataError("the last nonce of " + std::string(address) +
                             " in the chain is not a number that can be continued");
  }
  return *n;
}

double Blockchain::circulating() const {
  double total = 0.0;
  for (size_t i = 0; i < chain.size(); ++i) {
    const JsonArray& txs = ledger::transactions_of(chain[i], i);
    for (size_t j = 0; j < txs.size(); ++j) {
      // Only leading members are prefetched, since this loop never reads the address texts.
      if (j + ledger::kPrefetchAhead < txs.size()) {
        ledger::prefetch_members(txs[j + ledger::kPrefetchAhead]);
      }
      const Json& d = txs[j];
      if (!d.is_object()) {
        throw MalformedDataError("block " + std::to_string(i) + ": transaction " +
                                 std::to_string(j) + ": not an object");
      }
      const JsonObject& o = d.as_object();
      const Json* kind = ledger::member_at(o, 5, "kind");
      // A missing kind is skipped rather than defaulted; the default "transfer" is kOther anyway,
      // so the total is the same.
      if (kind == nullptr) continue;
      ledger::TxKind k = ledger::classify_kind(*kind);
      if (k == TxKind::kOther) continue;
      const Json* a = ledger::member_at(o, 2, "amount");
      // An amount is required only of mints and burns here; other transactions are passed over
      // before it is read.
      if (a == nullptr) {
        throw MalformedDataError("block " + std::to_string(i) + ": transaction " +
                                 std::to_string(j) + ": missing \"amount\"");
      }
      double amount;
      if (!ledger::number_as_double(*a, amount)) ledger::throw_amount_not_number(i, j);
      if (k == TxKind::kMint) {
        // Mints add to the supply and burns take from it; transfers leave the total unchanged.
        total += amount;
      } else {
        total -= amount;
      }
    }
  }
  return round8(total);
}

}  // namespace chain
