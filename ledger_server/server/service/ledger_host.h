// LedgerHost: one chain::Blockchain kept in step with its LedgerStore.
//
// Every call into the ledger and the store runs under one mutex, so the
// ledger sees admissions, block production and queries one at a time, as it
// requires. Each change is made in memory first and then committed to the
// store; when the commit fails, memory is rolled back, so the two never
// disagree. A change is reported as done only after its commit, so a crash
// at any instant loses nothing that was reported done.
//
// Opening a data folder:
//   1. the folder is created (0700) when missing and locked for this host
//      (see DataDirLock);
//   2. operator.key is loaded, or created on the first start (refused when a
//      ledger.db exists without it: a new key could not load that chain);
//   3. ledger.db is opened; an empty one gets the genesis block of a new
//      ledger for the operator key;
//   4. the stored chain is loaded through Blockchain::load_chain, so a
//      stored chain that fails validation stops the start with its message;
//   5. the waiting transactions are restored in admission order by admitting
//      them again: transfers through add_transfer, burns through
//      operator_burn, and mints, which operator_mint cannot rebuild (it
//      stamps a new time), by checking the operator's signature and txid
//      and appending the stored record. Since they were admitted against the
//      same chain in the same order, each is admitted again; one that is
//      refused means the file was altered, and the start fails naming it.
#ifndef LEDGER_SERVER_SERVICE_LEDGER_HOST_H_
#define LEDGER_SERVER_SERVICE_LEDGER_HOST_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chain/blockchain.h"
#include "chain/json.h"
#include "chain/transaction.h"
#include "store/data_dir.h"
#include "store/ledger_store.h"
#include "store/status.h"

namespace ledger_server {

// The outcome of submitting a transaction.
struct Admission {
  enum class Result {
    kAdmitted,       // in the mempool and durable; `txid` is set
    kRefused,        // a ledger rule refused it; `error` is the LedgerError text
    kStorageFailed,  // the store could not record it; nothing changed
  };
  Result result = Result::kRefused;
  std::string txid;
  std::string error;
};

// The outcome of one attempt to produce a block.
struct Production {
  Status status;         // a failed commit; memory was rolled back
  bool sealed = false;   // a block was produced and stored
  int64_t position = 0;  // its position in the chain
  size_t count = 0;      // the transactions it holds
};

class LedgerHost {
 public:
  // Opens the data folder `dir` as described above; `ticks` is the ledger's
  // ticks per block (also recorded in the store for `ledger_tool export`).
  static Status open(const std::string& dir, int64_t ticks, std::unique_ptr<LedgerHost>* out);

  LedgerHost(const LedgerHost&) = delete;
  LedgerHost& operator=(const LedgerHost&) = delete;

  // add_transfer, then the durable append to the waiting list.
  Admission submit_transfer(const chain::Transaction& t);
  // operator_burn, then the durable append to the waiting list.
  Admission submit_burn(const chain::Transaction& t);

  // Seals the mempool when it is not empty and stores the block together
  // with the removal of the sealed transactions from the waiting list.
  Production produce_block();

  // Runs `f(ledger, store)` under the host's mutex and returns its result.
  // `f` must leave memory and store consistent: whatever it changes in the
  // ledger it commits to the store, or undoes.
  template <class F>
  auto with_ledger(F&& f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f(ledger_, *store_);
  }

 private:
  LedgerHost(std::unique_ptr<DataDirLock> lock, chain::Blockchain ledger,
             std::unique_ptr<LedgerStore> store)
      : lock_(std::move(lock)), ledger_(std::move(ledger)), store_(std::move(store)) {}
  Status restore(const std::string& dir);
  template <class Admit>
  Admission submit(Admit&& admit);

  std::unique_ptr<DataDirLock> lock_;
  std::mutex mu_;
  chain::Blockchain ledger_;
  std::unique_ptr<LedgerStore> store_;
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_LEDGER_HOST_H_
