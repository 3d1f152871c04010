// Constants of the ledger core.
#ifndef CHAIN_CONSTANTS_H_
#define CHAIN_CONSTANTS_H_

namespace chain {

// The coin's ticker; the system knows no other asset.
inline constexpr const char* SYMBOL = "VRN";
// The system address that stands as the sender of every mint.
inline constexpr const char* MINT = "MINT";
// The system address that stands as the recipient of every burn.
inline constexpr const char* BURN = "BURN";

}  // namespace chain

#endif  // CHAIN_CONSTANTS_H_
