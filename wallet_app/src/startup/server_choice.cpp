#include "server_choice.h"

#include <string>
#include <utility>

#include "arguments.h"
#include "chain/json_reader.h"

namespace wallet {

namespace {

// A configuration file holds one short URL; anything near this size is not
// one and is ignored like any other unusable file.
constexpr size_t kMaxConfigSize = 1 << 20;

}  // namespace

chain::Json load_server(const StartupConstants& c, chain::FileSystem& fs) {
  std::string text;
  std::string error;
  if (chain::read_file_at_most(c.CLIENT_CONFIG, kMaxConfigSize, text, error, fs)) {
    chain::JsonReadResult config = chain::read_json(text);
    if (config.ok()) {
      if (const chain::Json* server = config.value->find("server");
          server != nullptr && !is_empty(*server)) {
        return *server;
      }
    }
  }
  return c.DEFAULT_SERVER;
}

}  // namespace wallet
