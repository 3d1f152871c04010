// Ordering dotted version texts ("1.10" is newer than "1.9").
#ifndef WALLET_API_VERSION_ORDER_H_
#define WALLET_API_VERSION_ORDER_H_

#include <string>
#include <string_view>
#include <vector>

namespace wallet {

// One piece of a version as an exact integer of any size: its sign and its
// decimal digits without leading zeros (zero is "0", never negative).
struct VersionPart {
  bool negative = false;
  std::string digits = "0";

  friend bool operator==(const VersionPart&, const VersionPart&) = default;
};

// Orders parts by their integer values. Returns <0, 0 or >0.
int compare_parts(const VersionPart& a, const VersionPart& b);

// Reads a version text as a list of integers: the text is split at every
// "." (empty pieces included, so "" gives one piece), and each piece is its
// integer value when, apart from white space around it (as trim_space), it
// is an optionally signed run of ASCII decimal digits with single
// underscores allowed between digits; any other piece is 0. Integers are
// exact whatever their length: nothing overflows. Never throws.
std::vector<VersionPart> parts(std::string_view version);

// True exactly when parts(a) is greater than parts(b) in lexicographic
// order: the first position at which they differ decides; when one list
// runs out first and all positions so far are equal, the longer list is the
// greater; equal lists give false.
bool _version_gt(std::string_view a, std::string_view b);

}  // namespace wallet

#endif  // WALLET_API_VERSION_ORDER_H_
