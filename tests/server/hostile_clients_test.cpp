// The real ledger_server against hostile clients: bodies far over the bound
// actually streamed at it (declared, chunked, undeclared), slow clients that
// hold connections open a byte at a time, stalled and idle connections, and
// malformed JSON. In every case the server answers or drops the offender
// soon, keeps answering everyone else, never sends an answer that is not
// standard JSON, and its memory (VmHWM) stays bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server_process.h"
#include "server_test_support.h"
#include "service/request_checks.h"

namespace server_test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// One plain TCP connection to 127.0.0.1:`port`, driven byte by byte.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // Sends all of `data`, waiting at most `timeout` for room; false when the
  // peer is gone or stopped reading.
  bool send(std::string_view data, milliseconds timeout = milliseconds(2000)) {
    while (!data.empty()) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1 || (p.revents & POLLOUT) == 0) {
        return false;
      }
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Whether answer bytes (or the end of the connection) are waiting.
  bool readable() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }

  // Reads until the peer closes or `timeout` passes; what arrived.
  std::string read_all(milliseconds timeout) {
    std::string out;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Whether the peer closed (seen by read_all).
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool closed_ = false;
};

// The status code of a raw HTTP answer, 0 when there is none.
int status_of(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.substr(9, 3).c_str());
}

// The body of a raw HTTP answer (after the blank line).
std::string body_of(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    const uint32_t min[] = {0, 0x80, 0x800, 0x10000};
    if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// An answer body every JSON reader takes: valid UTF-8, a JSON object with
// "ok", no NaN or infinity.
void expect_standard_json_object(const std::string& body, const std::string& what) {
  EXPECT_TRUE(valid_utf8(body)) << what;
  chain::JsonReadResult r = chain::read_json(body);
  ASSERT_TRUE(r.ok()) << what << ": " << body;
  EXPECT_TRUE(r.value->is_object()) << what;
  EXPECT_NE(r.value->find("ok"), nullptr) << what;
  EXPECT_FALSE(ledger_server::holds_non_finite(*r.value)) << what << ": " << body;
}

// The peak resident memory of process `pid` in KiB (VmHWM), 0 if unknown.
long peak_rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

class HostileClients : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--data", dir_.sub("data"), "--ticks", "0", "--block-interval",
                                 "0.05", "--sandbox-payments"},
        dir_.sub("server.log"));
    port_ = server_->wait_listening();
    ASSERT_GT(port_, 0) << "ledger_server did not start";
    // Warm up, so the baseline includes the server's ordinary working set.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Client(port_).get("/info").status, 200);
    baseline_kib_ = peak_rss_kib(server_->pid());
  }

  // The server still answers an ordinary request, soon.
  void expect_serving(const std::string& after) {
    const auto start = Clock::now();
    Reply r = Client(port_).get("/info");
    EXPECT_EQ(r.status, 200) << "after " << after;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "after " << after;
  }

  // Peak memory grew by less than `limit_mib` since the warm-up.
  void expect_memory_bounded(long limit_mib) {
    const long peak = peak_rss_kib(server_->pid());
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak - baseline_kib_, limit_mib * 1024)
        << "peak " << peak << " KiB, baseline " << baseline_kib_ << " KiB";
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  int port_ = 0;
  long baseline_kib_ = 0;
};

// Bodies over the 64 KiB bound are refused before they are read whole: a
// sender that goes on streaming is answered or cut off after a bounded
// number of bytes, however much it declares or streams.
TEST_F(HostileClients, OversizedBodiesAreCutOffEarly) {
  struct Case {
    const char* name;
    std::string head;   // the request up to and including the blank line
    std::string chunk;  // then streamed until the server answers or stops reading
  };
  const std::string post = "POST /tx HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  const std::string filler(1 << 16, ' ');
  const std::string chunked_filler = "10000\r\n" + filler + "\r\n";
  const Case cases[] = {
      {"declares 10 GiB and streams it", post + "Content-Length: 10737418240\r\n\r\n", filler},
      {"streams an endless chunked body", post + "Transfer-Encoding: chunked\r\n\r\n",
       chunked_filler},
      {"streams a body it never declared", post + "\r\n", filler},
  };
  constexpr size_t kGiveUpAfter = size_t{512} << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection conn(port_);
    ASSERT_TRUE(conn.connected());
    ASSERT_TRUE(conn.send(c.head));
    size_t sent = 0;
    const auto start = Clock::now();
    while (sent < kGiveUpAfter && !conn.readable() && conn.send(c.chunk)) sent += c.chunk.size();
    const std::string answer = conn.read_all(milliseconds(5000));
    // Refused long before the declared or streamed size: the server read
    // at most the bound plus what the sockets buffer.
    EXPECT_LT(sent, size_t{64} << 20) << "sent " << sent;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
    if (!answer.empty()) {
      EXPECT_TRUE(status_of(answer) == 413 || status_of(answer) == 400) << answer;
      expect_standard_json_object(body_of(answer), c.name);
    }
    expect_serving(c.name);
  }
  expect_memory_bounded(32);
}

// A few dozen clients that send their requests a byte at a time, or open
// a connection and say nothing, do not keep the server from answering
// others promptly.
TEST_F(HostileClients, SlowClientsDoNotStarveOthers) {
  constexpr int kSlowHeaders = 16;
  constexpr int kSlowBodies = 8;
  constexpr int kIdle = 16;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlowHeaders + kSlowBodies + kIdle; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slow.back()->connected());
    // At a steady pace: the server's listen backlog is short, and a burst
    // would only wait for the kernel to retry dropped connection requests.
    std::this_thread::sleep_for(milliseconds(10));
  }
  for (int i = 0; i < kSlowHeaders + kSlowBodies; ++i) {
    const bool body = i >= kSlowHeaders;
    ASSERT_TRUE(slow[i]->send(body
                                  ? "POST /tx HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n{"
                                  : "GET /info HTTP/1.1\r\nHost: x\r\nX-Slow: "));
  }
  std::atomic<bool> stop{false};
  std::thread dripper([&] {
    while (!stop.load()) {
      for (int i = 0; i < kSlowHeaders + kSlowBodies; ++i) slow[i]->send(" ", milliseconds(50));
      std::this_thread::sleep_for(milliseconds(300));
    }
  });

  // Meanwhile, ordinary requests are answered promptly, for several times
  // the server's read time-out would allow a drip to go on.
  milliseconds worst{0};
  int answered = 0;
  const auto until = Clock::now() + std::chrono::seconds(6);
  while (Clock::now() < until) {
    const auto start = Clock::now();
    Reply r = Client(port_).get("/info");
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    worst = std::max(worst, took);
    if (r.status == 200) ++answered;
    std::this_thread::sleep_for(milliseconds(200));
  }
  stop = true;
  dripper.join();
  EXPECT_GE(answered, 10);
  EXPECT_LT(worst, milliseconds(2000)) << "answered " << answered;
  slow.clear();
  expect_serving("the slow clients left");
  expect_memory_bounded(32);
}

// Connections that stall are closed: an idle one after the keep-alive wait,
// one that stops in the middle of its request after the read time-out.
TEST_F(HostileClients, StalledConnectionsAreClosed) {
  RawConnection idle(port_);
  RawConnection half_head(port_);
  RawConnection half_body(port_);
  ASSERT_TRUE(idle.connected() && half_head.connected() && half_body.connected());
  ASSERT_TRUE(half_head.send("GET /info HTTP/1.1\r\nHost: x\r\n"));
  ASSERT_TRUE(half_body.send("POST /tx HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{"));
  const auto start = Clock::now();
  idle.read_all(milliseconds(15000));
  EXPECT_TRUE(idle.closed());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
  half_head.read_all(milliseconds(15000));
  EXPECT_TRUE(half_head.closed());
  half_body.read_all(milliseconds(15000));
  EXPECT_TRUE(half_body.closed());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
}

// Malformed JSON in every endpoint's body: refused with a JSON answer, never
// an internal error, never an answer that is not standard JSON.
TEST_F(HostileClients, MalformedJsonIsRefusedCleanly) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const std::string just_too_deep = "{\"a\":" + std::string(32, '[') + std::string(32, ']') + "}";
  std::string wide = "{\"a\":[";
  while (wide.size() < 60000) wide += "0,";
  wide += "0]}";
  const std::string bodies[] = {
      deep,
      just_too_deep,
      wide,
      "{\"address\": \"\xC3\x28\", \"amount\": 1.0}",  // invalid UTF-8
      "{\"\xFF\xFE\": 1}",                             // invalid UTF-8 in a key
      "{\"session_id\": \"\xC0\xAF\"}",                // overlong form
      "{\"session_id\": \"\xED\xA0\x80\"}",            // an encoded surrogate
      "{\"session_id\": \"\\ud800\"}",                 // an escaped lone surrogate
      "{\"amount\": NaN, \"address\": \"" + std::string(64, 'a') + "\"}",
      "{\"amount\": Infinity, \"address\": \"" + std::string(64, 'a') + "\"}",
      "{\"amount\": -Infinity}",
      "{\"amount\": 1e999, \"address\": \"" + std::string(64, 'a') + "\"}",
      "{\"amount\": 123456789012345678901234567890}",
      "{\"amount\": 1e-400, \"address\": \"" + std::string(64, 'a') + "\"}",
      "{\"nonce\": NaN, \"amount\": NaN, \"timestamp\": NaN, \"memo\": [NaN]}",
      "{\"tx\": {\"amount\": NaN}, \"method\": NaN}",
      "{\"session_id\": NaN}",
      std::string("{\"a\": \"\0\"}", 10),
      "\xEF\xBB\xBF{}",  // a byte order mark
      "{\"a\": 1} trailing",
      "{\"a\": \"unterminated",
      "{\"a\" 1}",
      "",
  };
  const char* paths[] = {"/tx", "/api/withdraw", "/api/deposit/start", "/api/deposit/status",
                         "/api/deposit/cancel"};
  for (const char* path : paths) {
    for (size_t i = 0; i < std::size(bodies); ++i) {
      const std::string what = std::string(path) + " body " + std::to_string(i);
      Reply r = Client(port_).post_raw(path, bodies[i]);
      EXPECT_TRUE(r.status == 400 || r.status == 404) << what << ": " << r.status << " " << r.raw;
      EXPECT_EQ(r.get("ok"), Json(false)) << what;
      expect_standard_json_object(r.raw, what);
    }
  }
  expect_serving("malformed JSON");
  expect_memory_bounded(32);
}

// Texts that look like SQL are only data: the store takes every value
// through bound parameters of prepared statements.
TEST_F(HostileClients, SqlTextInValuesIsOnlyData) {
  Client c(port_);
  Reply start = c.post(
      "/api/deposit/start",
      Json(JsonObject{
          {"address", Json(std::string(64, 'a'))}, {"amount", Json(3.0)}, {"method", Json("")}}));
  ASSERT_EQ(start.status, 200) << start.raw;
  const Json session = start.get("session_id");
  for (const char* text : {"' OR '1'='1", "x'); DROP TABLE sessions; --", "%", "_"}) {
    for (const char* path : {"/api/deposit/status", "/api/deposit/cancel"}) {
      Reply r = c.post(path, Json(JsonObject{{"session_id", Json(text)}}));
      EXPECT_EQ(r.status, 404) << path << " " << text << ": " << r.raw;
    }
  }
  Reply status = c.post("/api/deposit/status", Json(JsonObject{{"session_id", session}}));
  EXPECT_EQ(status.status, 200) << status.raw;
  EXPECT_EQ(status.get("status"), Json("pending"));
}

}  // namespace
}  // namespace server_test
