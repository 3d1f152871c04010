// Shared fixtures of the ledger tests: fixed keys, signed transactions,
// blocks sealed by hand, and a persistence round trip.
#ifndef TESTS_CHAIN_BLOCKCHAIN_TEST_SUPPORT_H_
#define TESTS_CHAIN_BLOCKCHAIN_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chain/block.h"
#include "chain/blockchain.h"
#include "chain/constants.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "chain/transaction.h"
#include "chain/wallet.h"

namespace ledger_test {

using chain::Block;
using chain::Blockchain;
using chain::Json;
using chain::JsonArray;
using chain::JsonObject;
using chain::Transaction;
using chain::Wallet;

// A wallet whose 32-byte seed is `n` repeated, so keys are the same in
// every run.
inline Wallet key(uint8_t n) {
  Wallet::PrivateKey sk;
  sk.fill(n);
  return Wallet(sk);
}

// A transfer (or any kind) from `from` to `to`, signed by `signer` (the
// sender unless given), with a fixed timestamp so runs are reproducible.
inline Transaction signed_tx(const Wallet& from, const Json& to, const Json& amount,
                             const Json& nonce, const char* kind = "transfer",
                             const Wallet* signer = nullptr) {
  Transaction t(Json(from.address()), to, amount, nonce, Json(1734180000.25), Json(kind),
                Json("memo"));
  t.sign_with(signer ? *signer : from);
  return t;
}

inline Transaction transfer(const Wallet& from, const Wallet& to, const Json& amount,
                            const Json& nonce) {
  return signed_tx(from, Json(to.address()), amount, nonce);
}

inline Transaction burn(const Wallet& holder, const Json& amount, const Json& nonce) {
  Transaction t(Json(holder.address()), Json(chain::BURN), amount, nonce, Json(1734180000.5),
                Json("burn"), Json("withdraw"));
  t.sign_with(holder);
  return t;
}

// Puts each of `txs` that is not in the mempool yet (by id) at its end,
// unexamined, then seals the mempool into one block. Records that an
// admission call already appended are thus sealed once, and the rest
// bypass the admission rules, as a loaded chain may.
inline void seal(Blockchain& bc, const std::vector<Transaction>& txs) {
  for (const Transaction& t : txs) {
    bool waiting = false;
    for (const Transaction& p : bc.mempool) waiting = waiting || p.hash() == t.hash();
    if (!waiting) bc.mempool.push_back(t);
  }
  ASSERT_TRUE(bc.produce_block().has_value());
}

// Recomputes a block's hash and signs it with `op` after a change.
inline void reseal(Block& b, const Wallet& op) {
  b.hash = Json(b.compute_hash());
  b.signature = Json(op.sign(b.hash.as_string()));
}

// to_dict, written as JSON text, read back.
inline Json through_text(const Blockchain& bc) {
  chain::JsonReadResult r = chain::read_json(chain::write_json(bc.to_dict()));
  EXPECT_TRUE(r.ok()) << r.error;
  return r.ok() ? *r.value : Json();
}

// The hash texts of a chain, in order.
inline std::vector<std::string> hashes(const std::vector<Block>& chain) {
  std::vector<std::string> out;
  for (const Block& b : chain) out.emplace_back(b.hash.as_string());
  return out;
}

// The block dictionaries of a ledger's chain, for "nothing changed" checks.
inline std::string chain_text(const Blockchain& bc) { return chain::write_json(bc.to_dict()); }

inline std::vector<std::string> mempool_ids(const Blockchain& bc) {
  std::vector<std::string> out;
  for (const Transaction& t : bc.mempool) out.push_back(t.hash());
  return out;
}

}  // namespace ledger_test

#endif  // TESTS_CHAIN_BLOCKCHAIN_TEST_SUPPORT_H_
