// Reading and writing a ledger-sized JSON text: our reader and writers next
// to nlohmann/json and RapidJSON on the same bytes (MB/s via bytes
// processed).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "chain/canonical.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "chain/sha256.h"

namespace {

std::string random_hex(std::mt19937_64& rng, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s(n, '0');
  for (char& c : s) c = kHex[rng() & 15];
  return s;
}

// A ledger dictionary shaped like the stored chain: blocks of transfers and
// proof-of-history log entries, hex digests and signatures, floating
// amounts and times, a few non-ASCII memos.
const std::string& ledger_text() {
  static const std::string text = [] {
    std::mt19937_64 rng(42);
    const std::string operator_address = random_hex(rng, 64);
    chain::JsonArray blocks;
    std::string prev(64, '0');
    double now = 1734180000.25;
    for (int64_t index = 0; index < 1500; ++index) {
      chain::JsonArray txs;
      chain::JsonArray log;
      for (int i = 0; i < 5; ++i) {
        const std::string txid = random_hex(rng, 64);
        now += static_cast<double>(rng() % 100000) / 1000.0;
        txs.emplace_back(chain::JsonObject{
            {"sender", random_hex(rng, 64)},
            {"recipient", random_hex(rng, 64)},
            {"amount", static_cast<double>(rng() % 100000000) / 1e4},
            {"nonce", static_cast<int64_t>(rng() % 1000)},
            {"timestamp", now},
            {"kind", "transfer"},
            {"memo", i == 0 ? "caf\xC3\xA9 \xE2\x82\xAC rent" : "invoice 2024-12"},
            {"signature", random_hex(rng, 128)},
            {"txid", txid},
        });
        log.emplace_back(chain::JsonObject{{"tick", static_cast<int64_t>(index * 100 + i)},
                                           {"event", txid},
                                           {"hash", random_hex(rng, 64)}});
      }
      const std::string hash = random_hex(rng, 64);
      blocks.emplace_back(chain::JsonObject{
          {"index", index},
          {"prev_hash", prev},
          {"timestamp", now},
          {"transactions", std::move(txs)},
          {"producer", operator_address},
          {"poh_seed", random_hex(rng, 64)},
          {"poh_ticks_before", static_cast<int64_t>(rng() % 5000)},
          {"poh_start_hash", random_hex(rng, 64)},
          {"poh_end_hash", random_hex(rng, 64)},
          {"poh_log", std::move(log)},
          {"signature", random_hex(rng, 128)},
          {"hash", hash},
      });
      prev = hash;
    }
    const chain::Json ledger(chain::JsonObject{{"symbol", "VRN"},
                                               {"operator_address", operator_address},
                                               {"ticks", static_cast<int64_t>(150000)},
                                               {"chain", std::move(blocks)}});
    return chain::write_json(ledger);
  }();
  return text;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(ledger_text().size()));
  state.counters["MB"] = static_cast<double>(ledger_text().size()) / 1e6;
}

void BM_Read_Ours(benchmark::State& state) {
  const std::string& text = ledger_text();
  for (auto _ : state) {
    chain::JsonReadResult r = chain::read_json(text);
    if (!r.ok()) state.SkipWithError(r.error.c_str());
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

template <unsigned kFlags>
void BM_Read_RapidJson(benchmark::State& state) {
  const std::string& text = ledger_text();
  for (auto _ : state) {
    rapidjson::Document d;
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
  const chain::Json v = *chain::read_json(ledger_text()).value;
  for (auto _ : state) {
    std::string out = chain::write_json(v);
    benchmark::DoNotOptimize(out);
  }
  set_bytes(state);
}
BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMillisecond);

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
  d.Parse<rapidjson::kParseFullPrecisionFlag>(ledger_text().data(), ledger_text().size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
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

void BM_ReadTransaction_Ours(benchmark::State& state) {
  for (auto _ : state) {
    chain::JsonReadResult r = chain::read_json(kTransaction);
    benchmark::DoNotOptimize(r);
  }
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
  char out[64];
  for (auto _ : state) {
    chain::sha256_hex(input, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Sha256Hex64);

}  // namespace

BENCHMARK_MAIN();
