// Cost of the proof-of-history clock against OpenSSL's own SHA-256 of 64
// bytes, measured in the same run so the ratio holds on any machine.
//
//   BM_PohTick          one clock tick (the unit a block pays 5000 times)
//   BM_PohTick5000      one block's worth of plain ticks
//   BM_EvpDigest64      EVP_Digest one-shot of 64 bytes (the yardstick)
//   BM_EvpReusedCtx64   a reused EVP_MD_CTX with a fetched SHA-256 (the
//                       alternative design of a tick, kept for comparison)
//
// After the table the run prints tick / one-shot as a ratio, of real and
// of CPU time.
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

// Prints the usual table, remembering each benchmark's real and CPU time per
// iteration, then the ratios. On a busy machine the CPU-time ratio is the
// steadier one.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Both times are in the run's own unit; the ratios need only one unit.
      const double to_ns = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                           benchmark::GetTimeUnitMultiplier(run.time_unit);
      times_[run.run_name.function_name] = {run.GetAdjustedRealTime() * to_ns,
                                            run.GetAdjustedCPUTime() * to_ns};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("BM_PohTick", 1, "BM_EvpDigest64", "tick / EVP one-shot 64 bytes");
    ratio("BM_PohTick5000", 5000, "BM_EvpDigest64", "5000 ticks / 5000 EVP one-shots");
    ratio("BM_EvpReusedCtx64", 1, "BM_EvpDigest64", "EVP reused ctx / EVP one-shot");
  }

 private:
  struct Times {
    double real_ns;
    double cpu_ns;
  };

  // Prints a / (b_count * b) for real and CPU time, when both were run.
  void ratio(const char* a, double b_count, const char* b, const char* label) {
    const auto x = times_.find(a);
    const auto y = times_.find(b);
    if (x == times_.end() || y == times_.end() || y->second.real_ns <= 0 || y->second.cpu_ns <= 0) {
      return;
    }
    std::printf("%-34s real %.3f  cpu %.3f\n", label,
                x->second.real_ns / (b_count * y->second.real_ns),
                x->second.cpu_ns / (b_count * y->second.cpu_ns));
  }

  std::map<std::string, Times> times_;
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
