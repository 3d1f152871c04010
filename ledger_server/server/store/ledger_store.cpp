// LedgerStore on SQLite; see ledger_store.h.
#include "store/ledger_store.h"

#include <string_view>
#include <utility>

#include "chain/json_reader.h"
#include "chain/json_writer.h"

namespace ledger_server {

namespace {

// IF NOT EXISTS lets every read-write open run this again safely. AUTOINCREMENT keeps seq from
// reusing values after append_block empties `waiting`, so seq order stays admission order. The
// CHECK allows only the three session states.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blocks(
  position INTEGER PRIMARY KEY,
  dict     TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS waiting(
  seq  INTEGER PRIMARY KEY AUTOINCREMENT,
  txid TEXT NOT NULL,
  dict TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS deposits(
  session_id TEXT PRIMARY KEY,
  address    TEXT NOT NULL,
  amount     TEXT NOT NULL,
  method     TEXT NOT NULL,
  status     TEXT NOT NULL CHECK(status IN ('pending', 'paid', 'cancelled')),
  txid       TEXT NOT NULL DEFAULT '');
)sql";

// Reads a stored dictionary; `what` names the row in the failure.
Status parse_row(const std::string& text, const std::string& what, chain::Json* out) {
  chain::JsonReadResult r = chain::read_json(text);
  // `*out` is left unchanged when the text does not parse.
  if (!r.ok()) return Status::Error("ledger.db: " + what + " is not readable: " + r.error);
  *out = std::move(*r.value);
  return Status::Ok();
}

}  // namespace

Status LedgerStore::open(const std::string& path, bool read_only,
                         std::unique_ptr<LedgerStore>* out) {
  std::unique_ptr<SqliteDb> db;
  Status s = SqliteDb::open(path, read_only, &db);
  if (!s.ok()) return s;
  // Read-only opens create nothing, so the four tables are counted instead: a fresh file or
  // another database gives a count below 4 and is refused.
  if (read_only) {
    Statement st;
    s = db->prepare(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
        "('meta', 'blocks', 'waiting', 'deposits')",
        &st);
    if (!s.ok()) return s;
    bool row = false;
    // COUNT(*) always yields one row; no row means the step failed.
    if (!st.step(&row) || !row) return Status::Error(st.error(path));
    if (st.column_int64(0) != 4) return Status::Error(path + " is not a ledger database");
  } else {
    // WAL with a full sync at every commit: a commit that returns has
    // reached the disk.
    s = db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    if (!s.ok()) return Status::Error(path + ": " + s.message());
    s = db->exec(kSchema);
    if (!s.ok()) return Status::Error(path + ": " + s.message());
  }
  out->reset(new LedgerStore(std::move(db)));
  return Status::Ok();
}

// Expects `sql` to yield one integer in its first column.
Status LedgerStore::count_rows(const char* sql, int64_t* out) {
  Statement st;
  Status s = db_->prepare(sql, &st);
  if (!s.ok()) return s;
  bool row = false;
  if (!st.step(&row) || !row) return Status::Error(st.error("database"));
  *out = st.column_int64(0);
  return Status::Ok();
}

Status LedgerStore::load_blocks(std::vector<chain::Json>* out) {
  out->clear();
  Statement st;
  Status s = db_->prepare("SELECT position, dict FROM blocks ORDER BY position", &st);
  if (!s.ok()) return s;
  for (;;) {
    bool row = false;
    if (!st.step(&row)) return Status::Error(st.error("database"));
    if (!row) break;
    int64_t position = st.column_int64(0);
    // Rows come sorted and positions are unique, so comparing each with the number loaded so far
    // finds any gap: rows 0, 1, 3 fail at 3 with "block 2 is missing".
    if (position != static_cast<int64_t>(out->size())) {
      return Status::Error("ledger.db: block " + std::to_string(out->size()) + " is missing");
    }
    chain::Json dict;
    s = parse_row(st.column_text(1), "block " + std::to_string(position), &dict);
    if (!s.ok()) return s;
    out->push_back(std::move(dict));
  }
  return Status::Ok();
}

Status LedgerStore::block_count(int64_t* out) {
  return count_rows("SELECT COUNT(*) FROM blocks", out);
}

// The position is the primary key, so storing a position twice fails. Opens no transaction;
// callers run it inside theirs.
Status LedgerStore::insert_block(int64_t position, const chain::Json& block_dict) {
  Statement st;
  Status s = db_->prepare("INSERT INTO blocks(position, dict) VALUES(?1, ?2)", &st);
  if (!s.ok()) return s;
  st.bind_int64(1, position);
  st.bind_text(2, chain::write_json(block_dict));
  return st.run();
}

Status LedgerStore::store_genesis(const chain::Json& block_dict, int64_t ticks) {
  // Goes through import_chain, so it also fails when waiting transactions are stored.
  return import_chain({block_dict}, ticks);
}

Status LedgerStore::import_chain(const std::vector<chain::Json>& block_dicts, int64_t ticks) {
  // BEGIN IMMEDIATE takes the write lock before the counts, so the emptiness check and the inserts
  // see the same database. Any early return leaves the transaction uncommitted and its destructor
  // rolls it back, so no partial chain remains.
  SqliteTransaction tx(*db_);
  if (!tx.status().ok()) return tx.status();
  int64_t blocks = 0;
  int64_t waiting = 0;
  Status s = block_count(&blocks);
  if (s.ok()) s = count_rows("SELECT COUNT(*) FROM waiting", &waiting);
  if (!s.ok()) return s;
  if (blocks != 0 || waiting != 0) return Status::Error("ledger.db already holds a ledger");
  // An empty vector stores only the tick count.
  for (size_t i = 0; i < block_dicts.size(); ++i) {
    s = insert_block(static_cast<int64_t>(i), block_dicts[i]);
    if (!s.ok()) return s;
  }
  // Stored as decimal text; `meta` values are TEXT.
  s = set_meta("ticks", std::to_string(ticks));
  if (!s.ok()) return s;
  return tx.commit();
}

Status LedgerStore::append_block(int64_t position, const chain::Json& block_dict, size_t sealed) {
  SqliteTransaction tx(*db_);
  if (!tx.status().ok()) return tx.status();
  int64_t waiting = 0;
  Status s = count_rows("SELECT COUNT(*) FROM waiting", &waiting);
  if (!s.ok()) return s;
  // Checked inside the transaction: sealed = 3 with 2 rows waiting refuses the block and writes
  // nothing.
  if (waiting != static_cast<int64_t>(sealed)) {
    return Status::Error("ledger.db holds " + std::to_string(waiting) +
                         " waiting transactions, the block seals " + std::to_string(sealed));
  }
  s = insert_block(position, block_dict);
  if (!s.ok()) return s;
  Statement del;
  // Removes every waiting row, not only those whose txids the block names; the count check above
  // is the only link between them.
  s = db_->prepare("DELETE FROM waiting", &del);
  if (s.ok()) s = del.run();
  if (!s.ok()) return s;
  return tx.commit();
}

Status LedgerStore::load_waiting(std::vector<chain::Json>* out) {
  out->clear();
  Statement st;
  Status s = db_->prepare("SELECT seq, dict FROM waiting ORDER BY seq", &st);
  if (!s.ok()) return s;
  for (;;) {
    bool row = false;
    if (!st.step(&row)) return Status::Error(st.error("database"));
    if (!row) break;
    chain::Json dict;
    // The name counts rows in admission order, not by seq, which can skip values.
    s = parse_row(st.column_text(1), "waiting transaction " + std::to_string(out->size()), &dict);
    if (!s.ok()) return s;
    out->push_back(std::move(dict));
  }
  return Status::Ok();
}

Status LedgerStore::add_waiting(const std::string& txid, const chain::Json& tx_dict) {
  Statement st;
  Status s = db_->prepare("INSERT INTO waiting(txid, dict) VALUES(?1, ?2)", &st);
  if (!s.ok()) return s;
  st.bind_text(1, txid);
  // Inside mark_paid's transaction the insert joins that transaction instead of committing.
  st.bind_text(2, chain::write_json(tx_dict));
  // Outside an explicit transaction the insert commits on its own, with the
  // full sync of the connection.
  return st.run();
}

Status LedgerStore::insert_session(const DepositSession& d) {
  Statement st;
  Status s = db_->prepare(
      "INSERT INTO deposits(session_id, address, amount, method, status, txid) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
      &st);
  if (!s.ok()) return s;
  st.bind_text(1, d.session_id);
  st.bind_text(2, d.address);
  // Stored as JSON text so an integer amount reads back as an integer and a floating one as
  // floating.
  st.bind_text(3, chain::write_json(d.amount));
  st.bind_text(4, d.method);
  st.bind_text(5, d.status);
  st.bind_text(6, d.txid);
  return st.run();
}

Status LedgerStore::find_session(const std::string& session_id,
                                 std::optional<DepositSession>* out) {
  out->reset();
  Statement st;
  Status s = db_->prepare(
      "SELECT address, amount, method, status, txid FROM deposits WHERE session_id = ?1", &st);
  if (!s.ok()) return s;
  st.bind_text(1, session_id);
  bool row = false;
  if (!st.step(&row)) return Status::Error(st.error("database"));
  // A missing session is not an error: the caller must check both the status and `*out`.
  if (!row) return Status::Ok();
  DepositSession d;
  d.session_id = session_id;
  d.address = st.column_text(0);
  s = parse_row(st.column_text(1), "the amount of a deposit session", &d.amount);
  if (!s.ok()) return s;
  d.method = st.column_text(2);
  d.status = st.column_text(3);
  d.txid = st.column_text(4);
  *out = std::move(d);
  return Status::Ok();
}

Status LedgerStore::cancel_session(const std::string& session_id) {
  Statement st;
  // The `status = 'pending'` condition makes the change conditional, so a paid session is never
  // cancelled.
  Status s = db_->prepare(
      "UPDATE deposits SET status = 'cancelled' WHERE session_id = ?1 AND status = 'pending'", &st);
  if (!s.ok()) return s;
  st.bind_text(1, session_id);
  s = st.run();
  if (!s.ok()) return s;
  // changes() counts the rows of this UPDATE; 0 means no such session or one already paid or
  // cancelled, both reported alike.
  if (db_->changes() != 1) return Status::Error("deposit session is not pending");
  return Status::Ok();
}

Status LedgerStore::mark_paid(const std::string& session_id, const std::string& txid,
                              const chain::Json& mint_dict) {
  // The conditional update and the mint's insert commit together or not at all, so a session is
  // never paid twice or paid without its mint.
  SqliteTransaction tx(*db_);
  if (!tx.status().ok()) return tx.status();
  Statement st;
  Status s = db_->prepare(
      "UPDATE deposits SET status = 'paid', txid = ?2 "
      "WHERE session_id = ?1 AND status = 'pending'",
      &st);
  if (!s.ok()) return s;
  st.bind_text(1, session_id);
  st.bind_text(2, txid);
  s = st.run();
  if (!s.ok()) return s;
  if (db_->changes() != 1) return Status::Error("deposit session is not pending");
  s = add_waiting(txid, mint_dict);
  if (!s.ok()) return s;
  return tx.commit();
}

Status LedgerStore::get_meta(const std::string& key, std::optional<std::string>* out) {
  out->reset();
  Statement st;
  Status s = db_->prepare("SELECT value FROM meta WHERE key = ?1", &st);
  if (!s.ok()) return s;
  st.bind_text(1, key);
  bool row = false;
  if (!st.step(&row)) return Status::Error(st.error("database"));
  if (row) *out = st.column_text(0);
  return Status::Ok();
}

Status LedgerStore::set_meta(const std::string& key, const std::string& value) {
  Statement st;
  Status s = db_->prepare(
      "INSERT INTO meta(key, value) VALUES(?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      &st);
  if (!s.ok()) return s;
  st.bind_text(1, key);
  st.bind_text(2, value);
  return st.run();
}

}  // namespace ledger_server
