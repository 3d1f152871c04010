// Fuzzes Transaction::from_dict on any JSON value.
//
// Input: JSON text; texts that do not read are skipped.
//  - from_dict throws nothing but MalformedDataError, and throws exactly
//    when the value is not an object or lacks sender, recipient, amount or
//    timestamp; the message names the first of those that is missing.
//  - A rebuilt record holds the dictionary's values unchanged, with the
//    defaults only for missing keys (a null signature means absent).
//  - Its payload is the canonical form of the seven-member object, its
//    hash the digest of that payload.
//  - to_dict, from_dict and to_dict again give an identical dictionary.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/sha256.h"
#include "chain/transaction.h"
#include "fuzz_support.h"

namespace {

using chain::Json;
using chain::JsonObject;
using chain::Transaction;

const char* first_missing(const Json& d) {
  for (const char* key : {"sender", "recipient", "amount", "timestamp"}) {
    if (d.find(key) == nullptr) return key;
  }
  return nullptr;
}

// The member `key`, or `fallback` when missing.
Json member_or(const Json& d, const char* key, Json fallback) {
  const Json* v = d.find(key);
  return v != nullptr ? *v : fallback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  chain::JsonReadResult r = chain::read_json(fuzz::as_text(data, size));
  if (!r.ok()) return 0;
  const Json& d = *r.value;

  const char* missing = d.is_object() ? first_missing(d) : nullptr;
  const bool should_fail = !d.is_object() || missing != nullptr;
  std::optional<Transaction> t;
  try {
    t = Transaction::from_dict(d);
  } catch (const chain::MalformedDataError& e) {
    FUZZ_CHECK(should_fail);
    if (missing != nullptr) {
      FUZZ_CHECK(std::string(e.what()).find(std::string("\"") + missing + "\"") !=
                 std::string::npos);
    }
    return 0;
  }
  FUZZ_CHECK(!should_fail);

  FUZZ_CHECK(chain::identical(t->sender, *d.find("sender")));
  FUZZ_CHECK(chain::identical(t->recipient, *d.find("recipient")));
  FUZZ_CHECK(chain::identical(t->amount, *d.find("amount")));
  FUZZ_CHECK(chain::identical(t->timestamp, *d.find("timestamp")));
  FUZZ_CHECK(chain::identical(t->nonce, member_or(d, "nonce", Json(0))));
  FUZZ_CHECK(chain::identical(t->kind, member_or(d, "kind", Json("transfer"))));
  FUZZ_CHECK(chain::identical(t->memo, member_or(d, "memo", Json(""))));
  const Json sig = member_or(d, "signature", Json());
  FUZZ_CHECK(t->signature.has_value() == !sig.is_null());
  if (t->signature) FUZZ_CHECK(chain::identical(*t->signature, sig));

  const JsonObject seven{{"sender", t->sender}, {"recipient", t->recipient}, {"amount", t->amount},
                         {"nonce", t->nonce},   {"timestamp", t->timestamp}, {"kind", t->kind},
                         {"memo", t->memo}};
  const std::string payload = t->payload();
  FUZZ_CHECK(payload == chain::canonical_json(Json(seven)));
  FUZZ_CHECK(t->hash() == chain::sha256(payload));

  const Json dict = t->to_dict();
  Transaction again = Transaction::from_dict(dict);
  FUZZ_CHECK(chain::identical(again.to_dict(), dict));
  FUZZ_CHECK(again.payload() == payload);
  return 0;
}
