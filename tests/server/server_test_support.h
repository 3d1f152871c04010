// Shared fixtures of the ledger server tests: temporary data folders, an
// in-process server on 127.0.0.1 with a free port, signed transactions and
// JSON requests through a real HTTP client.
#ifndef TESTS_SERVER_SERVER_TEST_SUPPORT_H_
#define TESTS_SERVER_SERVER_TEST_SUPPORT_H_

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "chain/transaction.h"
#include "chain/wallet.h"
#include "service/ledger_host.h"
#include "service/service_app.h"

namespace server_test {

using chain::Json;
using chain::JsonArray;
using chain::JsonObject;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ledger_server_test_XXXXXX");
    char* made = mkdtemp(tmpl.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string sub(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole content of the file at `path` (empty when it cannot be read).
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An HTTP answer: status and parsed body (null when the body is not JSON).
struct Reply {
  int status = 0;
  Json body;
  std::string raw;

  // Member `key` of the body; null when absent.
  Json get(const char* key) const {
    const Json* v = body.find(key);
    return v != nullptr ? *v : Json();
  }
  std::string error() const {
    Json e = get("error");
    return e.is_string() ? std::string(e.as_string()) : std::string("<no error text>");
  }
};

inline Reply to_reply(const httplib::Result& r) {
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.raw = r->body;
  chain::JsonReadResult parsed = chain::read_json(r->body);
  if (parsed.ok()) out.body = *parsed.value;
  return out;
}

// A client of the server at 127.0.0.1:`port`, one connection per request.
class Client {
 public:
  explicit Client(int port) : cli_("127.0.0.1", port) {
    cli_.set_connection_timeout(5, 0);
    cli_.set_read_timeout(15, 0);
    cli_.set_keep_alive(false);
  }
  Reply get(const std::string& path) { return to_reply(cli_.Get(path)); }
  Reply post(const std::string& path, const Json& body) {
    return post_raw(path, chain::write_json(body));
  }
  Reply post_raw(const std::string& path, const std::string& body) {
    return to_reply(cli_.Post(path, body, "application/json"));
  }
  httplib::Client& raw() { return cli_; }

 private:
  httplib::Client cli_;
};

// Sends `request` as it stands over one connection to 127.0.0.1:`port` and
// parses what comes back before the server closes it (status 0 when
// nothing readable arrived within five seconds).
inline Reply raw_exchange(int port, const std::string& request) {
  Reply out;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(request.size())) {
    if (fd >= 0) ::close(fd);
    return out;
  }
  std::string answer;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) break;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return out;
  out.status = std::atoi(answer.substr(9, 3).c_str());
  size_t end = answer.find("\r\n\r\n");
  out.raw = end == std::string::npos ? std::string() : answer.substr(end + 4);
  chain::JsonReadResult parsed = chain::read_json(out.raw);
  if (parsed.ok()) out.body = *parsed.value;
  return out;
}

// A signed transaction dictionary from `w`.
inline Json signed_tx(const chain::Wallet& w, const Json& recipient, const Json& amount,
                      const Json& nonce, const char* kind = "transfer", Json memo = Json("")) {
  chain::Transaction t(Json(w.address()), recipient, amount, nonce, Json(1700000000.25), Json(kind),
                       std::move(memo));
  t.sign_with(w);
  return t.to_dict();
}

// A burn dictionary from `w`.
inline Json signed_burn(const chain::Wallet& w, const Json& amount, const Json& nonce) {
  return signed_tx(w, Json("BURN"), amount, nonce, "burn");
}

// The ServiceApp of one LedgerHost on 127.0.0.1, any free port, served by a
// background thread. Blocks are produced only when produce() is called, so
// tests decide when they are sealed.
class InProcessServer {
 public:
  // Opens `data_dir` (fails the test on error).
  explicit InProcessServer(const std::string& data_dir, bool sandbox = true, int64_t ticks = 3) {
    ledger_server::Status s = ledger_server::LedgerHost::open(data_dir, ticks, &host_);
    if (!s.ok()) throw std::runtime_error("cannot open data folder: " + s.message());
    ledger_server::ServiceConfig config;
    config.sandbox_payments = sandbox;
    config.latest_app_version = "1.2.0";
    config.download_url = "https://example.invalid/download";
    app_ = std::make_unique<ledger_server::ServiceApp>(*host_, config);
    app_->install(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
    app_->set_listen_authority("127.0.0.1:" + std::to_string(port_));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The constructor waited until the server was listening, so stop() ends
  // the serving thread.
  ~InProcessServer() {
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  Client client() const { return Client(port_); }
  ledger_server::LedgerHost& host() { return *host_; }

  // Seals the mempool; returns the number of transactions sealed.
  size_t produce() {
    ledger_server::Production p = host_->produce_block();
    EXPECT_TRUE(p.status.ok()) << p.status.message();
    return p.sealed ? p.count : 0;
  }

 private:
  std::unique_ptr<ledger_server::LedgerHost> host_;
  std::unique_ptr<ledger_server::ServiceApp> app_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace server_test

#endif  // TESTS_SERVER_SERVER_TEST_SUPPORT_H_
