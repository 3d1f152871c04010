// ledger_tool canonical and sha256, run as the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "ledger_tool_runner.h"

namespace {

namespace fs = std::filesystem;

using ledger_tool_test::ToolRun;

// Splits a command line of plain words (no quoting) at its spaces.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  // Splitting at white space means no argument can hold a space, which the fixed command lines
  // here never need.
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

class LedgerToolJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tool runs as a separate program, so every test stops at once with a hint when its binary
    // is absent.
    ASSERT_TRUE(fs::exists(ledger_tool_test::kLedgerTool)) << "build ledger_tool first";
    ASSERT_FALSE(dir_.path().empty());
  }

  // Runs `ledger_tool ARGS` with `input` on standard input.
  ToolRun run(const std::string& args, const std::string& input) {
    return ledger_tool_test::run_ledger_tool(dir_.path(), words(args), input);
  }

  ledger_tool_test::ScratchDir dir_;
};

// Canonical output sorts members by key bytes ("A" before "a" before "b" before the escaped key),
// keeps the last of duplicate keys, and puts ", " and ": " between items. An integer -0 becomes 0,
// an overflowing exponent becomes Infinity, and the output has no line end.
TEST_F(LedgerToolJsonTest, CanonicalWritesTheBytesWithoutLineEnd) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"({"b": 1, "a": [1, 2.0, {"z": null, "y": true}], "A": {}, "\u00e9": "x/y"})",
       R"({"A": {}, "a": [1, 2.0, {"y": true, "z": null}], "b": 1, "\u00e9": "x/y"})"},
      {"  1e5\n", "100000.0"},
      {"1e400", "Infinity"},
      {"[-0, -0.0, NaN, -Infinity, 1e-7]", "[0, -0.0, NaN, -Infinity, 1e-07]"},
      {R"({"x": 1, "x": 2})", R"({"x": 2})"},
      {"\"\xC3\xA9\\ud800\xF0\x9F\x98\x80\"", R"("\u00e9\ud800\ud83d\ude00")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ToolRun first = run("canonical", c.in);
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, c.out);
    // Reading the canonical bytes again is stable.
    ToolRun second = run("canonical", first.out);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.out, first.out);
  }
}

// Inputs include empty text, truncation, a missing colon, an integer out of range and nesting 600
// deep. Each must exit 2 with nothing on standard output.
TEST_F(LedgerToolJsonTest, CanonicalRefusesUnreadableInput) {
  for (const std::string& bad : std::initializer_list<std::string>{
           "", "[1,", "{\"a\" 1}", "99999999999999999999", "\"\xC0\x80\"", std::string(600, '[')}) {
    SCOPED_TRACE(bad);
    ToolRun r = run("canonical", bad);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    // The first newline being the last byte means the message is exactly one line and ends with a
    // newline.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    EXPECT_NE(r.err.find("at byte"), std::string::npos) << r.err;
  }
}

// Standard input is hashed as raw bytes, NUL and line end included. The lowercase hex digest is
// printed with a newline, and empty input still exits 0.
TEST_F(LedgerToolJsonTest, Sha256PrintsOneLine) {
  EXPECT_EQ(run("sha256", "abc").out,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
  ToolRun empty = run("sha256", "");
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.out, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
  EXPECT_EQ(run("sha256", std::string("a\0b\n", 4)).out,
            "3a100994c4e38751871e6e8eef9adad2b20177fdeaf650daacdcd74f4c9421e3\n");
}

// Anything after the command word is a usage error, exit code 2.
TEST_F(LedgerToolJsonTest, ExtraArgumentsAreRefused) {
  EXPECT_EQ(run("canonical extra", "1").code, 2);
  EXPECT_EQ(run("sha256 extra", "1").code, 2);
}

}  // namespace
