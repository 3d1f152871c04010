// Tests of `ledger_tool txid` and `ledger_tool block-hash`, run as a child
// process on a JSON text given on standard input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "chain/block.h"
#include "chain/json.h"
#include "chain/json_writer.h"
#include "chain/transaction.h"
#include "ledger_tool_runner.h"

namespace chain {
namespace {

using Outcome = ledger_tool_test::ToolRun;

// Runs `ledger_tool ARGS` (plain words separated by spaces) with `input` on
// standard input.
Outcome run_tool(const std::string& args, const std::string& input) {
  // Splits `args` on white space only, so each word becomes one argv entry; no quoting is
  // understood, and an argument can never contain a space.
  std::vector<std::string> words;
  std::istringstream in(args);
  for (std::string w; in >> w;) words.push_back(w);
  // Each run gets its own scratch folder, so the stdin, stdout and stderr files of one run never
  // leak into the next. The folder is removed when `dir` leaves scope, which happens after
  // run_ledger_tool has read the output files back.
  ledger_tool_test::ScratchDir dir;
  // If the temporary folder could not be made, the default Outcome (code -1, empty streams) is
  // returned without running the tool, and the callers' exit-code checks fail.
  if (dir.path().empty()) return {};
  return ledger_tool_test::run_ledger_tool(dir.path(), words, input);
}

class LedgerToolRecordsTest : public testing::Test {
 protected:
  void SetUp() override {
    // X_OK checks that the binary exists and may be executed. Without this check, a missing build
    // would show up only as code -1 with empty output in every test.
    if (access(ledger_tool_test::kLedgerTool.c_str(), X_OK) != 0) {
      FAIL() << "build the ledger_tool target first: " << ledger_tool_test::kLedgerTool;
    }
  }
};

// Carries a null signature and a stated txid text, and the tool must leave both out of what it
// prints.
const char kWorkedExample[] =
    R"({"sender": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
        "recipient": "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210",
        "amount": 12.5, "nonce": 3, "timestamp": 1734180000.25, "kind": "transfer",
        "memo": "rent", "signature": null, "txid": "stated ids are not checked"})";
// The seven signed members in sorted key order, with ", " and ": " separators. The pieces are
// joined as adjacent literals.
const char kWorkedPayload[] =
    R"({"amount": 12.5, "kind": "transfer", "memo": "rent", "nonce": 3, )"
    R"("recipient": "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210", )"
    R"("sender": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", )"
    R"("timestamp": 1734180000.25})";

TEST_F(LedgerToolRecordsTest, TxidPrintsPayloadAndId) {
  const Outcome o = run_tool("txid", kWorkedExample);
  EXPECT_EQ(o.code, 0) << o.err;
  // The tool prints the payload, then the hash, each followed by a newline. This digest is the one
  // transaction_test expects for its example(), which has the same seven values.
  EXPECT_EQ(o.out, std::string(kWorkedPayload) +
                       "\nff3ea768bc7f198e6d9b42d50ac14b9d2d3c7eceb7b11b92bf93fae2e54d6544\n");
  EXPECT_EQ(o.err, "");

  // Number kinds survive the reader: integer 5 and floating 5.0 differ.
  const Outcome whole = run_tool("txid", R"({"sender": "a", "recipient": "b", "amount": 5,
                                             "timestamp": 0, "memo": null})");
  // The input lacks nonce and kind, so 0 and "transfer" are filled in, while the present null memo
  // is kept as null. Arguments follow the order sender, recipient, amount, nonce, timestamp, kind,
  // memo.
  const Transaction expected(Json("a"), Json("b"), Json(5), Json(0), Json(0), Json("transfer"),
                             Json());
  // The expected text comes from the in-process library rather than a fixed string. If the tool
  // read the integer 5 as 5.0, both payload and hash would differ.
  EXPECT_EQ(whole.out, expected.payload() + "\n" + expected.hash() + "\n");
}

TEST_F(LedgerToolRecordsTest, BlockHashPrintsComputedHash) {
  // The stated hash is deliberately false, so a correct output can only come from recomputing it.
  const Block b{.index = Json(0),
                .prev_hash = Json(std::string(64, '0')),
                .timestamp = Json(0),
                .transactions = Json(JsonArray{}),
                .producer = Json("p"),
                .poh_seed = Json("vorinth-genesis"),
                .poh_ticks_before = Json(0),
                .poh_start_hash = Json("s"),
                .poh_end_hash = Json("e"),
                .poh_log = Json(JsonArray{}),
                .signature = Json("sig"),
                .hash = Json("stated hashes are not checked")};
  // to_dict followed by write_json gives the tool the same text the library itself would write for
  // this block.
  const Outcome o = run_tool("block-hash", write_json(b.to_dict()));
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, b.compute_hash() + "\n");
}

TEST_F(LedgerToolRecordsTest, RefusalsExitTwoWithMessage) {
  // Lacks poh_log, signature and hash, yet the expected message names only poh_log.
  const std::string block_without_log =
      R"({"index": 0, "prev_hash": "", "timestamp": 0, "transactions": [], "producer": "",
          "poh_seed": "", "poh_ticks_before": 0, "poh_start_hash": "", "poh_end_hash": ""})";
  std::string block_with_extra = block_without_log;
  // Swaps the closing brace for a tail adding poh_log and an unknown "extra" key. The refusal is
  // only checked to name that key.
  block_with_extra.replace(block_with_extra.size() - 1, 1, R"(, "poh_log": [], "extra": 1})");
  struct Case {
    const char* args;
    std::string input;
    std::string err;  // whole standard error, or a part of it when `whole` is false
    bool whole;
  };
  // Substring matches are used where the message carries parser detail or usage text beyond the
  // fixed part.
  const std::vector<Case> cases = {
      {"txid", R"({"sender": "a", "recipient": "b"})", "transaction dictionary lacks \"amount\"\n",
       true},
      {"txid", "[]", "transaction dictionary is not an object\n", true},
      {"txid", "{\"sender\": ", "invalid JSON", false},
      {"txid extra", "{}", "takes no arguments", false},
      {"block-hash", block_without_log, "block dictionary lacks \"poh_log\"\n", true},
      {"block-hash", block_with_extra, "\"extra\"", false},
      {"block-hash", "\"block\"", "block dictionary is not an object\n", true},
      {"block-hash", "", "invalid JSON", false},
  };
  for (const Case& c : cases) {
    const Outcome o = run_tool(c.args, c.input);
    // Every refusal must exit with 2 and write nothing to standard output.
    EXPECT_EQ(o.code, 2) << c.args << " " << c.input;
    EXPECT_EQ(o.out, "") << c.args << " " << c.input;
    if (c.whole) {
      EXPECT_EQ(o.err, c.err) << c.args;
    } else {
      EXPECT_THAT(o.err, testing::HasSubstr(c.err)) << c.args;
    }
  }
}

}  // namespace
}  // namespace chain
