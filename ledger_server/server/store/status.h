// Status: the outcome of a storage or start-up step that can fail.
//
// Failures outside the ledger core are reported as values: a Status is
// either ok or carries one line of text saying what failed, naming the file
// or step, fit to show to the operator.
#ifndef LEDGER_SERVER_STORE_STATUS_H_
#define LEDGER_SERVER_STORE_STATUS_H_

#include <string>
#include <utility>

namespace ledger_server {

class Status {
 public:
  // An ok status.
  Status() = default;

  static Status Ok() { return Status(); }
  // A failure with `message` (must not be empty).
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return message_.empty(); }
  // The failure's text; empty when ok.
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : message_(std::move(message)) {
    if (message_.empty()) message_ = "unknown failure";
  }
  std::string message_;
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_STORE_STATUS_H_
