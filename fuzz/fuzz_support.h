// Helpers shared by the fuzz targets: the libFuzzer entry point's
// declaration, fixed keys, splitting one input into several, and a check
// that stops the run loudly when a property fails.
//
// Every target defines LLVMFuzzerTestOneInput and nothing else with
// external linkage, so the same file links either with libFuzzer (clang,
// scripts/fuzz) or with the corpus replay driver (any compiler, ctest).
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "chain/wallet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// The input as text (any bytes, not necessarily UTF-8).
inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Seeds of the fixed keys: the ledger's operator and two account holders.
inline constexpr uint8_t kOperatorKey = 1;
inline constexpr uint8_t kUserKeyA = 2;
inline constexpr uint8_t kUserKeyB = 3;

// A wallet whose 32-byte seed is `n` repeated: the same key in every run,
// so committed inputs (signed ledgers, expected addresses) stay valid.
inline chain::Wallet fixed_key(uint8_t n) {
  chain::Wallet::PrivateKey sk;
  sk.fill(n);
  return chain::Wallet(sk);
}

// Splits `text` at every NUL byte into at least `min_parts` pieces (missing
// pieces are empty). A NUL marks the boundary, so the pieces themselves
// never hold one.
inline std::vector<std::string_view> split(std::string_view text, size_t min_parts) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\0', start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  while (parts.size() < min_parts) parts.emplace_back();
  return parts;
}

// Stops the run with a message when a property does not hold. abort() is
// what libFuzzer and the replay driver both report as a failure, with the
// input that caused it.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond)                                  \
  do {                                                    \
    if (!(cond)) ::fuzz::fail(#cond, __FILE__, __LINE__); \
  } while (false)

#endif  // FUZZ_FUZZ_SUPPORT_H_
