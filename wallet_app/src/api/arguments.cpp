/*
 * Implements the argument rules shared by the bridge operations: is_empty decides which JSON
 * values count as absent, and object_argument, required_object_argument and member_or build on it,
 * so an empty value is treated like a missing one throughout.
 */
#include "arguments.h"

#include <utility>

#include "call_failed.h"

namespace wallet {

using chain::Json;
using chain::JsonObject;

bool is_empty(const Json& v) {
  switch (v.kind()) {
    case Json::Kind::kNull:
      return true;
    case Json::Kind::kBool:
      return !v.as_bool();
    case Json::Kind::kInt:
      return v.as_int() == 0;
    case Json::Kind::kFloat:
      return v.as_float() == 0.0;
    case Json::Kind::kString:
      return v.as_string().empty();
    case Json::Kind::kArray:
      return v.as_array().empty();
    case Json::Kind::kObject:
      return v.as_object().empty();
  }
  return false;
}

const JsonObject& object_argument(const Json* arg) {
  // A function-local static, so the reference returned for an absent or empty argument stays valid
  // after the call returns.
  static const JsonObject kEmpty;
  if (arg == nullptr || is_empty(*arg)) return kEmpty;
  if (!arg->is_object()) throw CallFailed("argument must be an object");
  return arg->as_object();
}

const JsonObject& required_object_argument(const Json* arg) {
  if (arg == nullptr) throw CallFailed("argument required");
  return object_argument(arg);
}

Json member_or(const JsonObject& obj, std::string_view key, Json fallback) {
  const Json* v = obj.find(key);
  if (v == nullptr || is_empty(*v)) return fallback;
  return *v;
}

}  // namespace wallet
