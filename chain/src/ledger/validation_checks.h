// The checks of a validation that depend on nothing but one block or one
// transaction: a block's hash and operator signature, its proof-of-history
// run, and each transaction's id and signature. Balances and nonces, which
// need the walk so far, are not among them.
//
// Because these checks are independent of each other, they can be computed
// ahead of the walk on several threads. The walk asks for them in its own
// order and gets exactly what it would have computed itself at that point:
// a check that threw hands its exception to the walk when (and only when)
// the walk asks for that check, so a fault earlier in the chain still wins.
#ifndef CHAIN_SRC_LEDGER_VALIDATION_CHECKS_H_
#define CHAIN_SRC_LEDGER_VALIDATION_CHECKS_H_

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "chain/block.h"
#include "tx_view.h"

namespace chain::ledger {

// The independent checks, in the order in which the walk asks for them.
// Every method may be called at most once per block or transaction, and
// only in walk order: blocks in list order; for each block hash_ok, then
// signed_ok (only if the hash matched), then poh_ok (only for i > 0),
// then for each transaction in order txid_ok, then signed_ok (only if the
// id matched).
class Checks {
 public:
  virtual ~Checks() = default;

  // Block `i`'s "hash" is text equal to its compute_hash().
  virtual bool block_hash_ok(size_t i) = 0;
  // Block `i`'s "signature" is text that verifies for the operator over its
  // hash text.
  virtual bool block_signed(size_t i) = 0;
  // ProofOfHistory::verify over block `i`'s clock fields. Throws
  // MalformedDataError ("block {i}: " and verify's message) where verify
  // does.
  virtual bool poh_ok(size_t i) = 0;
  // Transaction `j` of block `i` (whose view `v` the walk has read): its
  // "txid" is text equal to the id of its payload.
  virtual bool txid_ok(size_t i, size_t j, const TxView& v) = 0;
  // Its signature verifies over the payload: for the operator on a mint,
  // for the text sender otherwise.
  virtual bool tx_signed(size_t i, size_t j, const TxView& v) = 0;
};

// Each check computed when the walk asks for it, on the calling thread:
// the plain sequential validation.
std::unique_ptr<Checks> lazy_checks(const std::vector<Block>& blocks,
                                    const std::string& operator_address);

// The checks of successive windows of blocks computed ahead on `workers`
// threads (the calling thread among them). A window holds at most an eighth
// of the chain's estimated work and some 30 ms of work per thread, so a
// fault stops the work soon after it; a window of very little work is
// computed on the calling thread alone. `workers` must be at least 2.
std::unique_ptr<Checks> parallel_checks(const std::vector<Block>& blocks,
                                        const std::string& operator_address, unsigned workers);

}  // namespace chain::ledger

#endif  // CHAIN_SRC_LEDGER_VALIDATION_CHECKS_H_
