/*
 * Builds the bridge object and answers address. server_ copies the server value before client_
 * takes the moved original, as the members' declaration order ensures.
 */
#include "api.h"

#include <utility>

#include "http_exchange.h"

namespace wallet {

Api::Api(chain::Wallet wallet, Json server, ClientSettings settings)
    : wallet_(std::move(wallet)), server_(server), client_(std::move(server), std::move(settings)) {
  init_http();
}

Json Api::address(const Json*) const {
  chain::JsonObject o;
  o.append_unique("address", wallet_.address());
  o.append_unique("server", server_);
  return o;
}

}  // namespace wallet
