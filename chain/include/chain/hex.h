// Hex texts of bytes.
//
// Written form: lower case, two digits per byte, high half first, no
// separators. Read form: digits in either case; any run of the six ASCII
// white-space characters (space, \t, \n, \v, \f, \r) may stand wherever a
// byte may begin (before the first pair, between pairs, after the last);
// white space inside a pair, any other character and an unpaired final digit
// make the text malformed. Empty or all-white-space text reads as no bytes.
#ifndef CHAIN_HEX_H_
#define CHAIN_HEX_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chain {

// The written hex form of `n` bytes at `data`.
std::string to_hex(const uint8_t* data, size_t n);

// Reads `text` by the read form; nullopt when malformed.
std::optional<std::vector<uint8_t>> read_hex(std::string_view text);

// Reads `text` into exactly `n` bytes at `out`. Returns false when the text
// is malformed or does not hold exactly `n` bytes; `out` may then have been
// partly written. Does not allocate.
bool read_hex_exact(std::string_view text, uint8_t* out, size_t n);

}  // namespace chain

#endif  // CHAIN_HEX_H_
