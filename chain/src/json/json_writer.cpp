/*
 * Turns a Json value into text through json_internal::write_value; the standard form sets
 * refuse_non_finite and returns nullopt when the write reports failure.
 */
#include "chain/json_writer.h"

#include "value_writer.h"

namespace chain {

void write_json_append(const Json& v, std::string& out) {
  json_internal::write_value(v, json_internal::WriteStyle{}, out);
}

std::string write_json(const Json& v) {
  std::string out;
  write_json_append(v, out);
  return out;
}

std::optional<std::string> write_standard_json(const Json& v) {
  std::string out;
  json_internal::WriteStyle style;
  style.refuse_non_finite = true;
  // Any partial output left in out is dropped on failure.
  if (!json_internal::write_value(v, style, out)) return std::nullopt;
  return out;
}

}  // namespace chain
