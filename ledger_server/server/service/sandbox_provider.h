// SandboxProvider: a payment provider that takes no money, for trying the
// system and for tests. Enabled by --sandbox-payments.
//
// Routes (session ids are 32 lower-case hex characters):
//   GET  /sandbox/checkout/{id}         a small self-contained HTML page
//                                       showing the deposit, with Pay and
//                                       Cancel buttons while it is pending
//   POST /sandbox/checkout/{id}/pay     confirms payment (mints once)
//   POST /sandbox/checkout/{id}/cancel  cancels the deposit
// The two POSTs answer the session as JSON to API clients. A browser (a
// request whose Accept header admits text/html) gets a small self-contained
// page instead: after Pay "Payment received — you can return to the
// wallet", after Cancel "Deposit cancelled", and a refused action shows its
// reason on the session's page. An unknown session is answered 404, as a
// page for a browser.
#ifndef LEDGER_SERVER_SERVICE_SANDBOX_PROVIDER_H_
#define LEDGER_SERVER_SERVICE_SANDBOX_PROVIDER_H_

#include <string>

#include "service/payment_provider.h"

namespace ledger_server {

class SandboxProvider : public PaymentProvider {
 public:
  std::string name() const override { return "sandbox"; }
  std::string mode() const override { return "sandbox"; }
  // "" and "sandbox".
  bool accepts_method(const std::string& method) const override;
  // base_url + "/sandbox/checkout/" + session_id.
  std::string checkout_url(const std::string& base_url,
                           const std::string& session_id) const override;
  void register_routes(httplib::Server& server, DepositDesk& desk) override;
};

// Whether an Accept header value admits HTML: one of its comma-separated
// media ranges is "text/html" (any letter case, parameters allowed) without
// a weight of zero ("q=0"). Wildcards such as "*/*" do not count, so API
// clients that accept anything still get JSON. Any text is accepted; an
// empty or malformed header gives false.
bool accepts_html(const std::string& accept);

// `text` with &, <, >, " and ' replaced by character references.
std::string html_escape(const std::string& text);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_SANDBOX_PROVIDER_H_
