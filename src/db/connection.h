#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lib/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velkin {

// A failure of SQLite or of this wrapper, before it becomes an AppError.
struct DbError {
  int code = 0;  // SQLite's extended result code; 0 for a failure of the wrapper itself
  std::string message;
};

// Constraint failures are the user's input: Invalid; everything else Internal.
AppError map_db_error(const DbError& e);

class Connection;

// One result row; a column read of the wrong type marks the row failed.
class Row {
 public:
  Row(sqlite3_stmt* st, sqlite3* db) : st_(st), db_(db) {}
  std::string text(int i) const;
  std::optional<std::string> opt_text(int i) const;
  // The text without a copy, valid until the next step; a null or other type fails as text() does.
  std::string_view text_view(int i) const;
  // As text_view; none for a null.
  std::optional<std::string_view> opt_text_view(int i) const;
  int64_t i64(int i) const;
  std::optional<int64_t> opt_i64(int i) const;
  double f64(int i) const;
  std::optional<double> opt_f64(int i) const;
  bool boolean(int i) const { return i64(i) != 0; }
  bool is_null(int i) const;
  enum class Type { Null, Integer, Real, Text, Blob };
  Type type(int i) const;
  int column_count() const;
  const std::optional<DbError>& error() const { return error_; }

 private:
  void fail(int i, const char* want) const;
  sqlite3_stmt* st_;
  sqlite3* db_;
  mutable std::optional<DbError> error_;
};

// A bound parameter value.
struct SqlValue {
  enum class Type { Null, Int, Real, Text } type = Type::Null;
  int64_t i = 0;
  double d = 0;
  std::string s;

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(std::nullopt_t) {}
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  SqlValue(I v) : type(Type::Int), i(static_cast<int64_t>(v)) {}
  SqlValue(bool v) : type(Type::Int), i(v ? 1 : 0) {}
  SqlValue(double v) : type(Type::Real), d(v) {}
  SqlValue(std::string v) : type(Type::Text), s(std::move(v)) {}
  SqlValue(std::string_view v) : type(Type::Text), s(v) {}
  SqlValue(const char* v) : type(Type::Text), s(v) {}
  template <class T>
  SqlValue(const std::optional<T>& v) {
    if (v) *this = SqlValue(*v);
  }
};

using SqlParams = std::vector<SqlValue>;

// The one connection. Not thread-safe by itself: Db's lock serialises every use.
class Connection {
 public:
  static constexpr int kOpenFlags = 0x8046;  // READWRITE | CREATE | URI | NOMUTEX

  static Result<Connection> open(const std::string& path, int flags = kOpenFlags);
  Connection() = default;
  Connection(Connection&& o) noexcept;
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements without parameters.
  std::optional<DbError> exec_raw(std::string_view sql);
  Status exec(std::string_view sql);
  // Runs one statement to its end; answers the number of changed rows.
  Result<int64_t> execute(std::string_view sql, const SqlParams& params = {});

  // Runs a query; `on_row` is called per row and may stop early by returning false.
  template <class F>
  Status each(std::string_view sql, const SqlParams& params, F&& on_row);

  template <class T, class F>
  Result<std::vector<T>> query_all(std::string_view sql, const SqlParams& params, F&& map);
  template <class T, class F>
  Result<std::optional<T>> query_optional(std::string_view sql, const SqlParams& params, F&& map);

  Result<int64_t> query_i64(std::string_view sql, const SqlParams& params = {});

  bool in_transaction() const;
  sqlite3* raw() const { return db_; }
  DbError last_error(int code) const;

 private:
  friend class QueryCursor;
  struct CachedStatement {
    sqlite3_stmt* st = nullptr;
    bool in_use = false;
  };
  void close();
  sqlite3* db_ = nullptr;
  // Prepared statements by their text, reused across calls (the SQL is nearly all fixed text).
  std::unique_ptr<std::unordered_map<std::string, CachedStatement>> cache_ =
      std::make_unique<std::unordered_map<std::string, CachedStatement>>();
};

// Steps a prepared statement; owned by the Connection's query helpers.
class QueryCursor {
 public:
  QueryCursor(Connection& c, std::string_view sql, const SqlParams& params);
  ~QueryCursor();
  QueryCursor(const QueryCursor&) = delete;
  // true: a row is ready; false: done. Errors set error().
  bool next();
  Row row() const { return Row(st_, c_.db_); }
  const std::optional<DbError>& error() const { return error_; }

 private:
  Connection& c_;
  sqlite3_stmt* st_ = nullptr;
  Connection::CachedStatement* cached_ = nullptr;
  std::optional<DbError> error_;
};

template <class F>
Status Connection::each(std::string_view sql, const SqlParams& params, F&& on_row) {
  QueryCursor cur(*this, sql, params);
  while (cur.next()) {
    Row row = cur.row();
    bool go_on = on_row(row);
    if (row.error()) return map_db_error(*row.error());
    if (!go_on) break;
  }
  if (cur.error()) return map_db_error(*cur.error());
  return {};
}

template <class T, class F>
Result<std::vector<T>> Connection::query_all(std::string_view sql, const SqlParams& params, F&& map) {
  std::vector<T> out;
  QueryCursor cur(*this, sql, params);
  while (cur.next()) {
    Row row = cur.row();
    T v = map(row);
    if (row.error()) return map_db_error(*row.error());
    out.push_back(std::move(v));
  }
  if (cur.error()) return map_db_error(*cur.error());
  return out;
}

template <class T, class F>
Result<std::optional<T>> Connection::query_optional(std::string_view sql, const SqlParams& params, F&& map) {
  QueryCursor cur(*this, sql, params);
  if (cur.next()) {
    Row row = cur.row();
    T v = map(row);
    if (row.error()) return map_db_error(*row.error());
    return std::optional<T>(std::move(v));
  }
  if (cur.error()) return map_db_error(*cur.error());
  return std::optional<T>();
}

// BEGIN DEFERRED now; rolled back on destruction unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& c);
  Transaction(Transaction&& o) noexcept : c_(o.c_), active_(o.active_) { o.active_ = false; }
  Transaction(const Transaction&) = delete;
  ~Transaction();
  Status commit();
  void rollback();

 private:
  explicit Transaction(Connection& c) : c_(&c), active_(true) {}
  Connection* c_;
  bool active_;
};

// Runs `work` in the caller's transaction when there is one (it becomes part of it, and is
// undone with it), else in one of its own, committed when `work` succeeds.
Status within_transaction(Connection& c, const std::function<Status()>& work);

// For the tables a connection keeps of its own (temporary sums and counts that its triggers
// follow): whether those marked `marker` are there and were made of the file as this
// connection sees it now (another connection's write changes the file's data_version), and
// the mark, made after them in their transaction.
Result<bool> kept_tables_current(Connection& c, std::string_view marker);
Status mark_kept_tables(Connection& c, std::string_view marker);
// Drops such kept tables: their triggers, their table and their mark.
Status drop_kept_tables(Connection& c, std::string_view marker, std::string_view table,
                        std::span<const std::string_view> triggers);

}  // namespace velkin
