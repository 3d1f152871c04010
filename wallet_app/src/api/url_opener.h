// Opening links in the system's web browser.
#ifndef WALLET_API_URL_OPENER_H_
#define WALLET_API_URL_OPENER_H_

#include <string>
#include <string_view>

namespace wallet {

// True when `url` is an absolute web link that may be handed to the browser:
// its scheme is "http" or "https" in any letter case, the scheme's ":" is
// followed by "//" and a non-empty authority, and it holds no ASCII control
// character, space or DEL. Everything else (other schemes such as file:,
// javascript: or custom ones, relative links, texts with line breaks) is
// false. Never throws.
bool is_browser_url(std::string_view url);

// Starts the system's opener for `url` and returns without waiting for it:
// posix_spawnp of "xdg-open" (Linux and other Unix systems) or "open"
// (macOS) with `url` as its only argument, never through a shell, with
// standard input, output and error on /dev/null; the child is reaped by a
// detached thread that waits for it. On Windows, ShellExecuteW's "open"
// verb. Whether the opener could be started is not reported.
void launch_system_browser(const std::string& url);

// The function that open_url calls for a link that passed is_browser_url.
// Tests replace it to observe what would be opened.
using UrlLauncher = void (*)(const std::string& url);

// Sets the launcher (nullptr restores launch_system_browser) and returns
// the previous one. Not synchronised with running calls: set it before any
// page call can run.
UrlLauncher set_url_launcher(UrlLauncher launcher);

// Opens `url` through the current launcher when is_browser_url(url);
// otherwise does nothing.
void open_in_browser(const std::string& url);

}  // namespace wallet

#endif  // WALLET_API_URL_OPENER_H_
