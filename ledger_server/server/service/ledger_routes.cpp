// The ledger's endpoints: /info, /next-nonce, /tx, /api/state,
// /api/withdraw and /api/stripe/health. See service_app.h.
#include <optional>
#include <string>
#include <utility>

#include "chain/blockchain.h"
#include "chain/constants.h"
#include "chain/errors.h"
#include "chain/transaction.h"
#include "service/http_json.h"
#include "service/request_checks.h"
#include "service/service_app.h"

namespace ledger_server {

namespace {

using chain::Json;
using chain::JsonObject;

// The position of the last block: the chain's height.
Json height_of(const chain::Blockchain& ledger) {
  // Size minus one, so a chain holding a single block reports height 0, and an empty chain would
  // report -1.
  return Json(static_cast<int64_t>(ledger.chain.size()) - 1);
}

// Whether the text-valued `v` equals `address`.
bool names(const Json& v, const std::string& address) {
  // A value that is not text never matches, so as_string is reached only for strings.
  return v.is_string() && v.as_string() == address;
}

// Reads a transaction dictionary for admission. The ledger judges amount and
// nonce itself (a NaN or infinite amount or nonce is refused by its rules);
// any other non-finite number could be admitted and would then make answers
// that are not standard JSON, so it is refused here.
bool read_transaction(const Json& dict, std::optional<chain::Transaction>* out, Answer* error) {
  try {
    // Only MalformedDataError is turned into an answer here; any other exception from from_dict
    // reaches the caller. The optional is filled before the finiteness check, so on that refusal
    // `*out` still holds the parsed transaction.
    out->emplace(chain::Transaction::from_dict(dict));
  } catch (const chain::MalformedDataError& e) {
    *error = Answer::failure(std::string("malformed transaction: ") + e.what());
    return false;
  }
  const chain::Transaction& t = **out;
  // The amount and the nonce are left out because the ledger's own rules judge them. The signature
  // is searched only when it is present.
  bool non_finite = holds_non_finite(t.sender) || holds_non_finite(t.recipient) ||
                    holds_non_finite(t.timestamp) || holds_non_finite(t.kind) ||
                    holds_non_finite(t.memo) ||
                    (t.signature.has_value() && holds_non_finite(*t.signature));
  if (non_finite) {
    *error = Answer::failure("malformed transaction: a number is not finite");
    return false;
  }
  return true;
}

// Turns an admission into an answer; `extra` is added to a success.
Answer admission_answer(const Admission& a, JsonObject extra = {}) {
  // A refusal keeps the default failure status. A storage failure, and any result outside these
  // three cases, reaches the 500 answer below.
  switch (a.result) {
    case Admission::Result::kAdmitted: {
      JsonObject o;
      // The txid is appended first, and the members of `extra` are then set on the same object.
      o.append_unique("txid", Json(a.txid));
      for (auto& [k, v] : extra) o.set(k, std::move(v));
      return Answer::success(std::move(o));
    }
    case Admission::Result::kRefused:
      return Answer::failure(a.error);
    case Admission::Result::kStorageFailed:
      break;
  }
  return Answer::failure(a.error, 500);
}

Answer info(ServiceApp& app) {
  // Every value is read inside one with_ledger callback. The store argument is not used.
  return app.host().with_ledger([&](chain::Blockchain& ledger, LedgerStore&) {
    JsonObject o;
    o.append_unique("symbol", Json(chain::SYMBOL));
    o.append_unique("operator_address", Json(ledger.operator_address));
    o.append_unique("height", height_of(ledger));
    o.append_unique("ticks", Json(ledger.ticks));
    o.append_unique("circulating", Json(ledger.circulating()));
    // Both config values are reported as they stand, even when empty.
    o.append_unique("latest_app_version", Json(app.config().latest_app_version));
    o.append_unique("download_url", Json(app.config().download_url));
    return Answer::success(std::move(o));
  });
}

Answer next_nonce(ServiceApp& app, const std::string& address) {
  return app.host().with_ledger([&](chain::Blockchain& ledger, LedgerStore&) {
    JsonObject o;
    o.append_unique("address", Json(address));
    o.append_unique("nonce", Json(ledger.next_nonce(address)));
    return Answer::success(std::move(o));
  });
}

Answer state(ServiceApp& app, const std::string& address) {
  return app.host().with_ledger([&](chain::Blockchain& ledger, LedgerStore&) {
    chain::JsonArray pending;
    // Only the transactions still waiting in the mempool that name the address as sender or
    // recipient are listed here. Sealed ones come from history_for below.
    for (const auto& t : ledger.mempool) {
      if (names(t.sender, address) || names(t.recipient, address)) pending.push_back(t.to_dict());
    }
    JsonObject o;
    o.append_unique("address", Json(address));
    o.append_unique("symbol", Json(chain::SYMBOL));
    o.append_unique("balance", Json(ledger.balance(address)));
    o.append_unique("next_nonce", Json(ledger.next_nonce(address)));
    o.append_unique("circulating", Json(ledger.circulating()));
    o.append_unique("height", height_of(ledger));
    o.append_unique("history", Json(chain::history_for(ledger.chain, address)));
    o.append_unique("pending", Json(std::move(pending)));
    return Answer::success(std::move(o));
  });
}

Answer submit_transfer(ServiceApp& app, const Json& body) {
  std::optional<chain::Transaction> t;
  Answer error;
  // A malformed or non-finite transaction is answered without reaching the host.
  if (!read_transaction(body, &t, &error)) return error;
  return admission_answer(app.host().submit_transfer(*t));
}

Answer withdraw(ServiceApp& app, const Json& body) {
  const Json* tx = member(body, "tx");
  // object_handler has already ensured the body is an object; this checks that its "tx" member
  // exists and is an object too.
  if (tx == nullptr || !tx->is_object()) return Answer::failure("tx must be a transaction object");
  // "method" is only type-checked: absent, null or text all pass, and its value is not used
  // further here.
  if (const Json* m = member(body, "method"); m != nullptr && !m->is_null() && !m->is_string()) {
    return Answer::failure("method must be text");
  }
  std::optional<chain::Transaction> t;
  Answer error;
  if (!read_transaction(*tx, &t, &error)) return error;
  JsonObject extra;
  extra.append_unique("status", Json("queued"));
  // "status": "queued" is added only when the burn is admitted; a refusal carries just the error.
  return admission_answer(app.host().submit_burn(*t), std::move(extra));
}

Answer health(ServiceApp& app) {
  // A null provider is answered as provider "none" with mode "disabled", not as an error.
  const PaymentProvider* p = app.desk().provider();
  JsonObject o;
  o.append_unique("provider", Json(p != nullptr ? p->name() : "none"));
  o.append_unique("mode", Json(p != nullptr ? p->mode() : "disabled"));
  return Answer::success(std::move(o));
}

// Handles a GET whose one path parameter names an account.
template <class F>
httplib::Server::Handler account_handler(ServiceApp& app, F f) {
  // `app` is captured by reference, so it must outlive the server; `f` is copied into the handler.
  return [&app, f](const httplib::Request& req, httplib::Response& res) {
    // The route pattern's capture `[^/]+` admits any non-slash text. The check below narrows it to
    // 1 to 128 ASCII letters and digits before `f` runs.
    std::string address = req.matches[1];
    if (!is_account_segment(address)) {
      write_answer(res, Answer::failure("malformed address"));
      return;
    }
    write_answer(res, f(app, address));
  };
}

// Handles a POST whose body must be a JSON object.
template <class F>
httplib::Server::Handler object_handler(ServiceApp& app, F f) {
  return [&app, f](const httplib::Request& req, httplib::Response& res) {
    Json body;
    Answer error;
    // `f` only ever receives a body that read_json_object accepted; otherwise its error answer is
    // written.
    if (!read_json_object(req, &body, &error)) {
      write_answer(res, error);
      return;
    }
    write_answer(res, f(app, body));
  };
}

}  // namespace

void add_ledger_routes(httplib::Server& server, ServiceApp& app) {
  server.Get("/info", [&app](const httplib::Request&, httplib::Response& res) {
    write_answer(res, info(app));
  });
  // Each account route captures one path segment, which account_handler checks before calling the
  // handler.
  server.Get(R"(/next-nonce/([^/]+))", account_handler(app, next_nonce));
  server.Get(R"(/api/state/([^/]+))", account_handler(app, state));
  // Both POST routes parse and check the JSON object body in object_handler before the handler
  // sees it.
  server.Post("/tx", object_handler(app, submit_transfer));
  server.Post("/api/withdraw", object_handler(app, withdraw));
  server.Get("/api/stripe/health", [&app](const httplib::Request&, httplib::Response& res) {
    write_answer(res, health(app));
  });
}

}  // namespace ledger_server
