// ServiceConfig: the settings of the HTTP service that come from the
// command line.
#ifndef LEDGER_SERVER_SERVICE_SERVICE_CONFIG_H_
#define LEDGER_SERVER_SERVICE_SERVICE_CONFIG_H_

#include <string>

namespace ledger_server {

struct ServiceConfig {
  // "/info" members; empty when the operator offers no update.
  std::string latest_app_version;
  std::string download_url;
  // Enables the sandbox payment provider (fake checkout pages).
  bool sandbox_payments = false;
  // The server speaks HTTPS: URLs it makes begin with "https://".
  bool tls = false;
  // HOST:PORT under which this server was reached when the request's Host
  // header cannot be used (see ServiceApp::base_url). Set once the listening
  // port is known.
  std::string listen_authority = "127.0.0.1:8765";
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_SERVICE_CONFIG_H_
