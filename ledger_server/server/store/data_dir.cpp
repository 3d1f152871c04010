// The data folder and its operator key; see data_dir.h.
#include "store/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "chain/errors.h"
#include "chain/key_file.h"

namespace ledger_server {

// An empty `dir` gives the bare name, relative to the working directory, and a trailing slash is
// not doubled: "data" and "data/" both give "data/operator.key".
std::string data_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// lstat does not follow symbolic links, so a dangling link counts as existing.
bool path_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

Status DataDirLock::acquire(const std::string& dir, std::unique_ptr<DataDirLock>* out) {
  const std::string path = data_path(dir, kLockFile);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Status::Error("cannot open " + path + ": " + std::strerror(errno));
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; the lock lasts as
  // long as this descriptor stays open.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close(), which may overwrite errno.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Status::Error(dir + " is in use by another ledger server");
    return Status::Error("cannot lock " + path + ": " + std::strerror(err));
  }
  out->reset(new DataDirLock(fd));
  return Status::Ok();
}

DataDirLock::~DataDirLock() { ::close(fd_); }

Status prepare_data_dir(const std::string& dir) {
  if (dir.empty()) return Status::Error("the data folder name is empty");
  // Walk the prefixes so missing parents are created too.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    // Each "/" and the end of the name mark a prefix: "a/b/c" makes "a", "a/b", then "a/b/c".
    // Starting at 1 skips the empty prefix of an absolute path.
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string prefix = dir.substr(0, pos);
    // EEXIST is accepted whatever kind of file exists, so the stat() below is what rejects a
    // non-folder.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      return Status::Error("cannot create folder " + prefix + ": " + std::strerror(errno));
    }
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    return Status::Error("cannot use folder " + dir + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) return Status::Error(dir + " is not a folder");
  return Status::Ok();
}

Status load_operator_key(const std::string& dir, bool may_create,
                         std::optional<chain::Wallet>* out) {
  const std::string path = data_path(dir, kOperatorKeyFile);
  out->reset();
  // `*out` was reset above, so every failure below leaves it empty.
  if (!path_exists(path)) {
    if (!may_create) return Status::Error(path + " does not exist");
    chain::CreateOutcome created = chain::create_key_file(path, chain::Wallet());
    // kExists: another process made one in the meantime; load that one.
    if (created.result == chain::CreateResult::kFailed) {
      return Status::Error(created.error.empty() ? "cannot create " + path : created.error);
    }
  }
  try {
    // Any other exception passes on only its own message.
    out->emplace(chain::load_key_file(path));
  } catch (const chain::KeyFormatError& e) {
    return Status::Error(path + ": " + e.what());
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
  return Status::Ok();
}

}  // namespace ledger_server
