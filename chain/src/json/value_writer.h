// The walk over a value shared by write_json and canonical_json (internal).
#ifndef CHAIN_SRC_JSON_VALUE_WRITER_H_
#define CHAIN_SRC_JSON_VALUE_WRITER_H_

#include <string>

#include "chain/json.h"

namespace chain::json_internal {

struct WriteStyle {
  // Keys sorted bytewise (code point order) and the separators ", " and
  // ": "; otherwise stored member order and "," and ":".
  bool canonical = false;
  // Stop at the first NaN or infinity and report failure.
  bool refuse_non_finite = false;
};

// Appends `v` to `out` in `style`. Returns false only when
// `style.refuse_non_finite` is set and `v` holds a NaN or an infinity; `out`
// then holds a partial text. Recursion follows the nesting of `v`.
bool write_value(const Json& v, const WriteStyle& style, std::string& out);

}  // namespace chain::json_internal

#endif  // CHAIN_SRC_JSON_VALUE_WRITER_H_
