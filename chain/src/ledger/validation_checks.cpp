#include "validation_checks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "../keys/signature_checker.h"
#include "chain/errors.h"
#include "chain/proof_of_history.h"
#include "chain/sha256.h"

namespace chain::ledger {
namespace {

// Whether `sig` is a text signature that verifies for the text `signer`
// over `payload`. An absent signature, or one or a signer of another kind,
// does not.
bool signed_by(const Json* sig, const Json& signer, std::string_view payload,
               keys::SignatureChecker& checker) {
  if (sig == nullptr || !sig->is_string() || !signer.is_string()) return false;
  return checker.verify(signer.as_string(), payload, sig->as_string());
}

// The transaction's signature rule: the operator signs mints, the sender
// signs burns and every other kind.
bool tx_signature_ok(const TxView& v, std::string_view payload, const Json& operator_address,
                     keys::SignatureChecker& checker) {
  const Json& signer = v.kind_class() == TxKind::kMint ? operator_address : *v.sender;
  return signed_by(v.signature, signer, payload, checker);
}

// Writes the payload of `v` to `payload` and answers whether its digest is
// the dictionary's text "txid".
bool txid_matches(const TxView& v, std::string& payload) {
  payload.clear();
  v.append_payload(payload);
  char txid[64];
  sha256_hex(payload, txid);
  return v.txid != nullptr && v.txid->is_string() &&
         v.txid->as_string() == std::string_view(txid, sizeof txid);
}

bool block_signature_ok(const Block& b, const std::string& hash, const std::string& op,
                        keys::SignatureChecker& checker) {
  return b.signature.is_string() && checker.verify(op, hash, b.signature.as_string());
}

bool hash_text_is(const Block& b, const std::string& computed) {
  return b.hash.is_string() && b.hash.as_string() == computed;
}

bool poh_verifies(const Block& b, size_t i) {
  try {
    return ProofOfHistory::verify(b.poh_seed, b.poh_ticks_before, b.poh_log, b.poh_start_hash,
                                  b.poh_end_hash);
  } catch (const MalformedDataError& e) {
    throw MalformedDataError("block " + std::to_string(i) + ": " + e.what());
  }
}

class LazyChecks final : public Checks {
 public:
  LazyChecks(const std::vector<Block>& blocks, const std::string& op)
      : blocks_(blocks), op_(op), op_json_(op) {}

  bool block_hash_ok(size_t i) override {
    computed_ = blocks_[i].compute_hash();
    return hash_text_is(blocks_[i], computed_);
  }
  bool block_signed(size_t i) override {
    return block_signature_ok(blocks_[i], computed_, op_, checker_);
  }
  bool poh_ok(size_t i) override { return poh_verifies(blocks_[i], i); }
  bool txid_ok(size_t, size_t, const TxView& v) override { return txid_matches(v, payload_); }
  bool tx_signed(size_t, size_t, const TxView& v) override {
    return tx_signature_ok(v, payload_, op_json_, checker_);
  }

 private:
  const std::vector<Block>& blocks_;
  const std::string& op_;
  const Json op_json_;
  std::string computed_;  // the current block's compute_hash()
  std::string payload_;   // the current transaction's payload
  keys::SignatureChecker checker_;
};

// Rough costs, in units of one 64-byte digest, used only to size windows
// and to decide whether helper threads are worth starting.
constexpr uint64_t kVerifyCost = 500;  // one Ed25519 verification
constexpr uint64_t kTxCost = kVerifyCost + 10;
constexpr uint64_t kWindowCostPerWorker = 300000;  // some 30 ms of work
constexpr uint64_t kSoloCost = 1500;               // below this, no helper threads
constexpr size_t kMaxWindowBlocks = 1024;
constexpr size_t kTxsPerItem = 8;

class ParallelChecks final : public Checks {
 public:
  ParallelChecks(const std::vector<Block>& blocks, const std::string& op, unsigned workers)
      : blocks_(blocks), op_(op), op_json_(op), workers_(workers), checkers_(workers) {
    // Windows of at most an eighth of the whole chain's work, so that a
    // fault early in a short chain does not wait for all of it either.
    uint64_t total = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) total += block_cost(blocks_[i], i);
    budget_ = std::clamp<uint64_t>(total / 8, kSoloCost, kWindowCostPerWorker * workers_);
  }

  bool block_hash_ok(size_t i) override {
    ensure_window(i);
    const BlockVerdict& v = block(i);
    if (v.header_error) std::rethrow_exception(v.header_error);
    return v.hash_ok;
  }
  bool block_signed(size_t i) override { return block(i).signed_ok; }
  bool poh_ok(size_t i) override {
    const BlockVerdict& v = block(i);
    if (v.poh_error) std::rethrow_exception(v.poh_error);
    return v.poh_ok;
  }
  bool txid_ok(size_t i, size_t j, const TxView&) override {
    const TxVerdict& t = tx(i, j);
    if (t.error) std::rethrow_exception(t.error);
    return t.txid_ok;
  }
  bool tx_signed(size_t i, size_t j, const TxView&) override { return tx(i, j).signed_ok; }

 private:
  struct BlockVerdict {
    bool hash_ok = false;
    bool signed_ok = false;
    bool poh_ok = false;
    std::exception_ptr header_error;  // from computing the hash or signature check
    std::exception_ptr poh_error;     // from the clock's verify
    size_t first_tx = 0;              // index of its first transaction in txs_
    size_t tx_count = 0;              // 0 when "transactions" is not a list
  };
  struct TxVerdict {
    bool txid_ok = false;
    bool signed_ok = false;
    std::exception_ptr error;  // from reading or checking the transaction
  };
  // One unit of work for a thread.
  struct Item {
    enum Kind { kPoh, kHeader, kTxs } kind;
    size_t block;      // position in blocks_
    size_t first = 0;  // kTxs: first transaction in the block
    size_t count = 0;  // kTxs: number of transactions
  };

  BlockVerdict& block(size_t i) { return verdicts_[i - begin_]; }
  TxVerdict& tx(size_t i, size_t j) { return txs_[block(i).first_tx + j]; }

  static size_t tx_count(const Block& b) {
    return b.transactions.is_array() ? b.transactions.as_array().size() : 0;
  }

  // The estimated work of block `i`'s checks.
  static uint64_t block_cost(const Block& b, size_t i) {
    uint64_t cost = kVerifyCost + 10 + kTxCost * tx_count(b);
    if (i == 0) return cost;  // block 0's clock is not checked
    if (b.poh_ticks_before.is_int()) {
      const int64_t t = b.poh_ticks_before.as_int();
      if (t > 0 && t <= kMaxVerifiedTicks) cost += static_cast<uint64_t>(t);
    }
    if (b.poh_log.is_array()) cost += b.poh_log.as_array().size();
    return cost;
  }

  // Computes the checks of the window of blocks starting at `i`, unless
  // `i` lies in the current window already.
  void ensure_window(size_t i) {
    if (i >= begin_ && i < end_) return;
    begin_ = i;
    end_ = i;
    verdicts_.clear();
    txs_.clear();
    items_.clear();
    uint64_t cost = 0;
    while (end_ < blocks_.size() && end_ - begin_ < kMaxWindowBlocks &&
           (end_ == begin_ || cost < budget_)) {
      const Block& b = blocks_[end_];
      BlockVerdict v;
      v.first_tx = txs_.size();
      v.tx_count = tx_count(b);
      txs_.resize(txs_.size() + v.tx_count);
      verdicts_.push_back(v);
      if (end_ > 0) items_.push_back({Item::kPoh, end_});
      cost += block_cost(b, end_);
      ++end_;
    }
    // Clocks first (the longest items), then block headers, then
    // transactions in chunks, so the threads finish close together.
    for (size_t b = begin_; b < end_; ++b) items_.push_back({Item::kHeader, b});
    for (size_t b = begin_; b < end_; ++b) {
      const size_t n = block(b).tx_count;
      for (size_t j = 0; j < n; j += kTxsPerItem) {
        items_.push_back({Item::kTxs, b, j, std::min(kTxsPerItem, n - j)});
      }
    }
    run(cost < kSoloCost ? 1 : workers_);
  }

  void run(unsigned workers) {
    next_.store(0, std::memory_order_relaxed);
    std::vector<std::thread> helpers;
    helpers.reserve(workers - 1);  // so that adding one never throws with threads running
    for (unsigned w = 1; w < workers; ++w) {
      try {
        helpers.emplace_back([this, w] { work(checkers_[w]); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the others do the work
      }
    }
    work(checkers_[0]);
    for (std::thread& t : helpers) t.join();
  }

  // Takes items until none is left; `checker` is this thread's own.
  void work(keys::SignatureChecker& checker) {
    std::string scratch;
    for (;;) {
      const size_t k = next_.fetch_add(1, std::memory_order_relaxed);
      if (k >= items_.size()) return;
      const Item& item = items_[k];
      switch (item.kind) {
        case Item::kPoh:
          check_poh(item.block);
          break;
        case Item::kHeader:
          check_header(item.block, scratch, checker);
          break;
        case Item::kTxs:
          for (size_t j = item.first; j < item.first + item.count; ++j) {
            check_tx(item.block, j, scratch, checker);
          }
          break;
      }
    }
  }

  void check_poh(size_t i) {
    BlockVerdict& v = block(i);
    try {
      v.poh_ok = poh_verifies(blocks_[i], i);
    } catch (...) {
      v.poh_error = std::current_exception();
    }
  }

  void check_header(size_t i, std::string& computed, keys::SignatureChecker& checker) {
    BlockVerdict& v = block(i);
    try {
      computed = blocks_[i].compute_hash();
      v.hash_ok = hash_text_is(blocks_[i], computed);
      v.signed_ok = v.hash_ok && block_signature_ok(blocks_[i], computed, op_, checker);
    } catch (...) {
      v.header_error = std::current_exception();
    }
  }

  void check_tx(size_t i, size_t j, std::string& payload, keys::SignatureChecker& checker) {
    TxVerdict& t = tx(i, j);
    try {
      const TxView v = TxView::read(blocks_[i].transactions.as_array()[j], i, j);
      t.txid_ok = txid_matches(v, payload);
      t.signed_ok = t.txid_ok && tx_signature_ok(v, payload, op_json_, checker);
    } catch (...) {
      // The walk reads the same dictionary before it asks for this check,
      // so a dictionary that cannot be read fails there first.
      t.error = std::current_exception();
    }
  }

  const std::vector<Block>& blocks_;
  const std::string& op_;
  const Json op_json_;
  const unsigned workers_;
  uint64_t budget_;                               // estimated work of one window
  std::vector<keys::SignatureChecker> checkers_;  // one per thread, kept across windows

  size_t begin_ = 0;  // the current window: blocks [begin_, end_)
  size_t end_ = 0;
  std::vector<BlockVerdict> verdicts_;
  std::vector<TxVerdict> txs_;
  std::vector<Item> items_;
  std::atomic<size_t> next_{0};
};

}  // namespace

std::unique_ptr<Checks> lazy_checks(const std::vector<Block>& blocks,
                                    const std::string& operator_address) {
  return std::make_unique<LazyChecks>(blocks, operator_address);
}

std::unique_ptr<Checks> parallel_checks(const std::vector<Block>& blocks,
                                        const std::string& operator_address, unsigned workers) {
  return std::make_unique<ParallelChecks>(blocks, operator_address, workers);
}

}  // namespace chain::ledger
