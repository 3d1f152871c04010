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

bool check_body_framing(const httplib::Request& req, Answer* refusal) {
  if (req.has_header("Transfer-Encoding")) {
    *refusal = Answer::failure("request bodies must be sent with a Content-Length");
    return false;
  }
  size_t count = req.get_header_value_count("Content-Length");
  if (count == 0) {
    // httplib reads the body of these methods even without a length, until
    // the client closes the connection and with no bound: such a body must
    // declare its length.
    const std::string& m = req.method;
    if (m != "POST" && m != "PUT" && m != "PATCH" && m != "DELETE" && m != "PRI") return true;
    *refusal = Answer::failure("request bodies must be sent with a Content-Length");
    return false;
  }
  const std::string value = req.get_header_value("Content-Length");
  bool digits = count == 1 && !value.empty() && value.size() <= 20;
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (!digits) {
    *refusal = Answer::failure("malformed Content-Length");
    return false;
  }
  // At most 20 digits: compare as text lengths first, so nothing overflows.
  const std::string limit = std::to_string(kMaxBodyBytes);
  size_t first = value.find_first_not_of('0');
  std::string trimmed = first == std::string::npos ? "0" : value.substr(first);
  if (trimmed.size() > limit.size() || (trimmed.size() == limit.size() && trimmed > limit)) {
    *refusal = Answer::failure("request body larger than " + limit + " bytes");
    return false;
  }
  return true;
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
