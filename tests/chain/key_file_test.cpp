// Key files: loading with white space at both ends, refusals, and creation.
#include "chain/key_file.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "chain/errors.h"

namespace chain {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// RFC 8032, section 7.1, TEST 1.
const std::string kSecret = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
// The address that load_key_file must report for kSecret; the tests compare against it rather than
// derive it.
const std::string kPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// Each test gets its own directory from mkdtemp, removed with its contents afterwards. The
// error_code overload keeps a failed removal from throwing out of TearDown.
class KeyFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing XXXXXX inside pattern's own buffer, so dir_ is taken from
    // pattern only after the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "key_file_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  void write(const char* name, const std::string& text) const {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the next load reads it.
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// Space, tab, newline, vertical tab, form feed and carriage return are stripped from both ends,
// and upper-case digits load to the same key.
TEST_F(KeyFileTest, LoadsIgnoringTheSixWhiteSpaceCharactersAtBothEnds) {
  const std::string upper = "9D61B19DEFFD5A60BA844AF492EC2CC44449C5697B326919703BAC031CAE7F60";
  for (const std::string& text :
       {kSecret, kSecret + "\n", upper + "\r\n", " \t\n\v\f\r" + kSecret + "\r\n\f\v\t "}) {
    write("wallet.key", text);
    EXPECT_EQ(load_key_file(path("wallet.key")).address(), kPublic);
  }
}

// Refused: empty or white-space-only text, one digit short, two digits extra, two keys on two
// lines, a multi-byte prefix, and a trailing NUL. After each refusal the file is still byte for
// byte what was written.
TEST_F(KeyFileTest, RefusesMalformedKeysWithKeyFormatError) {
  for (const std::string& text :
       {std::string(), std::string(" \n"), kSecret.substr(1), kSecret + "00",
        kSecret + "\n" + kSecret, "\xc2\xa0" + kSecret, kSecret + std::string(1, '\0')}) {
    write("wallet.key", text);
    EXPECT_THROW(load_key_file(path("wallet.key")), KeyFormatError) << text;
    EXPECT_EQ(read("wallet.key"), text);
  }
}

// A missing path, a directory and an oversized file are each a runtime_error whose message names
// the path, not a KeyFormatError. message_of turns each outcome into a string so all three are
// checked alike.
TEST_F(KeyFileTest, UnreadableOrHugeFileIsARuntimeErrorNamingIt) {
  const auto message_of = [](const std::string& p) -> std::string {
    try {
      load_key_file(p);
    } catch (const KeyFormatError&) {
      return "KeyFormatError";
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "loaded";
  };
  EXPECT_THAT(message_of(path("missing")), HasSubstr(path("missing")));
  EXPECT_THAT(message_of(dir_.string()), HasSubstr(dir_.string()));
  // The stripped content would be a well-formed key, yet the file is over kMaxKeyFileSize by 64
  // bytes, so it is refused on size alone.
  write("huge", kSecret + std::string(kMaxKeyFileSize, ' '));
  EXPECT_THAT(message_of(path("huge")), HasSubstr(path("huge")));
}

// The new file holds exactly the private hex with no line end, and its mode is exactly 0600. A
// second create on the same path reports kExists and leaves the content alone.
TEST_F(KeyFileTest, CreatesOwnerOnlyFileWithPrivateHexAndNeverOverwrites) {
  const Wallet wallet;
  ASSERT_EQ(create_key_file(path("wallet.key"), wallet).result, CreateResult::kCreated);
  EXPECT_EQ(read("wallet.key"), wallet.private_hex());
  struct stat st {};
  ASSERT_EQ(::stat(path("wallet.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(load_key_file(path("wallet.key")).address(), wallet.address());

  EXPECT_EQ(create_key_file(path("wallet.key"), Wallet()).result, CreateResult::kExists);
  EXPECT_EQ(read("wallet.key"), wallet.private_hex());
}

}  // namespace
}  // namespace chain
