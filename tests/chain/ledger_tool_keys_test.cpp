// ledger_tool keygen, address, sign and verify, run as a separate process.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledger_tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;

const std::string& kTool = ledger_tool_test::kLedgerTool;

// RFC 8032, section 7.1, TEST 1 and TEST 2.
const std::string kSecret1 = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
const std::string kPublic1 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
// Signs the empty message with kSecret1, as SignMatchesTheRfcVectors feeds it.
const std::string kSignature1 =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b4"
    "6bd25bf5f0595bbe24655141438e7a100b";
const std::string kSecret2 = "4cc0bbe6d2fb48242cf0f6ae9e468999c0b87fd57e9eccb90b6ea340e32da108";
const std::string kPublic2 = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
// Signs the single byte 0x72 with kSecret2.
const std::string kSignature2 =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d"
    "8c387b2eaeb4302aeeb00d291612bb0c00";

using ledger_tool_test::slurp;
using ledger_tool_test::spit;
using ledger_tool_test::ToolRun;

class LedgerToolKeysTest : public testing::Test {
 protected:
  // scratch_ owns the temporary directory and dir_ caches its path. The "work" subdirectory holds
  // only files that tests or the tool put there, so work_names can check that nothing extra was
  // created.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kTool)) << kTool << " is not built";
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path();
    fs::create_directory(dir_ / "work");
  }

  // Runs ledger_tool with `args`, `input` on standard input.
  ToolRun run(const std::vector<std::string>& args, const std::string& input = "") {
    return ledger_tool_test::run_ledger_tool(dir_, args, input);
  }

  fs::path work(const char* name) const { return dir_ / "work" / name; }
  // directory_iterator gives no fixed order; the tests compare only against lists of zero or one
  // name, where order cannot matter.
  std::vector<std::string> work_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "work")) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  ledger_tool_test::ScratchDir scratch_;
  fs::path dir_;
};

// An empty string passes too, so callers check the length separately.
bool is_lower_hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(LedgerToolKeysTest, KeygenWritesAnOwnerOnlyKeyFileAndPrintsItsAddress) {
  // With umask 0, which the child inherits, a file gets exactly the mode requested at creation.
  // 0600 therefore shows the tool asks for it rather than relying on a usual umask. The old mask
  // is restored right after so later tests see it.
  const mode_t old_mask = ::umask(0);  // the file must be 0600 even so
  const ToolRun r = run({"keygen", work("wallet.key")});
  ::umask(old_mask);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.err, IsEmpty());

  // Exactly 64 lowercase hex digits and no line end, with no temporary or extra file left beside
  // it.
  const std::string key = slurp(work("wallet.key"));
  EXPECT_EQ(key.size(), 64u);
  EXPECT_TRUE(is_lower_hex(key)) << key;
  struct stat st {};
  ASSERT_EQ(::stat(work("wallet.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(work_names(), std::vector<std::string>{"wallet.key"});

  // 64 address digits plus a newline, identical to what the address command prints for the same
  // file.
  ASSERT_EQ(r.out.size(), 65u);
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(run({"address", work("wallet.key")}).out, r.out);
}

// An existing file makes keygen exit 2 with the path in the message, leaving the content and the
// listing unchanged. A missing parent directory is also exit 2; it is not created.
TEST_F(LedgerToolKeysTest, KeygenNeverOverwrites) {
  spit(work("wallet.key"), kSecret1);
  const ToolRun r = run({"keygen", work("wallet.key")});
  EXPECT_EQ(r.code, 2);
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_THAT(r.err, HasSubstr(work("wallet.key").string()));
  EXPECT_EQ(slurp(work("wallet.key")), kSecret1);
  EXPECT_EQ(work_names(), std::vector<std::string>{"wallet.key"});

  const ToolRun missing_dir = run({"keygen", work("no/such/dir/wallet.key")});
  EXPECT_EQ(missing_dir.code, 2);
  EXPECT_THAT(missing_dir.err, HasSubstr("no/such/dir/wallet.key"));
}

TEST_F(LedgerToolKeysTest, AddressIgnoresWhiteSpaceAtBothEnds) {
  for (const std::string& text :
       {kSecret1, kSecret1 + "\n", kSecret1 + "\r\n", " \t\v\f\r\n" + kSecret1 + "\n\n ",
        std::string("9D61B19DEFFD5A60BA844AF492EC2CC44449C5697B326919703BA"
                    "C031CAE7F60")}) {
    spit(work("wallet.key"), text);
    const ToolRun r = run({"address", work("wallet.key")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kPublic1 + "\n");
  }
}

// Short, long, empty, a lone newline, a non-hex first digit, and a space inside the digits. Both
// address and sign must exit 2, print nothing and name the file. After both commands the file is
// still unchanged.
TEST_F(LedgerToolKeysTest, MalformedOrMissingKeyFileIsAnErrorAndStaysUnchanged) {
  for (const std::string& text :
       {kSecret1.substr(1), kSecret1 + "00", std::string(), std::string("\n"),
        "z" + kSecret1.substr(1), kSecret1.substr(0, 1) + " " + kSecret1.substr(1)}) {
    spit(work("wallet.key"), text);
    for (const char* command : {"address", "sign"}) {
      const ToolRun r = run({command, work("wallet.key")}, "msg");
      EXPECT_EQ(r.code, 2) << command << " '" << text << "'";
      EXPECT_THAT(r.out, IsEmpty());
      EXPECT_THAT(r.err, HasSubstr(work("wallet.key").string()));
    }
    EXPECT_EQ(slurp(work("wallet.key")), text);
  }
  const ToolRun missing = run({"address", work("missing.key")});
  EXPECT_EQ(missing.code, 2);
  EXPECT_THAT(missing.err, HasSubstr("missing.key"));
}

// sign takes the message from standard input and ignores a trailing newline in the key file.
TEST_F(LedgerToolKeysTest, SignMatchesTheRfcVectors) {
  spit(work("one.key"), kSecret1);
  spit(work("two.key"), kSecret2 + "\n");
  EXPECT_EQ(run({"sign", work("one.key")}, "").out, kSignature1 + "\n");
  EXPECT_EQ(run({"sign", work("two.key")}, "\x72").out, kSignature2 + "\n");
}

// Exit 0 and "true" only for a matching address, signature and message. Every mismatch, including
// a truncated or empty signature and non-hex addresses, exits 1 with "false" and an empty standard
// error, never 2 as for usage.
TEST_F(LedgerToolKeysTest, VerifyPrintsTrueOrFalseWithItsExitCode) {
  struct Case {
    std::string address, signature, input;
    bool valid;
  };
  const Case cases[] = {
      {kPublic2, kSignature2, "\x72", true},
      {kPublic1, kSignature1, "", true},
      {kPublic2, kSignature2, "\x73", false},
      {kPublic1, kSignature2, "\x72", false},
      {kPublic2, kSignature2.substr(2), "\x72", false},
      {kPublic2, "", "\x72", false},
      {"MINT", kSignature2, "\x72", false},
      {"BURN", kSignature2, "\x72", false},
      {"", "", "", false},
      {"not hex at all \xc3\xa9", "zz", "\x72", false},
  };
  for (const Case& c : cases) {
    const ToolRun r = run({"verify", c.address, c.signature}, c.input);
    EXPECT_EQ(r.code, c.valid ? 0 : 1) << c.address << " " << c.signature;
    EXPECT_EQ(r.out, c.valid ? "true\n" : "false\n");
    EXPECT_THAT(r.err, IsEmpty());
  }
}

TEST_F(LedgerToolKeysTest, KeygenSignVerifyRoundTrip) {
  const ToolRun made = run({"keygen", work("k")});
  ASSERT_EQ(made.code, 0) << made.err;
  // The address is the first 64 characters of keygen's output, dropping its newline.
  const std::string address = made.out.substr(0, 64);
  // The explicit length 19 keeps the embedded NUL and the text after it; the constructor without
  // it would stop at the NUL.
  const std::string input("bytes \0 with a NUL\n", 19);
  const ToolRun signed_ = run({"sign", work("k")}, input);
  ASSERT_EQ(signed_.code, 0) << signed_.err;
  // Drops sign's trailing newline to leave the bare signature.
  const std::string signature = signed_.out.substr(0, signed_.out.size() - 1);
  EXPECT_EQ(run({"verify", address, signature}, input).code, 0);
  // One appended byte must turn the verdict into exit code 1.
  EXPECT_EQ(run({"verify", address, signature}, input + "x").code, 1);
}

// Each wrong count exits 2 with "usage" in the message, and no file appears in work even for
// keygen with extra arguments.
TEST_F(LedgerToolKeysTest, WrongArgumentCountIsAUsageError) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"keygen"},
                                               {"keygen", "a", "b"},
                                               {"address"},
                                               {"sign"},
                                               {"verify", kPublic1},
                                               {"verify", kPublic1, kSignature1, "x"}}) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.code, 2) << args[0] << " with " << args.size() - 1 << " arguments";
    EXPECT_THAT(r.err, HasSubstr("usage"));
  }
  EXPECT_TRUE(work_names().empty());
}

}  // namespace
