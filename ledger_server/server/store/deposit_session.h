// DepositSession: one deposit of money that, once paid, mints coins.
//
// A session is created "pending" for an address and an amount, becomes
// "paid" exactly once (its mint then waits in the mempool under `txid`) or
// "cancelled"; "paid" and "cancelled" are final.
#ifndef LEDGER_SERVER_STORE_DEPOSIT_SESSION_H_
#define LEDGER_SERVER_STORE_DEPOSIT_SESSION_H_

#include <string>

#include "chain/json.h"

namespace ledger_server {

inline constexpr const char* kSessionPending = "pending";
inline constexpr const char* kSessionPaid = "paid";
inline constexpr const char* kSessionCancelled = "cancelled";

struct DepositSession {
  std::string session_id;  // 32 lower-case hex characters (128 random bits)
  std::string address;     // the recipient of the mint, 64 lower-case hex characters
  chain::Json amount;      // a finite number > 0, integer or floating as requested
  std::string method;      // the payment method the client named ("" or "sandbox")
  std::string status;      // kSessionPending, kSessionPaid or kSessionCancelled
  std::string txid;        // the mint's transaction id once paid, else ""
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_STORE_DEPOSIT_SESSION_H_
