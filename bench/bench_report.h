// Ratio reporting shared by the benchmark programs.
//
// Each program measures its subject beside a reference in the same run and
// declares the ratios it cares about; after the usual table it prints one
// line per ratio:
//
//   RATIO <label>: <value> (goal <= 0.70) met
//
// scripts/bench collects these lines into its closing summary. A ratio is
// taken from the fastest repetition of each benchmark (the one least
// disturbed by other work on the machine), by CPU time for single-threaded
// benchmarks and by wall time for those that use several threads.
//
// Quick mode (environment variable VORINTH_BENCH_QUICK=1, set by
// `scripts/bench --quick`) lets programs generate smaller ledgers.
#ifndef BENCH_BENCH_REPORT_H_
#define BENCH_BENCH_REPORT_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

inline bool quick_mode() {
  const char* q = std::getenv("VORINTH_BENCH_QUICK");
  return q != nullptr && *q != '\0' && std::string(q) != "0";
}

// Fastest real and CPU time per iteration of each benchmark, in ns, by the
// benchmark's function name and arguments ("BM_Validate/2").
struct Times {
  double real_ns = std::numeric_limits<double>::infinity();
  double cpu_ns = std::numeric_limits<double>::infinity();
  std::map<std::string, double> counters;  // last reported values
};

enum class Clock { kCpu, kReal };
enum class Goal { kNone, kAtMost, kAtLeast };

// One printed line: value(times) compared with `goal`.
struct Ratio {
  std::string label;
  std::function<double(const std::map<std::string, Times>&)> value;  // NaN when unavailable
  Goal goal = Goal::kNone;
  double target = 0;
  const char* unit = "";  // printed after the value (empty for plain ratios)
};

// Time per iteration of `name` by `clock`, or NaN when it did not run.
inline double time_of(const std::map<std::string, Times>& t, const std::string& name, Clock clock) {
  const auto it = t.find(name);
  if (it == t.end()) return std::numeric_limits<double>::quiet_NaN();
  const double v = clock == Clock::kCpu ? it->second.cpu_ns : it->second.real_ns;
  return std::isinf(v) ? std::numeric_limits<double>::quiet_NaN() : v;
}

inline double counter_of(const std::map<std::string, Times>& t, const std::string& name,
                         const std::string& counter) {
  const auto it = t.find(name);
  if (it == t.end()) return std::numeric_limits<double>::quiet_NaN();
  const auto c = it->second.counters.find(counter);
  return c == it->second.counters.end() ? std::numeric_limits<double>::quiet_NaN() : c->second;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double to_ns = benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                           benchmark::GetTimeUnitMultiplier(run.time_unit);
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      Times& t = times_[name];
      t.real_ns = std::min(t.real_ns, run.GetAdjustedRealTime() * to_ns);
      t.cpu_ns = std::min(t.cpu_ns, run.GetAdjustedCPUTime() * to_ns);
      for (const auto& [name, counter] : run.counters) t.counters[name] = counter.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // The table may end in a colour code without a line end; start afresh.
    GetOutputStream() << std::endl;
    for (const Ratio& r : ratios_) {
      const double v = r.value(times_);
      if (std::isnan(v)) continue;
      std::printf("RATIO %s: %.3f%s", r.label.c_str(), v, r.unit);
      if (r.goal != Goal::kNone) {
        const bool met = r.goal == Goal::kAtMost ? v <= r.target : v >= r.target;
        std::printf(" (goal %s %.2f%s) %s", r.goal == Goal::kAtMost ? "<=" : ">=", r.target, r.unit,
                    met ? "met" : "NOT MET");
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, Times> times_;
};

// Runs the benchmarks selected on the command line with a RatioReporter.
inline int run_with_ratios(int argc, char** argv, std::vector<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

// a / b by one clock, with counts: (a / a_per) / (b * b_times).
inline Ratio time_ratio(std::string label, std::string a, double a_per, std::string b,
                        double b_times, Clock clock, Goal goal = Goal::kNone, double target = 0) {
  Ratio r;
  r.label = std::move(label);
  r.goal = goal;
  r.target = target;
  r.value = [=](const std::map<std::string, Times>& t) {
    return (time_of(t, a, clock) / a_per) / (time_of(t, b, clock) * b_times);
  };
  return r;
}

}  // namespace bench

#endif  // BENCH_BENCH_REPORT_H_
