// JSON over HTTP for the endpoints: reading request bodies, writing answers.
#ifndef LEDGER_SERVER_SERVICE_HTTP_JSON_H_
#define LEDGER_SERVER_SERVICE_HTTP_JSON_H_

#include <httplib.h>

#include <cstddef>
#include <string>

#include "chain/json.h"
#include "service/answer.h"

namespace ledger_server {

// The largest request body accepted, in bytes.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;
// The deepest nesting of arrays and objects accepted in a request body.
inline constexpr size_t kMaxBodyDepth = 32;

// Checks the body framing of a request before any of its body is read:
// a body must come with one Content-Length of plain decimal digits that is
// at most kMaxBodyBytes; Transfer-Encoding is refused (its length is not
// known in advance), and so is a POST, PUT, PATCH or DELETE without a
// Content-Length (httplib would read its body until the connection closes). Returns false with `*refusal` set to the 400 answer
// when the request breaks one of these rules; the body is then never read.
bool check_body_framing(const httplib::Request& req, Answer* refusal);

// Writes `a` as the response: its status, its body by chain::write_json,
// the JSON media type.
void write_answer(httplib::Response& res, const Answer& a);

// Reads the request body as a JSON object into `*out`. On failure returns
// false and sets `*error` to a 400 answer saying why (not JSON, not an
// object, too deeply nested).
bool read_json_object(const httplib::Request& req, chain::Json* out, Answer* error);

// The value of member `key` of the object `body`, or nullptr.
const chain::Json* member(const chain::Json& body, const char* key);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_HTTP_JSON_H_
