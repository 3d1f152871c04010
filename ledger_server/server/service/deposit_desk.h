// DepositDesk: deposit sessions, from request to mint.
//
// A client starts a session for an address and an amount and is sent to the
// payment provider's checkout page. When the provider confirms payment the
// desk mints the amount to the address with Blockchain::operator_mint; the
// session's move to "paid" and the mint's entry in the waiting list are one
// database transaction, so a session is minted exactly once however often
// payment is confirmed, and a crash leaves either both or neither.
//
// Every answer follows Answer: {"ok": true, ...} or a refusal. A session
// answer holds "session_id", "status", "amount" and, once paid, "txid" (the
// mint's transaction id). Unknown sessions are answered with status 404.
#ifndef LEDGER_SERVER_SERVICE_DEPOSIT_DESK_H_
#define LEDGER_SERVER_SERVICE_DEPOSIT_DESK_H_

#include <optional>
#include <string>

#include "chain/json.h"
#include "service/answer.h"
#include "service/ledger_host.h"
#include "service/payment_provider.h"
#include "store/deposit_session.h"

namespace ledger_server {

// The largest amount one deposit may ask for, in coins. It keeps every sum
// of deposits far from overflowing to an infinite balance.
inline constexpr double kMaxDepositAmount = 1e12;

class DepositDesk {
 public:
  // `provider` may be null: deposits are then refused. Both references must
  // outlive the desk.
  DepositDesk(LedgerHost& host, PaymentProvider* provider) : host_(host), provider_(provider) {}

  // POST /api/deposit/start with `body` {"address", "amount", "method"}:
  // address 64 hex characters (stored in lower case), amount a finite
  // number > 0 and at most kMaxDepositAmount (integer or floating; its kind
  // is kept), method "" or one the provider accepts (missing counts as "").
  // Creates a pending session with a random 128-bit id and answers it with
  // "checkout_url" added, made from `base_url`.
  Answer start(const chain::Json& body, const std::string& base_url);
  // POST /api/deposit/status with `body` {"session_id"}.
  Answer status(const chain::Json& body);
  // POST /api/deposit/cancel with `body` {"session_id"}: a pending session
  // becomes cancelled; cancelling a cancelled one answers it again; a paid
  // one is refused.
  Answer cancel(const chain::Json& body);

  // For providers: payment of `session_id` arrived. A pending session
  // becomes paid and its mint waits in the mempool; a paid one is answered
  // again unchanged; a cancelled one is refused.
  Answer confirm_paid(const std::string& session_id);
  // For providers: the payer gave up; as cancel.
  Answer cancel_session(const std::string& session_id);
  // For providers: the session, or nothing when unknown or unreadable.
  std::optional<DepositSession> find(const std::string& session_id);

  const PaymentProvider* provider() const { return provider_; }

 private:
  LedgerHost& host_;
  PaymentProvider* provider_;
};

// The session answer described above.
Answer session_answer(const DepositSession& s);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_DEPOSIT_DESK_H_
