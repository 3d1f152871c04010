// The block record: body, digest and the dictionary form.
#include "chain/block.h"

#include <iterator>
#include <string>
#include <string_view>

#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/json_writer.h"
#include "chain/sha256.h"

namespace chain {
namespace {

struct Field {
  const char* name;
  Json Block::*member;
};

// The twelve fields in field order; the first ten make up the body.
constexpr Field kFields[] = {
    {"index", &Block::index},
    {"prev_hash", &Block::prev_hash},
    {"timestamp", &Block::timestamp},
    {"transactions", &Block::transactions},
    {"producer", &Block::producer},
    {"poh_seed", &Block::poh_seed},
    {"poh_ticks_before", &Block::poh_ticks_before},
    {"poh_start_hash", &Block::poh_start_hash},
    {"poh_end_hash", &Block::poh_end_hash},
    {"poh_log", &Block::poh_log},
    {"signature", &Block::signature},
    {"hash", &Block::hash},
};
constexpr size_t kBodyFields = 10;

// The body fields in the sorted key order of the canonical form.
constexpr Field kBodyInKeyOrder[] = {
    {"index", &Block::index},
    {"poh_end_hash", &Block::poh_end_hash},
    {"poh_log", &Block::poh_log},
    {"poh_seed", &Block::poh_seed},
    {"poh_start_hash", &Block::poh_start_hash},
    {"poh_ticks_before", &Block::poh_ticks_before},
    {"prev_hash", &Block::prev_hash},
    {"producer", &Block::producer},
    {"timestamp", &Block::timestamp},
    {"transactions", &Block::transactions},
};
static_assert(std::size(kBodyInKeyOrder) == kBodyFields);

bool is_field_name(std::string_view key) {
  for (const Field& f : kFields) {
    if (key == f.name) return true;
  }
  return false;
}

}  // namespace

std::string Block::body() const {
  // The canonical form of the ten-member object, written directly so that
  // the transaction list and log are not copied.
  std::string out = "{";
  for (const Field& f : kBodyInKeyOrder) {
    if (out.size() > 1) out += ", ";
    append_quoted(f.name, out);
    out += ": ";
    canonical_json_append(this->*f.member, out);
  }
  out += '}';
  return out;
}

std::string Block::compute_hash() const { return sha256(body()); }

Json Block::to_dict() const {
  JsonObject d;
  d.reserve(std::size(kFields));
  for (const Field& f : kFields) d.append_unique(f.name, this->*f.member);
  return Json(std::move(d));
}

Block Block::from_dict(const Json& d) {
  if (!d.is_object()) throw MalformedDataError("block dictionary is not an object");
  const JsonObject& o = d.as_object();
  for (const auto& [key, value] : o) {
    if (!is_field_name(key)) {
      std::string message = "block dictionary has unknown key ";
      append_quoted(key, message);  // escaped: the key may hold anything
      throw MalformedDataError(message);
    }
  }
  Block b;
  for (size_t i = 0; i < std::size(kFields); ++i) {
    const Field& f = kFields[i];
    if (const Json* v = o.find(f.name)) {
      b.*f.member = *v;
    } else if (i < kBodyFields) {
      throw MalformedDataError(std::string("block dictionary lacks \"") + f.name + "\"");
    }
  }
  return b;
}

}  // namespace chain
