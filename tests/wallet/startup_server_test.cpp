// Choosing the ledger server: the configuration file, then VORINTH_SERVER
// (even when empty), then the built-in default.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "chain/json_writer.h"
#include "server_choice.h"
#include "startup_test_support.h"

namespace wallet {
namespace {

using chain::Json;
using wallet_test::make_env;
using wallet_test::TempDir;
using wallet_test::write_file;

struct Case {
  const char* what;
  std::optional<std::string> config;  // file text; nullopt: no file
  std::optional<std::string> env;     // VORINTH_SERVER; nullopt: unset
  // Compared with chain::identical, so a non-text value such as 5 must come back as that same
  // value.
  Json expected;
};

// Rows show which config values are skipped: an empty string, null, zero, false, an empty object,
// a missing member, a non-object or unparsable text. Any other value is returned unchanged, even a
// number.
TEST(LoadServer, TakesTheFirstUsableSource) {
  const Json builtin(BUILTIN_SERVER);
  const Case cases[] = {
      {"config wins over env", R"({"server": "https://cfg.example/"})", "http://env",
       "https://cfg.example/"},
      {"config wins over default", R"({"server": "https://cfg.example"})", std::nullopt,
       "https://cfg.example"},
      {"trailing slash kept", R"({"server": "https://cfg.example//"})", std::nullopt,
       "https://cfg.example//"},
      {"other members ignored", R"({"x": 1, "server": "s", "y": 2})", "e", "s"},
      {"empty server ignored", R"({"server": ""})", "http://env", "http://env"},
      {"null server ignored", R"({"server": null})", "http://env", "http://env"},
      {"zero server ignored", R"({"server": 0.0})", "http://env", "http://env"},
      {"false server ignored", R"({"server": false})", "http://env", "http://env"},
      {"empty object server ignored", R"({"server": {}})", "http://env", "http://env"},
      {"missing server ignored", R"({"srv": "x"})", "http://env", "http://env"},
      {"not an object", R"(["https://cfg.example"])", "http://env", "http://env"},
      {"not JSON", "server = https://cfg.example", "http://env", "http://env"},
      {"empty file", "", "http://env", "http://env"},
      {"non-text server kept as is", R"({"server": 5})", "http://env", Json(5)},
      {"non-text object server kept", R"({"server": {"a": 1}})", "http://env",
       Json(chain::JsonObject{{"a", 1}})},
      {"no config, env set", std::nullopt, "http://env/", "http://env/"},
      {"no config, env empty", std::nullopt, "", ""},
      {"empty config server, env empty", R"({"server": ""})", "", ""},
      {"nothing set", std::nullopt, std::nullopt, builtin},
      {"unusable config, nothing set", "{", std::nullopt, builtin},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir root;
    // Only the names in this map are visible to resolve_constants. XDG_CONFIG_HOME points inside
    // the temporary root.
    std::map<std::string, std::string> vars{{"XDG_CONFIG_HOME", root / "xdg"}};
    if (k.env) vars["VORINTH_SERVER"] = *k.env;
    StartupConstants c =
        resolve_constants(make_env(Platform::kOther, root / "home", vars, root / "app"));
    // The file is written after resolving, because its path comes from the resolved constants.
    // write_file creates the folders above it.
    if (k.config) write_file(c.CLIENT_CONFIG, *k.config);
    Json server = load_server(c);
    EXPECT_TRUE(chain::identical(server, k.expected))
        << chain::write_json(server) << " vs " << chain::write_json(k.expected);
  }
}

TEST(LoadServer, AnUnreadableConfigIsIgnored) {
  TempDir root;
  StartupConstants c = resolve_constants(make_env(
      Platform::kOther, root / "home",
      {{"XDG_CONFIG_HOME", root / "xdg"}, {"VORINTH_SERVER", "http://env"}}, root / "app"));
  // A directory where the config file should be makes it unreadable, so the choice falls through
  // to the environment.
  std::filesystem::create_directories(c.CLIENT_CONFIG);  // a folder, not a file
  EXPECT_TRUE(chain::identical(load_server(c), Json("http://env")));
}

}  // namespace
}  // namespace wallet
