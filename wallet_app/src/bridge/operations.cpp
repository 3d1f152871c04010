/*
 * Finds an operation by exact name, scanning kOperations in order.
 */
#include "operations.h"

namespace wallet {

const Operation* find_operation(std::string_view name) {
  for (const Operation& op : kOperations) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

}  // namespace wallet
