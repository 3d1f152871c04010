// ServiceApp; see service_app.h.
#include "service/service_app.h"

#include <sys/socket.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "service/bounded_task_queue.h"
#include "service/http_json.h"
#include "service/sandbox_provider.h"

namespace ledger_server {

namespace {

// Worker threads serving connections, and connections that may wait for
// one. httplib gives each connection a thread for its whole life, so the
// pool is sized for a few dozen slow or idle clients at once; the read
// time-out then frees the threads of clients that stall.
constexpr size_t kWorkerThreads = 64;
constexpr size_t kMaxQueuedConnections = 256;

bool is_host_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '-';
}

bool is_ipv6_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

}  // namespace

bool is_wellformed_host_header(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  size_t i = 0;
  if (host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos || close == 1) return false;
    for (size_t k = 1; k < close; ++k) {
      if (!is_ipv6_char(host[k])) return false;
    }
    i = close + 1;
  } else {
    while (i < host.size() && is_host_char(host[i])) ++i;
    if (i == 0) return false;
  }
  if (i == host.size()) return true;
  if (host[i] != ':') return false;
  size_t digits = host.size() - i - 1;
  if (digits == 0 || digits > 5) return false;
  for (size_t k = i + 1; k < host.size(); ++k) {
    if (host[k] < '0' || host[k] > '9') return false;
  }
  return true;
}

ServiceApp::ServiceApp(LedgerHost& host, ServiceConfig config)
    : host_(host),
      config_(std::move(config)),
      provider_(config_.sandbox_payments ? std::make_unique<SandboxProvider>() : nullptr),
      desk_(host_, provider_.get()) {}

std::string ServiceApp::base_url(const httplib::Request& req) const {
  std::string scheme = config_.tls ? "https://" : "http://";
  std::string host = req.get_header_value("Host");
  if (is_wellformed_host_header(host)) return scheme + host;
  return scheme + config_.listen_authority;
}

void ServiceApp::install(httplib::Server& server) {
  // SO_REUSEADDR only, in place of httplib's default SO_REUSEPORT: a restart
  // may bind again while old connections linger in TIME_WAIT, but a second
  // server on a port already served fails to bind instead of silently
  // sharing the connections with the first.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  // One request per connection: the wallet never reuses one, and a
  // connection that ends with its answer leaves no unread body behind to be
  // taken for a next request, and no idle connection holding a thread.
  server.set_keep_alive_max_count(1);
  server.new_task_queue = [] {
    return new BoundedTaskQueue(kWorkerThreads, kMaxQueuedConnections);
  };

  // Bodies are judged by their headers before httplib reads them: it would
  // otherwise read and discard a body of any declared size, and gather a
  // chunked body without bound.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    Answer refusal;
    if (check_body_framing(req, &refusal)) return httplib::Server::HandlerResponse::Unhandled;
    write_answer(res, refusal);
    return httplib::Server::HandlerResponse::Handled;
  });
  add_ledger_routes(server, *this);
  add_deposit_routes(server, *this);
  if (provider_) provider_->register_routes(server, desk_);

  // httplib's own refusals (no route, body too large, unreadable request)
  // come without a body; give them a JSON one. Answers of the endpoints
  // already have theirs and pass unchanged.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                   httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Answer a;
    switch (res.status) {
      case 404:
        a = Answer::failure("not found", 404);
        break;
      case 413:
        a = Answer::failure("request body larger than " + std::to_string(kMaxBodyBytes) + " bytes");
        break;
      case 400:
        a = Answer::failure("malformed HTTP request");
        break;
      default:
        a = Answer::failure("HTTP error " + std::to_string(res.status), res.status);
        break;
    }
    write_answer(res, a);
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown exception";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "ledger_server: a request failed: %s\n", what.c_str());
        write_answer(res, Answer::failure("internal error", 500));
      });
}

}  // namespace ledger_server
