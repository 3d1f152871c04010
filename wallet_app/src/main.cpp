// wallet_app: the desktop wallet.
//
// Start-up runs in order (startup.h): the program's directories, the data
// folder, the file paths and VORINTH_SERVER, the move of legacy files, the
// key, the server address. Then one window shows the page with the bridge
// attached, and the program ends with status 0 when it is closed. A start-up
// failure is shown on standard error (and in a dialog when a display is
// available) and ends the program with status 1 before any window opens.
//
// Environment read besides the start-up's own variables:
//   VORINTH_TEST_REPORT_TITLE=1  testing aid, see WindowSettings::report_title.
//   VORINTH_DEVTOOLS=1           debug builds only: enables the inspector.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "dispatch.h"
#include "startup.h"
#include "startup_error.h"
#include "window_shell.h"

namespace {

bool env_is_one(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace

int main() {
  using namespace wallet;
  try {
    StartupEnv env = StartupEnv::from_process();
    Started started = run_startup(env);

    WindowSettings settings;
    settings.index_path = started.constants.INDEX;
    settings.report_title = env_is_one("VORINTH_TEST_REPORT_TITLE");
#ifndef NDEBUG
    settings.developer_tools = env_is_one("VORINTH_DEVTOOLS");
#endif
    std::shared_ptr<const Api> api = started.api;
    std::string error;
    if (!make_window_shell()->run(
            settings,
            [api](std::string_view name, std::string_view args) {
              return dispatch(*api, name, args);
            },
            error)) {
      show_startup_error(error);
      return 1;
    }
    return 0;
  } catch (const StartupError& e) {
    show_startup_error(e.what());
  } catch (const std::exception& e) {
    show_startup_error(std::string("Start-up failed: ") + e.what());
  }
  return 1;
}
