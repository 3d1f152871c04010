// One HTTP exchange on libcurl, with the wallet's safety limits.
#ifndef WALLET_API_HTTP_EXCHANGE_H_
#define WALLET_API_HTTP_EXCHANGE_H_

#include <chrono>
#include <cstddef>
#include <string>

#include "client_settings.h"

namespace wallet {

// The largest answer body accepted; a longer one is cut off as soon as it
// exceeds the bound and the exchange fails.
inline constexpr size_t kMaxAnswerBytes = size_t{16} << 20;  // 16 MiB
// The largest total of answer header bytes accepted.
inline constexpr size_t kMaxHeaderBytes = size_t{1} << 20;  // 1 MiB

struct HttpRequest {
  std::string url;
  // POST with this body (sent with "Content-Type: application/json") when
  // set; GET when nullptr.
  const std::string* body = nullptr;
  // Bounds connecting and each wait for data (see ClientSettings).
  std::chrono::milliseconds timeout{15000};
  // PEM file of the authorities to trust; empty means the system's store.
  std::string ca_file;
};

struct HttpResponse {
  bool completed = false;  // an HTTP answer arrived whole
  long status = 0;         // its status code
  std::string body;        // its body (at most kMaxAnswerBytes)
  std::string failure;     // when !completed: what went wrong, one line
};

// Prepares libcurl for use on any thread. Safe to call from several threads
// and any number of times; the work is done once. Call it at start-up,
// before other threads run (the Api constructor does).
void init_http();

// Sends one request and waits for its answer. Each call uses a fresh
// connection and keeps nothing afterwards: no connection reuse, no cookies,
// no retries. Only http and https URLs are fetched; certificates and host
// names are verified; redirects are not followed (a 3xx answer is returned
// like any other). Answer bodies are not decompressed. Proxies named by the
// usual environment variables (http_proxy, https_proxy, no_proxy) are used.
// Fails (completed false) when the URL is not a valid http/https URL, the
// name does not resolve, the connection is refused or broken, TLS or the
// certificate check fails, connecting or a wait for data exceeds `timeout`,
// the answer body exceeds kMaxAnswerBytes or the headers kMaxHeaderBytes.
// An HTTP error status is no failure. Never throws except std::bad_alloc.
HttpResponse perform_http(const HttpRequest& request);

// A stand-in for the network, for tests and fuzzers that must answer the
// wallet's requests without a server: when one is set, perform_http hands
// every request to it (before any URL check) and returns its response.
using HttpTransport = HttpResponse (*)(const HttpRequest& request);

// Sets the stand-in (nullptr restores the real exchange on libcurl) and
// returns the previous one. Not synchronised with running exchanges: set it
// before any request can run. The wallet itself never sets one.
HttpTransport set_http_transport(HttpTransport transport);

}  // namespace wallet

#endif  // WALLET_API_HTTP_EXCHANGE_H_
