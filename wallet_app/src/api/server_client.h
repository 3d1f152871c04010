// ServerClient: the request helpers that every exchange between the wallet
// and the ledger server goes through.
#ifndef WALLET_API_SERVER_CLIENT_H_
#define WALLET_API_SERVER_CLIENT_H_

#include <optional>
#include <string>
#include <string_view>

#include "chain/json.h"
#include "client_settings.h"

namespace wallet {

// The outcome of one exchange: the server's parsed answer, or a transport
// failure.
struct Reply {
  std::optional<chain::Json> answer;  // set unless the exchange failed
  long status = 0;                    // the HTTP status when an answer arrived
  std::string failure;                // when !answer: what went wrong, one line

  bool ok() const { return answer.has_value(); }
};

class ServerClient {
 public:
  // `server` is the ledger server's base URL as configured (any JSON value;
  // only a text can make a request URL).
  ServerClient(chain::Json server, ClientSettings settings);

  // The request URL for `path` (which begins with "/"): the server text with
  // every trailing "/" removed, followed by `path`. nullopt when the server
  // is not a text. Never throws except std::bad_alloc.
  std::optional<std::string> _url(std::string_view path) const;

  // Sends a GET for `path` with settings().get_timeout and gives back the
  // parsed answer, whatever the HTTP status.
  Reply _get(std::string_view path) const;

  // Sends a POST for `path` carrying `body` as standard JSON (integers and
  // floating numbers keep their kinds) with settings().post_timeout, and
  // gives back the parsed answer, whatever the HTTP status.
  Reply _post(std::string_view path, const chain::Json& body) const;

  // Transport failures of _get and _post (answer unset): no request URL
  // (the server is not a text, or not a valid http/https URL, the empty text
  // included), every failure of perform_http (http_exchange.h), and an
  // answer that is empty, not valid UTF-8, not JSON by read_json's rules or
  // nested deeper than chain::kJsonMaxDepth. _post also fails without
  // sending anything when `body` holds a NaN or an infinity, which standard
  // JSON cannot express. Neither throws except std::bad_alloc.

  const ClientSettings& settings() const { return settings_; }

 private:
  Reply exchange(std::string_view path, const std::string* body,
                 std::chrono::milliseconds timeout) const;

  chain::Json server_;
  ClientSettings settings_;
};

}  // namespace wallet

#endif  // WALLET_API_SERVER_CLIENT_H_
