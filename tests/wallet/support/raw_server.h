// RawServer: a plain-socket server on 127.0.0.1 whose connections are
// served by a test-supplied function, for answers that no well-behaved
// HTTP server gives: silence, slow drips, endless bodies, broken framing.
#ifndef WALLET_TEST_SUPPORT_RAW_SERVER_H_
#define WALLET_TEST_SUPPORT_RAW_SERVER_H_

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wallet_test {

class RawServer {
 public:
  // Serves each connection on its own thread by `serve(fd, server)`. The
  // function should return soon after stopping() turns true; the socket is
  // closed after it returns.
  using Serve = std::function<void(int fd, const RawServer& server)>;

  explicit RawServer(Serve serve);
  // Stops accepting, tells the connection threads to stop and joins them.
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  bool stopping() const { return stopping_.load(); }
  int connections() const { return connections_.load(); }

  // Reads one request: the head up to the blank line and then as many body
  // bytes as Content-Length says. Returns the whole request, or what arrived
  // before the peer closed or the server began stopping.
  std::string read_request(int fd) const;
  // Writes all of `data`; false when the peer has gone or the server stops.
  bool send_all(int fd, std::string_view data) const;
  // Sleeps for `d` or until the server begins stopping; false when stopping.
  bool pause(std::chrono::milliseconds d) const;

 private:
  void accept_loop();

  Serve serve_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
};

// A port on 127.0.0.1 on which nothing listens (bound once, then released).
int unused_port();

}  // namespace wallet_test

#endif  // WALLET_TEST_SUPPORT_RAW_SERVER_H_
