// Api: the bridge object whose eleven operations are all that the page can
// call. It owns the user's key and the ledger server's base URL for the life
// of the process; both are read-only after construction, so calls may run on
// several threads at once without a lock.
//
// Every operation takes the page's argument (nullptr when the page passed
// none) and returns one JSON answer. Expected failures are answers
// ({"ok": false, "error": ...}); a failure an operation does not handle is
// thrown as CallFailed and reported to the page as a failed call. Apart from
// CallFailed an operation throws only std::bad_alloc.
//
// Empty values: a JSON value is empty when it is null, false, a number equal
// to zero, the empty text, an empty array or an empty object. Operations
// that read members treat an empty argument as an empty object and fail the
// call (CallFailed) for a non-empty argument that is not an object. Those
// whose argument is required (send, the deposit operations, withdraw,
// open_url) also fail the call when `arg` is nullptr.
//
// Server exchanges go through ServerClient (server_client.h); "server
// unreachable" below means a transport failure there.
#ifndef WALLET_API_API_H_
#define WALLET_API_API_H_

#include <optional>

#include "call_failed.h"
#include "chain/json.h"
#include "chain/wallet.h"
#include "client_settings.h"
#include "server_client.h"

namespace wallet {

using chain::Json;

class Api {
 public:
  // Holds `wallet` and `server` (the base URL exactly as configured, any
  // JSON value). Prepares the HTTP library (init_http), so construct the
  // bridge object before other threads run.
  Api(chain::Wallet wallet, Json server, ClientSettings settings = {});

  // {"address": the wallet's address, "server": the server as held}.
  // Ignores `arg`; makes no request; never fails.
  Json address(const Json* arg) const;

  // GET "/api/state/<address>". The answer object with its "server" member
  // set to the configured server; {"ok": false, "offline": true} when the
  // server is unreachable. Ignores `arg`. CallFailed when the answer is not
  // an object.
  Json state(const Json* arg) const;

  // Signs and posts a transfer. `arg` (required): "to" (text, trimmed),
  // "amount" (see convert_amount in amount.h), "memo" (any value, "" when
  // missing). Checks in order: "invalid amount", "recipient address
  // required", "amount must be positive"; then GET "/next-nonce/<address>",
  // builds the "transfer" with the answer's "nonce" unchanged, signs it and
  // POSTs its dictionary to "/tx". Answers the server's answer unchanged, or
  // "server unreachable". CallFailed: no argument, a non-empty "to" that is
  // not text, a nonce answer that is not an object holding "nonce" (nothing
  // is signed or posted then).
  Json send(const Json* arg) const;

  // POSTs {"address", "amount" (floating), "method" ("" when empty)} to
  // "/api/deposit/start". `arg` required. "invalid amount" when the amount
  // does not convert; no sign check. Answers the server's answer unchanged,
  // or "server unreachable".
  Json deposit_start(const Json* arg) const;

  // POST {"session_id": the member unchanged, null when missing} to
  // "/api/deposit/status" or "/api/deposit/cancel". `arg` required. Answers
  // the server's answer unchanged, or "server unreachable".
  Json deposit_status(const Json* arg) const;
  Json deposit_cancel(const Json* arg) const;

  // Signs a burn and posts it. `arg` (required): "amount", "method".
  // Checks: "invalid amount", "amount must be positive"; then the nonce as
  // in send, a "burn" to BURN with memo "withdraw", signed, and POST
  // {"tx": its dictionary, "method": the member, "" when empty} to
  // "/api/withdraw". Answers as send; CallFailed as send.
  Json withdraw(const Json* arg) const;

  // GET "/api/stripe/health": the answer unchanged, or "server
  // unreachable". Ignores `arg`.
  Json health(const Json* arg) const;

  // GET "/info" and answer, in this order: "current" (APP_VERSION),
  // "latest" (the answer's "latest_app_version" in text form: a text as it
  // is, any other value as its JSON text; APP_VERSION when empty),
  // "update_available" (_version_gt(latest, APP_VERSION), version_order.h)
  // and "download_url" (the answer's "download_url" unchanged, or the
  // built-in DOWNLOAD_URL when empty). When the server is unreachable the
  // answer keeps those defaults. Ignores `arg`. CallFailed when the answer
  // is not an object.
  Json version(const Json* arg) const;

  // {"ok": true, "svg": a QR code of "data" (the wallet's address when
  // empty; a non-text value as its JSON text)}, or {"ok": false, "error":
  // the generator's message}. `arg` optional.
  Json qr(const Json* arg) const;

  // Opens the member "url" in the system browser when it is an absolute
  // http or https link (url_opener.h); answers {"ok": true} whatever
  // happened. `arg` required.
  Json open_url(const Json* arg) const;

  const chain::Wallet& wallet() const { return wallet_; }
  const Json& server() const { return server_; }
  const ServerClient& client() const { return client_; }

 private:
  // The "nonce" member of the next-nonce answer, or nullopt when the server
  // is unreachable. CallFailed when the answer is not an object with "nonce".
  std::optional<Json> next_nonce() const;

  chain::Wallet wallet_;
  Json server_;
  ServerClient client_;
};

}  // namespace wallet

#endif  // WALLET_API_API_H_
