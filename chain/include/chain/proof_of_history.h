// ProofOfHistory: a sequential SHA-256 hash chain that orders the events
// sealed in one block.
//
// Every step hashes the 64 ASCII bytes of the previous digest text (followed,
// for a recorded event, directly by the event text), never the 32 raw digest
// bytes. A plain tick does not allocate: the digest state lives on the stack
// and the new hex text is written over the old one in place.
//
// Typical use by a block producer:
//   ProofOfHistory clock(seed);
//   clock.tick(ticks);                 // start hash = clock.hash
//   for (const auto& id : txids) clock.record(id);
//   // end hash = clock.hash, log = clock.log
#ifndef CHAIN_PROOF_OF_HISTORY_H_
#define CHAIN_PROOF_OF_HISTORY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "chain/json.h"

namespace chain {

// The largest `ticks_before` that verify() will recompute. A run claiming
// more plain ticks answers false without hashing anything: recomputing it
// would take minutes per block (about 2^32 sequential digests), far beyond
// any tick count a ledger uses (5000 by default), so a stored chain cannot
// stall validation with a made-up huge count. A producer that ticks more
// than this makes blocks that do not verify.
inline constexpr int64_t kMaxVerifiedTicks = int64_t{1} << 32;

class ProofOfHistory {
 public:
  // hash = sha256(seed) (the seed is hashed once even when it is itself a
  // digest text), counter = 0, empty log.
  explicit ProofOfHistory(std::string_view seed);

  // Runs `n` plain ticks: each sets hash = sha256(hash) and adds 1 to
  // counter. An `n` of zero or less changes nothing. Returns the current
  // hash. Does not allocate while `hash` holds 64 characters (always, unless
  // a caller assigned something else to it). Never fails.
  const std::string& tick(int64_t n = 1);

  // One step over the bytes of hash followed directly by `ev`; adds 1 to
  // counter, then appends {"tick": counter, "event": ev, "hash": hash} (keys
  // in that order) to the log. Never fails.
  void record(std::string_view ev);

  // Recomputes a run from its arguments alone and answers whether it holds:
  //  1. running = sha256(seed), count = 0;
  //  2. `ticks_before` plain ticks (none when <= 0);
  //  3. false unless running == start_hash;
  //  4. per entry of `log` in order: running = sha256(running + event),
  //     count += 1; false unless the entry's "hash" equals running, then
  //     false unless its "tick" equals count by numeric value (an integer
  //     exactly, a floating number by value); later entries are not read;
  //  5. running == end_hash.
  // A start_hash, end_hash or entry hash that is not text, or an entry tick
  // that is not a number (booleans included), is a mismatch (false). A
  // `ticks_before` above kMaxVerifiedTicks is false at once.
  //
  // Throws MalformedDataError when `seed` is not text, `ticks_before` is not
  // an integer, or `log` is not a list (all checked before any hashing), and,
  // for the entry being read in step 4, when it is not an object, lacks
  // "event", has an "event" that is not text, or lacks "hash" or "tick" at
  // the point where that key is compared.
  static bool verify(const Json& seed, const Json& ticks_before, const Json& log,
                     const Json& start_hash, const Json& end_hash);

  std::string hash;     // current state: 64 lower-case hex characters
  int64_t counter = 0;  // steps since the seed
  JsonArray log;        // one entry per recorded event
};

}  // namespace chain

#endif  // CHAIN_PROOF_OF_HISTORY_H_
