// The ledger dictionary and load_chain: a chain is replaced only by a valid
// one, and any failure leaves the ledger as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "blockchain_test_support.h"
#include "chain/errors.h"

namespace ledger_test {
namespace {

const Wallet kOp = key(1);
const Wallet kA = key(2);
const Wallet kB = key(3);

// Block 1 mints the integer 10 to A and 0.5 to B, and `older_` keeps the ledger as it stood then,
// with two blocks. Block 2 moves 1.5 from A to B, and a mint of 3 to B is left pending, so tests
// can see whether loading touches the mempool.
class Persistence : public ::testing::Test {
 protected:
  void SetUp() override {
    seal(bc_, {bc_.operator_mint(Json(kA.address()), Json(10)),
               bc_.operator_mint(Json(kB.address()), Json(0.5))});
    older_ = through_text(bc_);
    seal(bc_, {bc_.add_transfer(transfer(kA, kB, Json(1.5), Json(0)))});
    bc_.operator_mint(Json(kB.address()), Json(3.0));  // pending
  }

  // Expects load_chain(d) to fail with E carrying `message` (or containing
  // `needle` when `exact` is false) and to leave bc_ unchanged.
  template <typename E>
  void expect_load_fails(const Json& d, const std::string& message, bool exact = true) {
    // The snapshots are taken before the call and compared after the try, whatever happened, so a
    // failure that changed the chain or the mempool is caught.
    const std::string before = chain_text(bc_);
    const std::vector<std::string> pool = mempool_ids(bc_);
    try {
      bc_.load_chain(d);
      // Reached only when load_chain returned. An exception of a type other than E is not caught
      // here, so it escapes the helper and fails the test.
      ADD_FAILURE() << "loaded";
    } catch (const E& e) {
      if (exact) {
        EXPECT_EQ(std::string(e.what()), message);
      } else {
        // When `exact` is false, `message` is a needle that only has to appear somewhere in the
        // error text.
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(chain_text(bc_), before);
    EXPECT_EQ(mempool_ids(bc_), pool);
  }

  Blockchain bc_{kOp, 2};
  Json older_;
};

TEST_F(Persistence, LedgerDictionary) {
  Json d = bc_.to_dict();
  ASSERT_TRUE(d.is_object());
  const auto& m = d.as_object().members();
  // The members are checked by position, so the order symbol, operator_address, ticks, chain is
  // part of what is tested.
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].first, "symbol");
  EXPECT_EQ(m[0].second, Json("VRN"));
  EXPECT_EQ(m[1].first, "operator_address");
  EXPECT_EQ(m[1].second, Json(kOp.address()));
  EXPECT_EQ(m[2].first, "ticks");
  // The ticks value is checked with identical against the integer 2 that the fixture's ledger was
  // built with.
  EXPECT_TRUE(chain::identical(m[2].second, Json(2)));
  EXPECT_EQ(m[3].first, "chain");
  ASSERT_EQ(m[3].second.as_array().size(), bc_.chain.size());
  for (size_t i = 0; i < bc_.chain.size(); ++i) {
    EXPECT_TRUE(chain::identical(m[3].second.as_array()[i], bc_.chain[i].to_dict()));
  }
}

TEST_F(Persistence, OwnDictionaryThroughTextLoadsTheSameChainAndDropsTheMempool) {
  const std::vector<std::string> before = hashes(bc_.chain);
  const std::string text = chain::write_json(bc_.to_dict());
  // Loading the ledger's own chain drops the pending mint to B from the mempool, even though the
  // chain's hashes stay the same.
  bc_.load_chain(through_text(bc_));
  EXPECT_EQ(hashes(bc_.chain), before);
  EXPECT_TRUE(bc_.mempool.empty());
  EXPECT_EQ(chain::write_json(bc_.to_dict()), text);  // number kinds kept byte for byte

  Blockchain fresh(kOp, 2);
  fresh.load_chain(chain::read_json(text).value.value());
  EXPECT_EQ(hashes(fresh.chain), before);
  // B holds 0.5 from the mint plus 1.5 from A's transfer, which is 2.0. The pending mint of 3 was
  // never sealed, so it does not count.
  EXPECT_EQ(fresh.balance(kB.address()), 2.0);
  // The amount was minted as the integer 10, and it is still an integer after writing to text and
  // reading back.
  EXPECT_TRUE(
      chain::identical(*fresh.chain[1].transactions.as_array()[0].find("amount"), Json(10)));

  // Memory: each transaction id is held once, by the transaction and by the
  // log entry that records it, in loaded and in produced blocks alike.
  fresh.add_transfer(transfer(kB, kA, Json(0.5), Json(0)));
  fresh.produce_block();
  for (const Blockchain* l : {&bc_, &fresh}) {
    for (const chain::Block& b : l->chain) {
      const chain::JsonArray& txs = b.transactions.as_array();
      for (size_t k = 0; k < txs.size(); ++k) {
        // Comparing data() pointers rather than contents is what shows the storage is shared. Log
        // entry k pairs with transaction k.
        EXPECT_EQ(b.poh_log.as_array()[k].find("event")->as_string().data(),
                  txs[k].find("txid")->as_string().data());
      }
    }
  }
}

TEST_F(Persistence, OlderSavedChainReplacesTheLongerOne) {
  // A shorter saved chain is accepted. A's transfer with nonce 0 disappears with block 2, so A is
  // back to 10 and A's next nonce is 0 again.
  bc_.load_chain(older_);
  EXPECT_EQ(bc_.chain.size(), 2u);
  EXPECT_EQ(bc_.balance(kA.address()), 10.0);
  EXPECT_EQ(bc_.next_nonce(kA.address()), 0);
}

TEST_F(Persistence, OtherLedgerMembersAreIgnored) {
  Json d = through_text(bc_);
  d.as_object().set("symbol", Json("XYZ"));
  d.as_object().set("operator_address", Json(kA.address()));
  d.as_object().set("ticks", Json("many"));
  d.as_object().set("extra", Json(1));
  // Only "chain" is read. The altered symbol, operator, ticks and extra member leave ticks at 2
  // and the operator as kOp.
  bc_.load_chain(d);
  EXPECT_EQ(bc_.ticks, 2);
  EXPECT_EQ(bc_.operator_address, kOp.address());
  JsonObject only_chain;
  only_chain.set("chain", *d.find("chain"));
  bc_.load_chain(Json(only_chain));
  EXPECT_EQ(bc_.chain.size(), 3u);
}

TEST_F(Persistence, InvalidChainsAreRefusedWithTheValidationMessage) {
  struct Case {
    const char* name;
    std::function<void(JsonArray&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no signature", [](JsonArray& c) { c[1].as_object().erase("signature"); },
       "block 1: not signed by the operator"},
      {"no hash", [](JsonArray& c) { c[2].as_object().erase("hash"); },
       "block 2: hash mismatch (tampered)"},
      {"tampered amount",
       [](JsonArray& c) {
         // Swaps the integer 10 for the float 10.0, the same value, and block 1's hash check still
         // fails.
         c[1].as_object().find("transactions")->as_array()[0].as_object().set("amount", Json(10.0));
       },
       "block 1: hash mismatch (tampered)"},
      {"middle block removed", [](JsonArray& c) { c.erase(c.begin() + 1); },
       "block 1: broken link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json d = through_text(bc_);
    c.change(d.as_object().find("chain")->as_array());
    expect_load_fails<chain::LedgerError>(
        d, std::string("refusing to load invalid chain: ") + c.message);
  }
  // A ledger built on kA signs its own genesis block with kA, so under kOp that block fails the
  // operator signature check.
  Blockchain other(kA, 2);
  expect_load_fails<chain::LedgerError>(
      other.to_dict(), "refusing to load invalid chain: block 0: not signed by the operator");
}

TEST_F(Persistence, MalformedDictionariesAreMalformedDataErrors) {
  struct Case {
    const char* name;
    Json d;
    const char* needle;
  };
  auto with_chain = [&](const std::function<void(JsonArray&)>& change) {
    Json d = through_text(bc_);
    change(d.as_object().find("chain")->as_array());
    return d;
  };
  const Case cases[] = {
      {"not an object", Json(JsonArray{}), "object"},
      {"no chain", Json(JsonObject{{"symbol", Json("VRN")}}), "chain"},
      {"chain not a list", Json(JsonObject{{"chain", Json("blocks")}}), "chain"},
      {"empty chain", Json(JsonObject{{"chain", Json(JsonArray{})}}), "ledger chain is empty"},
      {"block with an unknown key",
       with_chain([](JsonArray& c) { c[2].as_object().set("nonce", Json(1)); }), "nonce"},
      {"block without a body field",
       with_chain([](JsonArray& c) { c[1].as_object().erase("poh_log"); }), "poh_log"},
      {"block not an object", with_chain([](JsonArray& c) { c[2] = Json(2); }), "block 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_load_fails<chain::MalformedDataError>(c.d, c.needle, false);
  }
  // Malformed data that validation meets in a soundly signed block.
  Blockchain forger(kOp, 2);
  forger.chain = bc_.chain;
  forger.chain[2].transactions.as_array()[0] = transfer(kA, kB, Json("1.5"), Json(0)).to_dict();
  reseal(forger.chain[2], kOp);
  expect_load_fails<chain::MalformedDataError>(forger.to_dict(), "amount", false);
}

}  // namespace
}  // namespace ledger_test
