// The server client: request URLs, exchanges with a real loopback server,
// transport failures and hostile answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api_test_util.h"
#include "chain/json.h"
#include "chain/json_writer.h"
#include "http_exchange.h"
#include "loopback_server.h"
#include "raw_server.h"
#include "server_client.h"
#include "test_ca.h"

namespace wallet {
namespace {

using chain::Json;
using chain::JsonArray;
using chain::JsonObject;
using std::chrono::milliseconds;
using wallet_test::LoopbackServer;
using wallet_test::parse;
using wallet_test::RawServer;
using Clock = std::chrono::steady_clock;

// The server address is wrapped in Json because ServerClient takes the raw argument value. The
// default settings are the short test time-outs that the timing tests below rely on.
ServerClient client_for(const std::string& base, ClientSettings s = wallet_test::fast_settings()) {
  return ServerClient(Json(base), std::move(s));
}

// The answer ends with Connection: close and carries a Content-Length computed from the body. Each
// extra header must end in CRLF because it goes just before the blank line.
std::string http_answer(const std::string& status_line, const std::string& body,
                        const std::string& extra_headers = "") {
  return "HTTP/1.1 " + status_line +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

// Serves every connection with one fixed byte string after reading the
// request.
RawServer::Serve reply_with(std::string bytes) {
  // The bytes are captured by value, so the handler stays valid for every connection after
  // reply_with has returned.
  return [bytes](int fd, const RawServer& s) {
    s.read_request(fd);
    s.send_all(fd, bytes);
  };
}

// All trailing slashes are dropped before the path is appended. A query string gets no special
// handling, so "/?x=1" becomes "/?x=1/tx". A server value that is not a string gives no URL, while
// an empty string gives just the path.
TEST(Url, StripsEveryTrailingSlashAndKeepsPrefixes) {
  struct Case {
    Json server;
    std::optional<std::string> url;
  } cases[] = {
      {Json("https://ledger.example"), "https://ledger.example/tx"},
      {Json("https://ledger.example/"), "https://ledger.example/tx"},
      {Json("https://ledger.example//"), "https://ledger.example/tx"},
      {Json("https://ledger.example/base/"), "https://ledger.example/base/tx"},
      {Json("https://ledger.example/a/b"), "https://ledger.example/a/b/tx"},
      {Json("https://ledger.example/?x=1"), "https://ledger.example/?x=1/tx"},
      {Json(""), "/tx"},
      {Json("///"), "/tx"},
      {Json(), std::nullopt},
      {Json(5), std::nullopt},
      {Json(JsonObject{{"url", "https://ledger.example"}}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerClient(c.server, {})._url("/tx"), c.url) << chain::write_json(c.server);
  }
}

// ok() reports that the transport worked and valid JSON came back, not that the status was a
// success. Every status and every top-level JSON kind, including scalars and null, must be
// returned unchanged along with the status.
TEST(Exchange, GetGivesBackAnyJsonAnswerWhateverTheStatus) {
  LoopbackServer server;
  const char* bodies[] = {"{\"ok\": true, \"n\": 5, \"f\": 5.0}",
                          "[1, 2.5, \"x\"]",
                          "7",
                          "7.0",
                          "\"text\"",
                          "null",
                          "false"};
  for (int status : {200, 201, 400, 404, 500, 503}) {
    for (const char* body : bodies) {
      server.answer("GET", "/api/stripe/health", status, body);
      Reply r = client_for(server.base_url())._get("/api/stripe/health");
      ASSERT_TRUE(r.ok()) << status << " " << body << ": " << r.failure;
      EXPECT_TRUE(chain::identical(*r.answer, parse(body))) << status << " " << body;
      EXPECT_EQ(r.status, status);
    }
  }
  auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/stripe/health");
  EXPECT_EQ(requests[0].body, "");
}

TEST(Exchange, BaseUrlPrefixAndTrailingSlashesReachTheRightPath) {
  LoopbackServer server;
  server.answer("GET", "/prefix/info", 200, "{}");
  // "/prefix//" loses both trailing slashes, so the request path is "/prefix/info" and not
  // "/prefix///info".
  Reply r = client_for(server.base_url() + "/prefix//")._get("/info");
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(server.requests().at(0).path, "/prefix/info");
}

TEST(Exchange, PostSendsStandardJsonWithNumberKindsKept) {
  LoopbackServer server;
  server.answer("POST", "/api/deposit/start", 200, "{\"ok\": true}");
  // Integer and double kinds must survive on the wire: 5.0 stays "5.0", and 7 stays an integer.
  // The comma after "7" rules out "7.0" or any longer number.
  Json body(JsonObject{{"amount", 5.0},
                       {"small", 0.1},
                       {"nonce", 7},
                       {"big", 1e300},
                       {"neg", -0.0},
                       {"text", "caf\xC3\xA9 \"q\""},
                       {"list", JsonArray{Json(1), Json(1.0), Json()}}});
  Reply r = client_for(server.base_url())._post("/api/deposit/start", body);
  ASSERT_TRUE(r.ok()) << r.failure;
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].content_type, "application/json");
  const std::string& wire = requests[0].body;
  EXPECT_NE(wire.find("\"amount\":5.0"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\"small\":0.1"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\"nonce\":7,"), std::string::npos) << wire;
  EXPECT_TRUE(chain::identical(parse(wire), body)) << wire;
}

// Infinity and NaN have no standard JSON form, so the post fails before any connection is made,
// and the server records no request.
TEST(Exchange, BodiesThatStandardJsonCannotExpressAreNeverSent) {
  LoopbackServer server;
  for (double bad :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    Json body(JsonObject{{"tx", JsonObject{{"amount", bad}}}});
    Reply r = client_for(server.base_url())._post("/tx", body);
    EXPECT_FALSE(r.ok());
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(Exchange, EachRequestStandsAlone) {
  LoopbackServer server;
  server.route("GET", "/info", [](const httplib::Request&, httplib::Response& res) {
    // The server sets a cookie. Neither request may send it back, which shows that no cookie state
    // is kept between calls.
    res.set_header("Set-Cookie", "session=abc; Path=/");
    res.set_content("{}", "application/json");
  });
  ServerClient c = client_for(server.base_url());
  ASSERT_TRUE(c._get("/info").ok());
  ASSERT_TRUE(c._get("/info").ok());
  for (const auto& req : server.requests()) {
    EXPECT_EQ(req.headers.count("Cookie"), 0u);
  }

  // A server that offers to keep the connection open still sees a new
  // connection for every request.
  RawServer raw([](int fd, const RawServer& s) {
    s.read_request(fd);
    std::string body = "{}";
    s.send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nKeep-Alive: timeout=60\r\n\r\n" + body);
    s.read_request(fd);  // wait until the client closes (or asks again)
  });
  ServerClient rc = client_for(raw.base_url());
  ASSERT_TRUE(rc._get("/info").ok());
  ASSERT_TRUE(rc._get("/info").ok());
  EXPECT_EQ(raw.connections(), 2);
}

TEST(Exchange, ConcurrentCallsProceedIndependently) {
  LoopbackServer server;
  server.answer("GET", "/info", 200, "{\"v\": 1}");
  // Default settings with the long time-outs are used here. One shared client serves four threads
  // of five calls each, so all 20 calls must succeed.
  ServerClient c = client_for(server.base_url(), ClientSettings{});
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 5; ++j) ok += c._get("/info").ok() ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 20);
}

// Each base is unusable for its own reason: blank, missing or wrong scheme, no host, a space in
// the path, or a port where nothing listens.
TEST(TransportFailure, NoUsableUrl) {
  int port = wallet_test::unused_port();
  const std::string bases[] = {
      "",
      "   ",
      "127.0.0.1:" + std::to_string(port),  // no scheme: nothing is guessed
      "ftp://127.0.0.1:" + std::to_string(port),
      "file:///etc",
      "http://",
      "http://127.0.0.1:" + std::to_string(port) + "/a b",
      "http://127.0.0.1:" + std::to_string(port),  // nothing listens there
  };
  for (const std::string& base : bases) {
    ServerClient c = client_for(base);
    EXPECT_FALSE(c._get("/info").ok()) << base;
    EXPECT_FALSE(c._post("/tx", Json(JsonObject{})).ok()) << base;
  }
  // Server values that are not strings fail the call instead of throwing.
  EXPECT_FALSE(ServerClient(Json(), {})._get("/info").ok());
  EXPECT_FALSE(ServerClient(Json(42), {})._post("/tx", Json(JsonObject{})).ok());
}

// Misbehaving servers: each answer must end as a transport failure, soon.
struct HostileCase {
  const char* name;
  RawServer::Serve serve;
};

// nested(2) gives "[[]]", that is, the given depth of empty arrays nested inside one another.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each handler breaks the exchange in one way: silence, closing early, non-HTTP bytes, an empty or
// non-JSON body, trailing junk, bad UTF-8, nesting too deep, or a redirect loop. Others send a
// cut-short or oversized body, an endless body or endless headers, or a stalled drip. The send_all
// loops keep going until a send fails, so they stop when the client gives up and closes.
std::vector<HostileCase> hostile_cases() {
  return {
      {"silent after the request",
       [](int fd, const RawServer& s) {
         s.read_request(fd);
         while (s.pause(milliseconds(50))) {
         }
       }},
      {"closes without answering", [](int fd, const RawServer& s) { s.read_request(fd); }},
      {"not HTTP", reply_with("hello there\r\n\r\n{}")},
      {"empty body", reply_with(http_answer("200 OK", ""))},
      {"empty body, no content",
       reply_with("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n")},
      {"not JSON", reply_with(http_answer("502 Bad Gateway", "<html>bad gateway</html>"))},
      {"JSON followed by junk", reply_with(http_answer("200 OK", "{} {}"))},
      {"invalid UTF-8 in a text", reply_with(http_answer("200 OK", "{\"a\": \"\xC3\x28\"}"))},
      {"invalid UTF-8 lone byte", reply_with(http_answer("200 OK", "\"\xFF\""))},
      {"nested past the reader's bound",
       reply_with(http_answer("200 OK", nested(chain::kJsonMaxDepth + 1)))},
      {"nested very deep", reply_with(http_answer("200 OK", nested(200000)))},
      {"redirect to itself",
       reply_with("HTTP/1.1 302 Found\r\nLocation: /info\r\nContent-Length: 0\r\n"
                  "Connection: close\r\n\r\n")},
      {"body cut short",
       [](int fd, const RawServer& s) {
         s.read_request(fd);
         s.send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\": 1");
       }},
      {"declares a body beyond the bound",
       [](int fd, const RawServer& s) {
         s.read_request(fd);
         s.send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n[");
         while (s.pause(milliseconds(50))) {
         }
       }},
      {"endless body without length",
       [](int fd, const RawServer& s) {
         s.read_request(fd);
         if (!s.send_all(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[")) return;
         const std::string chunk(1 << 16, ' ');
         while (s.send_all(fd, chunk)) {
         }
       }},
      {"endless chunked body",
       [](int fd, const RawServer& s) {
         s.read_request(fd);
         if (!s.send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
         const std::string chunk = "10000\r\n" + std::string(1 << 16, '1') + "\r\n";
         while (s.send_all(fd, chunk)) {
         }
       }},
      {"endless headers",
       [](int fd, const RawServer& s) {
         s.read_request(fd);
         if (!s.send_all(fd, "HTTP/1.1 200 OK\r\n")) return;
         for (int i = 0; s.send_all(
                  fd, "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n");
              ++i) {
         }
       }},
      {"slow drip that stops",
       [](int fd, const RawServer& s) {
         s.read_request(fd);
         s.send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"a\":");
         while (s.pause(milliseconds(50))) {
         }
       }},
  };
}

// Both a GET and a POST go to each hostile server. Exactly two connections must be seen, which
// shows that nothing is retried and no redirect is followed.
TEST(TransportFailure, HostileAnswersNeverCrashAndFailSoon) {
  for (const HostileCase& c : hostile_cases()) {
    RawServer raw(c.serve);
    ServerClient client = client_for(raw.base_url());
    auto start = Clock::now();
    Reply get = client._get("/info");
    Reply post = client._post("/tx", Json(JsonObject{{"amount", 1.0}}));
    auto took = Clock::now() - start;
    EXPECT_FALSE(get.ok()) << c.name;
    EXPECT_FALSE(post.ok()) << c.name;
    EXPECT_FALSE(get.failure.empty()) << c.name;
    // Two exchanges, each bounded by the short time-out (with a wide margin
    // for a loaded machine).
    EXPECT_LT(took, std::chrono::seconds(5)) << c.name;
    EXPECT_EQ(raw.connections(), 2) << c.name << ": nothing is retried or followed";
  }
}

TEST(TransportFailure, TheAnswerBoundIsExact) {
  // A JSON text of exactly the bound is read; one byte more is refused.
  for (size_t extra : {0, 1}) {
    // With the two quotes, the text is exactly kMaxAnswerBytes long when extra is 0 and one byte
    // longer when extra is 1. There is no Content-Length, so the body ends only when the
    // connection closes.
    std::string body = "\"" + std::string(kMaxAnswerBytes - 2 + extra, 'a') + "\"";
    RawServer raw([body](int fd, const RawServer& s) {
      s.read_request(fd);
      s.send_all(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
    });
    Reply r = client_for(raw.base_url(), ClientSettings{})._get("/info");
    EXPECT_EQ(r.ok(), extra == 0) << r.failure;
    if (r.ok()) {
      EXPECT_EQ(r.answer->as_string().size(), kMaxAnswerBytes - 2);
    }
  }
}

TEST(TransportFailure, NestingUpToTheReadersBoundIsAnAnswer) {
  // A depth of exactly kJsonMaxDepth must be read, while the hostile case one level deeper must
  // fail.
  RawServer raw(reply_with(http_answer("200 OK", nested(chain::kJsonMaxDepth))));
  EXPECT_TRUE(client_for(raw.base_url())._get("/info").ok());
}

TEST(TransportFailure, ARedirectIsAnAnswerLikeAnyOtherAndNotFollowed) {
  // The Location points at port 1. The call still succeeds with status 301 and the JSON body,
  // which shows that the client does not follow the redirect.
  RawServer raw(reply_with(http_answer("301 Moved Permanently", "{\"moved\": true}",
                                       "Location: http://127.0.0.1:1/elsewhere\r\n")));
  Reply r = client_for(raw.base_url())._get("/info");
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.status, 301);
  EXPECT_TRUE(chain::identical(*r.answer, parse("{\"moved\": true}")));
}

// The time-out bounds each wait for data, not the whole exchange: an answer
// that arrives in pieces with short gaps completes even when the whole
// takes longer than the time-out.
TEST(TimeOut, BoundsEachWaitNotTheWholeExchange) {
  // The 22-byte body arrives one byte every 80 ms, about 1.76 s in all. Each gap stays under the
  // time-out, so the call must succeed and take longer than 800 ms.
  RawServer raw([](int fd, const RawServer& s) {
    s.read_request(fd);
    std::string body = "[1,2,3,4,5,6,7,8,9,10]";
    s.send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n");
    for (char ch : body) {
      if (!s.pause(milliseconds(80)) || !s.send_all(fd, std::string(1, ch))) return;
    }
  });
  auto start = Clock::now();
  Reply r = client_for(raw.base_url())._get("/info");  // time-out 400 ms
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_GT(Clock::now() - start, milliseconds(800));
}

TEST(TimeOut, GetAndPostUseTheirOwnTimeOuts) {
  // Silent for a second: past the short time-out, well inside the long one.
  RawServer raw([](int fd, const RawServer& s) {
    s.read_request(fd);
    if (!s.pause(milliseconds(1000))) return;
    s.send_all(fd, http_answer("200 OK", "{}"));
  });
  ClientSettings slow_get = wallet_test::fast_settings();
  slow_get.get_timeout = std::chrono::seconds(10);
  ServerClient c = client_for(raw.base_url(), slow_get);
  EXPECT_TRUE(c._get("/info").ok());                      // waits 1 s
  EXPECT_FALSE(c._post("/tx", Json(JsonObject{})).ok());  // gives up at 0.4 s

  ClientSettings slow_post = wallet_test::fast_settings();
  slow_post.post_timeout = std::chrono::seconds(10);
  ServerClient d = client_for(raw.base_url(), slow_post);
  EXPECT_FALSE(d._get("/info").ok());
  EXPECT_TRUE(d._post("/tx", Json(JsonObject{})).ok());
}

class Https : public ::testing::Test {
 protected:
  // The test authority's certificate is written to a temporary file before each test, so that
  // fast_settings(ca_file_) can trust it.
  void SetUp() override {
    ca_file_ = dir_.path() + "/ca.pem";
    ca_.write_pem(ca_file_);
  }
  wallet_test::TempDir dir_;
  wallet_test::TestCa ca_{"Vorinth Test CA"};
  std::string ca_file_;
};

TEST_F(Https, TrustedCertificateGivesTheAnswer) {
  wallet_test::CertAndKey leaf = ca_.issue({"localhost"}, {"127.0.0.1"});
  LoopbackServer server(leaf.cert.get(), leaf.key.get());
  server.answer("POST", "/tx", 400, "{\"ok\": false, \"error\": \"bad nonce\"}");
  Reply r = client_for(server.base_url(), wallet_test::fast_settings(ca_file_))
                ._post("/tx", Json(JsonObject{{"amount", 2.0}}));
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.status, 400);
  EXPECT_TRUE(chain::identical(*r.answer, parse("{\"ok\": false, \"error\": \"bad nonce\"}")));
  // The exact body shows the compact form sent on the wire: no spaces, and 2.0 kept as a double.
  EXPECT_EQ(server.requests().at(0).body, "{\"amount\":2.0}");
}

TEST_F(Https, UntrustedOrMismatchedCertificatesAreRefused) {
  wallet_test::TestCa stranger("Stranger CA");
  wallet_test::CertAndKey untrusted = stranger.issue({"localhost"}, {"127.0.0.1"});
  wallet_test::CertAndKey wrong_host = ca_.issue({"ledger.example"}, {"10.9.9.9"});
  // One leaf has an unknown issuer and the other names the wrong host. Both must fail during the
  // handshake, before any request reaches the server.
  for (wallet_test::CertAndKey* leaf : {&untrusted, &wrong_host}) {
    LoopbackServer server(leaf->cert.get(), leaf->key.get());
    server.answer("GET", "/info", 200, "{}");
    Reply r = client_for(server.base_url(), wallet_test::fast_settings(ca_file_))._get("/info");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST_F(Https, TheSystemStoreDoesNotTrustTheTestAuthority) {
  wallet_test::CertAndKey leaf = ca_.issue({"localhost"}, {"127.0.0.1"});
  LoopbackServer server(leaf.cert.get(), leaf.key.get());
  server.answer("GET", "/info", 200, "{}");
  // Without a CA file the client relies on the system store, which must refuse the test authority.
  EXPECT_FALSE(client_for(server.base_url(), wallet_test::fast_settings())._get("/info").ok());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Https, PlainHttpToATlsServerFails) {
  wallet_test::CertAndKey leaf = ca_.issue({"localhost"}, {"127.0.0.1"});
  LoopbackServer server(leaf.cert.get(), leaf.key.get());
  std::string plain = "http://127.0.0.1:" + std::to_string(server.port());
  // Sending plain HTTP to a TLS listener must fail the call.
  EXPECT_FALSE(client_for(plain, wallet_test::fast_settings(ca_file_))._get("/info").ok());
}

}  // namespace
}  // namespace wallet
