// RAII layer over SQLite; see sqlite_db.h.
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace ledger_server {

// sqlite3_close_v2 accepts null and defers the close until every statement of the connection is
// finalized.
SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

Status SqliteDb::open(const std::string& path, bool read_only, std::unique_ptr<SqliteDb>* out) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves the connection unserialized by SQLite; callers must not share it across threads
  // at once. Read-only never creates a file.
  int flags = SQLITE_OPEN_NOMUTEX |
              (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // A failed open may still return a handle; its message is preferred and the handle is closed
  // below.
  if (rc != SQLITE_OK) {
    std::string message =
        "cannot open " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return Status::Error(message);
  }
  sqlite3_extended_result_codes(db, 1);
  // Waits up to 5 seconds for another connection's lock before failing with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  out->reset(new SqliteDb(db));
  return Status::Ok();
}

Status SqliteDb::exec(const char* sql) {
  char* err = nullptr;
  // Runs every statement in `sql`; the error text is allocated by SQLite and freed below.
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc == SQLITE_OK) return Status::Ok();
  std::string message = err != nullptr ? err : sqlite3_errstr(rc);
  sqlite3_free(err);
  return Status::Error("database: " + message);
}

Status SqliteDb::prepare(const char* sql, Statement* out) {
  *out = Statement();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Status::Error(error("database: prepare"));
  }
  out->stmt_ = stmt;
  out->db_ = db_;
  return Status::Ok();
}

int64_t SqliteDb::changes() const { return sqlite3_changes64(db_); }

std::string SqliteDb::error(std::string_view what) const {
  return std::string(what) + ": " + sqlite3_errmsg(db_);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Statement::bind_text(int i, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string such as write_json's
  // result may be bound.
  sqlite3_bind_text64(stmt_, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bind_int64(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }

void Statement::bind_double(int i, double v) { sqlite3_bind_double(stmt_, i, v); }

void Statement::bind_null(int i) { sqlite3_bind_null(stmt_, i); }

bool Statement::step(bool* row) {
  int rc = sqlite3_step(stmt_);
  *row = rc == SQLITE_ROW;
  // Any code other than ROW or DONE is an error; `*row` is then false.
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

Status Statement::run() {
  bool row = false;
  // Steps until SQLITE_DONE, discarding any rows, so one call fully executes a write.
  do {
    if (!step(&row)) return Status::Error(error("database"));
  } while (row);
  return Status::Ok();
}

std::string Statement::column_text(int col) const {
  const unsigned char* text = sqlite3_column_text(stmt_, col);
  if (text == nullptr) return std::string();
  // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept; a NULL column
  // gives "".
  int n = sqlite3_column_bytes(stmt_, col);
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
}

int64_t Statement::column_int64(int col) const { return sqlite3_column_int64(stmt_, col); }

bool Statement::column_is_null(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::string Statement::error(std::string_view what) const {
  return std::string(what) + ": " + sqlite3_errmsg(db_);
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) {
  // A failed BEGIN is kept in begin_ and returned by commit().
  begin_ = db_.exec("BEGIN IMMEDIATE");
  open_ = begin_.ok();
}

SqliteTransaction::~SqliteTransaction() {
  // Rolls back only while SQLite is still inside a transaction; a COMMIT or ROLLBACK elsewhere
  // leaves autocommit on and nothing to undo.
  if (open_ && sqlite3_get_autocommit(db_.handle()) == 0) db_.exec("ROLLBACK");
}

Status SqliteTransaction::commit() {
  // A second commit fails; a commit after a failed BEGIN returns that failure.
  if (!open_) return begin_.ok() ? Status::Error("database: transaction already ended") : begin_;
  Status s = db_.exec("COMMIT");
  if (s.ok()) {
    open_ = false;
    return s;
  }
  // A failed COMMIT may leave the transaction open (SQLITE_BUSY) or may
  // have rolled it back already; end it either way.
  if (sqlite3_get_autocommit(db_.handle()) == 0) db_.exec("ROLLBACK");
  open_ = false;
  return s;
}

}  // namespace ledger_server
