// Generated ledgers for the benchmarks: real keys, real signatures, real
// proof-of-history runs, sealed by the ledger's own produce_block, so every
// chain is valid and loads.
//
// Shape: the genesis block, one block of operator mints (one per account),
// then `blocks - 1` blocks of `txs_per_block` transfers among the accounts,
// each signed by its sender with the right nonce. With `accounts` equal to
// `txs_per_block` the chain holds blocks x txs_per_block sealed
// transactions after its genesis block.
//
// Signing is the slow part of generation (about 25 us each), so transfers
// are signed on every core through OpenSSL keys made once per account.
#ifndef BENCH_BENCH_LEDGER_H_
#define BENCH_BENCH_LEDGER_H_

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chain/blockchain.h"
#include "chain/hex.h"
#include "chain/transaction.h"
#include "chain/wallet.h"

namespace bench {

struct LedgerShape {
  int64_t blocks;         // blocks after genesis: one of mints, the rest transfers
  int64_t txs_per_block;  // transfers per block
  int64_t ticks;          // plain proof-of-history ticks per block
  int64_t accounts;       // accounts that receive a mint and send transfers
};

// The private seed of key number `n` (0 is the operator).
inline chain::Wallet::PrivateKey seed_of(uint32_t n) {
  chain::Wallet::PrivateKey sk;
  for (size_t i = 0; i < sk.size(); ++i) sk[i] = static_cast<uint8_t>((n >> (8 * (i % 4))) + i);
  return sk;
}

inline chain::Wallet key_of(uint32_t n) { return chain::Wallet(seed_of(n)); }

// Ed25519 signing with one OpenSSL key object per account, made once: the
// same signatures as Wallet::sign (Ed25519 is deterministic), without
// deriving the public key again for each one.
class Signer {
 public:
  explicit Signer(int64_t accounts) {
    for (int64_t a = 0; a < accounts; ++a) {
      const chain::Wallet::PrivateKey sk = seed_of(static_cast<uint32_t>(a + 1));
      EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, sk.data(), sk.size());
      if (k == nullptr) throw std::runtime_error("cannot make a signing key");
      keys_.push_back(k);
      addresses_.push_back(key_of(static_cast<uint32_t>(a + 1)).address());
    }
  }
  ~Signer() {
    for (EVP_PKEY* k : keys_) EVP_PKEY_free(k);
  }
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  const std::string& address(int64_t account) const { return addresses_[account]; }

  // The signature of `msg` by `account`, as 128 hex characters.
  std::string sign(int64_t account, const std::string& msg) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t len = sizeof sig;
    const bool ok =
        ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, keys_[account]) == 1 &&
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(msg.data()),
                       msg.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok || len != sizeof sig) throw std::runtime_error("cannot sign");
    return chain::to_hex(sig, sizeof sig);
  }

 private:
  std::vector<EVP_PKEY*> keys_;
  std::vector<std::string> addresses_;
};

// Runs fn(i) for i in [0, n) on every core.
template <typename Fn>
void parallel_for(size_t n, Fn fn) {
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (size_t i = w; i < n; i += workers) fn(i);
    });
  }
  for (std::thread& t : threads) t.join();
}

// Builds the ledger of `shape` on the operator key_of(0).
inline chain::Blockchain generate_ledger(const LedgerShape& shape) {
  chain::Blockchain bc(key_of(0), shape.ticks);
  Signer signer(shape.accounts);
  for (int64_t a = 0; a < shape.accounts; ++a) {
    bc.operator_mint(chain::Json(signer.address(a)), chain::Json(1e9));
  }
  bc.produce_block();

  std::vector<int64_t> nonces(shape.accounts, 0);
  int64_t g = 0;  // transfers made so far
  const int64_t per_batch = std::max<int64_t>(1, 20000 / shape.txs_per_block);
  for (int64_t b = 1; b < shape.blocks; b += per_batch) {
    const int64_t batch_blocks = std::min(per_batch, shape.blocks - b);
    std::vector<chain::Transaction> txs;
    std::vector<int64_t> senders;
    txs.reserve(batch_blocks * shape.txs_per_block);
    for (int64_t k = 0; k < batch_blocks * shape.txs_per_block; ++k, ++g) {
      const int64_t from = g % shape.accounts;
      int64_t to = (g * 7 + 3) % shape.accounts;
      if (to == from) to = (to + 1) % shape.accounts;
      txs.emplace_back(chain::Json(signer.address(from)), chain::Json(signer.address(to)),
                       chain::Json(0.5 + static_cast<double>(g % 7) * 0.125),
                       chain::Json(nonces[from]++),
                       chain::Json(1734180000.0 + static_cast<double>(g) * 0.001),
                       chain::Json("transfer"), chain::Json("bench"));
      senders.push_back(from);
    }
    parallel_for(txs.size(), [&](size_t i) {
      txs[i].signature = chain::Json(signer.sign(senders[i], txs[i].payload()));
    });
    for (int64_t k = 0; k < batch_blocks; ++k) {
      for (int64_t j = 0; j < shape.txs_per_block; ++j) {
        bc.mempool.push_back(std::move(txs[k * shape.txs_per_block + j]));
      }
      bc.produce_block();
    }
  }
  return bc;
}

// Sealed transactions of a chain.
inline int64_t sealed_count(const std::vector<chain::Block>& chain) {
  int64_t n = 0;
  for (const chain::Block& b : chain) n += static_cast<int64_t>(b.transactions.as_array().size());
  return n;
}

}  // namespace bench

#endif  // BENCH_BENCH_LEDGER_H_
