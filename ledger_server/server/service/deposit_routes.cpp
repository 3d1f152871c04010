// The deposit endpoints: /api/deposit/start, /status and /cancel. See
// service_app.h and deposit_desk.h.
#include "chain/json.h"
#include "service/http_json.h"
#include "service/service_app.h"

namespace ledger_server {

void add_deposit_routes(httplib::Server& server, ServiceApp& app) {
  // Wraps an endpoint: parse the body as a JSON object, write the refusal on failure, otherwise
  // write the answer act gives; app is captured by reference and must outlive the server.
  auto with_body = [&app](auto act) {
    // act is copied into each handler, so the temporary lambdas passed below may go out of scope.
    return [&app, act](const httplib::Request& req, httplib::Response& res) {
      chain::Json body;
      Answer error;
      if (!read_json_object(req, &body, &error)) {
        write_answer(res, error);
        return;
      }
      write_answer(res, act(app, req, body));
    };
  };
  server.Post("/api/deposit/start",
              with_body([](ServiceApp& a, const httplib::Request& req, const chain::Json& body) {
                // The base URL is taken from the request so the checkout link points back at the
                // address the client used.
                return a.desk().start(body, a.base_url(req));
              }));
  server.Post("/api/deposit/status",
              with_body([](ServiceApp& a, const httplib::Request&, const chain::Json& body) {
                return a.desk().status(body);
              }));
  server.Post("/api/deposit/cancel",
              with_body([](ServiceApp& a, const httplib::Request&, const chain::Json& body) {
                return a.desk().cancel(body);
              }));
}

}  // namespace ledger_server
