// Maps keyed by address text that can be searched with a string_view, so
// that walking the chain looks addresses up in place without copying them.
#ifndef CHAIN_ADDRESS_MAP_H_
#define CHAIN_ADDRESS_MAP_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace chain {

// Hashes std::string and std::string_view alike.
struct AddressHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Address text -> V. find/contains/count accept a std::string_view.
template <typename V>
using AddressMap = std::unordered_map<std::string, V, AddressHash, std::equal_to<>>;

}  // namespace chain

#endif  // CHAIN_ADDRESS_MAP_H_
