// Drawing text as a QR code in SVG.
#ifndef WALLET_API_QR_SVG_H_
#define WALLET_API_QR_SVG_H_

#include <string>

namespace wallet {

// Size of one module in SVG user units, and the light border in modules.
inline constexpr int kQrBoxSize = 11;
inline constexpr int kQrBorder = 2;

// Encodes the bytes of `data` (UTF-8 text) as a QR code symbol at error
// correction level MEDIUM or higher (raised when that keeps the smallest
// version), in the most compact of numeric, alphanumeric or byte mode, and
// draws it as a standalone SVG document: a square of
// (modules + 2 * kQrBorder) * kQrBoxSize user units, a white background
// rectangle and every dark module in one black <path> element.
// Throws what the generator throws; for data too long for any QR code
// version that is qrcodegen::data_too_long (a std::length_error) whose
// what() tells the data length and the capacity.
std::string qr_svg(const std::string& data);

}  // namespace wallet

#endif  // WALLET_API_QR_SVG_H_
