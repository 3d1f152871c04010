// Trimming white space from the ends of UTF-8 text.
#ifndef WALLET_API_WHITE_SPACE_H_
#define WALLET_API_WHITE_SPACE_H_

#include <string_view>

namespace wallet {

// Returns `text` without the white space at both of its ends. White space is
// every code point of the Unicode White_Space property: the ASCII controls
// tab, line feed, vertical tab, form feed and carriage return, the
// separators U+001C..U+001F, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. Bytes that are not valid UTF-8
// are never white space. Never fails; the result views `text`.
std::string_view trim_space(std::string_view text);

}  // namespace wallet

#endif  // WALLET_API_WHITE_SPACE_H_
