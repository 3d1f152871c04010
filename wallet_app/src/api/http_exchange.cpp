#include "http_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>

namespace wallet {
namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks of one transfer share.
struct Transfer {
  std::chrono::milliseconds timeout{0};
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_up = 0;
  curl_off_t last_down = 0;
  std::string body;
  size_t header_bytes = 0;
  bool timed_out = false;
  bool body_too_large = false;
  bool headers_too_large = false;
  bool out_of_memory = false;

  void touch() { last_activity = Clock::now(); }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->touch();
  if (n > kMaxAnswerBytes - t->body.size()) {
    t->body_too_large = true;
    return 0;  // anything but n aborts the transfer
  }
  try {
    t->body.append(data, n);
  } catch (const std::bad_alloc&) {
    t->out_of_memory = true;
    return 0;
  }
  return n;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->touch();
  t->header_bytes += n;
  if (t->header_bytes > kMaxHeaderBytes) {
    t->headers_too_large = true;
    return 0;
  }
  return n;
}

// Called as the connection is ready, just before the request goes out: the
// wait for data starts afresh here, whatever connecting took.
int on_connected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->touch();
  return CURL_PREREQFUNC_OK;
}

// Called each time the transfer is driven; notes upload and download
// progress as activity. The drive loop in run_transfer enforces the time-out.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  if (down != t->last_down || up != t->last_up) {
    t->last_down = down;
    t->last_up = up;
    t->touch();
    return 0;
  }
  if (Clock::now() - t->last_activity > t->timeout) {
    t->timed_out = true;
    return 1;  // abort
  }
  return 0;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

CURLcode g_init_result = CURLE_FAILED_INIT;

std::atomic<HttpTransport> g_transport{nullptr};

HttpResponse failed(std::string why) {
  HttpResponse r;
  r.failure = std::move(why);
  return r;
}

// Parses `url` strictly (no scheme guessing) and accepts only http and
// https. Returns nullptr when the URL is refused.
std::unique_ptr<CURLU, UrlDeleter> parse_web_url(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
  char* scheme = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return nullptr;
  std::string s = scheme;
  curl_free(scheme);
  if (s != "http" && s != "https") return nullptr;
  return u;
}

// Drives the transfer `e` to its end and returns its result. libcurl wakes
// an idle transfer only about once a second, so a time-out left to the
// progress callback could run up to a second late and let a slower answer
// through; here each wait for data sleeps at most until the time-out would
// expire and then ends the transfer.
CURLcode run_transfer(CURL* e, Transfer& t) {
  std::unique_ptr<CURLM, MultiDeleter> m(curl_multi_init());
  if (!m) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(m.get(), e) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    if (curl_multi_perform(m.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.get(), &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    if (running == 0) {  // ended without a message: cannot happen, but never spin
      result = CURLE_RECV_ERROR;
      break;
    }
    const auto idle = Clock::now() - t.last_activity;
    if (idle >= t.timeout) {
      t.timed_out = true;
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t.timeout - idle);
    const int wait_ms = static_cast<int>(std::min<long long>(left.count(), 1000));
    if (curl_multi_poll(m.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  curl_multi_remove_handle(m.get(), e);
  return result;
}

}  // namespace

void init_http() {
  static std::once_flag once;
  std::call_once(once, [] { g_init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpTransport set_http_transport(HttpTransport transport) {
  return g_transport.exchange(transport);
}

HttpResponse perform_http(const HttpRequest& request) {
  if (HttpTransport stand_in = g_transport.load()) return stand_in(request);
  init_http();
  if (g_init_result != CURLE_OK) return failed("the HTTP library could not be initialised");

  std::unique_ptr<CURLU, UrlDeleter> url = parse_web_url(request.url);
  if (!url) return failed("not an http or https URL");
  std::unique_ptr<CURL, EasyDeleter> h(curl_easy_init());
  if (!h) return failed("the HTTP library could not start a request");

  curl_slist* raw_headers = curl_slist_append(nullptr, "Accept: application/json");
  std::unique_ptr<curl_slist, ListDeleter> headers(raw_headers);
  if (request.body != nullptr && raw_headers != nullptr) {
    // Appending to a non-empty list returns the same head or nullptr.
    if (curl_slist_append(raw_headers, "Content-Type: application/json") == nullptr ||
        curl_slist_append(raw_headers, "Expect:") == nullptr) {
      return failed("out of memory");
    }
  }
  if (!headers) return failed("out of memory");

  Transfer t;
  t.timeout = request.timeout;
  char error[CURL_ERROR_SIZE] = {0};
  CURL* e = h.get();
  curl_easy_setopt(e, CURLOPT_CURLU, url.get());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Vorinth-Wallet");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &on_connected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  if (request.body != nullptr) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }

  t.touch();
  CURLcode rc = run_transfer(e, t);
  if (t.timed_out) return failed("timed out waiting for the server");
  if (t.body_too_large || rc == CURLE_FILESIZE_EXCEEDED) return failed("answer too large");
  if (t.headers_too_large) return failed("answer headers too large");
  if (t.out_of_memory) return failed("out of memory");
  if (rc != CURLE_OK) {
    return failed(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc)));
  }
  HttpResponse r;
  r.completed = true;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
  r.body = std::move(t.body);
  return r;
}

}  // namespace wallet
