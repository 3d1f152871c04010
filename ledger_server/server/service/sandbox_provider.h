// SandboxProvider: a payment provider that takes no money, for trying the
// system and for tests. Enabled by --sandbox-payments.
//
// Routes (session ids are 32 lower-case hex characters):
//   GET  /sandbox/checkout/{id}         a small self-contained HTML page
//                                       showing the deposit, with Pay and
//                                       Cancel buttons while it is pending
//   POST /sandbox/checkout/{id}/pay     confirms payment (mints once)
//   POST /sandbox/checkout/{id}/cancel  cancels the deposit
// The two POSTs answer the session as JSON, or the page again when the
// request accepts HTML (a browser submitting the page's form). An unknown
// session is answered 404.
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

// `text` with &, <, >, " and ' replaced by character references.
std::string html_escape(const std::string& text);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_SANDBOX_PROVIDER_H_
