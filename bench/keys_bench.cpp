// Ed25519 costs: verify is on the ledger's admission and validation path for
// every transaction and block; sign and address run once per record.
#include <benchmark/benchmark.h>

#include <string>

#include "chain/hex.h"
#include "chain/wallet.h"

namespace {

const std::string kPayload(300, 'p');  // about the size of a transfer payload

void BM_Verify(benchmark::State& state) {
  const chain::Wallet wallet;
  const std::string address = wallet.address();
  const std::string sig = wallet.sign(kPayload);
  for (auto _ : state) benchmark::DoNotOptimize(chain::Wallet::verify(address, kPayload, sig));
}
BENCHMARK(BM_Verify);

// A malformed signature must be refused before any OpenSSL work.
void BM_VerifyMalformed(benchmark::State& state) {
  const std::string address = chain::Wallet().address();
  for (auto _ : state) benchmark::DoNotOptimize(chain::Wallet::verify(address, kPayload, "xyz"));
}
BENCHMARK(BM_VerifyMalformed);

void BM_Sign(benchmark::State& state) {
  const chain::Wallet wallet;
  for (auto _ : state) benchmark::DoNotOptimize(wallet.sign(kPayload));
}
BENCHMARK(BM_Sign);

void BM_Address(benchmark::State& state) {
  const chain::Wallet wallet;
  for (auto _ : state) benchmark::DoNotOptimize(wallet.address());
}
BENCHMARK(BM_Address);

void BM_ReadHexExact64(benchmark::State& state) {
  const std::string sig = chain::Wallet().sign(kPayload);
  uint8_t out[64];
  for (auto _ : state) benchmark::DoNotOptimize(chain::read_hex_exact(sig, out, sizeof out));
}
BENCHMARK(BM_ReadHexExact64);

}  // namespace

BENCHMARK_MAIN();
