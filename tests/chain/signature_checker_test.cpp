// The reusable signature checker of validation answers exactly as
// Wallet::verify for every input, including after its key cache fills.
#include "../../chain/src/keys/signature_checker.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "chain/hex.h"
#include "chain/wallet.h"

namespace {

using chain::Wallet;
using chain::keys::SignatureChecker;

Wallet key(uint8_t n) {
  Wallet::PrivateKey sk;
  sk.fill(n);
  return Wallet(sk);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(SignatureChecker, SameAnswerAsWalletVerify) {
  const Wallet a = key(1), b = key(2);
  const std::string msg = "{\"amount\": 1.0}";
  const std::string sig = a.sign(msg);
  std::string flipped = sig;
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  struct Case {
    std::string address, msg, sig;
  };
  const std::vector<Case> cases = {
      {a.address(), msg, sig},                // valid
      {upper(a.address()), msg, upper(sig)},  // read in either case
      {" " + a.address(), msg, sig + "\n"},   // white space the read form skips
      {b.address(), msg, sig},                // another key
      {a.address(), msg + " ", sig},          // another message
      {a.address(), msg, flipped},            // another signature
      {a.address(), "", a.sign("")},          // empty message
      {a.address(), msg, sig.substr(2)},      // short signature
      {a.address(), msg, sig + "00"},         // long signature
      {a.address().substr(2), msg, sig},      // short address
      {"MINT", msg, sig},                     // system addresses never verify
      {"BURN", msg, sig},
      {"", msg, sig},
      {a.address(), msg, ""},
      {std::string(64, 'z'), msg, sig},  // not hex
      {std::string(64, 'f'), msg, sig},  // not a point of the curve
      {a.address(), msg, std::string(128, 'f')},
  };
  SignatureChecker checker;
  for (int round = 0; round < 2; ++round) {  // the second round hits the cache
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      EXPECT_EQ(checker.verify(c.address, c.msg, c.sig), Wallet::verify(c.address, c.msg, c.sig))
          << "case " << i << " round " << round;
    }
  }
  EXPECT_TRUE(checker.verify(a.address(), msg, sig));
}

TEST(SignatureChecker, KeepsAnsweringWhenItsCacheFills) {
  const Wallet a = key(3);
  const std::string msg = "payload";
  const std::string sig = a.sign(msg);
  SignatureChecker checker;
  std::mt19937_64 rng(7);
  for (int i = 0; i < 5000; ++i) {
    uint8_t raw[32];
    for (uint8_t& x : raw) x = static_cast<uint8_t>(rng());
    const std::string other = chain::to_hex(raw, sizeof raw);
    EXPECT_FALSE(checker.verify(other, msg, sig));
    if (i % 1000 == 0) {
      EXPECT_TRUE(checker.verify(a.address(), msg, sig)) << i;
    }
  }
  EXPECT_TRUE(checker.verify(a.address(), msg, sig));
}

}  // namespace
