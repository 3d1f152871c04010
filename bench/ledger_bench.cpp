// The ledger's heavy operations on generated ledgers, each beside its
// reference measured in the same run:
//
//   Validation and loading (200 blocks x 50 transfers at 5000 ticks):
//     BM_Validate/W, BM_Load/W   is_valid / load_chain on W threads (1 and
//                                2); wall time, and CPU time of the whole
//                                process
//     BM_Ed25519Verify           one OpenSSL one-shot Ed25519 verification
//                                of a transfer payload (key made from the
//                                raw public key each time, as a verifier
//                                that holds only the address must)
//     BM_WalletVerify            the same through Wallet::verify (hex texts)
//     BM_Digest64                one EVP_Digest one-shot SHA-256 of 64 bytes
//   Replay (1,000,000 sealed transfers at 0 ticks; 100,000 in quick mode),
//   on a ledger loaded from its JSON text:
//     BM_Balance, BM_NextNonce, BM_AddTransfer, BM_Replay, BM_Circulating
//     BM_LoadedMemory            heap bytes the loaded chain holds, per
//                                sealed transaction (mallinfo2)
//
// The closing RATIO lines give each figure against its goal.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "bench_report.h"
#include "chain/blockchain.h"
#include "chain/hex.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"

namespace {

using bench::Clock;
using bench::Goal;
using bench::Times;

// ---- the validation ledger ----

constexpr bench::LedgerShape kValidationShape{200, 50, 5000, 50};

struct ValidationLedger {
  chain::Blockchain bc;
  chain::Json dict;
  int64_t blocks;
  int64_t txs;
};

const ValidationLedger& validation_ledger() {
  static const ValidationLedger* const ledger = [] {
    chain::Blockchain bc = bench::generate_ledger(kValidationShape);
    chain::Json dict = bc.to_dict();
    const int64_t blocks = static_cast<int64_t>(bc.chain.size());
    const int64_t txs = bench::sealed_count(bc.chain);
    return new ValidationLedger{std::move(bc), std::move(dict), blocks, txs};
  }();
  return *ledger;
}

void set_counts(benchmark::State& state, int64_t blocks, int64_t txs) {
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["txs"] = static_cast<double>(txs);
}

void BM_Validate(benchmark::State& state) {
  const ValidationLedger& l = validation_ledger();
  const unsigned workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    const std::pair<bool, std::string> r = l.bc.is_valid(nullptr, workers);
    if (!r.first) state.SkipWithError(r.second.c_str());
  }
  set_counts(state, l.blocks, l.txs);
}
BENCHMARK(BM_Validate)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_Load(benchmark::State& state) {
  const ValidationLedger& l = validation_ledger();
  const unsigned workers = static_cast<unsigned>(state.range(0));
  chain::Blockchain target(bench::key_of(0), kValidationShape.ticks);
  for (auto _ : state) target.load_chain(l.dict, workers);
  set_counts(state, l.blocks, l.txs);
}
BENCHMARK(BM_Load)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A sealed transfer of the validation ledger: its address, payload and
// signature, raw and as hex text.
struct SampleSignature {
  std::string address_hex, payload, signature_hex;
  std::vector<unsigned char> pub, sig;
};

const SampleSignature& sample() {
  static const SampleSignature s = [] {
    const chain::Json& d = validation_ledger().bc.chain.back().transactions.as_array()[0];
    const chain::Transaction t = chain::Transaction::from_dict(d);
    SampleSignature out;
    out.address_hex = t.sender.as_string();
    out.payload = t.payload();
    out.signature_hex = t.signature->as_string();
    out.pub.resize(32);
    out.sig.resize(64);
    chain::read_hex_exact(out.address_hex, out.pub.data(), out.pub.size());
    chain::read_hex_exact(out.signature_hex, out.sig.data(), out.sig.size());
    return out;
  }();
  return s;
}

void BM_Ed25519Verify(benchmark::State& state) {
  const SampleSignature& s = sample();
  const auto* msg = reinterpret_cast<const unsigned char*>(s.payload.data());
  for (auto _ : state) {
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, s.pub.data(), 32);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, s.sig.data(), 64, msg, s.payload.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok) state.SkipWithError("reference signature does not verify");
  }
}
BENCHMARK(BM_Ed25519Verify)->UseRealTime();

void BM_WalletVerify(benchmark::State& state) {
  const SampleSignature& s = sample();
  for (auto _ : state) {
    benchmark::DoNotOptimize(chain::Wallet::verify(s.address_hex, s.payload, s.signature_hex));
  }
}
BENCHMARK(BM_WalletVerify)->UseRealTime();

void BM_Digest64(benchmark::State& state) {
  unsigned char in[64] = {};
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_Digest(in, sizeof in, out, &len, EVP_sha256(), nullptr);
    in[0] = out[0];
  }
  benchmark::DoNotOptimize(out);
}
BENCHMARK(BM_Digest64)->UseRealTime();

// ---- the large ledger ----

bench::LedgerShape large_shape() {
  // One block of 1000 mints, then transfer blocks of 1000.
  return bench::quick_mode() ? bench::LedgerShape{100, 1000, 0, 1000}
                             : bench::LedgerShape{1000, 1000, 0, 1000};
}

size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct LargeLedger {
  std::unique_ptr<chain::Blockchain> bc;
  int64_t txs = 0;
  double bytes_per_tx = 0;
  double text_bytes_per_tx = 0;
};

// Generated, written as JSON text, then loaded into a fresh ledger (the way
// a server starts), measuring the heap that the loaded chain holds.
LargeLedger& large_ledger() {
  static LargeLedger* const ledger = [] {
    auto* out = new LargeLedger;
    std::string text;
    {
      const chain::Blockchain generated = bench::generate_ledger(large_shape());
      out->txs = bench::sealed_count(generated.chain);
      text = chain::write_json(generated.to_dict());
    }
    out->bc = std::make_unique<chain::Blockchain>(bench::key_of(0), 0);
    const size_t before = heap_in_use();
    {
      chain::JsonReadResult r = chain::read_json(text);
      if (!r.ok()) throw std::runtime_error(r.error);
      out->bc->load_chain(*r.value);
    }
    const size_t after = heap_in_use();
    out->bytes_per_tx = static_cast<double>(after - before) / static_cast<double>(out->txs);
    out->text_bytes_per_tx = static_cast<double>(text.size()) / static_cast<double>(out->txs);
    return out;
  }();
  return *ledger;
}

void per_tx(benchmark::State& state, int64_t txs) {
  state.counters["txs"] = static_cast<double>(txs);
}

void BM_LoadedMemory(benchmark::State& state) {
  const LargeLedger& l = large_ledger();
  for (auto _ : state) benchmark::DoNotOptimize(l.bc->chain.size());
  state.counters["bytes_per_tx"] = l.bytes_per_tx;
  state.counters["text_bytes_per_tx"] = l.text_bytes_per_tx;
  per_tx(state, l.txs);
}
BENCHMARK(BM_LoadedMemory)->Iterations(1);

const std::string& probe_address() {
  static const std::string a = bench::key_of(1 + 17).address();  // account 17
  return a;
}

void BM_Balance(benchmark::State& state) {
  const LargeLedger& l = large_ledger();
  for (auto _ : state) benchmark::DoNotOptimize(l.bc->balance(probe_address()));
  per_tx(state, l.txs);
}
BENCHMARK(BM_Balance)->Unit(benchmark::kMillisecond);

void BM_NextNonce(benchmark::State& state) {
  const LargeLedger& l = large_ledger();
  for (auto _ : state) benchmark::DoNotOptimize(l.bc->next_nonce(probe_address()));
  per_tx(state, l.txs);
}
BENCHMARK(BM_NextNonce)->Unit(benchmark::kMillisecond);

void BM_AddTransfer(benchmark::State& state) {
  LargeLedger& l = large_ledger();
  bench::Signer signer(18);
  chain::Transaction t(chain::Json(probe_address()), chain::Json(signer.address(3)),
                       chain::Json(0.25), chain::Json(l.bc->next_nonce(probe_address())),
                       chain::Json(1834180000.0), chain::Json("transfer"), chain::Json("bench"));
  t.signature = chain::Json(signer.sign(17, t.payload()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(l.bc->add_transfer(t));
    l.bc->mempool.pop_back();
  }
  per_tx(state, l.txs);
}
BENCHMARK(BM_AddTransfer)->Unit(benchmark::kMillisecond);

void BM_Replay(benchmark::State& state) {
  const LargeLedger& l = large_ledger();
  for (auto _ : state) benchmark::DoNotOptimize(l.bc->_replay());
  per_tx(state, l.txs);
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond);

void BM_Circulating(benchmark::State& state) {
  const LargeLedger& l = large_ledger();
  for (auto _ : state) benchmark::DoNotOptimize(l.bc->circulating());
  per_tx(state, l.txs);
}
BENCHMARK(BM_Circulating)->Unit(benchmark::kMillisecond);

// ---- ratios ----

// Time of `name` per sealed transaction (its "txs" counter), in ns.
bench::Ratio ns_per_tx(const char* label, std::string name, Goal goal, double target) {
  bench::Ratio r;
  r.label = label;
  r.goal = goal;
  r.target = target;
  r.unit = " ns";
  r.value = [name](const std::map<std::string, Times>& t) {
    return bench::time_of(t, name, Clock::kCpu) / bench::counter_of(t, name, "txs");
  };
  return r;
}

// Wall time of `name` per transaction over one verification shared by
// `cores`.
bench::Ratio per_tx_vs_verify(const char* label, std::string name, double cores, Goal goal,
                              double target) {
  bench::Ratio r;
  r.label = label;
  r.goal = goal;
  r.target = target;
  r.value = [name, cores](const std::map<std::string, Times>& t) {
    const double per_tx = bench::time_of(t, name, Clock::kReal) / bench::counter_of(t, name, "txs");
    return per_tx / (bench::time_of(t, "BM_Ed25519Verify", Clock::kReal) / cores);
  };
  return r;
}

// Process CPU time of `name` per transaction over the CPU time of one
// verification: the work done, whatever the number of threads.
bench::Ratio cpu_per_tx_vs_verify(const char* label, std::string name) {
  bench::Ratio r;
  r.label = label;
  r.value = [name](const std::map<std::string, Times>& t) {
    const double per_tx = bench::time_of(t, name, Clock::kCpu) / bench::counter_of(t, name, "txs");
    return per_tx / bench::time_of(t, "BM_Ed25519Verify", Clock::kCpu);
  };
  return r;
}

// Wall time of `name` per block over the work a block asks for: its ticks
// in 64-byte digests and its verifications (block and transactions),
// shared by `cores`.
bench::Ratio per_block_vs_work(const char* label, std::string name, double cores) {
  bench::Ratio r;
  r.label = label;
  r.value = [name, cores](const std::map<std::string, Times>& t) {
    const double blocks = bench::counter_of(t, name, "blocks");
    const double txs = bench::counter_of(t, name, "txs");
    const double per_block = bench::time_of(t, name, Clock::kReal) / blocks;
    const double work = static_cast<double>(kValidationShape.ticks) *
                            bench::time_of(t, "BM_Digest64", Clock::kReal) +
                        (1.0 + txs / blocks) * bench::time_of(t, "BM_Ed25519Verify", Clock::kReal);
    return per_block / (work / cores);
  };
  return r;
}

bench::Ratio value_of(const char* label, std::string name, const char* counter, const char* unit,
                      Goal goal, double target) {
  bench::Ratio r;
  r.label = label;
  r.unit = unit;
  r.goal = goal;
  r.target = target;
  r.value = [name, counter = std::string(counter)](const std::map<std::string, Times>& t) {
    return bench::counter_of(t, name, counter);
  };
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios = {
      bench::time_ratio("validation speed-up, 2 threads over 1", "BM_Validate/1", 1,
                        "BM_Validate/2", 1, Clock::kReal, Goal::kAtLeast, 1.7),
      per_tx_vs_verify("validation per tx on 2 threads / (Ed25519 verify / 2)", "BM_Validate/2", 2,
                       Goal::kAtMost, 1.3),
      per_tx_vs_verify("validation per tx on 1 thread / Ed25519 verify", "BM_Validate/1", 1,
                       Goal::kAtMost, 1.3),
      cpu_per_tx_vs_verify("validation CPU per tx on 1 thread / verify CPU", "BM_Validate/1"),
      cpu_per_tx_vs_verify("validation CPU per tx on 2 threads / verify CPU", "BM_Validate/2"),
      per_block_vs_work("validation per block on 2 threads / (its digests and verifies / 2)",
                        "BM_Validate/2", 2),
      per_block_vs_work("validation per block on 1 thread / its digests and verifies",
                        "BM_Validate/1", 1),
      bench::time_ratio("loading speed-up, 2 threads over 1", "BM_Load/1", 1, "BM_Load/2", 1,
                        Clock::kReal, Goal::kAtLeast, 1.7),
      per_tx_vs_verify("loading per tx on 2 threads / (Ed25519 verify / 2)", "BM_Load/2", 2,
                       Goal::kAtMost, 1.3),
      per_block_vs_work("loading per block on 2 threads / (its digests and verifies / 2)",
                        "BM_Load/2", 2),
      bench::time_ratio("Wallet::verify / OpenSSL one-shot verify", "BM_WalletVerify", 1,
                        "BM_Ed25519Verify", 1, Clock::kReal),
      ns_per_tx("balance per sealed tx", "BM_Balance", Goal::kAtMost, 100),
      ns_per_tx("next_nonce per sealed tx", "BM_NextNonce", Goal::kAtMost, 100),
      ns_per_tx("add_transfer per sealed tx", "BM_AddTransfer", Goal::kAtMost, 100),
      ns_per_tx("_replay per sealed tx", "BM_Replay", Goal::kNone, 0),
      ns_per_tx("circulating per sealed tx", "BM_Circulating", Goal::kNone, 0),
      value_of("loaded ledger memory per sealed tx", "BM_LoadedMemory", "bytes_per_tx", " bytes",
               Goal::kAtMost, 1024),
      value_of("ledger text per sealed tx", "BM_LoadedMemory", "text_bytes_per_tx", " bytes",
               Goal::kNone, 0),
  };
  return bench::run_with_ratios(argc, argv, std::move(ratios));
}
