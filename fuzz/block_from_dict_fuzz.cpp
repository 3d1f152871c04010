// Fuzzes Block::from_dict on any JSON value.
//
// Input: JSON text; texts that do not read are skipped.
//  - from_dict throws nothing but MalformedDataError, and throws exactly
//    when the value is not an object, holds a key that is not one of the
//    twelve field names, or lacks one of the ten body fields.
//  - A built block holds the values unchanged ("" for a missing signature
//    or hash); its body is the canonical form of the ten body members and
//    its compute_hash the digest of that body.
//  - to_dict, from_dict and to_dict again give an identical dictionary and
//    the same body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chain/block.h"
#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/sha256.h"
#include "fuzz_support.h"

namespace {

using chain::Block;
using chain::Json;
using chain::JsonObject;

constexpr const char* kBodyFields[] = {
    "index",    "prev_hash",        "timestamp",      "transactions", "producer",
    "poh_seed", "poh_ticks_before", "poh_start_hash", "poh_end_hash", "poh_log",
};

bool is_field_name(std::string_view key) {
  if (key == "signature" || key == "hash") return true;
  for (const char* f : kBodyFields) {
    if (key == f) return true;
  }
  return false;
}

bool acceptable(const Json& d) {
  if (!d.is_object()) return false;
  for (const auto& [key, value] : d.as_object()) {
    if (!is_field_name(key)) return false;
  }
  for (const char* f : kBodyFields) {
    if (d.find(f) == nullptr) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chain::JsonReadResult r = chain::read_json(fuzz::as_text(data, size));
  if (!r.ok()) return 0;
  const Json& d = *r.value;

  std::optional<Block> b;
  try {
    b = Block::from_dict(d);
  } catch (const chain::MalformedDataError& e) {
    FUZZ_CHECK(!acceptable(d));
    FUZZ_CHECK(e.what()[0] != '\0');
    return 0;
  }
  FUZZ_CHECK(acceptable(d));

  const Json dict = b->to_dict();
  JsonObject body;
  for (const char* f : kBodyFields) {
    FUZZ_CHECK(chain::identical(*dict.find(f), *d.find(f)));
    body.append_unique(f, *d.find(f));
  }
  for (const char* f : {"signature", "hash"}) {
    const Json* given = d.find(f);
    FUZZ_CHECK(chain::identical(*dict.find(f), given != nullptr ? *given : Json("")));
  }
  const std::string bytes = b->body();
  FUZZ_CHECK(bytes == chain::canonical_json(Json(body)));
  FUZZ_CHECK(b->compute_hash() == chain::sha256(bytes));

  Block again = Block::from_dict(dict);
  FUZZ_CHECK(chain::identical(again.to_dict(), dict));
  FUZZ_CHECK(again.body() == bytes);
  return 0;
}
