// The proof-of-history clock.
//
// The low-level SHA256_Init/Update/Final interface is deprecated in OpenSSL 3
// but is the cheapest way to hash 64 bytes: no provider dispatch and no heap
// context, the whole state lives on the stack. A tick is two compressions
// plus the hex write, and the clock runs thousands of them per block.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include "chain/proof_of_history.h"

#include <openssl/sha.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "chain/errors.h"
#include "hex_digest_step.h"

namespace chain {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Replaces `state` with the hex text of sha256(state + extra). Allocates only
// when `state` had room for fewer than 64 characters.
void hash_step(std::string& state, std::string_view extra) {
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, state.data(), state.size());
  if (!extra.empty()) SHA256_Update(&ctx, extra.data(), extra.size());
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, &ctx);
  state.resize(2 * SHA256_DIGEST_LENGTH);
  char* out = state.data();
  for (unsigned char byte : digest) {
    *out++ = kHexDigits[byte >> 4];
    *out++ = kHexDigits[byte & 0x0f];
  }
}

// `counter + n` without overflow: stops at the largest integer.
int64_t saturating_add(int64_t counter, int64_t n) {
  int64_t sum;
  if (__builtin_add_overflow(counter, n, &sum)) return std::numeric_limits<int64_t>::max();
  return sum;
}

// Whether a log entry's tick equals `count` by numeric value.
bool tick_matches(const Json& tick, int64_t count) {
  if (tick.is_int()) return tick.as_int() == count;
  if (!tick.is_float()) return false;
  const double d = tick.as_float();
  // Only a whole number within the integer range can equal an integer; the
  // range test also refuses NaN and the infinities.
  if (!(d >= -0x1p63 && d < 0x1p63) || std::trunc(d) != d) return false;
  return static_cast<int64_t>(d) == count;
}

bool text_equals(const Json& v, const std::string& s) {
  return v.is_string() && v.as_string() == s;
}

std::string entry_error(size_t i, const char* what) {
  return "proof-of-history log entry " + std::to_string(i) + " " + what;
}

// One plain tick of `state`: in place when it holds the usual 64
// characters, else through the general step (which makes it 64).
void tick_step(std::string& state) {
  if (state.size() == 2 * SHA256_DIGEST_LENGTH) {
    records::hex_digest_step(state.data());
  } else {
    hash_step(state, {});
  }
}

}  // namespace

ProofOfHistory::ProofOfHistory(std::string_view seed) {
  hash.reserve(2 * SHA256_DIGEST_LENGTH);
  hash_step(hash, seed);
}

const std::string& ProofOfHistory::tick(int64_t n) {
  for (int64_t i = 0; i < n; ++i) tick_step(hash);
  if (n > 0) counter = saturating_add(counter, n);
  return hash;
}

void ProofOfHistory::record(std::string_view ev) {
  hash_step(hash, ev);
  counter = saturating_add(counter, 1);
  JsonObject entry;
  entry.reserve(3);
  entry.append_unique("tick", Json(counter));
  entry.append_unique("event", Json(ev));
  entry.append_unique("hash", Json(hash));
  log.emplace_back(std::move(entry));
}

bool ProofOfHistory::verify(const Json& seed, const Json& ticks_before, const Json& log,
                            const Json& start_hash, const Json& end_hash) {
  if (!seed.is_string()) throw MalformedDataError("proof-of-history seed is not text");
  if (!ticks_before.is_int()) {
    throw MalformedDataError("proof-of-history ticks_before is not an integer");
  }
  if (!log.is_array()) throw MalformedDataError("proof-of-history log is not a list");
  const int64_t ticks = ticks_before.as_int();
  if (ticks > kMaxVerifiedTicks) return false;

  std::string running;
  running.reserve(2 * SHA256_DIGEST_LENGTH);
  hash_step(running, seed.as_string());
  int64_t count = 0;
  for (; count < ticks; ++count) tick_step(running);
  if (!text_equals(start_hash, running)) return false;

  const JsonArray& entries = log.as_array();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Json& entry = entries[i];
    if (!entry.is_object()) throw MalformedDataError(entry_error(i, "is not an object"));
    const Json* event = entry.find("event");
    if (event == nullptr) throw MalformedDataError(entry_error(i, "lacks \"event\""));
    if (!event->is_string())
      throw MalformedDataError(entry_error(i, "has an event that is not text"));
    hash_step(running, event->as_string());
    ++count;
    const Json* entry_hash = entry.find("hash");
    if (entry_hash == nullptr) throw MalformedDataError(entry_error(i, "lacks \"hash\""));
    if (!text_equals(*entry_hash, running)) return false;
    const Json* entry_tick = entry.find("tick");
    if (entry_tick == nullptr) throw MalformedDataError(entry_error(i, "lacks \"tick\""));
    if (!tick_matches(*entry_tick, count)) return false;
  }
  return text_equals(end_hash, running);
}

}  // namespace chain
