// JSON over HTTP; see http_json.h.
#include "service/http_json.h"

#include <utility>

#include "chain/json_reader.h"
#include "chain/json_writer.h"

namespace ledger_server {

void write_answer(httplib::Response& res, const Answer& a) {
  res.status = a.status;
  res.set_content(chain::write_json(a.body), "application/json");
}

bool read_json_object(const httplib::Request& req, chain::Json* out, Answer* error) {
  if (req.body.size() > kMaxBodyBytes) {
    *error =
        Answer::failure("request body larger than " + std::to_string(kMaxBodyBytes) + " bytes");
    return false;
  }
  chain::JsonReadResult r = chain::read_json(req.body, kMaxBodyDepth);
  if (!r.ok()) {
    *error = Answer::failure("request body is not valid JSON: " + r.error);
    return false;
  }
  if (!r.value->is_object()) {
    *error = Answer::failure("request body must be a JSON object");
    return false;
  }
  *out = std::move(*r.value);
  return true;
}

const chain::Json* member(const chain::Json& body, const char* key) { return body.find(key); }

}  // namespace ledger_server
