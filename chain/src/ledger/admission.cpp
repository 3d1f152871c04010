// Admission of transactions into the mempool.
#include <string>
#include <string_view>

#include "account_replay.h"
#include "chain/blockchain.h"
#include "chain/constants.h"
#include "chain/errors.h"
#include "numbers.h"
#include "tx_view.h"

namespace chain {

namespace {

using ledger::is_text;

bool is_system_address(const Json& v) { return is_text(v, MINT) || is_text(v, BURN); }

// A non-empty text signature that verifies for the text `sender` over the
// payload.
bool signed_by_sender(const Transaction& t) {
  if (!t.signature || !t.signature->is_string() || t.signature->as_string().empty()) return false;
  if (!t.sender.is_string()) return false;
  return Wallet::verify(t.sender.as_string(), t.payload(), t.signature->as_string());
}

// The balance and nonce figures of a sender, from the replayed chain and the
// sender's records waiting in the mempool.
struct SenderFigures {
  double balance_left;      // replayed balance less each pending amount, in order
  int64_t pending = 0;      // the sender's records in the mempool
  const Json* last_nonce;   // the nonce that validation will compare with
  const Json* sealed_last;  // the last sealed nonce, or nullptr
};

SenderFigures figures_for(const Blockchain& bc, std::string_view sender) {
  ledger::AccountReplay r = ledger::replay_account(bc.chain, sender);
  SenderFigures f{r.balance, 0, r.last_nonce, r.last_nonce};
  for (const Transaction& p : bc.mempool) {
    if (!is_text(p.sender, sender)) continue;
    double a = 0.0;
    ledger::number_as_double(p.amount, a);  // admitted records hold numbers
    f.balance_left -= a;
    ++f.pending;
    f.last_nonce = &p.nonce;
  }
  return f;
}

int64_t expected_for(const SenderFigures& f, std::string_view sender) {
  std::optional<int64_t> n = ledger::expected_nonce(f.sealed_last, f.pending);
  if (!n) {
    throw MalformedDataError("the last nonce of " + std::string(sender) +
                             " in the chain is not a number that can be continued");
  }
  return *n;
}

[[noreturn]] void wrong_nonce(int64_t expected) {
  throw LedgerError("wrong nonce (expected " + std::to_string(expected) + ")");
}

double amount_of(const Json& amount) {
  double a = 0.0;
  ledger::number_as_double(amount, a);  // checked positive before
  return a;
}

}  // namespace

Transaction Blockchain::add_transfer(const Transaction& t) {
  if (!is_text(t.kind, "transfer")) throw LedgerError("only transfers may be submitted by clients");
  if (is_system_address(t.sender) || is_system_address(t.recipient)) {
    throw LedgerError("clients cannot use system addresses");
  }
  if (!ledger::is_positive(t.amount)) throw LedgerError("amount must be positive");
  if (!signed_by_sender(t)) throw LedgerError("bad or missing signature");

  const std::string_view sender = t.sender.as_string();
  SenderFigures f = figures_for(*this, sender);
  if (f.balance_left < amount_of(t.amount)) throw LedgerError("insufficient balance");
  int64_t expected = expected_for(f, sender);
  if (!ledger::equals_integer(t.nonce, expected)) wrong_nonce(expected);
  // Validation will compare this nonce with the previous one plus 1, taken
  // as stored; refuse what it would refuse, so the sealed chain stays valid.
  std::optional<bool> follows = ledger::follows(f.last_nonce, t.nonce);
  if (!follows || !*follows) wrong_nonce(expected);

  // `t` may itself be a mempool record; return the appended copy.
  mempool.push_back(t);
  return mempool.back();
}

Transaction Blockchain::operator_mint(const Json& address, const Json& amount, const Json& memo) {
  if (!ledger::is_positive(amount)) throw LedgerError("mint must be positive");
  Transaction t(Json(MINT), address, amount, Json(0), std::nullopt, Json("mint"), memo);
  t.sign_with(operator_);
  mempool.push_back(t);
  return t;
}

Transaction Blockchain::operator_burn(const Transaction& holder_tx) {
  const Transaction& t = holder_tx;
  if (!is_text(t.kind, "burn") || !is_text(t.recipient, BURN)) throw LedgerError("not a burn");
  if (!ledger::is_positive(t.amount)) throw LedgerError("burn must be positive");
  if (!signed_by_sender(t)) throw LedgerError("burn not signed by holder");

  const std::string_view sender = t.sender.as_string();
  SenderFigures f = figures_for(*this, sender);
  if (f.balance_left < amount_of(t.amount)) throw LedgerError("not enough coins to redeem");
  int64_t expected = expected_for(f, sender);
  if (!ledger::equals_integer(t.nonce, expected)) wrong_nonce(expected);

  // `t` may itself be a mempool record; return the appended copy.
  mempool.push_back(t);
  return mempool.back();
}

}  // namespace chain
