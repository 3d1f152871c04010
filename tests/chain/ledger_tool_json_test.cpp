// ledger_tool canonical and sha256, run as the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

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

class LedgerToolJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = fs::path(VORINTH_BINARY_DIR) / "ledger_server" / "ledger_tool";
    ASSERT_TRUE(fs::exists(tool_)) << "build ledger_tool first: " << tool_;
    dir_ = fs::temp_directory_path() /
           ("ledger_tool_json_test." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `ledger_tool ARGS` with `input` on standard input.
  ToolRun run(const std::string& args, const std::string& input) {
    {
      std::ofstream in(dir_ / "in", std::ios::binary);
      in << input;
    }
    const std::string command = "'" + tool_.string() + "' " + args + " <'" +
                                (dir_ / "in").string() + "' >'" + (dir_ / "out").string() +
                                "' 2>'" + (dir_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    ToolRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(dir_ / "out");
    r.err = slurp(dir_ / "err");
    return r;
  }

  fs::path tool_;
  fs::path dir_;
};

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
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.out, c.out);
    // Reading the canonical bytes again is stable.
    ToolRun second = run("canonical", first.out);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.out, first.out);
  }
}

TEST_F(LedgerToolJsonTest, CanonicalRefusesUnreadableInput) {
  for (const std::string& bad : std::initializer_list<std::string>{
           "", "[1,", "{\"a\" 1}", "99999999999999999999", "\"\xC0\x80\"", std::string(600, '[')}) {
    SCOPED_TRACE(bad);
    ToolRun r = run("canonical", bad);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    EXPECT_NE(r.err.find("at byte"), std::string::npos) << r.err;
  }
}

TEST_F(LedgerToolJsonTest, Sha256PrintsOneLine) {
  EXPECT_EQ(run("sha256", "abc").out,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
  ToolRun empty = run("sha256", "");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
  EXPECT_EQ(run("sha256", std::string("a\0b\n", 4)).out,
            "3a100994c4e38751871e6e8eef9adad2b20177fdeaf650daacdcd74f4c9421e3\n");
}

TEST_F(LedgerToolJsonTest, ExtraArgumentsAreRefused) {
  EXPECT_EQ(run("canonical extra", "1").exit_code, 2);
  EXPECT_EQ(run("sha256 extra", "1").exit_code, 2);
}

}  // namespace
