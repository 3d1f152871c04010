// The transaction record: payload, id, signing and the dictionary form.
#include "chain/transaction.h"

#include <chrono>
#include <string>
#include <utility>

#include "chain/canonical.h"
#include "chain/errors.h"
#include "chain/sha256.h"

namespace chain {

// Seconds since the system clock's epoch, fraction included, as a double. The constructor calls it
// only when no timestamp is passed.
double wall_clock_now() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Each field is stored as given, except that an absent timestamp becomes the current wall-clock
// time. Two records built from the same arguments without a timestamp therefore usually get
// different payloads and hashes.
Transaction::Transaction(Json sender, Json recipient, Json amount, Json nonce,
                         std::optional<Json> timestamp, Json kind, Json memo,
                         std::optional<Json> signature)
    : sender(std::move(sender)),
      recipient(std::move(recipient)),
      amount(std::move(amount)),
      nonce(std::move(nonce)),
      timestamp(timestamp.has_value() ? std::move(*timestamp) : Json(wall_clock_now())),
      kind(std::move(kind)),
      memo(std::move(memo)),
      signature(std::move(signature)) {}

// The signature is not part of the payload, so signing leaves hash() unchanged and a signature is
// checked against the same bytes it signed.
std::string Transaction::payload() const {
  // The canonical form of the seven-member object, written directly: its
  // keys are fixed, so their sorted order is known and nothing is copied.
  std::string out;
  // The reserve is only a starting capacity; longer member values make the string grow as usual.
  out.reserve(256);
  out += "{\"amount\": ";
  canonical_json_append(amount, out);
  out += ", \"kind\": ";
  canonical_json_append(kind, out);
  out += ", \"memo\": ";
  canonical_json_append(memo, out);
  out += ", \"nonce\": ";
  canonical_json_append(nonce, out);
  out += ", \"recipient\": ";
  canonical_json_append(recipient, out);
  out += ", \"sender\": ";
  canonical_json_append(sender, out);
  out += ", \"timestamp\": ";
  canonical_json_append(timestamp, out);
  out += '}';
  return out;
}

// The id is recomputed from the payload on each call, so changing any of the seven payload fields
// changes it.
std::string Transaction::hash() const { return sha256(payload()); }

// This replaces any earlier signature.
void Transaction::sign_with(const Wallet& w) { signature = Json(w.sign(payload())); }

// Members are written in insertion order. txid is derived here rather than stored, and from_dict
// never reads it back.
Json Transaction::to_dict() const {
  JsonObject d;
  d.reserve(9);
  d.append_unique("sender", sender);
  d.append_unique("recipient", recipient);
  d.append_unique("amount", amount);
  d.append_unique("nonce", nonce);
  d.append_unique("timestamp", timestamp);
  d.append_unique("kind", kind);
  d.append_unique("memo", memo);
  // An absent signature is written as a default Json value rather than being left out.
  d.append_unique("signature", signature.has_value() ? *signature : Json());
  d.append_unique("txid", Json(hash()));
  return Json(std::move(d));
}

Transaction Transaction::from_dict(const Json& d) {
  if (!d.is_object()) throw MalformedDataError("transaction dictionary is not an object");
  const JsonObject& o = d.as_object();
  const auto required = [&o](const char* key) -> const Json& {
    const Json* v = o.find(key);
    if (v == nullptr) {
      throw MalformedDataError(std::string("transaction dictionary lacks \"") + key + "\"");
    }
    return *v;
  };
  const auto or_default = [&o](const char* key, Json fallback) {
    const Json* v = o.find(key);
    return v != nullptr ? *v : fallback;
  };
  // One statement per field, in the order that decides which missing key is
  // named first.
  Json sender = required("sender");
  Json recipient = required("recipient");
  Json amount = required("amount");
  Json nonce = or_default("nonce", Json(0));
  // A record read from a dictionary always carries a timestamp, so the constructor's wall-clock
  // fallback never applies here.
  Json timestamp = required("timestamp");
  Json kind = or_default("kind", Json("transfer"));
  Json memo = or_default("memo", Json(""));
  std::optional<Json> signature;
  // Both a missing signature and a null one leave the record unsigned.
  if (const Json* s = o.find("signature"); s != nullptr && !s->is_null()) signature = *s;
  return Transaction(std::move(sender), std::move(recipient), std::move(amount), std::move(nonce),
                     std::move(timestamp), std::move(kind), std::move(memo), std::move(signature));
}

}  // namespace chain
