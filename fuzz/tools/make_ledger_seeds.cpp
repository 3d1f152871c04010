// Writes the hand-made seed ledgers of load_chain_fuzz: small chains sealed
// by the fixed operator key (fuzz_support.h), so mutations start from
// dictionaries that pass the hash and signature checks. Blocks carry the
// wall-clock time of sealing, so each run writes new (equally valid) files.
//
// Usage: fuzz_make_ledger_seeds DIR
// Writes DIR/<name>.json for each ledger, and DIR/<name>.resealed.json with
// a mode digit in front (see load_chain_fuzz.cpp) for some of them.
// Exits 1 when a file cannot be written.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chain/blockchain.h"
#include "chain/constants.h"
#include "chain/json.h"
#include "chain/json_writer.h"
#include "chain/transaction.h"
#include "fuzz_support.h"

namespace {

using chain::Blockchain;
using chain::Json;
using chain::Transaction;
using chain::Wallet;

const Wallet op = fuzz::fixed_key(fuzz::kOperatorKey);
const Wallet a = fuzz::fixed_key(fuzz::kUserKeyA);
const Wallet b = fuzz::fixed_key(fuzz::kUserKeyB);

Transaction signed_by(const Wallet& from, const Json& to, const Json& amount, const Json& nonce,
                      const char* kind, const Json& memo) {
  Transaction t(Json(from.address()), to, amount, nonce, Json(1734180000.25), Json(kind), memo);
  t.sign_with(from);
  return t;
}

bool write(const std::string& dir, const std::string& name, const std::string& text) {
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 1;
  }
  const std::string dir = argv[1];
  struct Seed {
    std::string name;
    Json ledger;
    const char* modes;  // mode digits of re-sealed copies
  };
  std::vector<Seed> seeds;

  Blockchain genesis(op, 0);
  seeds.push_back({"genesis_only", genesis.to_dict(), "7"});

  Blockchain minted(op, 0);
  minted.operator_mint(Json(a.address()), Json(10.0), Json("deposit"));
  minted.produce_block();
  seeds.push_back({"one_mint", minted.to_dict(), ""});

  Blockchain moved = minted;
  moved.add_transfer(signed_by(a, Json(b.address()), Json(3.5), Json(0), "transfer", Json("rent")));
  moved.operator_burn(
      signed_by(a, Json(chain::BURN), Json(1.0), Json(1), "burn", Json("withdraw")));
  moved.produce_block();
  seeds.push_back({"transfer_and_burn", moved.to_dict(), "137"});

  Blockchain kinds = moved;
  kinds.operator_mint(Json(b.address()), Json(5), Json("caf\u00e9 \xf0\x9f\x98\x80"));
  kinds.produce_block();
  kinds.add_transfer(signed_by(b, Json(a.address()), Json(2), Json(0), "transfer", Json()));
  kinds.add_transfer(
      signed_by(b, Json(a.address()), Json(0.5), Json(1), "transfer", Json("second")));
  kinds.produce_block();
  seeds.push_back({"integer_amounts_and_pending_spend", kinds.to_dict(), "26"});

  Blockchain ticked(op, 3);
  ticked.operator_mint(Json(b.address()), Json(1e-05), Json(""));
  ticked.operator_mint(Json(a.address()), Json(7.25), Json("two events"));
  ticked.produce_block();
  seeds.push_back({"three_ticks", ticked.to_dict(), "4"});

  // A burn whose nonce skips ahead, sealed without admission, then the
  // transfer that must continue from it.
  Blockchain skipped = minted;
  skipped.mempool.push_back(
      signed_by(a, Json(chain::BURN), Json(1.0), Json(5), "burn", Json("withdraw")));
  skipped.mempool.push_back(
      signed_by(a, Json(b.address()), Json(1.0), Json(6), "transfer", Json("after skip")));
  skipped.produce_block();
  seeds.push_back({"burn_nonce_skip", skipped.to_dict(), "5"});

  // Another operator's chain: refused at block 0 unless re-sealed.
  Blockchain foreign(fuzz::fixed_key(9), 0);
  foreign.operator_mint(Json(a.address()), Json(1.0), Json(""));
  foreign.produce_block();
  seeds.push_back({"foreign_operator", foreign.to_dict(), "7"});

  for (const Seed& s : seeds) {
    const std::string text = chain::write_json(s.ledger);
    if (!write(dir, s.name + ".json", text)) return 1;
    for (const char* m = s.modes; *m != '\0'; ++m) {
      if (!write(dir, s.name + ".mode" + *m + ".json", std::string(1, *m) + text)) return 1;
    }
  }
  return 0;
}
