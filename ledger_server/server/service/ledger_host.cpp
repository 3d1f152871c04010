// LedgerHost; see ledger_host.h.
#include "service/ledger_host.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "chain/constants.h"
#include "chain/errors.h"
#include "chain/wallet.h"
#include "store/data_dir.h"

namespace ledger_server {

namespace {

// Whether `v` is the text `s`.
bool is_text(const chain::Json& v, const char* s) { return v.is_string() && v.as_string() == s; }

// Checks a stored mint that cannot be admitted again: sender MINT and a
// valid operator signature over its payload.
bool is_operator_mint(const chain::Transaction& t, const std::string& operator_address) {
  // A mint is checked this way instead of being admitted again: its sender must be MINT and its
  // signature must verify against the operator address over its payload.
  return is_text(t.sender, chain::MINT) && t.signature.has_value() && t.signature->is_string() &&
         chain::Wallet::verify(operator_address, t.payload(), t.signature->as_string());
}

}  // namespace

Status LedgerHost::open(const std::string& dir, int64_t ticks, std::unique_ptr<LedgerHost>* out) {
  Status s = prepare_data_dir(dir);
  if (!s.ok()) return s;
  std::unique_ptr<DataDirLock> lock;
  // The lock is taken before any file in the folder is read or created and is handed to the host,
  // which holds it for its whole life.
  s = DataDirLock::acquire(dir, &lock);
  if (!s.ok()) return s;
  const std::string key_path = data_path(dir, kOperatorKeyFile);
  const std::string db_path = data_path(dir, LedgerStore::kFileName);
  // Creating a fresh key here would give a ledger whose operator did not sign the stored chain, so
  // the start is refused.
  if (path_exists(db_path) && !path_exists(key_path)) {
    return Status::Error(db_path + " exists but " + key_path +
                         " is missing: restore the operator key that signed this ledger");
  }
  std::optional<chain::Wallet> key;
  s = load_operator_key(dir, /*may_create=*/true, &key);
  if (!s.ok()) return s;

  std::unique_ptr<LedgerStore> store;
  s = LedgerStore::open(db_path, /*read_only=*/false, &store);
  if (!s.ok()) return s;
  std::vector<chain::Json> blocks;
  s = store->load_blocks(&blocks);
  if (!s.ok()) return s;

  // A new Blockchain for the key starts with its genesis block; on an empty store that block is
  // the one stored.
  chain::Blockchain ledger(*key, ticks);
  if (blocks.empty()) {
    s = store->store_genesis(ledger.chain.front().to_dict(), ticks);
    if (!s.ok()) return Status::Error(db_path + ": cannot store the genesis block: " + s.message());
  } else {
    chain::JsonObject d;
    // load_chain takes an object {"chain": [blocks]}, so the stored blocks are wrapped in one.
    d.append_unique("chain", chain::Json(std::move(blocks)));
    try {
      ledger.load_chain(chain::Json(std::move(d)));
    } catch (const std::exception& e) {
      return Status::Error(db_path + ": the stored chain cannot be loaded: " + e.what());
    }
  }
  // Written on every open, so the store always records the ticks of the last start.
  s = store->set_meta("ticks", std::to_string(ticks));
  if (!s.ok()) return s;

  out->reset(new LedgerHost(std::move(lock), std::move(ledger), std::move(store)));
  s = (*out)->restore(db_path);
  // On failure the host is destroyed, which also releases its folder lock, and *out stays empty.
  if (!s.ok()) out->reset();
  return s;
}

Status LedgerHost::restore(const std::string& db_path) {
  std::vector<chain::Json> waiting;
  Status s = store_->load_waiting(&waiting);
  if (!s.ok()) return s;
  for (size_t i = 0; i < waiting.size(); ++i) {
    const std::string where = db_path + ": waiting transaction " + std::to_string(i);
    try {
      chain::Transaction t = chain::Transaction::from_dict(waiting[i]);
      const chain::Json* txid = waiting[i].find("txid");
      // The stored txid must equal the hash recomputed from the record, so an edited record is
      // caught even when it would still be admitted.
      if (txid == nullptr || !txid->is_string() || txid->as_string() != t.hash()) {
        return Status::Error(where + ": txid does not match its contents");
      }
      if (is_text(t.kind, "mint")) {
        if (!is_operator_mint(t, ledger_.operator_address)) {
          return Status::Error(where + ": mint not signed by the operator");
        }
        ledger_.mempool.push_back(std::move(t));
      } else if (is_text(t.kind, "burn")) {
        // Burns and transfers go back through the ledger's own rules; a refusal throws and is
        // reported below with its index.
        ledger_.operator_burn(t);
      } else {
        ledger_.add_transfer(t);
      }
    } catch (const std::exception& e) {
      return Status::Error(where + " refused: " + e.what());
    }
  }
  return Status::Ok();
}

template <class Admit>
Admission LedgerHost::submit(Admit&& admit) {
  // Admission and the store append happen under one lock, so no other change can slip in between.
  std::lock_guard<std::mutex> lock(mu_);
  Admission a;
  std::optional<chain::Transaction> admitted;
  try {
    admitted.emplace(admit(ledger_));
  } catch (const chain::LedgerError& e) {
    // Both refusals leave result at its default kRefused; other exception types are not caught
    // here.
    a.error = e.what();
    return a;
  } catch (const chain::MalformedDataError& e) {
    a.error = e.what();
    return a;
  }
  std::string txid = admitted->hash();
  Status s = store_->add_waiting(txid, admitted->to_dict());
  if (!s.ok()) {
    // Admission appended exactly this record; take it back.
    ledger_.mempool.pop_back();
    std::fprintf(stderr, "ledger_server: cannot store transaction %s: %s\n", txid.c_str(),
                 s.message().c_str());
    a.result = Admission::Result::kStorageFailed;
    a.error = "the transaction could not be stored; it was not admitted";
    return a;
  }
  a.result = Admission::Result::kAdmitted;
  a.txid = std::move(txid);
  return a;
}

Admission LedgerHost::submit_transfer(const chain::Transaction& t) {
  return submit([&](chain::Blockchain& ledger) { return ledger.add_transfer(t); });
}

Admission LedgerHost::submit_burn(const chain::Transaction& t) {
  return submit([&](chain::Blockchain& ledger) { return ledger.operator_burn(t); });
}

Production LedgerHost::produce_block() {
  std::lock_guard<std::mutex> lock(mu_);
  Production p;
  // An empty mempool returns the default Production, with sealed false.
  if (ledger_.mempool.empty()) return p;
  // A copy for rollback; its size is also passed to the store as the number of waiting records the
  // block removes.
  std::vector<chain::Transaction> saved = ledger_.mempool;
  std::optional<chain::Block> block = ledger_.produce_block();
  // No block means nothing changed in memory, so there is nothing to roll back.
  if (!block) return p;
  // The new block is the last in the chain: genesis plus three blocks gives size 4, position 3.
  const int64_t position = static_cast<int64_t>(ledger_.chain.size()) - 1;
  Status s = store_->append_block(position, block->to_dict(), saved.size());
  if (!s.ok()) {
    // Keep memory equal to the disk: drop the block, restore the mempool.
    ledger_.chain.pop_back();
    ledger_.mempool = std::move(saved);
    p.status = s;
    return p;
  }
  p.sealed = true;
  p.position = position;
  p.count = saved.size();
  return p;
}

}  // namespace ledger_server
