// Tests of the proof-of-history clock: the steps against SHA-256 digests
// computed independently, verify's comparison order and its malformed input.
#include "chain/proof_of_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "chain/errors.h"
#include "chain/json.h"

// Counts heap allocations so a test can show that ticking allocates nothing.
// The replacements pair malloc with free; GCC cannot see that once it inlines
// them, hence the pragma.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Atomic so that allocations from any thread are counted. It counts every use of the replaced
// operator new in the whole test binary.
std::atomic<long> g_allocations{0};
}  // namespace

// Replaces the global throwing operator new. The default array and nothrow forms forward to it, so
// they are counted too.
void* operator new(std::size_t n) {
  ++g_allocations;
  // malloc(0) may return null, so a zero-size request asks for one byte. That still yields a
  // distinct non-null pointer instead of a bad_alloc.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc above, so every delete form must release it with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace chain {
namespace {

// sha256("abc"), then each following digest taken over the previous hex text.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kAbcTick1 = "dfe7a23fefeea519e9bbfdd1a6be94c4b2e4529dd6b7cbea83f9959c2621b13c";
const std::string kAbcTick3 = "003c931ce976b2305a7393206e942f7a2222e2fb51649641fc44b8ff9429f48c";
// sha256(kAbcTick3 + "ev").
const std::string kAbcTick3Ev = "22ac8412d4dd0424ceb055c555da3e0941c2099732bcd522e12f0a02b564f7ea";

TEST(ProofOfHistoryTest, FreshClockHashesTheSeedOnce) {
  ProofOfHistory clock("abc");
  // Construction hashes the seed exactly once. The counter stays at zero and nothing is logged.
  EXPECT_EQ(clock.hash, kAbc);
  EXPECT_EQ(clock.counter, 0);
  EXPECT_TRUE(clock.log.empty());
  // A seed that is itself a digest text is hashed, not taken over.
  EXPECT_EQ(ProofOfHistory(kAbc).hash, kAbcTick1);
}

TEST(ProofOfHistoryTest, TickHashesTheHexText) {
  ProofOfHistory clock("abc");
  // tick() advances one step and returns the new hash. tick(2) then takes the counter from 1 to 3
  // and reaches kAbcTick3.
  EXPECT_EQ(clock.tick(), kAbcTick1);
  EXPECT_EQ(clock.counter, 1);
  EXPECT_EQ(clock.tick(2), kAbcTick3);
  EXPECT_EQ(clock.counter, 3);
}

TEST(ProofOfHistoryTest, NonPositiveTickChangesNothing) {
  // Zero, negative and the most negative int64_t all leave hash and counter untouched and return
  // the current hash.
  for (int64_t n : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min()}) {
    ProofOfHistory clock("abc");
    EXPECT_EQ(clock.tick(n), kAbc) << n;
    EXPECT_EQ(clock.counter, 0) << n;
  }
}

TEST(ProofOfHistoryTest, RecordLogsTickEventAndHash) {
  ProofOfHistory clock("abc");
  clock.tick(3);
  // On a clock at counter 3, record advances the counter to 4 and hashes the current hex text
  // joined with the event, giving kAbcTick3Ev. Each entry's members come in the order tick, event,
  // hash.
  clock.record("ev");
  // Still logged as its own entry, at tick 5.
  clock.record("");
  ASSERT_EQ(clock.log.size(), 2u);
  const JsonObject& first = clock.log[0].as_object();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first.members()[0].first, "tick");
  EXPECT_EQ(first.members()[1].first, "event");
  EXPECT_EQ(first.members()[2].first, "hash");
  // identical compares kinds as well as values, so the tick must be the integer 4, not 4.0.
  EXPECT_TRUE(identical(first.members()[0].second, Json(4)));
  EXPECT_EQ(first.members()[1].second, Json("ev"));
  EXPECT_EQ(first.members()[2].second, Json(kAbcTick3Ev));
  // An empty event is a plain tick as far as the hash goes.
  ProofOfHistory plain("abc");
  plain.tick(3);
  plain.record("ev");
  plain.tick();
  EXPECT_TRUE(identical(*clock.log[1].find("tick"), Json(5)));
  EXPECT_EQ(clock.hash, plain.hash);
  // An entry's hash is the clock's hash right after that step.
  EXPECT_EQ(*clock.log[1].find("hash"), Json(clock.hash));
}

TEST(ProofOfHistoryTest, TickDoesNotAllocate) {
  ProofOfHistory clock("abc");
  // The count is read just before and just after, so any heap use by the thousand steps shows as a
  // difference.
  const long before = g_allocations.load();
  clock.tick(1000);
  EXPECT_EQ(g_allocations.load(), before);
}

TEST(ProofOfHistoryTest, GenesisRunVerifies) {
  const std::string address(64, 'a');
  ProofOfHistory clock("vorinth-genesis");
  // Taken before any step, so verify has to reach this start hash from the seed alone with
  // ticks_before 0.
  const std::string start = clock.hash;
  clock.record(address);
  ASSERT_EQ(clock.log.size(), 1u);
  EXPECT_TRUE(identical(*clock.log[0].find("tick"), Json(1)));
  EXPECT_EQ(*clock.log[0].find("hash"), Json(clock.hash));
  // verify's arguments are seed, ticks_before, log, start hash and end hash.
  EXPECT_TRUE(ProofOfHistory::verify(Json("vorinth-genesis"), Json(0), Json(clock.log), Json(start),
                                     Json(clock.hash)));
}

// A run of 3 plain ticks and three events, the fixture of the verify tests.
struct PohRun {
  Json seed = Json("seed");
  Json ticks = Json(3);
  Json log;
  Json start;
  Json end;

  PohRun() {
    ProofOfHistory clock("seed");
    // The start hash is the state after three plain ticks, so the three records log ticks 4, 5 and
    // 6.
    start = Json(clock.tick(3));
    for (const char* ev : {"e1", "e2", "e3"}) clock.record(ev);
    log = Json(clock.log);
    end = Json(clock.hash);
  }
  bool verify() const { return ProofOfHistory::verify(seed, ticks, log, start, end); }
  // Returns a reference into the stored log, so a case edits the entry in place. The key must
  // exist, because find's result is dereferenced unchecked.
  Json& entry(size_t i, const char* key) { return *log.as_array()[i].as_object().find(key); }
};

TEST(ProofOfHistoryTest, VerifyComparisons) {
  struct Case {
    const char* name;
    std::function<void(PohRun&)> change;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"untouched", [](PohRun&) {}, true},
      {"tick as equal floating", [](PohRun& r) { r.entry(1, "tick") = Json(5.0); }, true},
      {"negative ticks as zero",
       [](PohRun& r) {
         ProofOfHistory clock("seed");
         clock.record("e1");
         // A negative ticks_before behaves as zero, so the start is the seed's own hash and the
         // log is one record made from a fresh clock.
         r.ticks = Json(-7);
         r.start = Json(ProofOfHistory("seed").hash);
         r.log = Json(clock.log);
         r.end = Json(clock.hash);
       },
       true},
      {"entries swapped", [](PohRun& r) { std::swap(r.log.as_array()[0], r.log.as_array()[1]); },
       false},
      {"event changed", [](PohRun& r) { r.entry(1, "event") = Json("e2x"); }, false},
      {"tick changed", [](PohRun& r) { r.entry(2, "tick") = Json(7); }, false},
      {"tick fractional", [](PohRun& r) { r.entry(0, "tick") = Json(4.5); }, false},
      {"tick NaN", [](PohRun& r) { r.entry(0, "tick") = Json(std::nan("")); }, false},
      {"tick as text", [](PohRun& r) { r.entry(0, "tick") = Json("4"); }, false},
      {"tick as boolean", [](PohRun& r) { r.entry(0, "tick") = Json(true); }, false},
      {"entry hash not text", [](PohRun& r) { r.entry(0, "hash") = Json(0); }, false},
      {"ticks one more", [](PohRun& r) { r.ticks = Json(4); }, false},
      {"ticks one less", [](PohRun& r) { r.ticks = Json(2); }, false},
      {"start hash wrong", [](PohRun& r) { r.start = r.end; }, false},
      {"start hash not text", [](PohRun& r) { r.start = Json(); }, false},
      {"end hash wrong", [](PohRun& r) { r.end = r.start; }, false},
      {"end hash not text", [](PohRun& r) { r.end = Json(JsonArray{r.end}); }, false},
      {"seed changed", [](PohRun& r) { r.seed = Json("seed2"); }, false},
      {"entry removed", [](PohRun& r) { r.log.as_array().pop_back(); }, false},
      // The first mismatch ends the run; a broken later entry is never read.
      {"mismatch before malformed entry",
       [](PohRun& r) {
         // Entry 1 is made an empty object that would throw if read. Getting false instead of an
         // exception shows that verify stops at entry 0's wrong tick.
         r.entry(0, "tick") = Json(99);
         r.log.as_array()[1] = Json(JsonObject{});
       },
       false},
      // The hash is compared before the tick is looked for.
      {"hash mismatch, tick missing",
       [](PohRun& r) {
         // The missing tick would throw if it were looked up, so a plain false shows the hash is
         // compared first.
         r.entry(0, "hash") = Json("x");
         r.log.as_array()[0].as_object().erase("tick");
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh fixture, so no case's change carries into the next.
    PohRun run;
    c.change(run);
    EXPECT_EQ(run.verify(), c.expected) << c.name;
  }
}

TEST(ProofOfHistoryTest, EmptyLogVerifiesWhenStartEqualsEnd) {
  ProofOfHistory clock("seed");
  const Json start(clock.tick(2));
  // With an empty log the end must equal the start, and the start must still match the seed after
  // exactly ticks_before steps, as the ticks-1 call shows.
  EXPECT_TRUE(ProofOfHistory::verify(Json("seed"), Json(2), Json(JsonArray{}), start, start));
  EXPECT_FALSE(ProofOfHistory::verify(Json("seed"), Json(2), Json(JsonArray{}), start,
                                      Json(std::string(64, '0'))));
  EXPECT_FALSE(ProofOfHistory::verify(Json("seed"), Json(1), Json(JsonArray{}), start, start));
}

TEST(ProofOfHistoryTest, HugeTickCountIsRefusedWithoutHashing) {
  for (int64_t n :
       {kMaxVerifiedTicks + 1, int64_t{1000000000000000000}, std::numeric_limits<int64_t>::max()}) {
    PohRun run;
    run.ticks = Json(n);
    EXPECT_FALSE(run.verify()) << n;
  }
}

// Unlike a floating entry tick, a floating or boolean ticks_before throws, while a non-text start
// or end hash only yields false.
TEST(ProofOfHistoryTest, MalformedInputThrows) {
  struct Case {
    const char* name;
    std::function<void(PohRun&)> change;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {"seed not text", [](PohRun& r) { r.seed = Json(1); }, "seed"},
      {"ticks floating", [](PohRun& r) { r.ticks = Json(3.0); }, "ticks_before"},
      {"ticks boolean", [](PohRun& r) { r.ticks = Json(true); }, "ticks_before"},
      {"ticks text", [](PohRun& r) { r.ticks = Json("3"); }, "ticks_before"},
      {"log not a list", [](PohRun& r) { r.log = Json(JsonObject{}); }, "log"},
      {"entry not an object", [](PohRun& r) { r.log.as_array()[1] = Json("e2"); }, "entry 1"},
      {"entry lacks event", [](PohRun& r) { r.log.as_array()[0].as_object().erase("event"); },
       "\"event\""},
      {"event not text", [](PohRun& r) { r.entry(2, "event") = Json(); }, "event"},
      {"entry lacks hash", [](PohRun& r) { r.log.as_array()[1].as_object().erase("hash"); },
       "\"hash\""},
      {"entry lacks tick", [](PohRun& r) { r.log.as_array()[2].as_object().erase("tick"); },
       "\"tick\""},
  };
  for (const Case& c : cases) {
    PohRun run;
    c.change(run);
    try {
      // If verify returns, ADD_FAILURE records it. An exception of any other type escapes and
      // fails the test.
      run.verify();
      ADD_FAILURE() << c.name << ": no MalformedDataError";
    } catch (const MalformedDataError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(c.message_part)) << c.name;
    }
  }
}

}  // namespace
}  // namespace chain
