// Making outside text (environment values) safe to hold as a JSON text.
#ifndef WALLET_STARTUP_TEXT_UTF8_H_
#define WALLET_STARTUP_TEXT_UTF8_H_

#include <string>
#include <string_view>

namespace wallet {

// `text` with every byte that does not begin or continue a well-formed UTF-8
// sequence (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF) replaced by U+FFFD. Valid text is returned unchanged.
std::string valid_utf8(std::string_view text);

}  // namespace wallet

#endif  // WALLET_STARTUP_TEXT_UTF8_H_
