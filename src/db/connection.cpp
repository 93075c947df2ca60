/*
 * Wraps SQLite: runs SQL through cached prepared statements, reads typed columns and scopes
 * transactions. A query builds a QueryCursor, which takes a statement from the Connection's cache
 * or prepares one, binds the parameters, is stepped with next() and gives the statement back on
 * destruction. A Row reads straight from that statement and carries any type mismatch in its own
 * error, apart from the cursor's. Failures travel as DbError until map_db_error turns them into an
 * AppError. The last functions keep a data_version mark in the temp schema, by which a connection
 * tells whether its derived tables still match the file.
 */
#include "db/connection.h"

#include <sqlite3.h>

namespace velkin {

AppError map_db_error(const DbError& e) {
  // The low byte of an extended code is the primary one: SQLITE_CONSTRAINT_UNIQUE is 2067, and
  // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
  if (e.code != 0 && (e.code & 0xff) == SQLITE_CONSTRAINT) return AppError::invalid("constraint violated: " + e.message);
  return AppError::internal("database error: " + e.message);
}

// ---- Row ----

void Row::fail(int i, const char* want) const {
  // The first mismatch is kept, so reads that follow it in the same row cannot hide the cause.
  if (error_) return;
  const char* name = sqlite3_column_name(st_, i);
  error_ = DbError{0, std::string("column ") + (name ? name : std::to_string(i)) + " is not " + want};
}

// Each read looks the column up once and then asks its value. The value is the statement's
// own (unprotected, in SQLite's words): safe because a connection is opened without SQLite's
// mutex and used by one thread at a time, under Db's lock, and the value is read before the
// next step.
namespace {

sqlite3_value* column(sqlite3_stmt* st, int i) { return sqlite3_column_value(st, i); }

std::string_view value_text(sqlite3_value* v) {
  // The text is asked for before its byte count, as SQLite advises, so the count belongs to this
  // form. Taking the length from SQLite also keeps text with embedded zero bytes whole.
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

}  // namespace

bool Row::is_null(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

Row::Type Row::type(int i) const {
  switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
  }
}

int Row::column_count() const { return sqlite3_column_count(st_); }

std::string Row::text(int i) const { return std::string(text_view(i)); }

std::string_view Row::text_view(int i) const {
  sqlite3_value* v = column(st_, i);
  if (sqlite3_value_type(v) != SQLITE_TEXT) {
    fail(i, "text");
    return {};
  }
  return value_text(v);
}

std::optional<std::string_view> Row::opt_text_view(int i) const {
  sqlite3_value* v = column(st_, i);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_TEXT: return value_text(v);
    // A wrong type gives an engaged but empty result, unlike a null; only error() tells it from a
    // real empty text.
    default: fail(i, "text"); return std::string_view();
  }
}

std::optional<std::string> Row::opt_text(int i) const {
  auto v = opt_text_view(i);
  if (!v) return std::nullopt;
  return std::string(*v);
}

int64_t Row::i64(int i) const {
  auto v = opt_i64(i);
  // Only a null gets here: for another wrong type opt_i64 has already recorded the failure and
  // returned 0.
  if (!v) {
    fail(i, "an integer");
    return 0;
  }
  return *v;
}

std::optional<int64_t> Row::opt_i64(int i) const {
  sqlite3_value* v = column(st_, i);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_value_int64(v));
    default: fail(i, "an integer"); return int64_t{0};
  }
}

double Row::f64(int i) const {
  auto v = opt_f64(i);
  if (!v) {
    fail(i, "a number");
    return 0;
  }
  return *v;
}

std::optional<double> Row::opt_f64(int i) const {
  sqlite3_value* v = column(st_, i);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_FLOAT:
    // Integers are accepted too, so a stored 3 reads as 3.0; text and blobs are refused.
    case SQLITE_INTEGER: return sqlite3_value_double(v);
    default: fail(i, "a number"); return 0.0;
  }
}

// ---- Connection ----

Result<Connection> Connection::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails. The message belongs to that handle,
    // so it is copied before the close.
    DbError e{rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    if (db) sqlite3_close_v2(db);
    return map_db_error(e);
  }
  sqlite3_extended_result_codes(db, 1);
  Connection c;
  c.db_ = db;
  return c;
}

Connection::Connection(Connection&& o) noexcept : db_(o.db_), cache_(std::move(o.cache_)) {
  o.db_ = nullptr;
  // The source gets a fresh empty cache because QueryCursor dereferences cache_ without a check;
  // with db_ null its destructor has nothing left to close.
  o.cache_ = std::make_unique<std::unordered_map<std::string, CachedStatement>>();
}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = o.db_;
    cache_ = std::move(o.cache_);
    o.db_ = nullptr;
    o.cache_ = std::make_unique<std::unordered_map<std::string, CachedStatement>>();
  }
  return *this;
}

Connection::~Connection() { close(); }

// No QueryCursor may be alive here: the statements are finalized whether in use or not, and
// clearing the map destroys the entries cursors point to. Statements go before the handle, since
// sqlite3_close_v2 would otherwise keep the connection open behind the scenes. A second call does
// nothing.
void Connection::close() {
  if (cache_) {
    for (auto& [sql, c] : *cache_) sqlite3_finalize(c.st);
    cache_->clear();
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

DbError Connection::last_error(int code) const {
  const char* msg = db_ ? sqlite3_errmsg(db_) : nullptr;
  return DbError{code, msg ? msg : sqlite3_errstr(code)};
}

std::optional<DbError> Connection::exec_raw(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  std::string s(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // Execution stops at the first failing statement, and a BEGIN earlier in the same text stays
    // in force, so the caller has to roll back.
    DbError e{sqlite3_extended_errcode(db_), err ? err : sqlite3_errstr(rc)};
    sqlite3_free(err);
    return e;
  }
  return std::nullopt;
}

Status Connection::exec(std::string_view sql) {
  if (auto e = exec_raw(sql)) return map_db_error(*e);
  return {};
}

Result<int64_t> Connection::execute(std::string_view sql, const SqlParams& params) {
  QueryCursor cur(*this, sql, params);
  while (cur.next()) {
  }
  if (cur.error()) return map_db_error(*cur.error());
  // SQLite keeps this count from the last completed INSERT, UPDATE or DELETE; after any other kind
  // of statement it is still the earlier figure.
  return static_cast<int64_t>(sqlite3_changes64(db_));
}

Result<int64_t> Connection::query_i64(std::string_view sql, const SqlParams& params) {
  // Only the first row is read. A null in its first column is an error, and so is an empty result.
  VK_ASSIGN(auto v, query_optional<int64_t>(sql, params, [](const Row& r) { return r.i64(0); }));
  if (!v) return map_db_error(DbError{0, "query returned no rows"});
  return *v;
}


bool Connection::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

// ---- QueryCursor ----

namespace {
// At the limit nothing is evicted: new texts are prepared for each use and finalized afterwards.
constexpr size_t kStatementCacheLimit = 512;
}

QueryCursor::QueryCursor(Connection& c, std::string_view sql, const SqlParams& params) : c_(c) {
  auto& cache = *c_.cache_;
  auto it = cache.find(std::string(sql));
  // A statement has one position and one set of bindings, so an entry that another cursor is
  // stepping cannot be shared.
  if (it != cache.end() && !it->second.in_use) {
    cached_ = &it->second;
    cached_->in_use = true;
    st_ = cached_->st;
  } else {
    // No tail pointer is passed, so only the first statement of the text is compiled.
    int rc = sqlite3_prepare_v3(c_.db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st_,
                                nullptr);
    if (rc != SQLITE_OK) {
      error_ = c_.last_error(sqlite3_extended_errcode(c_.db_));
      st_ = nullptr;
      return;
    }
    // A text already in use (a query nested in one of the same text) is prepared afresh and not kept.
    if (st_ && it == cache.end() && cache.size() < kStatementCacheLimit) {
      // The pointer kept below stays valid while nested queries add entries, because unordered_map
      // does not move its elements when it grows.
      auto& entry = cache[std::string(sql)];
      entry.st = st_;
      entry.in_use = true;
      cached_ = &entry;
    }
  }
  int rc = SQLITE_OK;
  // Blank or comment-only text compiles without an error but yields no statement.
  if (!st_) {
    error_ = DbError{0, "empty statement"};
    return;
  }
  int expected = sqlite3_bind_parameter_count(st_);
  // Too many values are refused; too few are allowed, and the parameters left unbound read as
  // NULL. The early return still leaves a fully constructed cursor, so the destructor gives the
  // statement back.
  if (static_cast<int>(params.size()) > expected) {
    error_ = DbError{0, "statement has " + std::to_string(expected) + " parameters, " + std::to_string(params.size()) +
                            " given"};
    return;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlValue& v = params[i];
    int idx = static_cast<int>(i) + 1;
    switch (v.type) {
      case SqlValue::Type::Null: rc = sqlite3_bind_null(st_, idx); break;
      case SqlValue::Type::Int: rc = sqlite3_bind_int64(st_, idx, v.i); break;
      case SqlValue::Type::Real: rc = sqlite3_bind_double(st_, idx, v.d); break;
      case SqlValue::Type::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the statement does not
        // depend on the lifetime of params.
        rc = sqlite3_bind_text(st_, idx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) {
      error_ = c_.last_error(rc);
      return;
    }
  }
}

QueryCursor::~QueryCursor() {
  if (!st_) return;
  if (cached_) {
    // The reset ends a read stopped halfway and is needed before the statement can be bound again.
    // It leaves the bindings in place, so they are cleared separately, or a later use with fewer
    // values would see old ones.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    cached_->in_use = false;
  } else {
    sqlite3_finalize(st_);
  }
}

// False means either the end or a failure, so callers check error() after their loop. They also
// stop at the first false, since stepping a finished statement would start it again.
bool QueryCursor::next() {
  if (error_ || !st_) return false;
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  error_ = c_.last_error(sqlite3_extended_errcode(c_.db_));
  return false;
}

// ---- Transaction ----

Result<Transaction> Transaction::begin(Connection& c) {
  // A deferred BEGIN takes no lock until the first read or write. If it fails no Transaction
  // exists, so nothing is rolled back.
  VK_TRY(c.exec("BEGIN DEFERRED"));
  return Transaction(c);
}

Transaction::~Transaction() { rollback(); }

Status Transaction::commit() {
  if (!active_) return AppError::internal("database error: transaction already ended");
  auto e = c_->exec_raw("COMMIT");
  if (e) {
    // The commit's error was copied into e, so the rollback cannot overwrite its message.
    rollback();
    return map_db_error(*e);
  }
  active_ = false;
  return {};
}

void Transaction::rollback() {
  if (!active_) return;
  // Cleared first, so the destructor does not roll back a second time after an explicit call.
  active_ = false;
  // SQLite may already have rolled back on its own (a failed COMMIT, a full disk).
  if (c_->in_transaction()) (void)c_->exec_raw("ROLLBACK");
}

Status within_transaction(Connection& c, const std::function<Status()>& work) {
  // If work fails here, its earlier writes stay pending until the owner of the outer transaction
  // rolls back.
  if (c.in_transaction()) return work();
  VK_ASSIGN(auto tx, Transaction::begin(c));
  // An early return destroys tx, which undoes the work.
  VK_TRY(work());
  return tx.commit();
}

Result<bool> kept_tables_current(Connection& c, std::string_view marker) {
  VK_ASSIGN(int64_t there, c.query_i64("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name = ?1",
                                       {std::string(marker)}));
  // Checked first because selecting from a missing mark table would be an error, not a plain no.
  if (there == 0) return false;
  VK_ASSIGN(int64_t version, c.query_i64("PRAGMA data_version"));
  VK_ASSIGN(int64_t made_at,
            c.query_i64("SELECT COALESCE(MAX(data_version), -1) FROM temp." + std::string(marker)));
  return version == made_at;
}

Status mark_kept_tables(Connection& c, std::string_view marker) {
  const std::string table = "temp." + std::string(marker);
  // There is no IF NOT EXISTS, so an old mark must be dropped before a new one is made.
  VK_TRY(c.exec("CREATE TABLE " + table + " (data_version INTEGER NOT NULL)"));
  VK_ASSIGN(int64_t version, c.query_i64("PRAGMA data_version"));
  VK_TRY(c.execute("INSERT INTO " + table + " (data_version) VALUES (?1)", {version}));
  return {};
}

Status drop_kept_tables(Connection& c, std::string_view marker, std::string_view table,
                        std::span<const std::string_view> triggers) {
  // Triggers go first: one left behind without its table would make the writes that fire it fail.
  for (auto name : triggers) VK_TRY(c.exec("DROP TRIGGER IF EXISTS temp." + std::string(name)));
  VK_TRY(c.exec("DROP TABLE IF EXISTS temp." + std::string(table)));
  return c.exec("DROP TABLE IF EXISTS temp." + std::string(marker));
}

}  // namespace velkin
