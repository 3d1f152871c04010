// The data folder: where it is on each platform, and how it is created.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "data_dir.h"
#include "startup_error.h"
#include "startup_test_support.h"

namespace wallet {
namespace {

using wallet_test::make_env;
using wallet_test::mode_of;
using wallet_test::TempDir;

struct Case {
  const char* what;
  Platform platform;
  std::map<std::string, std::string> vars;  // "@" stands for the temp dir
  const char* expected;                     // relative to the temp dir
};

std::map<std::string, std::string> resolve(std::map<std::string, std::string> vars,
                                           const std::string& root) {
  for (auto& [name, value] : vars) {
    if (!value.empty() && value[0] == '@') value = root + value.substr(1);
  }
  return vars;
}

TEST(DataDir, FollowsThePlatformTable) {
  const Case cases[] = {
      {"windows APPDATA", Platform::kWindows, {{"APPDATA", "@/roaming"}}, "roaming/Vorinth"},
      {"windows APPDATA empty", Platform::kWindows, {{"APPDATA", ""}}, "home/Vorinth"},
      {"windows APPDATA unset", Platform::kWindows, {}, "home/Vorinth"},
      {"windows ignores XDG", Platform::kWindows, {{"XDG_CONFIG_HOME", "@/xdg"}}, "home/Vorinth"},
      {"macos", Platform::kMacOS, {}, "home/Library/Application Support/Vorinth"},
      {"macos ignores APPDATA and XDG",
       Platform::kMacOS,
       {{"APPDATA", "@/roaming"}, {"XDG_CONFIG_HOME", "@/xdg"}},
       "home/Library/Application Support/Vorinth"},
      {"other XDG", Platform::kOther, {{"XDG_CONFIG_HOME", "@/xdg"}}, "xdg/Vorinth"},
      {"other XDG empty", Platform::kOther, {{"XDG_CONFIG_HOME", ""}}, "home/.config/Vorinth"},
      {"other XDG unset", Platform::kOther, {}, "home/.config/Vorinth"},
      {"other XDG relative",
       Platform::kOther,
       {{"XDG_CONFIG_HOME", "rel/xdg"}},
       "home/.config/Vorinth"},
      {"other ignores APPDATA",
       Platform::kOther,
       {{"APPDATA", "@/roaming"}},
       "home/.config/Vorinth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    StartupEnv env = make_env(c.platform, root / "home", resolve(c.vars, root.path()));
    std::string expected = root / c.expected;
    EXPECT_EQ(data_dir_path(env), expected);
    EXPECT_EQ(_data_dir(env), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
  }
}

TEST(DataDir, CreatesMissingParentsOwnerOnly) {
  TempDir root;
  StartupEnv env = make_env(Platform::kMacOS, root / "home", {});
  std::string dir = _data_dir(env);
  for (const char* p : {"home", "home/Library", "home/Library/Application Support",
                        "home/Library/Application Support/Vorinth"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(mode_of(root / p), 0700u);
  }
  EXPECT_EQ(dir, root / "home/Library/Application Support/Vorinth");
}

TEST(DataDir, UsesAnExistingFolderUnchanged) {
  TempDir root;
  std::filesystem::create_directories(root / "xdg/Vorinth");
  std::filesystem::permissions(root / "xdg/Vorinth", std::filesystem::perms(0750));
  wallet_test::write_file(root / "xdg/Vorinth/keep", "x");
  StartupEnv env = make_env(Platform::kOther, root / "home", {{"XDG_CONFIG_HOME", root / "xdg"}});
  EXPECT_EQ(_data_dir(env), root / "xdg/Vorinth");
  EXPECT_EQ(mode_of(root / "xdg/Vorinth"), 0750u);
  EXPECT_EQ(wallet_test::read_file(root / "xdg/Vorinth/keep"), "x");
}

TEST(DataDir, FollowsALinkToAFolder) {
  TempDir root;
  std::filesystem::create_directories(root / "real");
  std::filesystem::create_directory_symlink(root / "real", root / "xdg");
  StartupEnv env = make_env(Platform::kOther, root / "home", {{"XDG_CONFIG_HOME", root / "xdg"}});
  EXPECT_EQ(_data_dir(env), root / "xdg/Vorinth");
  EXPECT_TRUE(std::filesystem::is_directory(root / "real/Vorinth"));
}

TEST(DataDir, AFileInTheWayFailsNamingTheFolder) {
  TempDir root;
  wallet_test::write_file(root / "xdg/Vorinth", "not a folder");
  StartupEnv env = make_env(Platform::kOther, root / "home", {{"XDG_CONFIG_HOME", root / "xdg"}});
  try {
    _data_dir(env);
    FAIL() << "expected StartupError";
  } catch (const StartupError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr(root / "xdg/Vorinth"));
  }
  EXPECT_EQ(wallet_test::read_file(root / "xdg/Vorinth"), "not a folder");
}

TEST(DataDir, AnUnwritableParentFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  TempDir root;
  std::filesystem::create_directories(root / "xdg");
  std::filesystem::permissions(root / "xdg", std::filesystem::perms(0500));
  StartupEnv env = make_env(Platform::kOther, root / "home", {{"XDG_CONFIG_HOME", root / "xdg"}});
  EXPECT_THROW(_data_dir(env), StartupError);
}

// A file system whose mkdir always fails, as on a read-only disk.
class NoMkdir : public chain::FileSystem {
 public:
  int mkdir(const char*, mode_t) override {
    errno = EROFS;
    return -1;
  }
};

TEST(DataDir, AFailedMkdirFailsWithItsReason) {
  TempDir root;
  NoMkdir fs;
  StartupEnv env = make_env(Platform::kOther, root / "home", {{"XDG_CONFIG_HOME", root / "xdg"}});
  env.fs = &fs;
  try {
    _data_dir(env);
    FAIL() << "expected StartupError";
  } catch (const StartupError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("Read-only file system"));
  }
}

}  // namespace
}  // namespace wallet
