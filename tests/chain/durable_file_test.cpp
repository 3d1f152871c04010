// create_file_durably and read_whole_file, with each file-system step made
// to fail in turn.
#include "chain/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace chain {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Each instance creates a unique directory with mkdtemp and aborts the run if it cannot. The
// destructor deletes the directory recursively, and the error_code overload keeps that from
// throwing.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "durable_file_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string file(const char* name) const { return (path_ / name).string(); }
  // Names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(path_)) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

// Reads the whole file as bytes. A file that cannot be opened yields an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps the permission, setuid, setgid and sticky bits. A failed stat gives 0, which no expected
// mode equals.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// umask returns the previous mask. The destructor puts it back so later tests see the process's
// own mask.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

const std::string kContents = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

TEST(CreateFileDurablyTest, CreatesTheFileWithExactlyTheModeWhateverTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  // An open mode alone would be masked: 0600 under umask 0277 gives 0400. Expecting exactly 0600
  // and 0640 shows the requested mode is set whatever the umask.
  for (const Case c : {Case{0, 0600}, Case{022, 0600}, Case{0277, 0600}, Case{077, 0640}}) {
    TempDir dir;
    const std::string target = dir.file("wallet.key");
    CreateOutcome outcome;
    {
      UmaskGuard guard(c.umask);
      outcome = create_file_durably(target, kContents, c.mode);
    }
    EXPECT_EQ(outcome.result, CreateResult::kCreated) << outcome.error;
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(slurp(target), kContents);
    EXPECT_EQ(mode_of(target), c.mode) << "umask " << c.umask;
    // Only the target is left, with no temporary name beside it.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"wallet.key"});
  }
}

TEST(CreateFileDurablyTest, NeverOverwritesAnExistingFileOrLink) {
  TempDir dir;
  const std::string target = dir.file("wallet.key");
  std::ofstream(target) << "old";
  CreateOutcome outcome = create_file_durably(target, kContents);
  EXPECT_EQ(outcome.result, CreateResult::kExists);
  EXPECT_THAT(outcome.error, HasSubstr(target));
  EXPECT_EQ(slurp(target), "old");

  // A dangling symbolic link is a name that exists: nothing is created at
  // the place it points to.
  const std::string link = dir.file("link.key");
  // The link points at a name that does not exist, yet it still counts as existing. Nothing
  // appears at "elsewhere".
  fs::create_symlink(dir.file("elsewhere"), link);
  outcome = create_file_durably(link, kContents);
  EXPECT_EQ(outcome.result, CreateResult::kExists);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.key", "wallet.key"}));
}

TEST(CreateFileDurablyTest, EmptyContentsAndRelativeNames) {
  TempDir dir;
  const fs::path old_cwd = fs::current_path();
  // The name "plain" is relative to the temporary directory. The working directory is restored
  // right after the call, before any check can fail.
  fs::current_path(dir.path());
  const CreateOutcome outcome = create_file_durably("plain", "");
  fs::current_path(old_cwd);
  EXPECT_EQ(outcome.result, CreateResult::kCreated) << outcome.error;
  EXPECT_EQ(slurp(dir.file("plain")), "");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"plain"});
}

TEST(CreateFileDurablyTest, BadPlacesFailNamingThePath) {
  TempDir dir;
  // The three targets are a parent that does not exist, a name ending in "/", and ".". All three
  // must fail with the path in the message, and none may leave anything behind.
  for (const std::string& target :
       {dir.file("missing") + "/wallet.key", dir.file("dir") + "/", dir.file(".")}) {
    const CreateOutcome outcome = create_file_durably(target, kContents);
    EXPECT_EQ(outcome.result, CreateResult::kFailed) << target;
    EXPECT_THAT(outcome.error, HasSubstr(target));
  }
  EXPECT_THAT(create_file_durably(dir.file("missing") + "/k", "x").error,
              HasSubstr("No such file or directory"));
  EXPECT_TRUE(dir.names().empty());
}

// Forwards to the system, except that the first call of each named step in
// `failing` fails with `err`. Steps: "open-temp", "fchmod", "write",
// "fsync", "close", "link", "unlink", "open-dir", "fsync-dir", "close-dir".
class FailingFileSystem : public FileSystem {
 public:
  FailingFileSystem(std::set<std::string> failing, int err)
      : failing_(std::move(failing)), err_(err) {}

  // O_DIRECTORY separates the directory open from the temporary file open. Remembering the
  // directory descriptor lets fsync and close pick the "-dir" step names.
  int open(const char* path, int flags, mode_t mode) override {
    const bool is_dir = (flags & O_DIRECTORY) != 0;
    if (should_fail(is_dir ? "open-dir" : "open-temp")) return -1;
    const int fd = FileSystem::open(path, flags, mode);
    if (is_dir) dir_fd_ = fd;
    return fd;
  }
  ssize_t write(int fd, const void* buf, size_t n) override {
    return should_fail("write") ? -1 : FileSystem::write(fd, buf, n);
  }
  int fsync(int fd) override {
    return should_fail(fd == dir_fd_ ? "fsync-dir" : "fsync") ? -1 : FileSystem::fsync(fd);
  }
  int fchmod(int fd, mode_t mode) override {
    return should_fail("fchmod") ? -1 : FileSystem::fchmod(fd, mode);
  }
  // The real close runs first, so an injected failure still releases the descriptor.
  int close(int fd) override {
    const bool is_dir = fd == dir_fd_;
    // As on Linux, a failing close still releases the descriptor.
    const int r = FileSystem::close(fd);
    return should_fail(is_dir ? "close-dir" : "close") ? -1 : r;
  }
  int link(const char* from, const char* to) override {
    return should_fail("link") ? -1 : FileSystem::link(from, to);
  }
  int unlink(const char* path) override {
    return should_fail("unlink") ? -1 : FileSystem::unlink(path);
  }

 private:
  // Erasing the step makes it fail only once. A later call of the same step, such as the cleanup
  // unlink after a failed link, goes through. errno is set so the error text is strerror(err_).
  bool should_fail(const std::string& step) {
    if (failing_.erase(step) == 0) return false;
    errno = err_;
    return true;
  }

  std::set<std::string> failing_;
  int err_;
  int dir_fd_ = -1;
};

struct StepCase {
  const char* name;
  std::set<std::string> failing;
  CreateResult result;
  // True when the case expects the temporary file to remain because its removal failed.
  bool temp_left;  // the temporary name could not be removed
};

class FailingStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(FailingStepTest, TargetIsAbsentOrWholeAndTempIsRemoved) {
  const StepCase& c = GetParam();
  TempDir dir;
  const std::string target = dir.file("wallet.key");
  FailingFileSystem failing(c.failing, EIO);
  // Every step goes through `failing`. The error must name the target and carry EIO's text,
  // "Input/output error", whichever step failed.
  const CreateOutcome outcome = create_file_durably(target, kContents, 0600, failing);

  EXPECT_EQ(outcome.result, c.result);
  EXPECT_THAT(outcome.error, HasSubstr(target));
  EXPECT_THAT(outcome.error, HasSubstr("Input/output error"));

  std::vector<std::string> names = dir.names();
  if (c.result == CreateResult::kCreated) {
    EXPECT_EQ(slurp(target), kContents);
    EXPECT_EQ(mode_of(target), 0600);
    // The target is dropped from the list, so what remains can only be leftovers.
    names.erase(std::find(names.begin(), names.end(), "wallet.key"));
  }
  if (c.temp_left) {
    ASSERT_EQ(names.size(), 1u);
    EXPECT_THAT(names[0], testing::StartsWith(".wallet.key.tmp."));
    EXPECT_THAT(outcome.error, HasSubstr(names[0]));
    // Never half-written: the leftover holds the whole contents or nothing.
    const std::string left = slurp(dir.file(names[0].c_str()));
    EXPECT_TRUE(left.empty() || left == kContents);
  } else {
    EXPECT_TRUE(names.empty()) << names[0];
  }
}

// Before the link, any failure leaves no target and the temporary file is removed, unless the
// unlink also fails. After the link, a failed unlink or directory step still reports created, with
// an error note.
const StepCase kStepCases[] = {
    {"OpenTemp", {"open-temp"}, CreateResult::kFailed, false},
    {"Fchmod", {"fchmod"}, CreateResult::kFailed, false},
    {"Write", {"write"}, CreateResult::kFailed, false},
    {"Fsync", {"fsync"}, CreateResult::kFailed, false},
    {"Close", {"close"}, CreateResult::kFailed, false},
    {"Link", {"link"}, CreateResult::kFailed, false},
    {"WriteThenCleanup", {"write", "unlink"}, CreateResult::kFailed, true},
    {"LinkThenCleanup", {"link", "unlink"}, CreateResult::kFailed, true},
    // After the link the target is whole: these report created, with a note.
    {"UnlinkTemp", {"unlink"}, CreateResult::kCreated, true},
    {"OpenDir", {"open-dir"}, CreateResult::kCreated, false},
    {"FsyncDir", {"fsync-dir"}, CreateResult::kCreated, false},
    {"CloseDir", {"close-dir"}, CreateResult::kCreated, false},
};

// Each instance is named after its case, for example Steps/FailingStepTest/Link.
INSTANTIATE_TEST_SUITE_P(Steps, FailingStepTest, testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing made to fail, an existing target is reported as kExists through the injected
// FileSystem. Its contents stay "old" and no temporary name is left.
TEST(CreateFileDurablyTest, ExistingTargetIsKeptWhenLinkFindsIt) {
  TempDir dir;
  const std::string target = dir.file("wallet.key");
  std::ofstream(target) << "old";
  FailingFileSystem fs_ok({}, 0);
  const CreateOutcome outcome = create_file_durably(target, kContents, 0600, fs_ok);
  EXPECT_EQ(outcome.result, CreateResult::kExists);
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"wallet.key"});
}

// Writes at most three bytes per call, and every other call is interrupted.
class TrickleFileSystem : public FileSystem {
 public:
  ssize_t write(int fd, const void* buf, size_t n) override {
    if (++calls_ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    return FileSystem::write(fd, buf, std::min<size_t>(n, 3));
  }
  ssize_t read(int fd, void* buf, size_t n) override {
    if (++calls_ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    return FileSystem::read(fd, buf, std::min<size_t>(n, 3));
  }

 private:
  int calls_ = 0;
};

TEST(CreateFileDurablyTest, ShortAndInterruptedWritesAreCompleted) {
  TempDir dir;
  const std::string target = dir.file("wallet.key");
  TrickleFileSystem trickle;
  EXPECT_EQ(create_file_durably(target, kContents, 0600, trickle).result, CreateResult::kCreated);
  EXPECT_EQ(slurp(target), kContents);

  std::string out, error;
  ASSERT_TRUE(read_whole_file(target, out, error, trickle)) << error;
  EXPECT_EQ(out, kContents);
}

// A write that returns 0 never makes progress, so create_file_durably must give up instead of
// looping. It leaves no file behind.
class StuckFileSystem : public FileSystem {
 public:
  ssize_t write(int, const void*, size_t) override { return 0; }
};

TEST(CreateFileDurablyTest, WriteThatMakesNoProgressFails) {
  TempDir dir;
  StuckFileSystem stuck;
  EXPECT_EQ(create_file_durably(dir.file("k"), kContents, 0600, stuck).result,
            CreateResult::kFailed);
  EXPECT_TRUE(dir.names().empty());
}

TEST(ReadWholeFileTest, ReadsEveryByte) {
  TempDir dir;
  // i * 7 wraps through every byte value, zero included. The 100000 bytes force more than one
  // read.
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::ofstream(dir.file("big"), std::ios::binary) << big;
  // out starts as "previous", so the check shows it is replaced, not appended to. An empty file
  // also succeeds.
  std::string out = "previous", error;
  ASSERT_TRUE(read_whole_file(dir.file("big"), out, error)) << error;
  EXPECT_EQ(out, big);
  std::ofstream(dir.file("empty"));
  ASSERT_TRUE(read_whole_file(dir.file("empty"), out, error));
  EXPECT_EQ(out, "");
}

TEST(ReadWholeFileTest, FailuresNameThePathAndLeaveNothing) {
  TempDir dir;
  std::string out = "previous", error;
  // A failed read clears out, and the error names the path along with the system's text.
  EXPECT_FALSE(read_whole_file(dir.file("missing"), out, error));
  EXPECT_EQ(out, "");
  EXPECT_THAT(error, HasSubstr(dir.file("missing")));
  EXPECT_THAT(error, HasSubstr("No such file or directory"));

  EXPECT_FALSE(read_whole_file(dir.path().string(), out, error));  // a directory
  EXPECT_THAT(error, HasSubstr("Is a directory"));

  std::ofstream(dir.file("five")) << "12345";
  EXPECT_TRUE(read_file_at_most(dir.file("five"), 5, out, error));
  EXPECT_EQ(out, "12345");
  // A 5-byte file passes a limit of 5 but fails a limit of 4, and out is cleared on that failure.
  EXPECT_FALSE(read_file_at_most(dir.file("five"), 4, out, error));
  EXPECT_EQ(out, "");
  EXPECT_THAT(error, HasSubstr("larger than 4 bytes"));
}

}  // namespace
}  // namespace chain
