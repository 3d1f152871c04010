// CallFailed: how an operation ends a page call without an answer.
#ifndef WALLET_API_CALL_FAILED_H_
#define WALLET_API_CALL_FAILED_H_

#include <stdexcept>

namespace wallet {

// Thrown when an operation cannot give an answer: an argument of the wrong
// kind, or a server answer of the wrong kind. The bridge reports the call to
// the page as failed; the bridge object stays usable.
class CallFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wallet

#endif  // WALLET_API_CALL_FAILED_H_
