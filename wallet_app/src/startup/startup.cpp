/*
 * Runs start-up in order, returning the constants and the bridge Api.
 */
#include "startup.h"

#include <utility>

#include "key_loading.h"
#include "migrate_legacy.h"
#include "server_choice.h"

namespace wallet {

Started run_startup(const StartupEnv& env) {
  Started s;
  s.constants = resolve_constants(env);
  // Migrating first lets a moved legacy key be loaded instead of a new one.
  _migrate_legacy(s.constants, *env.fs);
  chain::Wallet key = load_or_create_wallet(s.constants, *env.fs);
  chain::Json server = load_server(s.constants, *env.fs);
  s.api = std::make_shared<const Api>(std::move(key), std::move(server));
  return s;
}

}  // namespace wallet
