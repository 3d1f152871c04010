// Answer: what an endpoint replies, before it is written to HTTP.
//
// Every answer is a JSON object with "ok". A refusal is
// {"ok": false, "error": message} with status 400 unless said otherwise.
#ifndef LEDGER_SERVER_SERVICE_ANSWER_H_
#define LEDGER_SERVER_SERVICE_ANSWER_H_

#include <string>
#include <utility>

#include "chain/json.h"

namespace ledger_server {

struct Answer {
  int status = 200;
  chain::Json body;

  // {"ok": true} followed by the members of `fields`, status 200.
  static Answer success(chain::JsonObject fields = {}) {
    chain::JsonObject o;
    o.append_unique("ok", chain::Json(true));
    for (auto& [k, v] : fields) o.set(k, std::move(v));
    return Answer{200, chain::Json(std::move(o))};
  }

  // {"ok": false, "error": message} with `status`.
  static Answer failure(std::string message, int status = 400) {
    chain::JsonObject o;
    o.append_unique("ok", chain::Json(false));
    o.append_unique("error", chain::Json(std::move(message)));
    return Answer{status, chain::Json(std::move(o))};
  }
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_ANSWER_H_
