// The window shell: one native window showing the local page, carrying the
// page's calls to the bridge. Each platform has its own backend behind this
// interface (GTK 3 + WebKitGTK here; WebView2 and WKWebView can be added
// beside it).
//
// Every backend must:
//  - open one window with the WindowSettings's title, fixed size (also the
//    minimum size), not resizable, in the background colour, on the page;
//  - give the top-level document loaded from the page, and nothing else,
//    a frozen global `api` before the page's own scripts run, holding one
//    function per operation in operations.h; each call returns a Promise
//    resolved with the answer as a JavaScript value (NaN and the infinities
//    as those numbers, every key an own property) or rejected with an Error
//    when the call fails;
//  - send the call's arguments array as JSON (JSON.stringify) and run it
//    with the CallHandler off the GUI thread, several at once;
//  - refuse calls from other frames, other documents and other origins,
//    navigation away from the page, new windows, permission requests and
//    (in normal runs) developer tools.
#ifndef WALLET_SHELL_WINDOW_SHELL_H_
#define WALLET_SHELL_WINDOW_SHELL_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dispatch.h"

namespace wallet {

struct WindowSettings {
  std::string title = "Vorinth Wallet";
  int width = 452;
  int height = 812;
  std::string background = "#0a0c10";
  // Absolute path of the page (INDEX).
  std::string index_path;
  // Testing aid, off in normal runs (set when VORINTH_TEST_REPORT_TITLE=1):
  // when the page sets its title to "vorinth-test-result:<text>", the shell
  // prints <text> and a line end to standard output and closes the window.
  bool report_title = false;
  // Developer tools (the inspector); off unless asked for in a debug build.
  bool developer_tools = false;
};

// Runs one page call: the operation's name and the JSON text of its
// arguments array. Called on worker threads, several at once.
using CallHandler = std::function<BridgeResult(std::string_view name, std::string_view args_json)>;

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Opens the window and runs the event loop until the window is closed.
  // Returns false, with a message in `error`, when no window can be opened
  // (no display). Calls still running when the window closes are abandoned:
  // the backend then ends the process at once with status 0, since nothing
  // is left to write.
  virtual bool run(const WindowSettings& settings, CallHandler handler, std::string& error) = 0;
};

// The backend for this platform.
std::unique_ptr<WindowShell> make_window_shell();

// Tells the user that start-up failed: `message` on standard error and, when
// a display is available, in a native modal error dialog. Returns when the
// dialog has been dismissed.
void show_startup_error(const std::string& message);

}  // namespace wallet

#endif  // WALLET_SHELL_WINDOW_SHELL_H_
