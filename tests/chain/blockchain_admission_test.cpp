// Admission: add_transfer, operator_mint and operator_burn, their tests in
// order, their fixed messages, and nothing changed on refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "blockchain_test_support.h"
#include "chain/errors.h"

namespace ledger_test {
namespace {

// Wallets from the support helper key(): kOp is the ledger operator, and kA and kB act as clients.
const Wallet kOp = key(1);
const Wallet kA = key(2);
const Wallet kB = key(3);
// NaN amounts check that NaN is never taken for a positive number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A ledger in which A holds 10.0, sealed, with no sealed transfer or burn.
class Admission : public ::testing::Test {
 protected:
  // The mint is sealed, not left pending, so A's 10.0 counts towards its balance from the start of
  // each test.
  void SetUp() override { seal(bc_, {bc_.operator_mint(Json(kA.address()), Json(10.0))}); }

  // Runs `op`, expecting LedgerError with exactly `message` and no change.
  void expect_refused(const std::function<void()>& op, const std::string& message) {
    // Snapshots of the chain as text and of the mempool ids. A refusal must leave both unchanged,
    // so a check that changed state before throwing would fail here.
    const std::string before = chain_text(bc_);
    const std::vector<std::string> pool = mempool_ids(bc_);
    try {
      op();
      // Reached only if op returned without throwing.
      ADD_FAILURE() << "admitted; expected \"" << message << "\"";
    } catch (const chain::LedgerError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(chain_text(bc_), before);
    EXPECT_EQ(mempool_ids(bc_), pool);
  }

  // Operator kOp with ticks set to 0, the second constructor argument; the genesis tests show its
  // default is 5000.
  Blockchain bc_{kOp, 0};
};

TEST_F(Admission, TransferRefusalsInTestOrder) {
  // Built first and admitted last: it succeeding at nonce 0 with the full 10.0 shows that no
  // refusal used up the nonce or the balance.
  Transaction good = transfer(kA, kB, Json(1.0), Json(0));
  struct Case {
    const char* name;
    std::function<Transaction()> make;
    const char* message;
  };
  // The messages follow the check order: kind, system addresses, positive amount, signature,
  // balance, then nonce. For example, "recipient BURN" has amount -1, yet reports the system
  // address, and "overspend and wrong nonce" (10.5 of 10.0, nonce 9) reports the balance.
  const Case cases[] = {
      // Each case breaks one test and every later one, so the first wins.
      {"burn kind", [] { return signed_tx(kA, Json("BURN"), Json(-1), Json(9), "burn"); },
       "only transfers may be submitted by clients"},
      {"mint kind", [] { return signed_tx(kA, Json(kB.address()), Json(1.0), Json(0), "mint"); },
       "only transfers may be submitted by clients"},
      {"null kind",
       [] {
         Transaction t = transfer(kA, kB, Json(1.0), Json(0));
         // Kind is nulled after signing. Since kind is checked before the signature, the kind
         // message wins.
         t.kind = Json(nullptr);
         return t;
       },
       "only transfers may be submitted by clients"},
      {"recipient MINT", [] { return signed_tx(kA, Json("MINT"), Json(0), Json(9)); },
       "clients cannot use system addresses"},
      {"recipient BURN", [] { return signed_tx(kA, Json("BURN"), Json(-1), Json(9)); },
       "clients cannot use system addresses"},
      {"sender MINT",
       [] {
         Transaction t = transfer(kA, kB, Json(0), Json(9));
         // Sender changed after signing, with amount 0. The system-address check precedes both the
         // amount and the signature checks.
         t.sender = Json("MINT");
         return t;
       },
       "clients cannot use system addresses"},
      {"amount 0", [] { return transfer(kA, kB, Json(0), Json(9)); }, "amount must be positive"},
      {"amount -1", [] { return transfer(kA, kB, Json(-1.0), Json(9)); },
       "amount must be positive"},
      {"amount NaN", [] { return transfer(kA, kB, Json(kNaN), Json(9)); },
       "amount must be positive"},
      {"amount -0.0", [] { return transfer(kA, kB, Json(-0.0), Json(9)); },
       "amount must be positive"},
      {"amount text", [] { return transfer(kA, kB, Json("5"), Json(9)); },
       "amount must be positive"},
      {"amount true", [] { return transfer(kA, kB, Json(true), Json(9)); },
       "amount must be positive"},
      {"amount null", [] { return transfer(kA, kB, Json(nullptr), Json(9)); },
       "amount must be positive"},
      {"no signature",
       [] {
         Transaction t = transfer(kA, kB, Json(100.0), Json(9));
         // signature is optional. reset removes it altogether, which is a different case from the
         // empty text below.
         t.signature.reset();
         return t;
       },
       "bad or missing signature"},
      {"empty signature",
       [] {
         Transaction t = transfer(kA, kB, Json(100.0), Json(9));
         t.signature = Json("");
         return t;
       },
       "bad or missing signature"},
      {"signature not text",
       [] {
         Transaction t = transfer(kA, kB, Json(100.0), Json(9));
         t.signature = Json(7);
         return t;
       },
       "bad or missing signature"},
      {"signed by another key",
       [] { return signed_tx(kA, Json(kB.address()), Json(100.0), Json(9), "transfer", &kB); },
       "bad or missing signature"},
      {"sender not a key",
       [] {
         Transaction t = transfer(kA, kB, Json(100.0), Json(9));
         // A sender that is not a key address cannot verify, so the refusal comes from the
         // signature check.
         t.sender = Json("alice");
         return t;
       },
       "bad or missing signature"},
      {"changed after signing",
       [] {
         Transaction t = transfer(kA, kB, Json(1.0), Json(0));
         // The memo is part of what was signed, so the old signature no longer verifies.
         t.memo = Json("other");
         return t;
       },
       "bad or missing signature"},
      {"overspend and wrong nonce", [] { return transfer(kA, kB, Json(10.5), Json(9)); },
       "insufficient balance"},
      {"wrong nonce", [] { return transfer(kA, kB, Json(1.0), Json(1)); },
       "wrong nonce (expected 0)"},
      {"fractional nonce", [] { return transfer(kA, kB, Json(1.0), Json(0.5)); },
       "wrong nonce (expected 0)"},
      {"text nonce", [] { return transfer(kA, kB, Json(1.0), Json("0")); },
       "wrong nonce (expected 0)"},
      {"false nonce", [] { return transfer(kA, kB, Json(1.0), Json(false)); },
       "wrong nonce (expected 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transaction t = c.make();
    // Each transaction is built outside the lambda and captured by reference. expect_refused
    // checks both the message and the unchanged state.
    expect_refused([&] { bc_.add_transfer(t); }, c.message);
  }
  // add_transfer returns the transaction it admitted, so hashes are compared.
  EXPECT_EQ(bc_.add_transfer(good).hash(), good.hash());
}

TEST_F(Admission, BalanceLeftAndNonceAcrossPendingTransfers) {
  Transaction t1 = transfer(kA, kB, Json(6.0), Json(0));
  Transaction back = bc_.add_transfer(t1);
  EXPECT_EQ(back.hash(), t1.hash());
  // An admitted transfer is appended to the end of the mempool.
  EXPECT_EQ(bc_.mempool.back().hash(), t1.hash());
  // The amount left is the sealed 10.0 less the pending 6.0, which is 4.0. So 5.0 is refused even
  // at the correct nonce 1.
  expect_refused([&] { bc_.add_transfer(transfer(kA, kB, Json(5.0), Json(1))); },
                 "insufficient balance");
  // 4.0 fits the balance, but the pending transfer already took nonce 0.
  expect_refused([&] { bc_.add_transfer(transfer(kA, kB, Json(4.0), Json(0))); },
                 "wrong nonce (expected 1)");
  bc_.add_transfer(transfer(kA, kB, Json(4.0), Json(1)));
  EXPECT_EQ(bc_.mempool.size(), 2u);
  // next_nonce counts pending transfers: nonce 1 was used last, so the answer is 2.
  EXPECT_EQ(bc_.next_nonce(kA.address()), 2);
}

TEST_F(Admission, SameTransferTwice) {
  Transaction t = transfer(kA, kB, Json(3.0), Json(0));
  bc_.add_transfer(t);
  // Sending the same signed transfer again is caught by its nonce; there is no separate duplicate
  // check.
  expect_refused([&] { bc_.add_transfer(t); }, "wrong nonce (expected 1)");
  Transaction big = transfer(kA, kB, Json(3.0), Json(1));
  bc_.add_transfer(big);
  Transaction bigger = transfer(kA, kB, Json(4.0), Json(2));
  bc_.add_transfer(bigger);
  // 10 - 3 - 3 - 4 leaves 0, so resending bigger fails on balance. The nonce check, which it would
  // also fail, comes after.
  expect_refused([&] { bc_.add_transfer(bigger); }, "insufficient balance");
}

TEST_F(Admission, NonceComparedByValue) {
  // The float nonces 0.0 and 2.0 equal the expected 0 and 2 by value, so they are admitted. After
  // sealing, the chain still validates and the next nonce is 3.
  bc_.add_transfer(transfer(kA, kB, Json(1.0), Json(0.0)));
  bc_.add_transfer(transfer(kA, kB, Json(1.0), Json(1)));
  bc_.add_transfer(transfer(kA, kB, Json(1.0), Json(2.0)));
  ASSERT_TRUE(bc_.produce_block());
  EXPECT_EQ(bc_.next_nonce(kA.address()), 3);
  EXPECT_TRUE(bc_.is_valid().first);
}

TEST_F(Admission, PendingIncomingCoinsCannotBeSpent) {
  bc_.add_transfer(transfer(kA, kB, Json(5.0), Json(0)));
  // Coins pending to B, from A's transfer and from this mint, cannot be spent until produce_block
  // seals them.
  bc_.operator_mint(Json(kB.address()), Json(50.0));
  Transaction spend = transfer(kB, kA, Json(5.0), Json(0));
  expect_refused([&] { bc_.add_transfer(spend); }, "insufficient balance");
  ASSERT_TRUE(bc_.produce_block());
  EXPECT_EQ(bc_.add_transfer(spend).hash(), spend.hash());
}

TEST_F(Admission, BalanceLeftTakesPendingAmountsOffOneAtATime) {
  // A separate ledger, so this mint of 2.4 is A's only balance.
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(2.4))});
  bc.add_transfer(transfer(kA, kB, Json(1.0), Json(0)));
  bc.add_transfer(transfer(kA, kB, Json(0.9), Json(1)));
  // Taking off one pending amount at a time leaves slightly under 0.5 in binary floating point.
  ASSERT_LT((2.4 - 1.0) - 0.9, 0.5);
  ASSERT_GE(2.4 - (1.0 + 0.9), 0.5);  // a one-step total would have let it in
  try {
    bc.add_transfer(transfer(kA, kB, Json(0.5), Json(2)));
    ADD_FAILURE() << "admitted";
  } catch (const chain::LedgerError& e) {
    EXPECT_STREQ(e.what(), "insufficient balance");
  }
}

TEST_F(Admission, TransfersToOneselfAndToAnyText) {
  // Sending to oneself still uses up the amount at admission. After the pending 4.0, A has 6.0
  // left, so 6.5 is refused.
  bc_.add_transfer(transfer(kA, kA, Json(4.0), Json(0)));
  expect_refused([&] { bc_.add_transfer(transfer(kA, kA, Json(6.5), Json(1))); },
                 "insufficient balance");
  // Any recipient text is accepted. Lower-case "mint" differs from the system name "MINT", so it
  // is not refused.
  bc_.add_transfer(signed_tx(kA, Json("anyone at all"), Json(1e-9), Json(1)));
  bc_.add_transfer(signed_tx(kA, Json("mint"), Json(1e-9), Json(2)));
  ASSERT_TRUE(bc_.produce_block());
  EXPECT_TRUE(bc_.is_valid().first);
  // Replay debits and then credits the self-transfer, and takes off the two 1e-9 amounts one by
  // one. balance rounds the result with round8.
  EXPECT_EQ(bc_.balance(kA.address()), chain::round8((((10.0 - 4.0) + 4.0) - 1e-9) - 1e-9));
  EXPECT_EQ(bc_.next_nonce(kA.address()), 3);
}

TEST_F(Admission, MintRefusalsAndAcceptance) {
  // Every non-positive or non-number amount gets the same message, integer 0 and float 0.0
  // included.
  for (const Json& amount :
       {Json(0), Json(-1), Json(kNaN), Json(0.0), Json("5"), Json(nullptr), Json(true)}) {
    SCOPED_TRACE(chain::write_json(amount));
    expect_refused([&] { bc_.operator_mint(Json(kB.address()), amount); }, "mint must be positive");
  }
  // A mint may go to any text, the system names included, and its sender is MINT each time.
  for (const char* to : {"BURN", "MINT", "any text"}) {
    // The third argument is the memo; when it is left out, the memo is empty text, as checked
    // below.
    Transaction m = bc_.operator_mint(Json(to), Json(2), Json("deposit 7"));
    EXPECT_EQ(m.sender, Json("MINT"));
    EXPECT_EQ(m.recipient, Json(to));
    EXPECT_TRUE(chain::identical(m.amount, Json(2)));  // the caller's number kind
    EXPECT_TRUE(chain::identical(m.nonce, Json(0)));
    EXPECT_EQ(m.kind, Json("mint"));
    EXPECT_EQ(m.memo, Json("deposit 7"));
    ASSERT_TRUE(m.signature.has_value());
    EXPECT_TRUE(Wallet::verify(kOp.address(), m.payload(), m.signature->as_string()));
    // The ledger sets the timestamp, as a float.
    EXPECT_TRUE(m.timestamp.is_float());
    EXPECT_EQ(bc_.mempool.back().hash(), m.hash());
  }
  EXPECT_EQ(bc_.operator_mint(Json(kB.address()), Json(1.0)).memo, Json(""));
  bc_.operator_mint(Json(kB.address()), Json(1.0));
  // Pending mints to B do not move B's nonce.
  EXPECT_EQ(bc_.next_nonce(kB.address()), 0);
  ASSERT_TRUE(bc_.produce_block());
  EXPECT_TRUE(bc_.is_valid().first);
  // After sealing, B has the two 1.0 mints, and the 2 minted to the text "BURN" is credited like
  // any account.
  EXPECT_EQ(bc_.balance(kB.address()), 2.0);
  EXPECT_EQ(bc_.balance("BURN"), 2.0);
}

TEST_F(Admission, BurnRefusalsInTestOrder) {
  struct Case {
    const char* name;
    std::function<Transaction()> make;
    const char* message;
  };
  // The burn checks run in this order: kind and recipient, positive amount, holder's signature,
  // coins held, then nonce. The recipient must be exactly "BURN"; lower case is refused.
  const Case cases[] = {
      {"a transfer", [] { return transfer(kA, kB, Json(-1.0), Json(9)); }, "not a burn"},
      {"burn kind to another recipient",
       [] { return signed_tx(kA, Json(kB.address()), Json(-1.0), Json(9), "burn"); }, "not a burn"},
      {"recipient burn in lower case",
       [] { return signed_tx(kA, Json("burn"), Json(1.0), Json(0), "burn"); }, "not a burn"},
      {"amount 0", [] { return burn(kA, Json(0), Json(9)); }, "burn must be positive"},
      {"amount -1", [] { return burn(kA, Json(-1.0), Json(9)); }, "burn must be positive"},
      {"amount NaN", [] { return burn(kA, Json(kNaN), Json(9)); }, "burn must be positive"},
      {"amount text", [] { return burn(kA, Json("1"), Json(9)); }, "burn must be positive"},
      {"unsigned",
       [] {
         Transaction t = burn(kA, Json(100.0), Json(9));
         t.signature.reset();
         return t;
       },
       "burn not signed by holder"},
      {"signed by another",
       [] {
         // Re-signed by kB, the signature is well formed but not made by the holder.
         Transaction t = burn(kA, Json(100.0), Json(9));
         t.sign_with(kB);
         return t;
       },
       "burn not signed by holder"},
      {"sender MINT",
       [] {
         Transaction t = burn(kA, Json(100.0), Json(9));
         t.sender = Json("MINT");
         return t;
       },
       "burn not signed by holder"},
      {"overspend and wrong nonce", [] { return burn(kA, Json(10.5), Json(9)); },
       "not enough coins to redeem"},
      {"wrong nonce", [] { return burn(kA, Json(1.0), Json(1)); }, "wrong nonce (expected 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transaction t = c.make();
    expect_refused([&] { bc_.operator_burn(t); }, c.message);
  }
  Transaction b = burn(kA, Json(10.0), Json(0));
  // Burning the whole 10.0 at nonce 0 is accepted.
  EXPECT_EQ(bc_.operator_burn(b).hash(), b.hash());
}

TEST_F(Admission, BurnAfterAWaitingTransfer) {
  bc_.add_transfer(transfer(kA, kB, Json(4.0), Json(0)));
  // Burns share the sender's nonce sequence with transfers, and the pending transfer took 0.
  expect_refused([&] { bc_.operator_burn(burn(kA, Json(1.0), Json(0))); },
                 "wrong nonce (expected 1)");
  // 10 less the pending 4 leaves 6, so 6.5 is refused.
  expect_refused([&] { bc_.operator_burn(burn(kA, Json(6.5), Json(1))); },
                 "not enough coins to redeem");
  bc_.operator_burn(burn(kA, Json(6.0), Json(1)));
  // The burn of 6.0 leaves nothing, so even 1e-9 is refused.
  expect_refused([&] { bc_.add_transfer(transfer(kA, kB, Json(1e-9), Json(2))); },
                 "insufficient balance");
  ASSERT_TRUE(bc_.produce_block());
  EXPECT_TRUE(bc_.is_valid().first);
  EXPECT_EQ(bc_.balance(kA.address()), 0.0);
  EXPECT_EQ(bc_.next_nonce(kA.address()), 2);
  // 10 minted less 6 burned. The 4 moved to B still circulates.
  EXPECT_EQ(bc_.circulating(), 4.0);
}

TEST_F(Admission, TransferAfterAnOddSealedBurnNonceKeepsTheChainLoadable) {
  // Validation accepts any nonce on a burn and then asks the next transfer
  // for that nonce plus 1 exactly, while the expected nonce drops the
  // fraction. Such transfers are refused rather than sealed into a chain
  // that could not be loaded again; a burn moves the sequence on.
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  // The support seal puts this burn in a block without admission checks, so its fractional nonce
  // 4.5 is sealed.
  seal(bc, {burn(kA, Json(1.0), Json(4.5))});
  ASSERT_TRUE(bc.is_valid().first);
  // The fraction is dropped: 4.5 becomes 4, and 4 + 1 is 5.
  EXPECT_EQ(bc.next_nonce(kA.address()), 5);
  // Both 5, the reported expected nonce, and 5.5 are refused, and both messages say 5.
  for (const Json& nonce : {Json(5), Json(5.5)}) {
    try {
      bc.add_transfer(transfer(kA, kB, Json(1.0), nonce));
      ADD_FAILURE() << "admitted";
    } catch (const chain::LedgerError& e) {
      EXPECT_STREQ(e.what(), "wrong nonce (expected 5)");
    }
  }
  EXPECT_TRUE(bc.mempool.empty());
  // A burn at 5 is admitted, and the transfer after it uses 6.
  bc.operator_burn(burn(kA, Json(1.0), Json(5)));
  bc.add_transfer(transfer(kA, kB, Json(1.0), Json(6)));
  ASSERT_TRUE(bc.produce_block());
  EXPECT_TRUE(bc.is_valid().first);
  Blockchain fresh(kOp, 0);
  // The chain is written to text and loaded into a new ledger; matching hashes show the loaded
  // chain is the same.
  fresh.load_chain(through_text(bc));
  EXPECT_EQ(hashes(fresh.chain), hashes(bc.chain));
}

TEST_F(Admission, HugeSealedFloatNonceFreezesTransfersOnly) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  const double big = 9007199254740992.0;  // 2^53: big + 1.0 rounds back to big
  seal(bc, {burn(kA, Json(1.0), Json(big))});
  // The expected nonce is held exactly as an int64: 2^53 + 1.
  const int64_t expected = 9007199254740993;
  EXPECT_EQ(bc.next_nonce(kA.address()), expected);
  try {
    // A transfer at the exact expected nonce is still refused, while the burn below at that nonce
    // is admitted.
    bc.add_transfer(transfer(kA, kB, Json(1.0), Json(expected)));
    ADD_FAILURE() << "admitted";
  } catch (const chain::LedgerError& e) {
    EXPECT_EQ(std::string(e.what()), "wrong nonce (expected 9007199254740993)");
  }
  bc.operator_burn(burn(kA, Json(1.0), Json(expected)));
  ASSERT_TRUE(bc.produce_block());
  EXPECT_TRUE(bc.is_valid().first);
}

TEST_F(Admission, UnusableSealedNonceIsMalformedNotAdmitted) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  // A text nonce is sealed. next_nonce cannot continue it, so admitting a transfer or a burn
  // throws MalformedDataError rather than LedgerError, and the mempool stays empty.
  seal(bc, {burn(kA, Json(1.0), Json("x"))});
  EXPECT_THROW(bc.add_transfer(transfer(kA, kB, Json(1.0), Json(0))), chain::MalformedDataError);
  EXPECT_THROW(bc.operator_burn(burn(kA, Json(1.0), Json(0))), chain::MalformedDataError);
  EXPECT_TRUE(bc.mempool.empty());
  // The balance test comes first and still answers with its message.
  try {
    // 100.0 exceeds the 9.0 left after the sealed burn.
    bc.add_transfer(transfer(kA, kB, Json(100.0), Json(0)));
    ADD_FAILURE() << "admitted";
  } catch (const chain::LedgerError& e) {
    EXPECT_STREQ(e.what(), "insufficient balance");
  }
}

TEST_F(Admission, ExpectedNonceNearTheTopOfTheRange) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10.0))});
  // The sealed nonce top - 1 makes the next nonce top. Once a transfer at top is pending, the next
  // nonce would be top + 1, which cannot be held, so both calls below throw MalformedDataError.
  const int64_t top = std::numeric_limits<int64_t>::max();
  seal(bc, {burn(kA, Json(1.0), Json(top - 1))});
  EXPECT_EQ(bc.next_nonce(kA.address()), top);
  bc.add_transfer(transfer(kA, kB, Json(1.0), Json(top)));
  EXPECT_THROW(bc.next_nonce(kA.address()), chain::MalformedDataError);
  EXPECT_THROW(bc.add_transfer(transfer(kA, kB, Json(1.0), Json(0))), chain::MalformedDataError);
  // The pending transfer at top still seals, and the chain validates.
  ASSERT_TRUE(bc.produce_block());
  EXPECT_TRUE(bc.is_valid().first);
}

}  // namespace
}  // namespace ledger_test
