// Fuzzes Blockchain::load_chain with ledger dictionaries, and the ledger's
// rules on whatever chain it accepts.
//
// Input: an optional mode digit '0'..'7', then the ledger dictionary as JSON
// text (texts that do not read are skipped). Mutated blocks almost never
// carry a sound hash and operator signature, so the mode's bits re-seal the
// dictionary before it is loaded, letting the checks behind them run:
//   1  every readable transaction gets its correct txid;
//   2  mints are signed again with the operator key, and transfers and burns
//      whose sender is one of the fixed user keys with that key;
//   4  each block's proof of history is recomputed from its seed, its tick
//      count and its log's events.
// Any non-zero mode then also re-links each block whose prev_hash named the
// previous block's hash, and recomputes and re-signs every block's hash.
// Re-sealed blocks claiming more than kMaxTicks plain ticks are skipped
// (recomputing billions of digests is slow, not wrong).
//
// Properties, on a ledger of the fixed operator key with ticks 0 that holds
// a sealed block and a waiting mint:
//  - load_chain throws nothing but MalformedDataError and LedgerError (the
//    latter with "refusing to load invalid chain: block ..."), and a failed
//    load leaves chain and mempool unchanged;
//  - a loaded chain is the given one (same canonical block dictionaries),
//    the mempool is empty, and is_valid holds;
//  - the queries run on it (next_nonce may refuse a nonce it cannot
//    continue, with MalformedDataError);
//  - a mint, transfers and a burn admitted on it and sealed by produce_block
//    leave a chain that is still valid (production may refuse a last block it
//    cannot build on, with MalformedDataError, changing nothing).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chain/block.h"
#include "chain/blockchain.h"
#include "chain/canonical.h"
#include "chain/constants.h"
#include "chain/errors.h"
#include "chain/history.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "chain/proof_of_history.h"
#include "chain/transaction.h"
#include "fuzz_support.h"

namespace {

using chain::Block;
using chain::Blockchain;
using chain::Json;
using chain::JsonArray;
using chain::JsonObject;
using chain::Transaction;
using chain::Wallet;

constexpr int64_t kMaxTicks = 1000;

struct Keys {
  Wallet op = fuzz::fixed_key(fuzz::kOperatorKey);
  std::vector<Wallet> users = {fuzz::fixed_key(fuzz::kUserKeyA), fuzz::fixed_key(fuzz::kUserKeyB)};
  std::vector<std::string> user_addresses = {users[0].address(), users[1].address()};
};

const Keys& keys() {
  static const Keys k;
  return k;
}

// The ledger every input is loaded into: genesis, one sealed mint, and one
// mint still waiting.
const Blockchain& base_ledger() {
  static const Blockchain base = [] {
    Blockchain bc(keys().op, 0);
    bc.operator_mint(Json(keys().user_addresses[0]), Json(10.0), Json("seed"));
    bc.produce_block();
    bc.operator_mint(Json(keys().user_addresses[1]), Json(2), Json("waiting"));
    return bc;
  }();
  return base;
}

Json mempool_dict(const Blockchain& bc) {
  JsonArray a;
  for (const Transaction& t : bc.mempool) a.push_back(t.to_dict());
  return a;
}

const Wallet* user_key(const Json& sender) {
  if (!sender.is_string()) return nullptr;
  for (size_t i = 0; i < keys().users.size(); ++i) {
    if (sender.as_string() == keys().user_addresses[i]) return &keys().users[i];
  }
  return nullptr;
}

void reseal_transactions(Json& transactions, int mode) {
  if (!transactions.is_array()) return;
  for (Json& d : transactions.as_array()) {
    if (!d.is_object()) continue;
    std::optional<Transaction> t;
    try {
      t = Transaction::from_dict(d);
    } catch (const chain::MalformedDataError&) {
      continue;
    }
    if (mode & 2) {
      const Json* kind = d.find("kind");
      const bool mint = kind != nullptr && kind->is_string() && kind->as_string() == "mint";
      const Wallet* signer = mint ? &keys().op : user_key(t->sender);
      if (signer != nullptr) d.as_object().set("signature", Json(signer->sign(t->payload())));
    }
    if (mode & 1) d.as_object().set("txid", Json(t->hash()));
  }
}

// Recomputes the block's clock run; leaves it alone when the run cannot be
// recomputed (a seed that is not text, a bad tick count, a malformed log).
void rerun_clock(JsonObject& b) {
  const Json* seed = b.find("poh_seed");
  const Json* ticks = b.find("poh_ticks_before");
  const Json* log = b.find("poh_log");
  if (seed == nullptr || !seed->is_string() || ticks == nullptr || !ticks->is_int() ||
      log == nullptr || !log->is_array()) {
    return;
  }
  chain::ProofOfHistory clock(seed->as_string());
  clock.tick(ticks->as_int());
  const std::string start = clock.hash;
  for (const Json& entry : log->as_array()) {
    const Json* ev = entry.find("event");
    if (ev == nullptr || !ev->is_string()) return;
    clock.record(ev->as_string());
  }
  b.set("poh_start_hash", Json(start));
  b.set("poh_end_hash", Json(clock.hash));
  b.set("poh_log", Json(std::move(clock.log)));
}

// Re-seals the chain in `ledger` by `mode`; false when the input is to be
// skipped.
bool reseal(Json& ledger, int mode) {
  Json* list = ledger.is_object() ? ledger.as_object().find("chain") : nullptr;
  if (list == nullptr || !list->is_array()) return true;
  std::optional<Json> old_prev;  // the previous block's hash before and after
  std::optional<Json> new_prev;
  for (Json& block : list->as_array()) {
    if (!block.is_object()) {
      old_prev.reset();
      new_prev.reset();
      continue;
    }
    JsonObject& b = block.as_object();
    const Json* ticks = b.find("poh_ticks_before");
    if (ticks != nullptr && ticks->is_int() && ticks->as_int() > kMaxTicks) return false;
    if (Json* txs = b.find("transactions")) reseal_transactions(*txs, mode);
    if (mode & 4) rerun_clock(b);
    if (Json* prev = b.find("prev_hash");
        prev != nullptr && old_prev && new_prev && chain::identical(*prev, *old_prev)) {
      *prev = *new_prev;
    }
    const Json* stated = b.find("hash");
    old_prev = stated != nullptr ? *stated : Json();
    try {
      Block parsed = Block::from_dict(block);
      const std::string hash = parsed.compute_hash();
      b.set("hash", Json(hash));
      b.set("signature", Json(keys().op.sign(hash)));
      new_prev = Json(hash);
    } catch (const chain::MalformedDataError&) {
      old_prev.reset();
      new_prev.reset();
    }
  }
  return true;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// What the ledger shows of itself: chain and mempool.
Json snapshot(const Blockchain& bc) { return JsonArray{bc.to_dict(), mempool_dict(bc)}; }

// The queries and a round of admission and production on a loaded chain.
void exercise(Blockchain& bc) {
  for (const std::string& a : keys().user_addresses) {
    bc.balance(a);
    chain::history_for(bc.chain, a);
    try {
      bc.next_nonce(a);
    } catch (const chain::MalformedDataError&) {
    }
  }
  bc.circulating();
  bc._replay();

  // A mint, two transfers (the second behind a pending one) and a burn of
  // the first holder, each refused or admitted by the ledger's own rules.
  const std::string& from = keys().user_addresses[0];
  bc.operator_mint(Json(from), Json(1.5), Json("fuzz"));
  for (int k = 0; k < 3; ++k) {
    try {
      const bool burn = k == 2;
      Transaction t(Json(from), Json(burn ? chain::BURN : keys().user_addresses[1]),
                    Json(burn ? 0.125 : 0.25), Json(bc.next_nonce(from)), Json(1734180000.5),
                    Json(burn ? "burn" : "transfer"), Json(burn ? "withdraw" : ""));
      t.sign_with(keys().users[0]);
      if (burn) {
        bc.operator_burn(t);
      } else {
        bc.add_transfer(t);
      }
    } catch (const chain::LedgerError&) {
    } catch (const chain::MalformedDataError&) {
    }
  }
  const Json before = snapshot(bc);
  try {
    FUZZ_CHECK(bc.produce_block().has_value());
  } catch (const chain::MalformedDataError&) {
    FUZZ_CHECK(chain::identical(snapshot(bc), before));
    return;
  }
  FUZZ_CHECK(bc.mempool.empty());
  std::pair<bool, std::string> v = bc.is_valid();
  if (!v.first) {
    fuzz::fail(("chain invalid after production: " + v.second).c_str(), __FILE__, __LINE__);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  int mode = 0;
  if (!text.empty() && text[0] >= '0' && text[0] <= '7') {
    mode = text[0] - '0';
    text.remove_prefix(1);
  }
  chain::JsonReadResult r = chain::read_json(text);
  if (!r.ok()) return 0;
  Json d = std::move(*r.value);
  if (mode != 0 && !reseal(d, mode)) return 0;

  Blockchain bc = base_ledger();
  const Json before = snapshot(bc);
  try {
    bc.load_chain(d);
  } catch (const chain::MalformedDataError&) {
    FUZZ_CHECK(chain::identical(snapshot(bc), before));
    return 0;
  } catch (const chain::LedgerError& e) {
    FUZZ_CHECK(starts_with(e.what(), "refusing to load invalid chain: block "));
    FUZZ_CHECK(chain::identical(snapshot(bc), before));
    return 0;
  }

  const JsonArray& given = d.find("chain")->as_array();
  FUZZ_CHECK(bc.chain.size() == given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    FUZZ_CHECK(chain::canonical_json(bc.chain[i].to_dict()) == chain::canonical_json(given[i]));
  }
  FUZZ_CHECK(bc.mempool.empty());
  FUZZ_CHECK(bc.is_valid().first);
  exercise(bc);
  return 0;
}
