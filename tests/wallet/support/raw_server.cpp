#include "raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace wallet_test {
namespace {

// Port 0 lets the kernel choose a free port, and getsockname() reads back the one it chose. On any
// failure the socket is closed before the throw.
int listen_on_loopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("raw server: socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("raw server: bind");
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

RawServer::RawServer(Serve serve) : serve_(std::move(serve)) {
  listen_fd_ = listen_on_loopback(&port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

RawServer::~RawServer() {
  stopping_ = true;
  // Shutting the listening socket down wakes the acceptor. It is closed only after the join, so it
  // is never closed under a running poll.
  shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  close(listen_fd_);
  // The acceptor has stopped by now, so no worker can be added while these are joined.
  std::lock_guard<std::mutex> lock(mu_);
  for (std::thread& t : workers_) t.join();
}

void RawServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms timeout lets the loop see stopping_ promptly even with no new connections.
    if (poll(&p, 1, 20) <= 0) continue;
    // Accepted sockets are non-blocking, so recv() and send() in the helpers return EAGAIN instead
    // of waiting, and poll() does the waiting.
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    // Counted before the worker starts, so connections() includes connections still being served.
    ++connections_;
    std::lock_guard<std::mutex> lock(mu_);
    workers_.emplace_back([this, fd] {
      serve_(fd, *this);
      close(fd);
    });
  }
}

std::string RawServer::read_request(int fd) const {
  std::string data;
  // `want` stays npos until the head is complete, and then holds the total size of the request.
  // Example: with "\r\n\r\n" found at index 100 and "Content-Length: 12", want is 100 + 4 + 12 =
  // 116.
  size_t want = std::string::npos;
  char buf[4096];
  while (!stopping_) {
    if (want != std::string::npos && data.size() >= want) break;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, 20);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // n == 0 means the peer closed, and what has arrived so far is returned.
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
    size_t head_end = data.find("\r\n\r\n");
    if (want == std::string::npos && head_end != std::string::npos) {
      size_t body = 0;
      // The header name is matched only with this exact spelling, and only before the blank line.
      // If no match is found, the body counts as zero bytes.
      size_t at = data.find("Content-Length:");
      if (at != std::string::npos && at < head_end)
        body = std::strtoul(&data[at + 15], nullptr, 10);
      want = head_end + 4 + body;
    }
  }
  return data;
}

bool RawServer::send_all(int fd, std::string_view data) const {
  while (!data.empty()) {
    if (stopping_) return false;
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, 20);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    // MSG_NOSIGNAL makes a closed peer give an error here instead of a SIGPIPE that would end the
    // test process.
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    // send() may take only part of the data, so the loop goes on with the rest.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool RawServer::pause(std::chrono::milliseconds d) const {
  auto until = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    // Sleeping in 5 ms steps lets a stop end the pause within about 5 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping_;
}

int unused_port() {
  int port = 0;
  int fd = listen_on_loopback(&port);
  // Closing releases the port, so connections to it are refused until something else binds it.
  close(fd);
  return port;
}

}  // namespace wallet_test
