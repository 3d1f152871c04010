// Fuzzes the page's calling convention: an operation name and an arbitrary
// JSON argument list, against a stand-in server whose answers come from the
// input too.
//
// Input, pieces separated by NUL bytes: the operation name, the argument
// list as JSON text, then the body of each server answer in the order the
// wallet asks (an empty piece, or no piece left, is a transport failure).
// No request leaves the process (set_http_transport) and no link is opened
// (set_url_launcher).
//  - dispatch never throws and never crashes;
//  - an answer written by write_json reads back as an identical value, and
//    a failed call comes with a message;
//  - no answer, failure message, request URL or request body holds the
//    private key (in either letter case) unless the input itself held it;
//  - every request goes to the configured server, at most two per call,
//    and every posted body is standard JSON;
//  - only absolute web links reach the browser launcher;
//  - address answers exactly the wallet's address and server.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "dispatch.h"
#include "fuzz_support.h"
#include "http_exchange.h"
#include "url_opener.h"

namespace {

using chain::Json;

constexpr const char* kServer = "http://stub.test/";

// The stand-in server's script for one call, and what it saw.
struct Script {
  std::vector<std::string_view> bodies;
  size_t next = 0;
  int requests = 0;
  bool key_in_input = false;
};
Script g_script;

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

struct Secrets {
  std::string lower;
  std::string upper;
};

const Secrets& secrets() {
  static const Secrets s = [] {
    std::string hex = fuzz::fixed_key(fuzz::kUserKeyA).private_hex();
    return Secrets{hex, upper(hex)};
  }();
  return s;
}

bool holds_key(std::string_view text) {
  return text.find(secrets().lower) != std::string_view::npos ||
         text.find(secrets().upper) != std::string_view::npos;
}

void check_no_key(std::string_view text) {
  if (!g_script.key_in_input) FUZZ_CHECK(!holds_key(text));
}

wallet::HttpResponse stand_in(const wallet::HttpRequest& request) {
  ++g_script.requests;
  FUZZ_CHECK(g_script.requests <= 2);
  FUZZ_CHECK(request.url.compare(0, 16, "http://stub.test") == 0);
  check_no_key(request.url);
  if (request.body != nullptr) {
    chain::JsonReadResult posted = chain::read_json(*request.body);
    FUZZ_CHECK(posted.ok());
    FUZZ_CHECK(chain::write_standard_json(*posted.value).has_value());
    check_no_key(*request.body);
  }
  wallet::HttpResponse response;
  if (g_script.next >= g_script.bodies.size() || g_script.bodies[g_script.next].empty()) {
    ++g_script.next;
    response.failure = "no answer (fuzz stand-in)";
    return response;
  }
  response.completed = true;
  response.status = 200;
  response.body = std::string(g_script.bodies[g_script.next++]);
  return response;
}

void launcher(const std::string& url) { FUZZ_CHECK(wallet::is_browser_url(url)); }

const wallet::Api& api() {
  static const wallet::Api* a = [] {
    wallet::set_http_transport(&stand_in);
    wallet::set_url_launcher(&launcher);
    return new wallet::Api(fuzz::fixed_key(fuzz::kUserKeyA), Json(kServer));
  }();
  return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wallet::Api& bridge = api();
  const std::string_view input = fuzz::as_text(data, size);
  std::vector<std::string_view> pieces = fuzz::split(input, 2);

  g_script = Script{};
  g_script.bodies.assign(pieces.begin() + 2, pieces.end());
  g_script.key_in_input = holds_key(input);

  wallet::BridgeResult r = wallet::dispatch(bridge, pieces[0], pieces[1]);
  if (!r.ok) {
    FUZZ_CHECK(!r.error.empty());
    check_no_key(r.error);
    return 0;
  }
  const std::string written = chain::write_json(r.answer);
  chain::JsonReadResult back = chain::read_json(written);
  FUZZ_CHECK(back.ok());
  FUZZ_CHECK(chain::identical(*back.value, r.answer));
  check_no_key(written);

  if (pieces[0] == "address") {
    FUZZ_CHECK(chain::identical(r.answer, Json(chain::JsonObject{
                                              {"address", bridge.wallet().address()},
                                              {"server", Json(kServer)},
                                          })));
    FUZZ_CHECK(g_script.requests == 0);
  }
  return 0;
}
