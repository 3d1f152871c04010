// SHA-256 digests as lower-case hex.
#include "chain/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace chain {
namespace {

// Besides the standard vectors, a single zero byte checks that input is taken by length rather
// than up to a NUL. The million-byte input spans many blocks.
TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string("\0", 1), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digest);
    EXPECT_EQ(sha256(c.input), c.digest);
    // The buffer holds exactly 64 characters with no room for a terminator, so the string is built
    // with an explicit length.
    char hex[64];
    sha256_hex(c.input, hex);
    EXPECT_EQ(std::string(hex, 64), c.digest);
  }
}

TEST(Sha256Test, DigestIsSixtyFourLowerCaseHexDigits) {
  std::string input;
  for (int i = 0; i < 300; ++i) {
    // The char cast wraps i * 37 across many byte values, and lengths 1 to 300 cross several block
    // boundaries.
    input.push_back(static_cast<char>(i * 37));
    const std::string d = sha256(input);
    ASSERT_EQ(d.size(), 64u);
    EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos) << d;
  }
}

TEST(Sha256Test, ThreadsHashIndependently) {
  // Each thread reuses its own context; interleaved digests must not mix.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    // Each thread chains 2000 digests from its own start text. The main thread recomputes each
    // chain afterwards to compare.
    threads.emplace_back([t, &results] {
      std::string d = std::string(64, static_cast<char>('a' + t));
      for (int i = 0; i < 2000; ++i) d = sha256(d);
      results[t] = d;
    });
  }
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < results.size(); ++t) {
    std::string d = std::string(64, static_cast<char>('a' + t));
    for (int i = 0; i < 2000; ++i) d = sha256(d);
    EXPECT_EQ(results[t], d);
  }
}

}  // namespace
}  // namespace chain
