// Random mints, transfers, burns (valid and not) and block productions over
// a few accounts, with fixed seeds. Each admission is compared with the
// answer of a small independent model of the rules, and after every step:
// the chain validates; to_dict, written as text, read back and loaded into a
// fresh ledger on the same key gives the same hashes; circulating equals the
// sealed mints less the sealed burns; every balance and next nonce agrees
// with the model.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "blockchain_test_support.h"
#include "chain/errors.h"

namespace ledger_test {
namespace {

// What the rules say, kept apart from the ledger's code: confirmed balances
// and last nonces, and the pending records in admission order.
struct Model {
  struct Pending {
    std::string kind, sender, recipient;
    double amount;
    int64_t nonce;
  };
  std::map<std::string, double> balance;
  std::map<std::string, int64_t> last;
  std::vector<Pending> pending;
  double circulating = 0.0;  // sealed mints less sealed burns, in chain order

  // The refusal message for a signed transfer or burn with a whole nonce, or
  // nullopt when it is admitted.
  std::optional<std::string> judge(const Pending& t, bool is_burn) const {
    double left = balance.count(t.sender) ? balance.at(t.sender) : 0.0;
    int64_t count = 0;
    for (const Pending& p : pending) {
      if (p.sender != t.sender) continue;
      left -= p.amount;
      ++count;
    }
    if (left < t.amount) return is_burn ? "not enough coins to redeem" : "insufficient balance";
    const int64_t expected = (last.count(t.sender) ? last.at(t.sender) + 1 : 0) + count;
    if (t.nonce != expected) return "wrong nonce (expected " + std::to_string(expected) + ")";
    return std::nullopt;
  }

  void seal() {
    for (const Pending& p : pending) {
      if (p.kind == "mint") {
        balance[p.recipient] += p.amount;
        circulating += p.amount;
      } else if (p.kind == "burn") {
        balance[p.sender] -= p.amount;
        last[p.sender] = p.nonce;
        circulating -= p.amount;
      } else {
        balance[p.sender] -= p.amount;
        balance[p.recipient] += p.amount;
        last[p.sender] = p.nonce;
      }
    }
    pending.clear();
  }

  int64_t next_nonce(const std::string& a) const {
    int64_t n = last.count(a) ? last.at(a) + 1 : 0;
    for (const Pending& p : pending) n += p.sender == a;
    return n;
  }
};

class Randomized : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Randomized, InvariantsHoldAfterEveryStep) {
  std::mt19937 rng(GetParam());
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };

  const Wallet op = key(9);
  const std::vector<Wallet> people = {key(10), key(11), key(12), key(13)};
  std::vector<std::string> addresses;
  for (const Wallet& w : people) addresses.push_back(w.address());
  // Amounts whose sums round in double precision, some of them integers.
  const std::vector<Json> amounts = {Json(0.1), Json(0.2),  Json(0.3), Json(1),
                                     Json(2.5), Json(0.07), Json(3),   Json(1e-8)};
  const std::vector<Json> bad_amounts = {Json(0), Json(-1.0), Json(std::nan("")), Json("1")};

  Blockchain bc(op, GetParam() % 2);
  Model model;
  int admitted = 0, refused = 0;

  auto attempt = [&](const std::function<Transaction()>& op_call,
                     const std::optional<std::string>& expected) {
    const size_t before = bc.mempool.size();
    try {
      op_call();
      EXPECT_FALSE(expected.has_value()) << "admitted; expected " << *expected;
      EXPECT_EQ(bc.mempool.size(), before + 1);
      ++admitted;
      return true;
    } catch (const chain::LedgerError& e) {
      EXPECT_TRUE(expected.has_value()) << "refused: " << e.what();
      if (expected) {
        EXPECT_EQ(std::string(e.what()), *expected);
      }
      EXPECT_EQ(bc.mempool.size(), before);
      ++refused;
      return false;
    }
  };

  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int action = static_cast<int>(pick(100));
    if (action < 20) {
      // Mint, now and then of a bad amount or to a system or odd address.
      const bool bad = chance(15);
      const Json amount =
          bad ? bad_amounts[pick(bad_amounts.size())] : amounts[pick(amounts.size())];
      const std::string to = chance(10) ? std::string(chance(50) ? "BURN" : "someone")
                                        : addresses[pick(addresses.size())];
      if (attempt([&] { return bc.operator_mint(Json(to), amount); },
                  bad ? std::optional<std::string>("mint must be positive") : std::nullopt)) {
        model.pending.push_back({"mint", "MINT", to, amount.number_value(), 0});
      }
    } else if (action < 80 || action >= 92) {
      // Transfer (or, from 92 on, a burn), valid or broken in one way.
      const bool is_burn = action >= 92;
      const size_t from = pick(people.size());
      const std::string to = is_burn ? "BURN" : addresses[pick(addresses.size())];
      Json amount = amounts[pick(amounts.size())];
      int64_t nonce = bc.next_nonce(addresses[from]);
      std::optional<std::string> expected;
      const int fault = chance(35) ? static_cast<int>(pick(4)) : -1;
      if (fault == 0) amount = bad_amounts[pick(bad_amounts.size())];
      if (fault == 1) nonce += chance(50) ? 1 : -1;
      if (fault == 2) amount = Json(1000.0);
      Transaction t = is_burn ? burn(people[from], amount, Json(nonce))
                              : transfer(people[from], people[0], amount, Json(nonce));
      t.recipient = Json(to);
      t.sign_with(people[from]);
      if (fault == 3) t.sign_with(people[(from + 1) % people.size()]);
      const Model::Pending p{is_burn ? "burn" : "transfer", addresses[from], to,
                             amount.is_number() ? amount.number_value() : 0.0, nonce};
      if (fault == 0) {
        expected = is_burn ? "burn must be positive" : "amount must be positive";
      } else if (fault == 3) {
        expected = is_burn ? "burn not signed by holder" : "bad or missing signature";
      } else {
        expected = model.judge(p, is_burn);
      }
      if (attempt([&] { return is_burn ? bc.operator_burn(t) : bc.add_transfer(t); }, expected)) {
        model.pending.push_back(p);
      }
    } else {
      const bool had = !bc.mempool.empty();
      EXPECT_EQ(bc.produce_block().has_value(), had);
      model.seal();
    }

    // Invariants.
    ASSERT_EQ(bc.is_valid(), std::make_pair(true, std::string("valid: blocks, signatures, "
                                                              "balances and PoH all check out")));
    Blockchain fresh(op, 5000);
    fresh.load_chain(through_text(bc));
    ASSERT_EQ(hashes(fresh.chain), hashes(bc.chain));
    EXPECT_EQ(bc.circulating(), chain::round8(model.circulating));
    EXPECT_EQ(fresh.circulating(), bc.circulating());
    for (const std::string& a : addresses) {
      const double expected = model.balance.count(a) ? model.balance.at(a) : 0.0;
      EXPECT_EQ(bc.balance(a), chain::round8(expected)) << a;
      EXPECT_EQ(bc.next_nonce(a), model.next_nonce(a)) << a;
    }
  }
  EXPECT_GT(admitted, 30);
  EXPECT_GT(refused, 15);
  EXPECT_GT(bc.chain.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Randomized, ::testing::Values(1u, 2u, 3u, 20240601u));

}  // namespace
}  // namespace ledger_test
