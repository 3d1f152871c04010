/*
 * Produces canonical JSON by running the shared value writer with its canonical style flag set.
 */
#include "chain/canonical.h"

#include "value_writer.h"

namespace chain {

void canonical_json_append(const Json& v, std::string& out) {
  json_internal::WriteStyle style;
  style.canonical = true;
  json_internal::write_value(v, style, out);
}

std::string canonical_json(const Json& v) {
  std::string out;
  canonical_json_append(v, out);
  return out;
}

}  // namespace chain
