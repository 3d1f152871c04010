// A thin RAII layer over the SQLite C interface.
//
// SqliteDb owns one connection, Statement one prepared statement and
// SqliteTransaction one BEGIN IMMEDIATE ... COMMIT span that rolls back
// unless committed. Values reach SQL only through bound parameters; the
// text of every statement is a constant of the program.
//
// None of these classes is safe for use from two threads at once; the owner
// serialises access.
#ifndef LEDGER_SERVER_STORE_SQLITE_DB_H_
#define LEDGER_SERVER_STORE_SQLITE_DB_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ledger_server {

class Statement;

class SqliteDb {
 public:
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens the database file at `path`. Read-write mode creates the file when
  // missing; read-only mode fails when the file does not exist. On success
  // `*out` holds the connection, which waits up to five seconds for a lock
  // held by another connection before reporting the database busy.
  static Status open(const std::string& path, bool read_only, std::unique_ptr<SqliteDb>* out);

  // Runs one or more constant SQL statements that take no parameters
  // (schema, pragmas). Never pass text derived from input.
  Status exec(const char* sql);

  // Prepares the constant statement `sql` into `*out`.
  Status prepare(const char* sql, Statement* out);

  // The number of rows changed by the last INSERT, UPDATE or DELETE.
  int64_t changes() const;

  // The text of the connection's last error, prefixed with `what`.
  std::string error(std::string_view what) const;

  sqlite3* handle() const { return db_; }

 private:
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// One prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binding fails only for an index out of range or memory exhaustion;
  // the failure surfaces at the next step().
  void bind_text(int i, std::string_view text);
  void bind_int64(int i, int64_t v);
  void bind_double(int i, double v);
  void bind_null(int i);

  // Runs one step. Returns true with `*row` set to whether a row is ready;
  // false when the statement failed (see error()).
  bool step(bool* row);
  // Runs the statement to completion, ignoring rows. Ok or the failure.
  Status run();

  // Column accessors for the current row. column_text of NULL is "".
  std::string column_text(int col) const;
  int64_t column_int64(int col) const;
  bool column_is_null(int col) const;

  // The failure of the last step, prefixed with `what`.
  std::string error(std::string_view what) const;

 private:
  friend class SqliteDb;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE on construction (check status()); COMMIT by commit();
// ROLLBACK on destruction when not committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDb& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  // Whether BEGIN succeeded.
  const Status& status() const { return begin_; }
  // Commits. On failure the transaction is rolled back and nothing of it is
  // stored.
  Status commit();

 private:
  SqliteDb& db_;
  Status begin_;
  bool open_ = false;
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_STORE_SQLITE_DB_H_
