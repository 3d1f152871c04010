// The page's calling convention: one call names an operation and passes the
// JSON array of its arguments exactly as the page's script wrote it.
//
//  - The name must be one of the eleven operations; anything else fails.
//  - The arguments must read as a JSON array of at most one value; more
//    than one argument fails without running the operation.
//  - A required argument may be null but not missing.
//  - address, state, health and version ignore their argument, whatever it
//    is. For the others an argument that is not empty (see is_empty (arguments.h))
//    and not an object fails without running the operation.
//  - An exception thrown by the operation fails the call; the program and
//    the Api object go on.
// A failed call has no answer, only a short message for the page's Error.
#ifndef WALLET_BRIDGE_DISPATCH_H_
#define WALLET_BRIDGE_DISPATCH_H_

#include <string>
#include <string_view>

#include "api.h"

namespace wallet {

struct BridgeResult {
  bool ok = false;
  Json answer;        // the operation's answer when ok
  std::string error;  // why the call failed when !ok; never holds key material
};

// Runs the call `name`(`args_json`) on `api` by the rules above. Safe for any
// input bytes and on several threads at once. Never throws: even running
// out of memory inside the operation only fails the call.
BridgeResult dispatch(const Api& api, std::string_view name, std::string_view args_json);

}  // namespace wallet

#endif  // WALLET_BRIDGE_DISPATCH_H_
