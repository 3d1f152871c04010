// DepositDesk; see deposit_desk.h.
#include "service/deposit_desk.h"

#include <openssl/rand.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "chain/blockchain.h"
#include "chain/errors.h"
#include "chain/hex.h"
#include "service/http_json.h"
#include "service/request_checks.h"
#include "store/ledger_store.h"

namespace ledger_server {

namespace {

constexpr const char* kUnknownSession = "unknown deposit session";
constexpr const char* kMintMemo = "deposit";

// The store's detail goes to standard error; the client only learns that nothing changed, with
// status 500.
Answer storage_failure(const Status& s) {
  std::fprintf(stderr, "ledger_server: deposit storage failed: %s\n", s.message().c_str());
  return Answer::failure("the deposit could not be stored; nothing changed", 500);
}

// A fresh session id: 128 bits from OpenSSL's random generator, as hex.
bool new_session_id(std::string* out) {
  unsigned char bytes[16];
  // RAND_bytes returns 1 only on success; otherwise start() answers 500 and no session is made.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  *out = chain::to_hex(bytes, sizeof bytes);
  return true;
}

// Reads "session_id" from a request body. Returns false with `*error` set
// when it is missing or not text.
bool session_id_of(const chain::Json& body, std::string* out, Answer* error) {
  const chain::Json* id = member(body, "session_id");
  if (id == nullptr || !id->is_string()) {
    *error = Answer::failure("session_id must be text");
    return false;
  }
  *out = id->as_string();
  return true;
}

// Session ids are always 32 lower-case hex characters; anything else names
// no session and is not looked up.
bool plausible_session_id(const std::string& id) {
  // 16 random bytes give 32 hex characters; an id of the right length with upper-case letters
  // fails the comparison and is answered 404 without touching the store.
  return is_hex(id, 32) && to_lower_hex(id) == id;
}

}  // namespace

Answer session_answer(const DepositSession& s) {
  chain::JsonObject o;
  o.append_unique("session_id", chain::Json(s.session_id));
  o.append_unique("status", chain::Json(s.status));
  o.append_unique("amount", s.amount);
  if (s.status == kSessionPaid) o.append_unique("txid", chain::Json(s.txid));
  return Answer::success(std::move(o));
}

Answer DepositDesk::start(const chain::Json& body, const std::string& base_url) {
  // A null provider_ is checked first, before the body is read.
  if (provider_ == nullptr) return Answer::failure("deposits are not available on this server");
  const chain::Json* address = member(body, "address");
  if (address == nullptr || !address->is_string() || !is_hex(address->as_string(), 64)) {
    return Answer::failure("address must be 64 hex characters");
  }
  const chain::Json* amount = member(body, "amount");
  if (amount == nullptr || !is_positive_finite_number(*amount)) {
    return Answer::failure("amount must be a finite number greater than zero");
  }
  // A positive finite amount such as 2e12 passes the earlier check but is refused here.
  if (amount->number_value() > kMaxDepositAmount) {
    return Answer::failure("amount must not exceed 1000000000000");
  }
  std::string method;
  // A JSON null method counts as missing, so method stays "".
  if (const chain::Json* m = member(body, "method"); m != nullptr && !m->is_null()) {
    if (!m->is_string()) return Answer::failure("method must be text");
    method = m->as_string();
  }
  if (!provider_->accepts_method(method)) {
    return Answer::failure("unknown payment method");
  }
  DepositSession s;
  if (!new_session_id(&s.session_id)) {
    return Answer::failure("cannot create a session id", 500);
  }
  // Lower case, so the same address in either case is stored the same way.
  s.address = to_lower_hex(address->as_string());
  // The Json value itself is kept, so an integer amount stays an integer.
  s.amount = *amount;
  s.method = method;
  s.status = kSessionPending;
  Status st = host_.with_ledger(
      [&](chain::Blockchain&, LedgerStore& store) { return store.insert_session(s); });
  if (!st.ok()) return storage_failure(st);
  Answer a = session_answer(s);
  // checkout_url is added to this answer only; it is not part of the stored session.
  a.body.as_object().append_unique("checkout_url",
                                   chain::Json(provider_->checkout_url(base_url, s.session_id)));
  return a;
}

std::optional<DepositSession> DepositDesk::find(const std::string& session_id) {
  // Storage failures also give nullopt, so callers cannot tell them from an unknown session.
  if (!plausible_session_id(session_id)) return std::nullopt;
  std::optional<DepositSession> s;
  Status st = host_.with_ledger(
      [&](chain::Blockchain&, LedgerStore& store) { return store.find_session(session_id, &s); });
  if (!st.ok()) return std::nullopt;
  return s;
}

Answer DepositDesk::status(const chain::Json& body) {
  std::string id;
  Answer error;
  if (!session_id_of(body, &id, &error)) return error;
  // A malformed id gets the same 404 as one that is simply not stored.
  if (!plausible_session_id(id)) return Answer::failure(kUnknownSession, 404);
  std::optional<DepositSession> s;
  Status st = host_.with_ledger(
      [&](chain::Blockchain&, LedgerStore& store) { return store.find_session(id, &s); });
  if (!st.ok()) return storage_failure(st);
  if (!s) return Answer::failure(kUnknownSession, 404);
  return session_answer(*s);
}

Answer DepositDesk::cancel(const chain::Json& body) {
  std::string id;
  Answer error;
  if (!session_id_of(body, &id, &error)) return error;
  return cancel_session(id);
}

Answer DepositDesk::cancel_session(const std::string& session_id) {
  if (!plausible_session_id(session_id)) return Answer::failure(kUnknownSession, 404);
  // Read, check and update all happen under one lock, so a concurrent confirm_paid cannot pay the
  // session between the check and the cancel.
  return host_.with_ledger([&](chain::Blockchain&, LedgerStore& store) {
    std::optional<DepositSession> s;
    Status st = store.find_session(session_id, &s);
    if (!st.ok()) return storage_failure(st);
    if (!s) return Answer::failure(kUnknownSession, 404);
    if (s->status == kSessionPaid)
      return Answer::failure("deposit already paid; it cannot be cancelled");
    // A session already cancelled skips the store and is answered as it is.
    if (s->status == kSessionPending) {
      st = store.cancel_session(session_id);
      if (!st.ok()) return storage_failure(st);
      s->status = kSessionCancelled;
    }
    return session_answer(*s);
  });
}

Answer DepositDesk::confirm_paid(const std::string& session_id) {
  if (!plausible_session_id(session_id)) return Answer::failure(kUnknownSession, 404);
  // Holding the mutex throughout means two concurrent confirmations are serialised: the second
  // finds the session paid and mints nothing.
  return host_.with_ledger([&](chain::Blockchain& ledger, LedgerStore& store) {
    std::optional<DepositSession> s;
    Status st = store.find_session(session_id, &s);
    if (!st.ok()) return storage_failure(st);
    if (!s) return Answer::failure(kUnknownSession, 404);
    if (s->status == kSessionCancelled) return Answer::failure("deposit was cancelled");
    // A repeated confirmation returns the stored answer, txid included, without minting again.
    if (s->status == kSessionPaid) return session_answer(*s);
    std::optional<chain::Transaction> mint;
    try {
      // operator_mint appends the mint to the end of the mempool, which is what the pop_back below
      // relies on.
      mint.emplace(
          ledger.operator_mint(chain::Json(s->address), s->amount, chain::Json(kMintMemo)));
    } catch (const chain::LedgerError& e) {
      return Answer::failure(e.what());
    }
    std::string txid = mint->hash();
    // The status change, txid and mint record are written together; on failure none of them is
    // stored.
    st = store.mark_paid(session_id, txid, mint->to_dict());
    if (!st.ok()) {
      // The mint is not durable: take it back out of the mempool.
      ledger.mempool.pop_back();
      return storage_failure(st);
    }
    s->status = kSessionPaid;
    s->txid = std::move(txid);
    return session_answer(*s);
  });
}

}  // namespace ledger_server
