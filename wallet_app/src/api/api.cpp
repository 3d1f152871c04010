#include "api.h"

#include <utility>

namespace wallet {

Api::Api(chain::Wallet wallet, Json server, ClientSettings settings)
    : wallet_(std::move(wallet)), server_(std::move(server)), settings_(std::move(settings)) {}

Json Api::address(const Json*) const {
  chain::JsonObject o;
  o.append_unique("address", wallet_.address());
  o.append_unique("server", server_);
  return o;
}

// The server operations arrive with the server client; until then they
// answer a failure.
namespace {
Json not_yet() {
  return chain::JsonObject{{"ok", false}, {"error", "not available in this build"}};
}
}  // namespace

Json Api::state(const Json*) const { return not_yet(); }
Json Api::send(const Json*) const { return not_yet(); }
Json Api::deposit_start(const Json*) const { return not_yet(); }
Json Api::deposit_status(const Json*) const { return not_yet(); }
Json Api::deposit_cancel(const Json*) const { return not_yet(); }
Json Api::withdraw(const Json*) const { return not_yet(); }
Json Api::health(const Json*) const { return not_yet(); }
Json Api::version(const Json*) const { return not_yet(); }
Json Api::qr(const Json*) const { return not_yet(); }
Json Api::open_url(const Json*) const { return chain::JsonObject{{"ok", true}}; }

}  // namespace wallet
