// ServiceApp: the ledger server's HTTP interface over one LedgerHost.
//
// install() puts every endpoint on an httplib::Server together with the
// limits and JSON answers for unknown paths and HTTP-level errors. Limits:
// a body must declare its Content-Length, at most 64 KiB, and is refused
// unread otherwise (no chunked bodies); one request per connection; read
// and write time-outs of 5 seconds; a fixed pool of worker threads whose
// queue of accepted connections is bounded. The app holds no
// socket: tests install it on a server listening on 127.0.0.1 port 0, and
// the executable on its configured address. Its listening socket takes
// SO_REUSEADDR and never SO_REUSEPORT, so binding a port that another
// server already listens on fails.
//
// Endpoints (every answer a JSON object with "ok"; refusals 400 with
// "error"; unknown paths 404):
//   GET  /info                 symbol, operator_address, height, ticks,
//                              circulating, latest_app_version, download_url
//   GET  /next-nonce/{address} address, nonce
//   POST /tx                   a transfer dictionary -> add_transfer; txid
//   GET  /api/state/{address}  address, symbol, balance, next_nonce,
//                              circulating, height, history, pending
//   POST /api/deposit/start    see DepositDesk
//   POST /api/deposit/status
//   POST /api/deposit/cancel
//   POST /api/withdraw         {"tx": a burn dictionary, "method"} ->
//                              operator_burn; txid, status "queued"
//   GET  /api/stripe/health    provider, mode
// plus the payment provider's own routes (the sandbox checkout pages).
//
// "height" is the position of the last block in the chain, which equals its
// "index" for every chain this server grows.
#ifndef LEDGER_SERVER_SERVICE_SERVICE_APP_H_
#define LEDGER_SERVER_SERVICE_SERVICE_APP_H_

#include <httplib.h>

#include <memory>
#include <string>

#include "service/deposit_desk.h"
#include "service/ledger_host.h"
#include "service/payment_provider.h"
#include "service/service_config.h"

namespace ledger_server {

class ServiceApp {
 public:
  // `host` must outlive the app, and the app every server it is installed
  // on. With config.sandbox_payments the sandbox provider takes deposits.
  ServiceApp(LedgerHost& host, ServiceConfig config);

  // Adds the endpoints, handlers and limits to `server`.
  void install(httplib::Server& server);

  // Sets config().listen_authority; call before the server starts serving.
  void set_listen_authority(std::string authority) {
    config_.listen_authority = std::move(authority);
  }

  // This server's base URL as the client of `req` reached it: the scheme
  // (http or https by config().tls) and the request's Host header when it
  // is a well-formed host name or address with an optional port; otherwise
  // config().listen_authority. The Host header is only reflected back to the
  // client that sent it, and only after that check, so it cannot inject
  // text into an answer.
  std::string base_url(const httplib::Request& req) const;

  LedgerHost& host() { return host_; }
  DepositDesk& desk() { return desk_; }
  const ServiceConfig& config() const { return config_; }

 private:
  LedgerHost& host_;
  ServiceConfig config_;
  std::unique_ptr<PaymentProvider> provider_;
  DepositDesk desk_;
};

// Route groups, each in its own file.
void add_ledger_routes(httplib::Server& server, ServiceApp& app);
void add_deposit_routes(httplib::Server& server, ServiceApp& app);

// Whether `host` is a well-formed Host header value: a DNS name or IPv4
// address of letters, digits, "." and "-", or an IPv6 address in brackets,
// followed optionally by ":" and 1 to 5 digits; at most 255 characters.
bool is_wellformed_host_header(const std::string& host);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_SERVICE_APP_H_
