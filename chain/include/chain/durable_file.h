// Creating small secret files durably, and reading small files whole.
//
// create_file_durably writes `contents` to a new temporary file in the
// target's directory, created with the given mode and then set to exactly
// that mode whatever the umask, syncs it, then links it into place with
// link(2), which fails rather than replace an existing target, unlinks the
// temporary name and syncs the directory. A crash at any instant leaves
// either no target or the whole one; an existing file is never overwritten.
// (A crash between the link and the unlink may leave the temporary name
// behind as a second name of the finished file.)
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
  virtual int fchmod(int fd, mode_t mode);
  virtual int close(int fd);
  virtual int link(const char* from, const char* to);
  virtual int unlink(const char* path);
  virtual int mkdir(const char* path, mode_t mode);

  // The process-wide instance that forwards to the system.
  static FileSystem& system();
};

enum class CreateResult {
  kCreated,  // the target now holds `contents`
  kExists,   // the target already existed; nothing was written
  kFailed,   // an I/O step failed; the target was not created
};

struct CreateOutcome {
  CreateResult result;
  // kFailed / kExists: what failed, naming the path and the errno text.
  // kCreated: normally empty. Non-empty when a step after the link failed
  // (removing the temporary name, or syncing the directory): the target is
  // whole and holds `contents`, but the temporary name may remain as a
  // second name of it, or the new directory entry may not yet be on disk.
  // Callers may show this as a warning; the file is usable.
  std::string error;
};

// Creates `path` holding exactly `contents`, durably, never overwriting.
// The file ends up with exactly `mode` (the umask is overridden). The
// temporary file is named "." + the target's name + ".tmp." + a unique
// suffix, in the target's directory; it is removed on every failure (an
// attempt that fails itself is mentioned in `error`). Interrupted calls
// (EINTR) and short writes are retried. `contents` is not copied, so a
// secret passed in leaves no stray copy behind.
CreateOutcome create_file_durably(const std::string& path, std::string_view contents,
                                  mode_t mode = 0600, FileSystem& fs = FileSystem::system());

// Reads a whole file into `out` (replacing what it held). Returns false, and
// sets `error` to a message naming the path and the errno text, when it
// cannot be opened or read; `out` is then empty. Buffers that held file
// bytes are wiped before they are freed, so the file may hold a secret.
bool read_whole_file(const std::string& path, std::string& out, std::string& error,
                     FileSystem& fs = FileSystem::system());

// As read_whole_file, but fails (with a message saying so) when the file
// holds more than `max_size` bytes, so a huge or endless file cannot
// exhaust memory.
bool read_file_at_most(const std::string& path, size_t max_size, std::string& out,
                       std::string& error, FileSystem& fs = FileSystem::system());

}  // namespace chain

#endif  // CHAIN_DURABLE_FILE_H_
