// LoopbackServer: an HTTP or HTTPS server on 127.0.0.1 for the wallet's
// server-client tests. It records every request and answers each by a
// route that the test sets (method and path), or 404 with a JSON body.
#ifndef WALLET_TEST_SUPPORT_LOOPBACK_SERVER_H_
#define WALLET_TEST_SUPPORT_LOOPBACK_SERVER_H_

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_ca.h"

namespace wallet_test {

struct RecordedRequest {
  std::string method;
  std::string path;  // as received, without the query
  std::string body;
  std::string content_type;
  httplib::Headers headers;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Plain HTTP.
  LoopbackServer();
  // HTTPS with this certificate and key (not taken over: kept alive by the
  // caller until the server is gone).
  LoopbackServer(X509* cert, EVP_PKEY* key);
  // Stops the server and waits for it.
  ~LoopbackServer();

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers `method` `path` with `status` and the body `json` (served as
  // application/json).
  void answer(const std::string& method, const std::string& path, int status, std::string json);
  // Answers `method` `path` by `handler`.
  void route(const std::string& method, const std::string& path, Handler handler);

  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string base_url() const;
  int port() const { return port_; }

  // Every request received so far, in order.
  std::vector<RecordedRequest> requests() const;

 private:
  void start(bool tls);
  void dispatch(const httplib::Request& req, httplib::Response& res);

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::vector<RecordedRequest> requests_;
};

// Removes the proxy settings of the environment so that the tests' requests
// to 127.0.0.1 go straight to the loopback servers.
void clear_proxy_environment();

}  // namespace wallet_test

#endif  // WALLET_TEST_SUPPORT_LOOPBACK_SERVER_H_
