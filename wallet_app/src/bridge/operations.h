// The eleven operations the page may call, and how each takes its argument.
#ifndef WALLET_BRIDGE_OPERATIONS_H_
#define WALLET_BRIDGE_OPERATIONS_H_

#include <array>
#include <string_view>

#include "api.h"

namespace wallet {

enum class ArgRule {
  kIgnored,   // optional; any value is accepted and ignored
  kOptional,  // optional; when given, empty or an object
  kRequired,  // required (null allowed); empty or an object
};

struct Operation {
  std::string_view name;
  ArgRule rule;
  Json (Api::*run)(const Json* arg) const;
};

// The complete set, in the order the page's api object lists them.
inline constexpr std::array<Operation, 11> kOperations = {{
    {"address", ArgRule::kIgnored, &Api::address},
    {"state", ArgRule::kIgnored, &Api::state},
    {"send", ArgRule::kRequired, &Api::send},
    {"deposit_start", ArgRule::kRequired, &Api::deposit_start},
    {"deposit_status", ArgRule::kRequired, &Api::deposit_status},
    {"deposit_cancel", ArgRule::kRequired, &Api::deposit_cancel},
    {"withdraw", ArgRule::kRequired, &Api::withdraw},
    {"health", ArgRule::kIgnored, &Api::health},
    {"version", ArgRule::kIgnored, &Api::version},
    {"qr", ArgRule::kOptional, &Api::qr},
    {"open_url", ArgRule::kRequired, &Api::open_url},
}};

// The operation called `name`, or nullptr for any other name.
const Operation* find_operation(std::string_view name);

}  // namespace wallet

#endif  // WALLET_BRIDGE_OPERATIONS_H_
