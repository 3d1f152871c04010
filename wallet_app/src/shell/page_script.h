// The script the shell injects into the page at document start to define
// `window.api`.
#ifndef WALLET_SHELL_PAGE_SCRIPT_H_
#define WALLET_SHELL_PAGE_SCRIPT_H_

#include <string>

namespace wallet {

// Name of the script message channel the injected script posts to.
inline constexpr const char* kBridgeChannel = "vorinthBridge";

// The injected script. It defines nothing unless it runs in the top-level
// document loaded from the file `index_path` (a "file:" URL with no host and
// no query whose decoded path is `index_path`). It then captures the message
// channel and the built-ins it uses before the page's scripts run, and
// defines a frozen, non-writable, non-configurable `window.api` with one
// function per bridge operation. Each function posts
//     <token> "\n" <name> "\n" JSON.stringify(<arguments array>)
// and returns a Promise: resolved with the answer, which arrives as the
// text written by chain::write_json and is read by a small parser of the
// script's own (NaN, Infinity and -Infinity become those numbers; every key,
// "__proto__" included, becomes an own property); rejected with an Error
// when the call fails or its arguments cannot be written as JSON (a cycle,
// a BigInt). `token` is a secret of this process that only this script
// knows, so no other frame or document can pass for the page.
std::string page_script(const std::string& index_path, const std::string& token);

}  // namespace wallet

#endif  // WALLET_SHELL_PAGE_SCRIPT_H_
