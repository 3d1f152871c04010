/*
 * Fills the start-up constants: program folders first, then the data folder, the paths inside it
 * and the default server.
 */
#include "startup_constants.h"

#include <filesystem>
#include <system_error>

#include "data_dir.h"
#include "text_utf8.h"

namespace wallet {

namespace fs = std::filesystem;

void resolve_program_dirs(const std::string& program_dir, StartupConstants& c) {
  fs::path here = fs::path(program_dir).lexically_normal();
  // lexically_normal keeps a trailing separator ("/a/b/"); drop it.
  if (!here.has_filename() && here.has_relative_path()) here = here.parent_path();
  c.HERE = here.string();
  c.BUNDLE_DIR = c.HERE;
  c.APP_DIR = c.HERE;

  std::error_code ec;
  fs::path packaged = (here / ".." / kPackagedResources).lexically_normal();
  // An error from either check counts as false, which keeps the unpackaged layout.
  if (!fs::exists(here / "web", ec) && fs::is_regular_file(packaged / "web" / "index.html", ec)) {
    c.BUNDLE_DIR = packaged.string();
  }
}

StartupConstants resolve_constants(const StartupEnv& env) {
  StartupConstants c;
  resolve_program_dirs(env.program_dir, c);
  // Creates the folder and may throw, so nothing below runs on failure.
  c.DATA_DIR = _data_dir(env);
  c.KEY_FILE = (fs::path(c.DATA_DIR) / "wallet.key").string();
  c.CLIENT_CONFIG = (fs::path(c.DATA_DIR) / "wallet_config.json").string();
  c.INDEX = (fs::path(c.BUNDLE_DIR) / "web" / "index.html").string();
  std::optional<std::string> server = env.getenv ? env.getenv("VORINTH_SERVER") : std::nullopt;
  // The variable's text is passed through valid_utf8 before it becomes a Json string.
  c.DEFAULT_SERVER = server ? chain::Json(valid_utf8(*server)) : chain::Json(BUILTIN_SERVER);
  return c;
}

}  // namespace wallet
