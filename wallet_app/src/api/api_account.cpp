// The account operations of Api: state, send, deposits and withdraw.
#include <optional>
#include <string>
#include <utility>

#include "amount.h"
#include "api.h"
#include "arguments.h"
#include "chain/constants.h"
#include "chain/transaction.h"
#include "white_space.h"

namespace wallet {
namespace {

using chain::JsonObject;

// Every refusal the page sees has this shape, "ok" false with an "error" text, and it ends the
// call normally instead of throwing CallFailed.
Json failure(const char* message) { return JsonObject{{"ok", false}, {"error", message}}; }

Json unreachable() { return failure("server unreachable"); }

// The answer of a server exchange passed on unchanged, or the unreachable
// answer.
Json pass_on(Reply reply) { return reply.ok() ? std::move(*reply.answer) : unreachable(); }

}  // namespace

// Returns nullopt when the exchange fails, but throws CallFailed when an answer arrives without
// "nonce"; the value is passed on as whatever JSON the server gave, unconverted.
std::optional<Json> Api::next_nonce() const {
  Reply reply = client_._get("/next-nonce/" + wallet_.address());
  if (!reply.ok()) return std::nullopt;
  const Json* nonce = reply.answer->find("nonce");
  if (nonce == nullptr) throw CallFailed("the server's nonce answer holds no \"nonce\"");
  return *nonce;
}

// An unreachable server gives an "offline" marker instead of an error text; a reachable one gives
// the server's own object with "server" set to server_.
Json Api::state(const Json*) const {
  Reply reply = client_._get("/api/state/" + wallet_.address());
  if (!reply.ok()) return JsonObject{{"ok", false}, {"offline", true}};
  if (!reply.answer->is_object()) throw CallFailed("the server's state answer is not an object");
  reply.answer->as_object().set("server", server_);
  return std::move(*reply.answer);
}

Json Api::send(const Json* arg) const {
  const JsonObject& args = required_object_argument(arg);
  // The check on "to" runs before the amount checks, so a non-text "to" throws even when the
  // amount is also bad.
  Json to = member_or(args, "to", "");
  if (!to.is_string()) throw CallFailed("\"to\" must be a text");
  const std::string recipient(trim_space(to.as_string()));

  std::optional<double> amount = convert_amount(args.find("amount"));
  if (!amount) return failure("invalid amount");
  // The amount is checked before the recipient, so an empty "to" together with an unreadable
  // amount reports "invalid amount".
  if (recipient.empty()) return failure("recipient address required");
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with zero and negatives.
  if (!(*amount > 0.0)) return failure("amount must be positive");

  // The nonce is fetched only after every local check passes, so a refused argument costs no
  // server exchange.
  std::optional<Json> nonce = next_nonce();
  if (!nonce) return unreachable();
  const Json* memo = args.find("memo");
  // A missing memo becomes the empty text; a present one is passed as whatever JSON value the page
  // sent.
  chain::Transaction tx(wallet_.address(), recipient, *amount, std::move(*nonce), std::nullopt,
                        "transfer", memo != nullptr ? *memo : Json(""));
  tx.sign_with(wallet_);
  return pass_on(client_._post("/tx", tx.to_dict()));
}

// Unlike send and withdraw there is no positivity check: any amount convert_amount accepts is
// forwarded, and an absent or empty "method" is sent as the empty text.
Json Api::deposit_start(const Json* arg) const {
  const JsonObject& args = required_object_argument(arg);
  std::optional<double> amount = convert_amount(args.find("amount"));
  if (!amount) return failure("invalid amount");
  JsonObject body;
  body.append_unique("address", wallet_.address());
  body.append_unique("amount", *amount);
  body.append_unique("method", member_or(args, "method", ""));
  return pass_on(client_._post("/api/deposit/start", body));
}

namespace {

// Uses find rather than member_or, so an empty id such as "" or 0 is sent unchanged; a missing one
// is sent as a default-constructed Json, never omitted.
Json session_body(const JsonObject& args) {
  const Json* id = args.find("session_id");
  return JsonObject{{"session_id", id != nullptr ? *id : Json()}};
}

}  // namespace

Json Api::deposit_status(const Json* arg) const {
  const JsonObject& args = required_object_argument(arg);
  return pass_on(client_._post("/api/deposit/status", session_body(args)));
}

Json Api::deposit_cancel(const Json* arg) const {
  const JsonObject& args = required_object_argument(arg);
  return pass_on(client_._post("/api/deposit/cancel", session_body(args)));
}

// Follows the same order as send, local checks then nonce then signing, and posts the signed
// transaction under "tx" beside "method".
Json Api::withdraw(const Json* arg) const {
  const JsonObject& args = required_object_argument(arg);
  std::optional<double> amount = convert_amount(args.find("amount"));
  if (!amount) return failure("invalid amount");
  if (!(*amount > 0.0)) return failure("amount must be positive");

  std::optional<Json> nonce = next_nonce();
  if (!nonce) return unreachable();
  chain::Transaction tx(wallet_.address(), chain::BURN, *amount, std::move(*nonce), std::nullopt,
                        "burn", "withdraw");
  tx.sign_with(wallet_);
  JsonObject body;
  body.append_unique("tx", tx.to_dict());
  body.append_unique("method", member_or(args, "method", ""));
  return pass_on(client_._post("/api/withdraw", body));
}

}  // namespace wallet
