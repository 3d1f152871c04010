// The clock's tick digest: the processor's SHA extensions and the portable
// path both give OpenSSL's SHA-256 of the 64 bytes, for random inputs.
#include "../../chain/src/records/hex_digest_step.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "chain/proof_of_history.h"
#include "chain/sha256.h"

namespace {

using chain::records::hex_digest_step;
using chain::records::hex_digest_step_portable;
using chain::records::hex_digest_step_sha_ni;
using chain::records::sha_extensions_available;

// 64 random bytes: hex texts as the clock makes them, and any bytes at all.
std::string random_block(std::mt19937_64& rng, bool hex_only) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s(64, '\0');
  for (char& c : s) c = hex_only ? kHex[rng() & 15] : static_cast<char>(rng() & 0xff);
  return s;
}

TEST(HexDigestStep, EveryPathIsTheDigestOfTheBytes) {
  std::mt19937_64 rng(20241214);
  for (int i = 0; i < 2000; ++i) {
    const std::string in = random_block(rng, i % 2 == 0);
    const std::string expected = chain::sha256(in);
    std::string portable = in;
    hex_digest_step_portable(portable.data());
    EXPECT_EQ(portable, expected);
    std::string dispatched = in;
    hex_digest_step(dispatched.data());
    EXPECT_EQ(dispatched, expected);
    if (sha_extensions_available()) {
      std::string sha_ni = in;
      hex_digest_step_sha_ni(sha_ni.data());
      ASSERT_EQ(sha_ni, expected) << "input " << i;
    }
  }
}

TEST(HexDigestStep, KnownDigests) {
  // FIPS 180-4 digests of 64 "a" characters and of 64 zero bytes.
  std::string a(64, 'a');
  hex_digest_step(a.data());
  EXPECT_EQ(a, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
  std::string zeros(64, '\0');
  hex_digest_step(zeros.data());
  EXPECT_EQ(zeros, "f5a5fd42d16a20302798ef6ed309979b43003d2320d9f0e8ea9831a92759fb4b");
}

TEST(HexDigestStep, ClockTicksAreRepeatedDigests) {
  for (const char* seed : {"vorinth-genesis", "", "x"}) {
    chain::ProofOfHistory clock(seed);
    std::string expected = chain::sha256(seed);
    for (int i = 0; i < 300; ++i) expected = chain::sha256(expected);
    EXPECT_EQ(clock.tick(300), expected);
    EXPECT_TRUE(chain::ProofOfHistory::verify(chain::Json(seed), chain::Json(300),
                                              chain::Json(chain::JsonArray{}),
                                              chain::Json(expected), chain::Json(expected)));
  }
}

}  // namespace
