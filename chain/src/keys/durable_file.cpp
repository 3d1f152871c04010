#include "chain/durable_file.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <system_error>

#include "chain/hex.h"

namespace chain {

int FileSystem::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileSystem::write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
ssize_t FileSystem::read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
int FileSystem::fsync(int fd) { return ::fsync(fd); }
int FileSystem::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::close(int fd) { return ::close(fd); }
int FileSystem::link(const char* from, const char* to) { return ::link(from, to); }
int FileSystem::unlink(const char* path) { return ::unlink(path); }
int FileSystem::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

FileSystem& FileSystem::system() {
  static FileSystem instance;
  return instance;
}

namespace {

// Attempts made to find an unused temporary name before giving up.
constexpr int kTempNameAttempts = 16;
// The target's name is cut to this many bytes inside the temporary name, so
// the temporary name stays within NAME_MAX whenever the target's does.
constexpr size_t kMaxBaseInTempName = 64;

std::string errno_text(int err) { return std::generic_category().message(err); }

// The directory part of `path` ("." when there is none) and the last name.
void split_path(const std::string& path, std::string& dir, std::string& base) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    base = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
}

// A suffix that differs between processes and between calls: the process
// id, a call counter and random bits. O_EXCL still guards against a clash.
std::string unique_suffix() {
  static std::atomic<uint64_t> counter{0};
  uint8_t random[6] = {};
  if (RAND_bytes(random, sizeof random) != 1) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<uint8_t>(now >> (8 * i));
  }
  return std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + "." +
         to_hex(random, sizeof random);
}

// Writes all `n` bytes, retrying short writes and interrupted calls.
// Returns 0, or the errno of the failure.
int write_all(FileSystem& fs, int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = fs.write(fd, p, std::min<size_t>(n, SSIZE_MAX));
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return EIO;  // no progress on a regular file: give up, don't spin
    p += r;
    n -= static_cast<size_t>(r);
  }
  return 0;
}

int fsync_retrying(FileSystem& fs, int fd) {
  int r;
  do {
    r = fs.fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r;
}

// Syncs directory `dir` so a new entry in it survives a crash. Returns an
// empty text, or what failed.
std::string sync_directory(FileSystem& fs, const std::string& dir) {
  const int fd = fs.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return "cannot open directory " + dir + " to sync it: " + errno_text(errno);
  std::string problem;
  if (fsync_retrying(fs, fd) != 0) {
    problem = "cannot sync directory " + dir + ": " + errno_text(errno);
  }
  if (fs.close(fd) != 0 && problem.empty()) {
    problem = "cannot close directory " + dir + ": " + errno_text(errno);
  }
  return problem;
}

void wipe(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
}

}  // namespace

CreateOutcome create_file_durably(const std::string& path, std::string_view contents, mode_t mode,
                                  FileSystem& fs) {
  std::string dir, base;
  split_path(path, dir, base);
  if (base.empty() || base == "." || base == "..") {
    return {CreateResult::kFailed, path + ": not a file name"};
  }

  // Create the temporary file under a fresh name.
  const std::string prefix = dir + "/." + base.substr(0, kMaxBaseInTempName) + ".tmp.";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    temp = prefix + unique_suffix();
    fd = fs.open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fd < 0) {
    return {CreateResult::kFailed,
            path + ": cannot create temporary file " + temp + ": " + errno_text(errno)};
  }

  // On failure before the link: close, remove the temporary file, report.
  auto fail = [&](const std::string& what, int err, bool fd_open) -> CreateOutcome {
    std::string message = path + ": " + what + ": " + errno_text(err);
    if (fd_open) fs.close(fd);
    if (fs.unlink(temp.c_str()) != 0) {
      message += " (and cannot remove temporary file " + temp + ": " + errno_text(errno) + ")";
    }
    return {CreateResult::kFailed, message};
  };

  // The umask may have narrowed `mode` at creation; set it exactly.
  if (fs.fchmod(fd, mode) != 0) return fail("cannot set file mode", errno, true);
  if (const int err = write_all(fs, fd, contents.data(), contents.size()); err != 0) {
    return fail("cannot write", err, true);
  }
  if (fsync_retrying(fs, fd) != 0) return fail("cannot sync", errno, true);
  // After close() the descriptor is released even when it reports an error.
  if (fs.close(fd) != 0) return fail("cannot close", errno, false);

  // link() never replaces an existing name: that is what keeps the target
  // from being overwritten, even by a concurrent creator.
  if (fs.link(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    if (err == EEXIST) {
      CreateOutcome outcome = fail("already exists; not overwritten", err, false);
      outcome.result = CreateResult::kExists;
      return outcome;
    }
    return fail("cannot link into place", err, false);
  }

  // The target is now whole. Later failures are reported as notes only:
  // saying "failed" here would invite the caller to try again over a file
  // that exists.
  CreateOutcome outcome{CreateResult::kCreated, ""};
  if (fs.unlink(temp.c_str()) != 0) {
    outcome.error =
        path + ": created, but cannot remove temporary name " + temp + ": " + errno_text(errno);
  }
  if (const std::string problem = sync_directory(fs, dir); !problem.empty()) {
    if (!outcome.error.empty()) outcome.error += "; ";
    outcome.error += path + ": created, but " + problem;
  }
  return outcome;
}

bool read_file_at_most(const std::string& path, size_t max_size, std::string& out,
                       std::string& error, FileSystem& fs) {
  wipe(out);
  out.clear();
  const int fd = fs.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    error = path + ": " + errno_text(errno);
    return false;
  }
  std::string data;
  char chunk[4096];
  bool ok = true;
  for (;;) {
    const ssize_t r = fs.read(fd, chunk, sizeof chunk);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = path + ": " + errno_text(errno);
      ok = false;
      break;
    }
    if (r == 0) break;
    const size_t n = static_cast<size_t>(r);
    if (n > max_size - data.size()) {
      error = path + ": larger than " + std::to_string(max_size) + " bytes";
      ok = false;
      break;
    }
    if (data.size() + n > data.capacity()) {
      // Grow by hand so the old buffer is wiped before it is freed.
      std::string bigger;
      bigger.reserve(std::max(2 * data.capacity(), data.size() + n));
      bigger.append(data);
      wipe(data);
      data.swap(bigger);
    }
    data.append(chunk, n);
  }
  OPENSSL_cleanse(chunk, sizeof chunk);
  fs.close(fd);
  if (!ok) {
    wipe(data);
    return false;
  }
  out.swap(data);
  return true;
}

bool read_whole_file(const std::string& path, std::string& out, std::string& error,
                     FileSystem& fs) {
  return read_file_at_most(path, SIZE_MAX, out, error, fs);
}

}  // namespace chain
