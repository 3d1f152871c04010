// The three failures of the ledger core.
//
//   LedgerError        a ledger rule refuses an operation; carries one of the
//                      ledger's fixed messages ("insufficient balance", ...).
//   MalformedDataError a dictionary or log of the wrong shape; the message
//                      names the offending key where there is one.
//   KeyFormatError     a private-key text that is not the hex form of 32
//                      bytes. Carries no message of its own beyond a fixed
//                      description.
//
// Everything else in the system reports failures as values.
#ifndef CHAIN_ERRORS_H_
#define CHAIN_ERRORS_H_

#include <stdexcept>
#include <string>

namespace chain {

class LedgerError : public std::runtime_error {
 public:
  explicit LedgerError(const std::string& message) : std::runtime_error(message) {}
};

class MalformedDataError : public std::runtime_error {
 public:
  explicit MalformedDataError(const std::string& message) : std::runtime_error(message) {}
};

class KeyFormatError : public std::runtime_error {
 public:
  KeyFormatError() : std::runtime_error("private key is not 64 hex characters (32 bytes)") {}
};

}  // namespace chain

#endif  // CHAIN_ERRORS_H_
