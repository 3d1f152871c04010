#include "loopback_server.h"

#include <cstdlib>
#include <stdexcept>

namespace wallet_test {

LoopbackServer::LoopbackServer() {
  server_ = std::make_unique<httplib::Server>();
  start(false);
}

LoopbackServer::LoopbackServer(X509* cert, EVP_PKEY* key) {
  server_ = std::make_unique<httplib::SSLServer>(cert, key);
  start(true);
}

LoopbackServer::~LoopbackServer() {
  // stop() must come before join(), because the listen loop does not return until the server is
  // stopped.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::start(bool tls) {
  // Proxy variables are process-wide, so they are cleared again each time a server starts.
  clear_proxy_environment();
  tls_ = tls;
  // is_valid() is false, for example, when the TLS server could not take the certificate or key.
  if (!server_->is_valid()) throw std::runtime_error("loopback server: invalid setup");
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  // With a limit of one, each connection carries one request and is then closed.
  server_->set_keep_alive_max_count(1);
  // Port 0 semantics are left to httplib: any free port is taken, and a value of zero or less
  // means the bind failed.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server: bind failed");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The socket listens already; the loop is up as soon as is_running says so.
  while (!server_->is_running()) std::this_thread::yield();
}

void LoopbackServer::answer(const std::string& method, const std::string& path, int status,
                            std::string json) {
  // `status` and `json` are copied into the handler, so each call to answer() keeps its own reply.
  route(method, path, [status, json](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(json, "application/json");
  });
}

void LoopbackServer::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  // Setting the same method and path again replaces the earlier handler.
  routes_[{method, path}] = std::move(handler);
}

std::string LoopbackServer::base_url() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Returns a copy, so the caller can inspect it without holding the lock while the server keeps
  // recording.
  return requests_;
}

void LoopbackServer::dispatch(const httplib::Request& req, httplib::Response& res) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(
        {req.method, req.path, req.body, req.get_header_value("Content-Type"), req.headers});
    auto it = routes_.find({req.method, req.path});
    if (it != routes_.end()) handler = it->second;
  }
  // The handler was copied under the lock and runs outside it, so a slow handler does not block
  // route() or requests() on the test thread.
  if (handler) {
    handler(req, res);
  } else {
    res.status = 404;
    res.set_content("{\"error\": \"no route\"}", "application/json");
  }
}

void clear_proxy_environment() {
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    unsetenv(name);
  }
}

}  // namespace wallet_test
