// Cost of the proof-of-history clock against OpenSSL's own SHA-256 of 64
// bytes, measured in the same run so the ratio holds on any machine.
//
//   BM_PohTick          one clock tick (the unit a block pays 5000 times)
//   BM_PohTick5000      one block's worth of plain ticks
//   BM_EvpDigest64      EVP_Digest one-shot of 64 bytes (the yardstick)
//   BM_EvpReusedCtx64   a reused EVP_MD_CTX with a fetched SHA-256 (the
//                       alternative design of a tick, kept for comparison)
//
// After the table the run prints tick / one-shot as a ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "chain/proof_of_history.h"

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

// Prints the usual table, remembering each benchmark's real time per
// iteration in nanoseconds, and the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ns = run.GetAdjustedRealTime() *
                        benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
      ns_[run.run_name.function_name] = ns;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ratio = [this](const char* a, const char* b, const char* label) {
      if (ns_.count(a) == 0 || ns_.count(b) == 0 || ns_[b] <= 0) return;
      std::printf("%-40s %.3f\n", label, ns_[a] / ns_[b]);
    };
    ratio("BM_PohTick", "BM_EvpDigest64", "tick / EVP one-shot 64 bytes:");
    ratio("BM_EvpReusedCtx64", "BM_EvpDigest64", "EVP reused ctx / EVP one-shot:");
    if (ns_.count("BM_PohTick5000") != 0 && ns_.count("BM_EvpDigest64") != 0) {
      std::printf("%-40s %.3f\n", "5000 ticks / (5000 x EVP one-shot):",
                  ns_["BM_PohTick5000"] / (5000 * ns_["BM_EvpDigest64"]));
    }
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
