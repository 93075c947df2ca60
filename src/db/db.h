#pragma once

#include <string>

#include "db/connection.h"
#include "lib/locks.h"

namespace velkin {

// The single database connection behind one mutex; every read and write goes through it.
class Db {
 public:
  explicit Db(Connection conn) : conn_(LockRank::Db, "Db", std::move(conn)) {}
  using Lock = Guarded<Connection>::Guard;
  Lock lock() { return conn_.lock(); }
  // The exit's end of the file: its connection closes (the write-ahead log folded in) and
  // an empty read-only database takes its place, so work that comes later fails instead
  // of writing.
  void close() {
    auto c = conn_.lock();
    auto nothing = Connection::open(":memory:", 0x8001);  // READONLY | NOMUTEX
    if (nothing) *c = std::move(*nothing);
  }

 private:
  Guarded<Connection> conn_;
};

// Opens with the fixed flags, then WAL, foreign keys and the busy timeout, in that order.
Result<Connection> open_database(const std::string& path);
// Brings the file to the current schema version in one transaction.
Status run_migrations(Connection& conn);
// Refuses a file at a version we cannot run on, opens it and migrates it.
Result<Connection> open_and_migrate(const std::string& path);
// Creates the read indexes that are not part of the schema's migrations, when missing.
Status ensure_query_indexes(Connection& conn);
// Counts every item's links into the connection's temp.item_use (item_id, n) and keeps it
// current with temporary triggers on the three link tables.
Status ensure_item_use_counts(Connection& conn);
// Drops those triggers, as before a bulk deletion that would make them work for each row
// (and keep SQLite from clearing a link table whole); recount_item_uses counts again and
// brings them back. Both become part of the caller's transaction.
Status forget_item_use_triggers(Connection& conn);
Status recount_item_uses(Connection& conn);
// The stored version, refused when negative or newer than this program.
Result<int64_t> checked_schema_version(Connection& conn);
// Ends sessions (and their open segments) that a crash left open, at their last heartbeat.
Status recover_open_sessions(Connection& conn);

constexpr int kSchemaVersion = 9;

}  // namespace velkin
