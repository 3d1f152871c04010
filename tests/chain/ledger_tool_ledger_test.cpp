// ledger_tool genesis, validate and state, run as the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "blockchain_test_support.h"

namespace ledger_test {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int exit_code;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const Wallet kOp = key(1);
const Wallet kA = key(2);
const Wallet kB = key(3);
const std::string kValid = "valid: blocks, signatures, balances and PoH all check out";

class LedgerToolLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = fs::path(VORINTH_BINARY_DIR) / "ledger_server" / "ledger_tool";
    ASSERT_TRUE(fs::exists(tool_)) << "build ledger_tool first: " << tool_;
    dir_ = fs::temp_directory_path() /
           ("ledger_tool_ledger_test." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // White space at both ends of a key file is ignored.
    write("op.key", " \n" + kOp.private_hex() + "\r\n\t");
    write("other.key", kA.private_hex());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << text;
  }

  // Runs `ledger_tool ARGS` (ARGS already quoted where needed).
  ToolRun run(const std::string& args) {
    const std::string command = "'" + tool_.string() + "' " + args + " </dev/null >'" +
                                path("out") + "' 2>'" + path("err") + "'";
    const int status = std::system(command.c_str());
    ToolRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(dir_ / "out");
    r.err = slurp(dir_ / "err");
    return r;
  }

  std::string q(const std::string& name) const { return "'" + path(name) + "'"; }

  fs::path tool_;
  fs::path dir_;
};

TEST_F(LedgerToolLedgerTest, GenesisPrintsTheDictionaryOfANewLedger) {
  ToolRun r = run("genesis " + q("op.key"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, chain::write_json(Blockchain(kOp).to_dict()) + "\n");

  r = run("genesis " + q("op.key") + " --ticks 7");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, chain::write_json(Blockchain(kOp, 7).to_dict()) + "\n");
  r = run("genesis --ticks -2 " + q("op.key"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, chain::write_json(Blockchain(kOp, -2).to_dict()) + "\n");

  write("genesis.json", r.out);
  r = run("validate " + q("op.key") + " " + q("genesis.json"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kValid + "\n");
}

TEST_F(LedgerToolLedgerTest, GenesisUsageAndKeyErrors) {
  write("bad.key", "xyz");
  for (const std::string& args :
       {std::string("genesis"), "genesis " + q("op.key") + " --ticks",
        "genesis " + q("op.key") + " --ticks 5x", "genesis " + q("op.key") + " extra",
        "genesis " + q("bad.key"), "genesis " + q("missing.key")}) {
    SCOPED_TRACE(args);
    ToolRun r = run(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find(kOp.private_hex()), std::string::npos);
  }
}

TEST_F(LedgerToolLedgerTest, ValidateVerdicts) {
  Blockchain bc(kOp, 2);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10))});
  seal(bc, {bc.add_transfer(transfer(kA, kB, Json(2.5), Json(0)))});
  const Json good = bc.to_dict();
  write("good.json", chain::write_json(good));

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
    ToolRun r = run("validate " + q(c.key) + " " + q(c.file));
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
  EXPECT_EQ(run("validate " + q("op.key")).exit_code, 2);
}

TEST_F(LedgerToolLedgerTest, StatePrintsTheFiguresOfAnAddress) {
  Blockchain bc(kOp, 0);
  seal(bc, {bc.operator_mint(Json(kA.address()), Json(10)),
            bc.operator_mint(Json(kB.address()), Json(0.001953125))});
  seal(bc, {bc.add_transfer(transfer(kA, kB, Json(2.5), Json(0))),
            bc.operator_burn(burn(kA, Json(1.0), Json(1)))});
  write("ledger.json", chain::write_json(bc.to_dict()));

  for (const Wallet* w : {&kA, &kB}) {
    const std::string a = w->address();
    ToolRun r = run("state " + q("op.key") + " " + q("ledger.json") + " " + a);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    JsonObject expected;
    expected.append_unique("balance", Json(bc.balance(a)));
    expected.append_unique("next_nonce", Json(bc.next_nonce(a)));
    expected.append_unique("circulating", Json(bc.circulating()));
    expected.append_unique("history", Json(chain::history_for(bc.chain, a)));
    EXPECT_EQ(r.out, chain::write_json(Json(expected)) + "\n");
  }
  ToolRun r = run("state " + q("op.key") + " " + q("ledger.json") + " nobody");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"balance\":0.0,\"next_nonce\":0,\"circulating\":9.00195312,\"history\":[]}\n");

  r = run("state " + q("other.key") + " " + q("ledger.json") + " nobody");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("block 0: not signed by the operator"), std::string::npos) << r.err;
  EXPECT_EQ(run("state " + q("op.key") + " " + q("ledger.json")).exit_code, 2);
}

}  // namespace
}  // namespace ledger_test
