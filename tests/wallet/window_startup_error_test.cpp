// The real wallet_app refusing to start on a broken key file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "window_test_support.h"

namespace wallet {
namespace {

using wallet_test::TempDir;

// A 63-character key file is one short of the 64 hex characters start-up writes itself. It must
// stop the program with a non-zero status and no standard output. Standard error must name the
// file without echoing its text, and the file must keep its contents and 0600 mode.
TEST(StartupFailure, ABrokenKeyFileStopsTheProgramAndStaysAsItWas) {
  ASSERT_TRUE(std::filesystem::exists(wallet_test::built_app())) << "build wallet_app first";
  TempDir dir;
  wallet_test::lay_out_app(dir.path(), {"lock_other.html"});
  const std::string key_file = dir / "config/Vorinth/wallet.key";
  const std::string text = std::string(63, 'a');
  wallet_test::write_file(key_file, text);
  std::filesystem::permissions(key_file, std::filesystem::perms(0600));

  // No display: the message goes to standard error only.
  wallet_test::AppRun run = wallet_test::run_app(
      dir.path(), "", {{"HOME", dir.path()}, {"XDG_CONFIG_HOME", dir / "config"}},
      std::chrono::seconds(60));
  ASSERT_TRUE(run.finished);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "");
  // run_app sends the child's standard error to stderr.txt; a missing file counts as empty here.
  std::string err = wallet_test::read_file(dir / "stderr.txt").value_or("");
  EXPECT_THAT(err, testing::HasSubstr(key_file));
  EXPECT_THAT(err, testing::Not(testing::HasSubstr(text)));
  EXPECT_EQ(wallet_test::read_file(key_file), text);
  EXPECT_EQ(wallet_test::mode_of(key_file), 0600u);
}

// With no key file and an empty display, start-up creates the key before failing on the display.
TEST(StartupFailure, NoDisplayIsReportedAfterTheKeyIsMade) {
  ASSERT_TRUE(std::filesystem::exists(wallet_test::built_app())) << "build wallet_app first";
  TempDir dir;
  wallet_test::lay_out_app(dir.path(), {"lock_other.html"});
  wallet_test::AppRun run = wallet_test::run_app(
      dir.path(), "", {{"HOME", dir.path()}, {"XDG_CONFIG_HOME", dir / "config"}},
      std::chrono::seconds(60));
  ASSERT_TRUE(run.finished);
  EXPECT_NE(run.status, 0);
  EXPECT_THAT(wallet_test::read_file(dir / "stderr.txt").value_or(""),
              testing::HasSubstr("display"));
  // Start-up ran to the window: the new key is in place, owner-only.
  std::optional<std::string> key = wallet_test::read_file(dir / "config/Vorinth/wallet.key");
  ASSERT_TRUE(key.has_value());
  // The freshly made key is exactly 64 lowercase hex characters. Its directory must be 0700 and
  // the file 0600.
  EXPECT_THAT(*key, testing::MatchesRegex("[0-9a-f]{64}"));
  EXPECT_EQ(wallet_test::mode_of(dir / "config/Vorinth"), 0700u);
  EXPECT_EQ(wallet_test::mode_of(dir / "config/Vorinth/wallet.key"), 0600u);
}

}  // namespace
}  // namespace wallet
