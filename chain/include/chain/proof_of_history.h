// ProofOfHistory: a sequential SHA-256 hash chain that orders the events
// sealed in one block.
//
// Every step hashes the 64 ASCII bytes of the previous digest text (followed,
// for a recorded event, directly by the event text). Ticks do not allocate.
#ifndef CHAIN_PROOF_OF_HISTORY_H_
#define CHAIN_PROOF_OF_HISTORY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "chain/json.h"

namespace chain {

class ProofOfHistory {
 public:
  // hash = sha256(seed), counter = 0, empty log.
  explicit ProofOfHistory(std::string_view seed);

  // Runs `n` plain ticks (none when n <= 0) and returns the current hash.
  const std::string& tick(int64_t n = 1);
  // One step over hash + ev; appends {"tick", "event", "hash"} to the log.
  void record(std::string_view ev);

  // Recomputes a run from its arguments alone; see the comparison order in
  // the implementation. Mismatches answer false. Throws MalformedDataError
  // for a seed or event that is not text, a ticks_before that is not an
  // integer, a log that is not a list, or an entry that is not an object or
  // lacks "event", "hash" or "tick" when it is reached.
  static bool verify(const Json& seed, const Json& ticks_before, const Json& log,
                     const Json& start_hash, const Json& end_hash);

  std::string hash;     // current state: 64 lower-case hex characters
  int64_t counter = 0;  // steps since the seed
  JsonArray log;        // one entry per recorded event
};

}  // namespace chain

#endif  // CHAIN_PROOF_OF_HISTORY_H_
