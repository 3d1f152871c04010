// PaymentProvider: where a deposit's money is paid.
//
// The deposit desk creates sessions and mints once a session is paid; the
// provider says which methods it takes, where the client goes to pay, and
// serves whatever pages or callbacks it needs, confirming payment through
// DepositDesk::confirm_paid. A real payment service replaces the sandbox by
// implementing this interface.
#ifndef LEDGER_SERVER_SERVICE_PAYMENT_PROVIDER_H_
#define LEDGER_SERVER_SERVICE_PAYMENT_PROVIDER_H_

#include <httplib.h>

#include <string>

namespace ledger_server {

class DepositDesk;

class PaymentProvider {
 public:
  virtual ~PaymentProvider() = default;

  // The provider's name for "/api/stripe/health" ("sandbox", ...).
  virtual std::string name() const = 0;
  // Its mode for "/api/stripe/health" ("sandbox", "live", ...).
  virtual std::string mode() const = 0;
  // Whether a deposit may name `method` ("" means the provider's default).
  virtual bool accepts_method(const std::string& method) const = 0;
  // The page where the client pays session `session_id`; `base_url` is this
  // server's public base URL without a trailing "/".
  virtual std::string checkout_url(const std::string& base_url,
                                   const std::string& session_id) const = 0;
  // Adds the provider's own routes to `server`; they act on `desk`, which
  // outlives the server.
  virtual void register_routes(httplib::Server& server, DepositDesk& desk) = 0;
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_PAYMENT_PROVIDER_H_
