// LedgerStore: the durable state of a ledger server in one SQLite file.
//
// Tables:
//   blocks   (position, dict)       every sealed block as its block dictionary
//   waiting  (seq, txid, dict)      admitted, unsealed transactions in admission order
//   deposits (session_id, ...)      deposit sessions
//   meta     (key, value)           small settings (the tick count last used)
// Dictionaries are stored as text written by chain::write_json and read back
// with chain::read_json, so integer and floating numbers keep their kind and
// exact value and every block hash recomputes.
//
// The file runs in WAL mode with synchronous=FULL: a call that returns ok has
// reached stable storage. Every write is one SQLite transaction, so a crash
// at any instant leaves each write whole or absent.
//
// Not thread-safe: the owner serialises calls.
#ifndef LEDGER_SERVER_STORE_LEDGER_STORE_H_
#define LEDGER_SERVER_STORE_LEDGER_STORE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chain/json.h"
#include "store/deposit_session.h"
#include "store/sqlite_db.h"
#include "store/status.h"

namespace ledger_server {

class LedgerStore {
 public:
  // The database file's name inside a data folder.
  static constexpr const char* kFileName = "ledger.db";

  // Opens (read-write: creating when missing) the database at `path` and
  // makes sure its tables exist. Read-only mode requires an existing file
  // that holds the tables and changes nothing.
  static Status open(const std::string& path, bool read_only, std::unique_ptr<LedgerStore>* out);

  // Every stored block dictionary in chain order. Fails when a row is not
  // readable JSON or the positions are not 0, 1, 2, ... without a gap.
  Status load_blocks(std::vector<chain::Json>* out);
  // The number of stored blocks.
  Status block_count(int64_t* out);

  // Stores a fresh ledger's genesis block at position 0 and `ticks` under
  // meta, in one transaction. Fails when any block is stored already.
  Status store_genesis(const chain::Json& block_dict, int64_t ticks);
  // Stores every block of an imported chain, in one transaction. Fails when
  // any block or waiting transaction is stored already.
  Status import_chain(const std::vector<chain::Json>& block_dicts, int64_t ticks);

  // Stores a newly sealed block at `position` and removes every waiting
  // transaction, in one transaction. `sealed` is the number of transactions
  // the block holds; when the waiting list does not hold exactly that many
  // the write is refused, since memory and disk would disagree.
  Status append_block(int64_t position, const chain::Json& block_dict, size_t sealed);

  // Every waiting transaction dictionary in admission order.
  Status load_waiting(std::vector<chain::Json>* out);
  // Appends a waiting transaction (its dictionary, with its txid).
  Status add_waiting(const std::string& txid, const chain::Json& tx_dict);

  // Creates a session. Fails when its id exists.
  Status insert_session(const DepositSession& s);
  // Looks a session up; `*out` is empty when there is none.
  Status find_session(const std::string& session_id, std::optional<DepositSession>* out);
  // Moves a pending session to "cancelled". Fails unless it was pending.
  Status cancel_session(const std::string& session_id);
  // Moves a pending session to "paid" with the mint's txid and appends the
  // mint to the waiting list, in one transaction. Fails unless it was
  // pending.
  Status mark_paid(const std::string& session_id, const std::string& txid,
                   const chain::Json& mint_dict);

  // Small settings. get_meta leaves `*out` empty for a missing key.
  Status get_meta(const std::string& key, std::optional<std::string>* out);
  Status set_meta(const std::string& key, const std::string& value);

 private:
  explicit LedgerStore(std::unique_ptr<SqliteDb> db) : db_(std::move(db)) {}
  Status insert_block(int64_t position, const chain::Json& block_dict);
  Status count_rows(const char* sql, int64_t* out);

  std::unique_ptr<SqliteDb> db_;
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_STORE_LEDGER_STORE_H_
