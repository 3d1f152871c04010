// ledger_tool genesis, validate and state, run as the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blockchain_test_support.h"
#include "ledger_tool_runner.h"

namespace ledger_test {
namespace {

namespace fs = std::filesystem;

using ledger_tool_test::ToolRun;

// kOp is passed as the operator key to every ledger and to op.key. kA and kB are the accounts that
// receive and move funds.
const Wallet kOp = key(1);
const Wallet kA = key(2);
const Wallet kB = key(3);
// The exact line validate prints, with a newline, for a ledger that checks out.
const std::string kValid = "valid: blocks, signatures, balances and PoH all check out";

class LedgerToolLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ledger_tool_test::kLedgerTool)) << "build ledger_tool first";
    ASSERT_FALSE(dir_.path().empty());
    // Keeps the test's key and ledger files apart from anything else in the scratch directory.
    fs::create_directory(dir_.path() / "files");
    // White space at both ends of a key file is ignored.
    write("op.key", " \n" + kOp.private_hex() + "\r\n\t");
    write("other.key", kA.private_hex());
  }

  std::string path(const std::string& name) const {
    return (dir_.path() / "files" / name).string();
  }

  void write(const std::string& name, const std::string& text) {
    ledger_tool_test::spit(path(name), text);
  }

  // Runs `ledger_tool ARGS` with nothing on standard input.
  ToolRun run(const std::vector<std::string>& args) {
    return ledger_tool_test::run_ledger_tool(dir_.path(), args);
  }

  ledger_tool_test::ScratchDir dir_;
};

// Output must equal write_json of the dictionary of a ledger built in process with the same key
// and tick count, plus a newline. --ticks may come before or after the key path and takes a
// negative count. The last output is then written back and must validate.
TEST_F(LedgerToolLedgerTest, GenesisPrintsTheDictionaryOfANewLedger) {
  ToolRun r = run({"genesis", path("op.key")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, chain::write_json(Blockchain(kOp).to_dict()) + "\n");

  r = run({"genesis", path("op.key"), "--ticks", "7"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, chain::write_json(Blockchain(kOp, 7).to_dict()) + "\n");
  r = run({"genesis", "--ticks", "-2", path("op.key")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, chain::write_json(Blockchain(kOp, -2).to_dict()) + "\n");

  write("genesis.json", r.out);
  r = run({"validate", path("op.key"), path("genesis.json")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, kValid + "\n");
}

// Every call exits 2 with output only on standard error. Even when op.key loaded, the message must
// never contain the operator's private hex.
TEST_F(LedgerToolLedgerTest, GenesisUsageAndKeyErrors) {
  write("bad.key", "xyz");
  const std::vector<std::vector<std::string>> calls = {
      {"genesis"},
      {"genesis", path("op.key"), "--ticks"},
      {"genesis", path("op.key"), "--ticks", "5x"},
      {"genesis", path("op.key"), "extra"},
      {"genesis", path("bad.key")},
      {"genesis", path("missing.key")},
  };
  for (const std::vector<std::string>& args : calls) {
    SCOPED_TRACE(testing::PrintToString(args));
    ToolRun r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find(kOp.private_hex()), std::string::npos);
  }
}

TEST_F(LedgerToolLedgerTest, ValidateVerdicts) {
  // After genesis, two sealed blocks: a mint of 10 to kA, then a transfer of 2.5 from kA to kB.
  Blockchain bc(kOp, 2);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10))});
  seal(bc, {bc.add_transfer(transfer(kA, kB, Json(2.5), Json(0)))});
  const Json good = bc.to_dict();
  write("good.json", chain::write_json(good));

  // Each variant copies good and changes one thing. A changed timestamp is a verdict (exit 1, line
  // on standard output). An empty chain, an unknown member "note", broken JSON and an object
  // lacking "chain" are unreadable input (exit 2, reason on standard error).
  Json tampered = good;
  tampered.as_object().find("chain")->as_array()[1].as_object().set("timestamp", Json(1));
  write("tampered.json", chain::write_json(tampered));
  Json empty = good;
  empty.as_object().set("chain", Json(JsonArray{}));
  write("empty.json", chain::write_json(empty));
  Json extra_key = good;
  extra_key.as_object().find("chain")->as_array()[1].as_object().set("note", Json(""));
  write("extra.json", chain::write_json(extra_key));
  write("broken.json", "{\"chain\": [");
  write("nothing.json", "{}");

  struct Case {
    std::string key, file;
    int code;
    std::string out;      // exact standard output
    std::string err_has;  // contained in standard error
  };
  const Case cases[] = {
      {"op.key", "good.json", 0, kValid + "\n", ""},
      {"op.key", "tampered.json", 1, "block 1: hash mismatch (tampered)\n", ""},
      {"other.key", "good.json", 1, "block 0: not signed by the operator\n", ""},
      {"op.key", "empty.json", 2, "", "ledger chain is empty"},
      {"op.key", "extra.json", 2, "", "note"},
      {"op.key", "broken.json", 2, "", "broken.json"},
      {"op.key", "nothing.json", 2, "", "chain"},
      {"op.key", "missing.json", 2, "", "missing.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " with " + c.key);
    ToolRun r = run({"validate", path(c.key), path(c.file)});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    // An empty err_has is found at position 0 in any string, so rows with "" place no condition on
    // standard error.
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
  // Without the ledger path the call is a usage error.
  EXPECT_EQ(run({"validate", path("op.key")}).code, 2);
}

// Output is one object with balance, next_nonce, circulating and history in that order. The
// expectation is built with append_unique so its member order matches, then compared as written
// text.
TEST_F(LedgerToolLedgerTest, StatePrintsTheFiguresOfAnAddress) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10)),
            bc.operator_mint(Json(kB.address()), Json(0.001953125))});
  seal(bc, {bc.add_transfer(transfer(kA, kB, Json(2.5), Json(0))),
            bc.operator_burn(burn(kA, Json(1.0), Json(1)))});
  write("ledger.json", chain::write_json(bc.to_dict()));

  for (const Wallet* w : {&kA, &kB}) {
    const std::string a = w->address();
    ToolRun r = run({"state", path("op.key"), path("ledger.json"), a});
    ASSERT_EQ(r.code, 0) << r.err;
    JsonObject expected;
    expected.append_unique("balance", Json(bc.balance(a)));
    expected.append_unique("next_nonce", Json(bc.next_nonce(a)));
    expected.append_unique("circulating", Json(bc.circulating()));
    expected.append_unique("history", Json(chain::history_for(bc.chain, a)));
    EXPECT_EQ(r.out, chain::write_json(Json(expected)) + "\n");
  }
  ToolRun r = run({"state", path("op.key"), path("ledger.json"), "nobody"});
  ASSERT_EQ(r.code, 0) << r.err;
  // An unknown address gets a float zero balance, nonce 0 and empty history. circulating covers
  // the whole ledger and shows eight decimals, one fewer than the minted 0.001953125 needs, so
  // that literal must be recomputed if the amounts change.
  EXPECT_EQ(r.out,
            "{\"balance\":0.0,\"next_nonce\":0,\"circulating\":9.00195312,\"history\":[]}\n");

  // With the wrong operator key the ledger fails validation, so state exits 1 and reports the
  // verdict on standard error. validate prints the same verdict on standard output.
  r = run({"state", path("other.key"), path("ledger.json"), "nobody"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("block 0: not signed by the operator"), std::string::npos) << r.err;
  // Without the address argument the call is a usage error.
  EXPECT_EQ(run({"state", path("op.key"), path("ledger.json")}).code, 2);
}

}  // namespace
}  // namespace ledger_test
