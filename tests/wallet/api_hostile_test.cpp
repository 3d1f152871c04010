// The wallet's bridge against a hostile ledger server, beyond the single
// exchanges of api_client_test: a body of gigabytes is cut at the answer
// bound with bounded memory, and a server that drips its answer just
// inside the time-out holds only its own call while the others go on.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "api.h"
#include "api_test_util.h"
#include "chain/json_writer.h"
#include "dispatch.h"
#include "http_exchange.h"
#include "raw_server.h"

namespace wallet {
namespace {

using std::chrono::milliseconds;
using wallet_test::RawServer;
using Clock = std::chrono::steady_clock;

// The peak resident memory of this process so far, in KiB.
long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string answer_text(const BridgeResult& r) {
  return r.ok ? chain::write_json(r.answer) : "failed: " + r.error;
}

// The request line's path, e.g. "/api/state/ab12...".
std::string path_of(const std::string& request) {
  const size_t sp = request.find(' ');
  if (sp == std::string::npos) return "";
  const size_t end = request.find(' ', sp + 1);
  return request.substr(sp + 1, end == std::string::npos ? std::string::npos : end - sp - 1);
}

// Each of these streams up to 4 GiB until the client stops reading. The
// wallet gives up at the answer bound, so it reads about 16 MiB and holds
// no more than a few copies of that.
TEST(HostileServer, GigabyteBodiesAreCutAtTheBoundWithBoundedMemory) {
  struct Case {
    const char* name;
    const char* head;
    bool chunked;
  };
  const Case cases[] = {
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true},
      {"until the connection closes", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<size_t> sent{0};
    RawServer raw([&](int fd, const RawServer& s) {
      s.read_request(fd);
      if (!s.send_all(fd, c.head)) return;
      const std::string piece(1 << 16, '1');
      const std::string chunk = c.chunked ? "10000\r\n" + piece + "\r\n" : piece;
      const size_t four_gib = size_t{4} << 30;
      for (size_t n = 0; n < four_gib && s.send_all(fd, chunk); n += piece.size()) {
        sent += piece.size();
      }
    });
    Api api(wallet_test::test_wallet(), chain::Json(raw.base_url()), wallet_test::fast_settings());
    const long before = peak_rss_kib();
    const auto start = Clock::now();
    BridgeResult r = dispatch(api, "state", "[]");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(chain::write_json(r.answer), R"({"ok":false,"offline":true})");
    // The server got rid of little more than the bound before the wallet
    // stopped reading (sockets buffer a few MiB on loopback).
    EXPECT_LT(sent.load(), kMaxAnswerBytes + (size_t{32} << 20));
    const long grew_kib = peak_rss_kib() - before;
    EXPECT_LT(grew_kib, static_cast<long>(4 * kMaxAnswerBytes / 1024));
    RecordProperty(std::string(c.chunked ? "chunked" : "close") + "_sent_bytes",
                   std::to_string(sent.load()));
    RecordProperty(std::string(c.chunked ? "chunked" : "close") + "_peak_rss_growth_kib",
                   std::to_string(grew_kib));
  }
}

// A server that sends one byte every 0.7 time-outs never lets a wait for
// data run out (the time-out bounds each wait, not the exchange, as for
// the product's 14-second drip under its 15-second time-out). That call
// waits as long as the drip goes on; the other calls on the same bridge
// object are answered meanwhile, and once the drip pauses for longer than
// the time-out the waiting call ends with its unreachable answer.
TEST(HostileServer, ADripInsideTheTimeOutHoldsOnlyItsOwnCall) {
  const ClientSettings settings = wallet_test::fast_settings();  // 400 ms
  const milliseconds gap = settings.get_timeout * 7 / 10;
  std::atomic<bool> dripping{true};
  std::atomic<int> drops{0};
  RawServer raw([&](int fd, const RawServer& s) {
    const std::string path = path_of(s.read_request(fd));
    if (path.rfind("/api/state/", 0) != 0) {
      s.send_all(fd,
                 "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\n{\"ok\":true}");
      return;
    }
    if (!s.send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n[")) return;
    while (dripping.load() && s.pause(gap) && s.send_all(fd, " ")) ++drops;
    while (s.pause(milliseconds(50))) {
    }
  });
  const Api api(wallet_test::test_wallet(), chain::Json(raw.base_url()), settings);

  auto state = std::async(std::launch::async, [&] { return dispatch(api, "state", "[]"); });
  const auto start = Clock::now();
  while (Clock::now() - start < settings.get_timeout * 5) {
    BridgeResult h = dispatch(api, "health", "[]");
    EXPECT_EQ(answer_text(h), R"({"ok":true})");
    EXPECT_EQ(answer_text(dispatch(api, "qr", "[]")).rfind(R"({"ok":true,)", 0), 0u);
    std::this_thread::sleep_for(milliseconds(100));
  }
  // Still waiting, five time-outs after it began, and fed all along.
  EXPECT_EQ(state.wait_for(milliseconds(0)), std::future_status::timeout);
  EXPECT_GE(drops.load(), 5);

  dripping = false;
  ASSERT_EQ(state.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer_text(state.get()), R"({"ok":false,"offline":true})");
}

// The product's own time-outs: a 14-second silence in the middle of an
// answer is within the 15-second time-out of a GET, so the answer arrives.
TEST(HostileServer, FourteenSecondsOfSilenceFitTheRealTimeOut) {
  RawServer raw([](int fd, const RawServer& s) {
    s.read_request(fd);
    if (!s.send_all(fd,
                    "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\n{\"ok\"")) {
      return;
    }
    if (s.pause(milliseconds(14000))) s.send_all(fd, ":true}");
  });
  const Api api(wallet_test::test_wallet(), chain::Json(raw.base_url()));
  const auto start = Clock::now();
  EXPECT_EQ(answer_text(dispatch(api, "health", "[]")), R"({"ok":true})");
  EXPECT_GE(Clock::now() - start, milliseconds(14000));
}

}  // namespace
}  // namespace wallet
