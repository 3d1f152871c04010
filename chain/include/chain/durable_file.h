// Creating small secret files durably.
//
// create_file_durably writes `contents` to a new temporary file in the
// target's directory, created with the given mode (owner-only by default),
// syncs it, then links it into place with link(2), which fails rather than
// replace an existing target, unlinks the temporary name and syncs the
// directory. A crash at any instant leaves either no target or the whole
// one; an existing file is never overwritten.
//
// Every file-system call goes through a FileSystem, so tests can make each
// step fail in turn.
#ifndef CHAIN_DURABLE_FILE_H_
#define CHAIN_DURABLE_FILE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace chain {

// The POSIX calls used by the durable file helpers. The default instance
// forwards to the system; tests derive from it to inject failures.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* buf, size_t n);
  virtual ssize_t read(int fd, void* buf, size_t n);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int link(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int mkdir(const char* path, mode_t mode);

  // The process-wide instance that forwards to the system.
  static FileSystem& system();
};

enum class CreateResult {
  kCreated,       // the target now holds `contents`
  kExists,        // the target already existed; nothing was written
  kFailed,        // an I/O step failed; the target was not created
};

struct CreateOutcome {
  CreateResult result;
  std::string error;  // on kFailed/kExists: what failed, naming the path and errno text
};

// Creates `path` holding exactly `contents`, durably, never overwriting.
CreateOutcome create_file_durably(const std::string& path, std::string_view contents,
                                  mode_t mode = 0600, FileSystem& fs = FileSystem::system());

// Reads a whole file. Returns false (and sets `error`) when it cannot be
// opened or read.
bool read_whole_file(const std::string& path, std::string& out, std::string& error,
                     FileSystem& fs = FileSystem::system());

}  // namespace chain

#endif  // CHAIN_DURABLE_FILE_H_
