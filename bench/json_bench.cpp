// Reading and writing the ledger's JSON text: our reader and writers next
// to nlohmann/json and RapidJSON on the same bytes (MB/s via bytes
// processed), with the ratios against the goals at the end of the run:
// reading and writing at least 3 times as fast as nlohmann/json and within
// 1.5 times of RapidJSON (its full-precision reading, which rounds numbers
// correctly as ours does; its default reading is shown too).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "bench_report.h"

#include "chain/canonical.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "chain/sha256.h"

namespace {

// The ledger file: a generated ledger of 200 blocks of 50 signed transfers
// (real keys, signatures and proof-of-history runs) as the server stores
// it, about 8 MB.
const std::string& ledger_text() {
  // Built once, on the first call, as a function-local static. Each benchmark calls this before
  // its timing loop, so generating, signing and writing the ledger is never timed. The shape gives
  // 200 × 50 = 10,000 sealed transactions after genesis: 50 mints, then 9,950 transfers.
  static const std::string text =
      chain::write_json(bench::generate_ledger({200, 50, 5000, 50}).to_dict());
  return text;
}

// Bytes processed is iterations times the input text size, never the size of what was written.
// Write and canonical figures are therefore per byte of ledger text. The MB counter stores that
// size in millions of bytes for the MB/s lines in main.
void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(ledger_text().size()));
  state.counters["MB"] = static_cast<double>(ledger_text().size()) / 1e6;
}

void BM_Read_Ours(benchmark::State& state) {
  const std::string& text = ledger_text();
  for (auto _ : state) {
    chain::JsonReadResult r = chain::read_json(text);
    // A run that reports an error is dropped by RatioReporter. Every ratio naming it then comes
    // out NaN, and its line is left out.
    if (!r.ok()) state.SkipWithError(r.error.c_str());
    // Keeps the parse result alive so the compiler cannot remove the read.
    benchmark::DoNotOptimize(r);
  }
  set_bytes(state);
}
BENCHMARK(BM_Read_Ours)->Unit(benchmark::kMillisecond);

void BM_Read_Nlohmann(benchmark::State& state) {
  const std::string& text = ledger_text();
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  set_bytes(state);
}
BENCHMARK(BM_Read_Nlohmann)->Unit(benchmark::kMillisecond);

// Each flag value registers its own benchmark. Its name carries the template argument exactly as
// spelled in the BENCHMARK line.
template <unsigned kFlags>
void BM_Read_RapidJson(benchmark::State& state) {
  const std::string& text = ledger_text();
  for (auto _ : state) {
    rapidjson::Document d;
    // Passes the length explicitly, so the parse reads exactly the ledger bytes.
    d.Parse<kFlags>(text.data(), text.size());
    if (d.HasParseError()) state.SkipWithError("rapidjson parse error");
    benchmark::DoNotOptimize(d);
  }
  set_bytes(state);
}
// Default flags, and full precision (correctly rounded doubles, as ours).
BENCHMARK(BM_Read_RapidJson<rapidjson::kParseDefaultFlags>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_RapidJson<rapidjson::kParseFullPrecisionFlag>)->Unit(benchmark::kMillisecond);

void BM_Write_Ours(benchmark::State& state) {
  // Parsed once before the loop, so only the writing is timed.
  const chain::Json v = *chain::read_json(ledger_text()).value;
  for (auto _ : state) {
    std::string out = chain::write_json(v);
    benchmark::DoNotOptimize(out);
  }
  set_bytes(state);
}
BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMillisecond);

// Same value and byte count as BM_Write_Ours. The two MB/s figures differ only by writer.
void BM_Canonical_Ours(benchmark::State& state) {
  const chain::Json v = *chain::read_json(ledger_text()).value;
  for (auto _ : state) {
    std::string out = chain::canonical_json(v);
    benchmark::DoNotOptimize(out);
  }
  set_bytes(state);
}
BENCHMARK(BM_Canonical_Ours)->Unit(benchmark::kMillisecond);

void BM_Write_Nlohmann(benchmark::State& state) {
  // Parsed outside the loop; each iteration times dump() alone.
  const nlohmann::json j = nlohmann::json::parse(ledger_text());
  for (auto _ : state) {
    std::string out = j.dump();
    benchmark::DoNotOptimize(out);
  }
  set_bytes(state);
}
BENCHMARK(BM_Write_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_Write_RapidJson(benchmark::State& state) {
  rapidjson::Document d;
  // Full precision, so the written numbers come from the same correctly rounded doubles that our
  // reader produces.
  d.Parse<rapidjson::kParseFullPrecisionFlag>(ledger_text().data(), ledger_text().size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    // Keeps the buffer's text observable, so the write cannot be optimised away.
    benchmark::DoNotOptimize(buffer.GetString());
  }
  set_bytes(state);
}
BENCHMARK(BM_Write_RapidJson)->Unit(benchmark::kMillisecond);

// The small values of everyday work: one transaction dictionary read, its
// canonical payload written, and a digest of 64 hex characters.
const std::string kTransaction =
    R"({"sender": "4f1a0b4f6c2d9e8a7b3c1d2e5f60718293a4b5c6d7e8f9011a2b3c4d5e6f7081", )"
    R"("recipient": "9e8a7b3c1d2e5f60718293a4b5c6d7e8f9011a2b3c4d5e6f70814f1a0b4f6c2d", )"
    R"("amount": 12.5, "nonce": 7, "timestamp": 1734180000.25, "kind": "transfer", )"
    R"("memo": "rent", "signature": ")" +
    std::string(128, 'a') + R"(", "txid": ")" + std::string(64, 'b') + R"("})";

// Records no MB counter, so this benchmark appears only in the table and in no RATIO line.
void BM_ReadTransaction_Ours(benchmark::State& state) {
  for (auto _ : state) {
    chain::JsonReadResult r = chain::read_json(kTransaction);
    benchmark::DoNotOptimize(r);
  }
  // One transaction's text per iteration, so the reported bytes per second cover small inputs.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransaction.size()));
}
BENCHMARK(BM_ReadTransaction_Ours);

void BM_CanonicalTransaction_Ours(benchmark::State& state) {
  const chain::Json tx = *chain::read_json(kTransaction).value;
  for (auto _ : state) {
    std::string out = chain::canonical_json(tx);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransaction.size()));
}
BENCHMARK(BM_CanonicalTransaction_Ours);

void BM_Sha256Hex64(benchmark::State& state) {
  const std::string input(64, 'c');
  // Exactly 64 characters, the length of a hex SHA-256 digest. There is no room for a terminator.
  char out[64];
  for (auto _ : state) {
    chain::sha256_hex(input, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Sha256Hex64);

}  // namespace

int main(int argc, char** argv) {
  using bench::Clock;
  using bench::Goal;
  using bench::time_ratio;
  // These must equal the registered names character for character. Otherwise time_of finds
  // nothing, the ratio is NaN and its line is silently skipped.
  const std::string rapid_full = "BM_Read_RapidJson<rapidjson::kParseFullPrecisionFlag>";
  const std::string rapid_default = "BM_Read_RapidJson<rapidjson::kParseDefaultFlags>";
  // Throughput of `name` over the ledger text, by CPU time.
  const auto mb_per_s = [](std::string label, std::string name) {
    bench::Ratio r;
    r.label = std::move(label);
    r.unit = " MB/s";
    r.value = [name](const std::map<std::string, bench::Times>& t) {
      // The counter is in millions of bytes and the time is CPU nanoseconds per iteration. For
      // example, 8 MB read in 20,000,000 ns gives 8 / 0.02 = 400 MB/s.
      return bench::counter_of(t, name, "MB") / (bench::time_of(t, name, Clock::kCpu) * 1e-9);
    };
    return r;
  };
  // Lines print in this order. With both counts at 1, time_ratio is a plain quotient. For example,
  // nlohmann at 60 ms and ours at 15 ms gives 4.000, which meets the goal of at least 3.
  std::vector<bench::Ratio> ratios = {
      mb_per_s("read ours", "BM_Read_Ours"),
      mb_per_s("read nlohmann/json", "BM_Read_Nlohmann"),
      mb_per_s("read RapidJSON full precision", rapid_full),
      mb_per_s("read RapidJSON default", rapid_default),
      mb_per_s("write ours", "BM_Write_Ours"),
      mb_per_s("write canonical ours", "BM_Canonical_Ours"),
      mb_per_s("write nlohmann/json", "BM_Write_Nlohmann"),
      mb_per_s("write RapidJSON", "BM_Write_RapidJson"),
      time_ratio("read: nlohmann/json time / ours", "BM_Read_Nlohmann", 1, "BM_Read_Ours", 1,
                 Clock::kCpu, Goal::kAtLeast, 3),
      time_ratio("read: ours / RapidJSON full precision", "BM_Read_Ours", 1, rapid_full, 1,
                 Clock::kCpu, Goal::kAtMost, 1.5),
      time_ratio("read: ours / RapidJSON default", "BM_Read_Ours", 1, rapid_default, 1,
                 Clock::kCpu),
      time_ratio("write: nlohmann/json time / ours", "BM_Write_Nlohmann", 1, "BM_Write_Ours", 1,
                 Clock::kCpu, Goal::kAtLeast, 3),
      time_ratio("write: ours / RapidJSON", "BM_Write_Ours", 1, "BM_Write_RapidJson", 1,
                 Clock::kCpu, Goal::kAtMost, 1.5),
      time_ratio("canonical write: ours / RapidJSON write", "BM_Canonical_Ours", 1,
                 "BM_Write_RapidJson", 1, Clock::kCpu),
  };
  // Returns 1 without running anything when the command line holds arguments Google Benchmark does
  // not recognise.
  return bench::run_with_ratios(argc, argv, std::move(ratios));
}
