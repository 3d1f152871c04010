/*
 * Checks a page call against the operation table before running anything: the name is looked up
 * first, then the arguments are read with a depth cap, then their count, presence and shape are
 * checked. Only a call that passes every check reaches the operation's member function on the Api.
 * Its answer, or any exception it throws, is turned into a BridgeResult.
 */
#include "dispatch.h"

#include <exception>

#include "arguments.h"
#include "chain/json_reader.h"
#include "operations.h"

namespace wallet {

namespace {

// Arguments nest no deeper than this; the page's real arguments are flat.
constexpr size_t kMaxArgDepth = 64;

BridgeResult failed(std::string message) {
  BridgeResult r;
  r.error = std::move(message);
  return r;
}

}  // namespace

BridgeResult dispatch(const Api& api, std::string_view name, std::string_view args_json) {
  const Operation* op = find_operation(name);
  if (op == nullptr) return failed("unknown operation");

  // Text nested deeper than kMaxArgDepth fails to read and is reported as malformed arguments.
  chain::JsonReadResult args = chain::read_json(args_json, kMaxArgDepth);
  if (!args.ok() || !args.value->is_array()) return failed("malformed arguments");
  const chain::JsonArray& list = args.value->as_array();
  if (list.size() > 1) return failed(std::string(op->name) + " takes at most one argument");
  // "[]" fails here, but "[null]" passes because null counts as a given argument.
  if (list.empty() && op->rule == ArgRule::kRequired) {
    return failed(std::string(op->name) + " needs an argument");
  }
  const Json* arg = list.empty() ? nullptr : &list.front();
  // A kIgnored operation accepts any value, even a number or an array, and still receives a
  // pointer to it.
  if (arg != nullptr && op->rule != ArgRule::kIgnored && !arg->is_object() && !is_empty(*arg)) {
    return failed(std::string(op->name) + " takes an object");
  }

  try {
    BridgeResult r;
    // arg is nullptr only when the array was empty.
    r.answer = (api.*(op->run))(arg);
    r.ok = true;
    return r;
  } catch (const std::exception& e) {
    return failed(std::string(op->name) + " failed: " + e.what());
  } catch (...) {
    return failed(std::string(op->name) + " failed");
  }
}

}  // namespace wallet
