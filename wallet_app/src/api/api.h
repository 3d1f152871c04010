// Api: the bridge object whose eleven operations are all that the page can
// call. It owns the user's key and the ledger server's base URL for the life
// of the process; both are read-only after construction, so calls may run on
// several threads at once without a lock.
//
// Every operation takes the page's argument (nullptr when the page passed
// none) and returns one JSON answer. Expected failures are answers
// ({"ok": false, "error": ...}); a failure an operation does not handle is
// thrown as an exception and reported to the page as a failed call.
#ifndef WALLET_API_API_H_
#define WALLET_API_API_H_

#include <chrono>
#include <string>

#include "chain/json.h"
#include "chain/wallet.h"

namespace wallet {

using chain::Json;

// Thrown when an operation cannot give an answer (calling convention: the
// call fails, the page sees a rejected promise).
class CallFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Settings of the HTTP exchanges; the defaults are the product's.
struct ClientSettings {
  std::chrono::milliseconds get_timeout{15000};
  std::chrono::milliseconds post_timeout{60000};
  // Extra CA bundle to trust (tests use one made at test time); empty means
  // the system's store.
  std::string ca_file;
};

class Api {
 public:
  Api(chain::Wallet wallet, Json server, ClientSettings settings = {});

  // The eleven operations. `arg` is nullptr when the page passed no argument.
  Json address(const Json* arg) const;
  Json state(const Json* arg) const;
  Json send(const Json* arg) const;
  Json deposit_start(const Json* arg) const;
  Json deposit_status(const Json* arg) const;
  Json deposit_cancel(const Json* arg) const;
  Json withdraw(const Json* arg) const;
  Json health(const Json* arg) const;
  Json version(const Json* arg) const;
  Json qr(const Json* arg) const;
  Json open_url(const Json* arg) const;

  const chain::Wallet& wallet() const { return wallet_; }
  const Json& server() const { return server_; }

 private:
  chain::Wallet wallet_;
  Json server_;
  ClientSettings settings_;
};

}  // namespace wallet

#endif  // WALLET_API_API_H_
