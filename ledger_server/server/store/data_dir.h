// The data folder of a ledger server: its creation and its operator key.
//
// A data folder holds "operator.key" (the operator's Ed25519 private key,
// owner-only) and "ledger.db" (see ledger_store.h).
#ifndef LEDGER_SERVER_STORE_DATA_DIR_H_
#define LEDGER_SERVER_STORE_DATA_DIR_H_

#include <memory>
#include <optional>
#include <string>

#include "chain/wallet.h"
#include "store/status.h"

namespace ledger_server {

inline constexpr const char* kOperatorKeyFile = "operator.key";
inline constexpr const char* kLockFile = "ledger.lock";

// An exclusive advisory lock (flock) on `dir`/ledger.lock, held while the
// object lives, so that one process at a time writes a data folder: two
// servers on one folder would each take the other's blocks for their own.
class DataDirLock {
 public:
  // Creates the lock file when missing and locks it without waiting. Fails
  // when another holder has it ("in use by another ledger server") or the
  // file cannot be opened.
  static Status acquire(const std::string& dir, std::unique_ptr<DataDirLock>* out);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

 private:
  explicit DataDirLock(int fd) : fd_(fd) {}
  int fd_;
};

// `dir` joined with `name` by one "/".
std::string data_path(const std::string& dir, const std::string& name);

// Creates `dir` and any missing parents; folders it creates are readable,
// writable and searchable by their owner only (0700). An existing folder is
// left as it is. Fails, naming the folder, when it cannot be created or
// exists as something other than a folder.
Status prepare_data_dir(const std::string& dir);

// Loads `dir`/operator.key into `*out`. When the file does not exist and
// `may_create` is true, makes a fresh key and stores it owner-only, durably,
// never replacing a file that appeared meanwhile. Fails, naming the file,
// when it is missing (and may not be created), unreadable or malformed.
Status load_operator_key(const std::string& dir, bool may_create,
                         std::optional<chain::Wallet>* out);

// Whether `path` exists (as anything).
bool path_exists(const std::string& path);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_STORE_DATA_DIR_H_
