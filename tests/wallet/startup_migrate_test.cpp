// Moving legacy files from beside the program into the data folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "chain/wallet.h"
#include "key_loading.h"
#include "migrate_legacy.h"
#include "startup_test_support.h"

namespace wallet {
namespace {

using wallet_test::constants_in;
using wallet_test::exists;
using wallet_test::mode_of;
using wallet_test::read_file;
using wallet_test::TempDir;
using wallet_test::write_file;

constexpr const char* kKeyHex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr const char* kConfig = R"({"server": "https://legacy.example/"})";

// Each test gets a fresh temporary root that holds a program folder "app" and a data folder
// "data".
class Migrate : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "app");
    std::filesystem::create_directories(root_ / "data");
  }
  std::string app(const char* name) const { return root_ / (std::string("app/") + name); }
  std::string data(const char* name) const { return root_ / (std::string("data/") + name); }
  // Points the program folders at app/ and the data folder at data/. That is where the key and
  // config targets are placed.
  StartupConstants constants() const { return constants_in(root_ / "app", root_ / "data"); }

  TempDir root_;
};

TEST_F(Migrate, MovesEachLegacyFileWhole) {
  write_file(app("wallet.key"), kKeyHex);
  write_file(app("wallet_config.json"), kConfig);
  _migrate_legacy(constants());
  EXPECT_EQ(read_file(data("wallet.key")), kKeyHex);
  EXPECT_EQ(read_file(data("wallet_config.json")), kConfig);
  // The moved key is readable and writable by its owner only.
  EXPECT_EQ(mode_of(data("wallet.key")), 0600u);
  // A moved file is gone from app/, so the move is not a copy.
  EXPECT_FALSE(exists(app("wallet.key")));
  EXPECT_FALSE(exists(app("wallet_config.json")));
  // The moved key is the one the wallet then uses.
  EXPECT_EQ(load_or_create_wallet(constants()).address(),
            chain::Wallet::from_private_hex(kKeyHex).address());
}

TEST_F(Migrate, HandlesEachNameOnItsOwn) {
  struct Case {
    const char* what;
    bool legacy_key, legacy_config, target_key, target_config;
  };
  const Case cases[] = {
      {"only a legacy key", true, false, false, false},
      {"only a legacy config", false, true, false, false},
      {"config moves although the key stays", true, true, true, false},
      {"key moves although the config stays", true, true, false, true},
      {"nothing to move", false, false, true, true},
  };
  // Each case uses its own root rather than the fixture's, so files from one case never reach
  // another. Only data/ is made here, and write_file makes app/ when a case needs it.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir root;
    StartupConstants c = constants_in(root / "app", root / "data");
    std::filesystem::create_directories(root / "data");
    if (k.legacy_key) write_file(root / "app/wallet.key", "legacy key");
    if (k.legacy_config) write_file(root / "app/wallet_config.json", "legacy config");
    if (k.target_key) write_file(root / "data/wallet.key", "own key");
    if (k.target_config) write_file(root / "data/wallet_config.json", "own config");

    _migrate_legacy(c);

    // A legacy file is moved exactly when its target did not exist; an
    // existing target is never touched and its legacy file stays as it was.
    if (k.legacy_key) {
      // The legacy file remains exactly when a target already existed. Example: in "config moves
      // although the key stays", app/wallet.key remains and app/wallet_config.json is gone.
      EXPECT_EQ(exists(root / "app/wallet.key"), k.target_key);
      if (k.target_key) {
        EXPECT_EQ(read_file(root / "app/wallet.key"), "legacy key");
      }
    }
    if (k.legacy_config) {
      EXPECT_EQ(exists(root / "app/wallet_config.json"), k.target_config);
      if (k.target_config) {
        EXPECT_EQ(read_file(root / "app/wallet_config.json"), "legacy config");
      }
    }
    // Expected content: an existing target beats a legacy file, and with neither there is no file
    // at all.
    EXPECT_EQ(read_file(root / "data/wallet.key"),
              k.target_key   ? std::optional<std::string>("own key")
              : k.legacy_key ? std::optional<std::string>("legacy key")
                             : std::nullopt);
    EXPECT_EQ(read_file(root / "data/wallet_config.json"),
              k.target_config   ? std::optional<std::string>("own config")
              : k.legacy_config ? std::optional<std::string>("legacy config")
                                : std::nullopt);
  }
}

TEST_F(Migrate, ADanglingLinkAtTheTargetCountsAsExisting) {
  write_file(app("wallet.key"), kKeyHex);
  // The link points at a path that never exists, so only symlink_status sees it.
  std::filesystem::create_symlink(root_ / "nowhere", data("wallet.key"));
  _migrate_legacy(constants());
  // The legacy key stays, and the link is not replaced or followed.
  EXPECT_EQ(read_file(app("wallet.key")), kKeyHex);
  EXPECT_TRUE(std::filesystem::is_symlink(data("wallet.key")));
}

// Fails one chosen call; everything else goes to the system.
class FailingFs : public chain::FileSystem {
 public:
  // kNone fails nothing, so FailingFs then passes every call on to the real file system.
  enum class Step { kNone, kRead, kFsync, kLink, kUnlink };
  explicit FailingFs(Step step) : step_(step) {}
  ssize_t read(int fd, void* buf, size_t n) override {
    if (step_ == Step::kRead) return fail(EIO);
    return FileSystem::read(fd, buf, n);
  }
  int fsync(int fd) override {
    if (step_ == Step::kFsync) return fail(EIO);
    return FileSystem::fsync(fd);
  }
  int link(const char* from, const char* to) override {
    if (step_ == Step::kLink) return fail(ENOSPC);
    return FileSystem::link(from, to);
  }
  int unlink(const char* path) override {
    // Only the legacy file's removal fails; temporary files still go.
    if (step_ == Step::kUnlink && std::string(path).find("/app/") != std::string::npos) {
      return fail(EACCES);
    }
    return FileSystem::unlink(path);
  }

 private:
  // Fails the way a system call does, with -1 and errno set.
  static int fail(int err) {
    errno = err;
    return -1;
  }
  Step step_;
};

TEST_F(Migrate, AFailedStepKeepsTheLegacyFileAndGoesOn) {
  using Step = FailingFs::Step;
  struct Case {
    const char* what;
    Step step;
    bool target_made;
  };
  const Case cases[] = {
      {"read fails", Step::kRead, false},
      {"sync fails", Step::kFsync, false},
      {"link fails", Step::kLink, false},
      {"delete fails", Step::kUnlink, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir root;
    StartupConstants c = constants_in(root / "app", root / "data");
    std::filesystem::create_directories(root / "data");
    write_file(root / "app/wallet.key", kKeyHex);
    write_file(root / "app/wallet_config.json", kConfig);
    // The migration goes through this object's read, fsync, link and unlink calls.
    FailingFs fs(k.step);

    _migrate_legacy(c, fs);

    // In every case both legacy files stay unchanged.
    EXPECT_EQ(read_file(root / "app/wallet.key"), kKeyHex);
    EXPECT_EQ(read_file(root / "app/wallet_config.json"), kConfig);
    EXPECT_EQ(exists(root / "data/wallet.key"), k.target_made);
    EXPECT_EQ(exists(root / "data/wallet_config.json"), k.target_made);
    if (k.target_made) {
      EXPECT_EQ(read_file(root / "data/wallet.key"), kKeyHex);
    }
    // No temporary file is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(root / "data")) ++entries;
    // With targets made, data/ holds exactly the two targets. Without them it is empty, so any
    // extra entry would be a leftover temporary file.
    EXPECT_EQ(entries, k.target_made ? 2u : 0u);
  }
}

TEST_F(Migrate, AnUnreadableLegacyKeyIsLeftAndTheConfigStillMoves) {
  // A directory in place of the key file makes reading it fail.
  std::filesystem::create_directories(app("wallet.key"));  // a folder, not a file
  write_file(app("wallet_config.json"), kConfig);
  _migrate_legacy(constants());
  EXPECT_TRUE(std::filesystem::is_directory(app("wallet.key")));
  EXPECT_FALSE(exists(data("wallet.key")));
  // The key's failure does not stop the config from moving.
  EXPECT_EQ(read_file(data("wallet_config.json")), kConfig);
}

}  // namespace
}  // namespace wallet
