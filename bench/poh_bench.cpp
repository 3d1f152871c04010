// Cost of the proof-of-history clock against OpenSSL's own SHA-256 of 64
// bytes, measured in the same run so the ratio holds on any machine.
//
//   BM_PohTick          one clock tick (the unit a block pays 5000 times)
//   BM_PohTick5000      one block's worth of plain ticks
//   BM_EvpDigest64      EVP_Digest one-shot of 64 bytes (the yardstick)
//   BM_EvpReusedCtx64   a reused EVP_MD_CTX with a fetched SHA-256 (the
//                       alternative design of a tick, kept for comparison)
//   BM_TickStepShaNi    the tick's digest step on the processor's SHA
//                       extensions (what a tick uses where they exist)
//   BM_TickStepPortable the same step through OpenSSL's low-level SHA-256
//   BM_Sha256Hex/N      chain::sha256_hex of N bytes (hex text included)
//   BM_EvpDigest/N      EVP_Digest one-shot of the same N bytes
//
// After the table the run prints the ratios (RATIO lines, CPU time).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "../chain/src/records/hex_digest_step.h"
#include "bench_report.h"
#include "chain/proof_of_history.h"
#include "chain/sha256.h"

namespace {

void BM_PohTick(benchmark::State& state) {
  chain::ProofOfHistory clock("bench");
  for (auto _ : state) benchmark::DoNotOptimize(clock.tick(1).data());
}
BENCHMARK(BM_PohTick);

void BM_PohTick5000(benchmark::State& state) {
  chain::ProofOfHistory clock("bench");
  for (auto _ : state) benchmark::DoNotOptimize(clock.tick(5000).data());
}
BENCHMARK(BM_PohTick5000)->Unit(benchmark::kMicrosecond);

void BM_EvpDigest64(benchmark::State& state) {
  unsigned char in[64] = {};
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_Digest(in, sizeof in, out, &len, EVP_sha256(), nullptr);
    in[0] = out[0];  // chain the digests like the clock does
  }
  benchmark::DoNotOptimize(out);
}
BENCHMARK(BM_EvpDigest64);

void BM_EvpReusedCtx64(benchmark::State& state) {
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char in[64] = {};
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, in, sizeof in);
    EVP_DigestFinal_ex(ctx, out, &len);
    in[0] = out[0];
  }
  benchmark::DoNotOptimize(out);
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
}
BENCHMARK(BM_EvpReusedCtx64);

// The tick's digest step alone, by each of its two implementations.
void BM_TickStepPortable(benchmark::State& state) {
  std::string text(64, 'a');
  for (auto _ : state) chain::records::hex_digest_step_portable(text.data());
  benchmark::DoNotOptimize(text.data());
}
BENCHMARK(BM_TickStepPortable);

void BM_TickStepShaNi(benchmark::State& state) {
  if (!chain::records::sha_extensions_available()) {
    state.SkipWithError("no SHA extensions on this processor");
    return;
  }
  std::string text(64, 'a');
  for (auto _ : state) chain::records::hex_digest_step_sha_ni(text.data());
  benchmark::DoNotOptimize(text.data());
}
BENCHMARK(BM_TickStepShaNi);

// sha256_hex, the digest of every payload, block body and transaction id,
// on a 64-byte hash text and on a transfer-sized payload, each beside the
// EVP one-shot of the same bytes.
void BM_Sha256Hex(benchmark::State& state) {
  std::string in(static_cast<size_t>(state.range(0)), 'c');
  char out[64];
  for (auto _ : state) {
    chain::sha256_hex(in, out);
    in[0] = out[0];
  }
  benchmark::DoNotOptimize(out);
}
BENCHMARK(BM_Sha256Hex)->Arg(64)->Arg(256);

void BM_EvpDigest(benchmark::State& state) {
  std::string in(static_cast<size_t>(state.range(0)), 'c');
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_Digest(in.data(), in.size(), out, &len, EVP_sha256(), nullptr);
    in[0] = static_cast<char>(out[0]);
  }
  benchmark::DoNotOptimize(out);
}
BENCHMARK(BM_EvpDigest)->Arg(64)->Arg(256);

}  // namespace

int main(int argc, char** argv) {
  using bench::Clock;
  using bench::Goal;
  using bench::time_ratio;
  std::vector<bench::Ratio> ratios = {
      time_ratio("tick / EVP one-shot 64 bytes", "BM_PohTick", 1, "BM_EvpDigest64", 1, Clock::kCpu,
                 Goal::kAtMost, 0.7),
      time_ratio("5000 ticks / 5000 EVP one-shots", "BM_PohTick5000", 1, "BM_EvpDigest64", 5000,
                 Clock::kCpu, Goal::kAtMost, 0.7),
      time_ratio("tick step, SHA extensions / portable (OpenSSL low-level)", "BM_TickStepShaNi", 1,
                 "BM_TickStepPortable", 1, Clock::kCpu),
      time_ratio("tick step, portable / EVP one-shot 64 bytes", "BM_TickStepPortable", 1,
                 "BM_EvpDigest64", 1, Clock::kCpu),
      time_ratio("EVP reused ctx / EVP one-shot 64 bytes", "BM_EvpReusedCtx64", 1, "BM_EvpDigest64",
                 1, Clock::kCpu),
      time_ratio("sha256_hex / EVP one-shot, 64 bytes", "BM_Sha256Hex/64", 1, "BM_EvpDigest/64", 1,
                 Clock::kCpu),
      time_ratio("sha256_hex / EVP one-shot, 256 bytes", "BM_Sha256Hex/256", 1, "BM_EvpDigest/256",
                 1, Clock::kCpu),
  };
  return bench::run_with_ratios(argc, argv, std::move(ratios));
}
