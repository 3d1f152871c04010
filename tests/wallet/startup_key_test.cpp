// Loading the key file, or creating it on first start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "chain/wallet.h"
#include "key_loading.h"
#include "startup_error.h"
#include "startup_test_support.h"

namespace wallet {
namespace {

using testing::HasSubstr;
using wallet_test::constants_in;
using wallet_test::mode_of;
using wallet_test::read_file;
using wallet_test::TempDir;
using wallet_test::write_file;

constexpr const char* kKeyHex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr const char* kAddress = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

class KeyFile : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_ / "data"); }
  StartupConstants constants() const { return constants_in(root_ / "app", root_ / "data"); }
  std::string key_file() const { return root_ / "data/wallet.key"; }

  TempDir root_;
};

TEST_F(KeyFile, LoadsAKeyWithWhiteSpaceAtEitherEnd) {
  for (std::string text :
       {std::string(kKeyHex), std::string(kKeyHex) + "\n", std::string(kKeyHex) + "\r\n",
        " \t" + std::string(kKeyHex) + " \n",
        std::string("9D61B19DEFFD5A60BA844AF492EC2CC44449C5697B326919703BAC031CAE7F60")}) {
    SCOPED_TRACE(text);
    write_file(key_file(), text);
    EXPECT_EQ(load_or_create_wallet(constants()).address(), kAddress);
    EXPECT_EQ(read_file(key_file()), text);  // never rewritten
  }
}

TEST_F(KeyFile, RefusesAMalformedKeyAndLeavesItUntouched) {
  const std::string bad[] = {
      std::string(kKeyHex).substr(0, 63),        std::string(kKeyHex) + "00",     "", "\n",
      std::string(kKeyHex).substr(0, 62) + "zz", "-----BEGIN PRIVATE KEY-----\n",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    write_file(key_file(), text);
    std::filesystem::permissions(key_file(), std::filesystem::perms(0640));
    try {
      load_or_create_wallet(constants());
      ADD_FAILURE() << "expected StartupError";
    } catch (const StartupError& e) {
      EXPECT_THAT(e.what(), HasSubstr(key_file()));
      EXPECT_THAT(e.what(), testing::Not(HasSubstr(text.empty() ? "\x01" : text)));
    }
    EXPECT_EQ(read_file(key_file()), text);
    EXPECT_EQ(mode_of(key_file()), 0640u);
  }
}

TEST_F(KeyFile, RefusesAKeyFileThatCannotBeRead) {
  std::filesystem::create_directories(key_file());  // a folder stands there
  EXPECT_THROW(load_or_create_wallet(constants()), StartupError);
  EXPECT_TRUE(std::filesystem::is_directory(key_file()));

  TempDir other;
  std::filesystem::create_symlink(other / "nowhere", other / "wallet.key");
  StartupConstants c = constants_in(other / "app", other.path());
  EXPECT_THROW(load_or_create_wallet(c), StartupError);
  EXPECT_TRUE(std::filesystem::is_symlink(other / "wallet.key"));
  EXPECT_FALSE(wallet_test::exists(other / "nowhere"));
}

TEST_F(KeyFile, CreatesANewKeyOnceAndKeepsIt) {
  chain::Wallet first = load_or_create_wallet(constants());
  std::optional<std::string> text = read_file(key_file());
  ASSERT_TRUE(text.has_value());
  EXPECT_THAT(*text, testing::MatchesRegex("[0-9a-f]{64}"));
  EXPECT_EQ(chain::Wallet::from_private_hex(*text).address(), first.address());
  EXPECT_EQ(mode_of(key_file()), 0600u);

  chain::Wallet second = load_or_create_wallet(constants());
  EXPECT_EQ(second.address(), first.address());
  EXPECT_EQ(read_file(key_file()), text);

  // Two fresh folders get two different keys.
  TempDir other;
  EXPECT_NE(load_or_create_wallet(constants_in(other / "app", other.path())).address(),
            first.address());
}

// Lets another start of the wallet create the key file just before this
// one links its own into place.
class RacingFs : public chain::FileSystem {
 public:
  explicit RacingFs(std::string key_file) : key_file_(std::move(key_file)) {}
  int link(const char* from, const char* to) override {
    if (to == key_file_) write_file(key_file_, kKeyHex);
    return FileSystem::link(from, to);
  }

 private:
  std::string key_file_;
};

TEST_F(KeyFile, LoadsTheKeyAnotherStartCreatedFirst) {
  RacingFs fs(key_file());
  EXPECT_EQ(load_or_create_wallet(constants(), fs).address(), kAddress);
  EXPECT_EQ(read_file(key_file()), kKeyHex);
}

class NoSync : public chain::FileSystem {
 public:
  int fsync(int) override {
    errno = EIO;
    return -1;
  }
};

TEST_F(KeyFile, AKeyThatCannotBeWrittenStopsStartUp) {
  NoSync fs;
  try {
    load_or_create_wallet(constants(), fs);
    FAIL() << "expected StartupError";
  } catch (const StartupError& e) {
    EXPECT_THAT(e.what(), HasSubstr(key_file()));
  }
  EXPECT_FALSE(wallet_test::exists(key_file()));
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "data"));
}

}  // namespace
}  // namespace wallet
