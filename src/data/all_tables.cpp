#include "data/all_tables.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.h"
#include "lib/json_text.h"
#include "projects/open_task_counts.h"
#include "stats/project_time.h"

namespace velkin {

namespace {

// A prepared statement owned for one loop over its rows.
class Statement {
 public:
  Statement(Connection& conn, const std::string& sql) : conn_(conn) {
    int rc = sqlite3_prepare_v2(conn.raw(), sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr);
    if (rc != SQLITE_OK) {
      error_ = conn.last_error(sqlite3_extended_errcode(conn.raw()));
      st_ = nullptr;
    } else if (!st_) {
      error_ = DbError{0, "empty statement"};
    }
  }
  ~Statement() {
    if (st_) sqlite3_finalize(st_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // true: a row is ready; false: done or failed (see failure()).
  bool step() {
    if (error_) return false;
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) error_ = conn_.last_error(sqlite3_extended_errcode(conn_.raw()));
    return false;
  }
  sqlite3_stmt* raw() const { return st_; }
  std::optional<AppError> failure() const {
    if (error_) return map_db_error(*error_);
    return std::nullopt;
  }

 private:
  Connection& conn_;
  sqlite3_stmt* st_ = nullptr;
  std::optional<DbError> error_;
};

std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void write_indent(JsonText& out, int spaces) {
  static const std::string kBlanks(64, ' ');
  out.put('\n');
  out.raw(std::string_view(kBlanks.data(), static_cast<size_t>(spaces)));
}

// One column value at the given indentation of its member line.
Status write_value(JsonText& out, sqlite3_stmt* st, int i, int indent) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      out.integer(sqlite3_column_int64(st, i));
      return {};
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(st, i);
      // The JSON library's shortest form, so numbers read back and look as before.
      out.number(d);
      return {};
    }
    case SQLITE_TEXT: {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      std::string_view text(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
      if (auto fault = utf8_fault(text)) return AppError::internal(*fault);
      out.utf8_string(text);
      return {};
    }
    case SQLITE_BLOB: {
      const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
      int len = sqlite3_column_bytes(st, i);
      if (len == 0) {
        out.raw("[]");
        return {};
      }
      out.put('[');
      for (int k = 0; k < len; ++k) {
        if (k > 0) out.put(',');
        write_indent(out, indent + 2);
        out.integer(b[k]);
      }
      write_indent(out, indent);
      out.put(']');
      return {};
    }
    default:
      out.raw("null");
      return {};
  }
}

// Every row of one table by its first column, members by column name, written as the
// value of the table's member.
Status write_table_rows(Connection& conn, const std::string& table, JsonText& out) {
  Statement st(conn, "SELECT * FROM " + quote_identifier(table) + " ORDER BY 1");
  if (auto e = st.failure()) return *e;
  int columns = sqlite3_column_count(st.raw());
  std::vector<std::string> names;
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(st.raw(), i);
    names.emplace_back(name ? name : "");
  }
  std::vector<int> order(static_cast<size_t>(columns));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
  // Each member's line start and key, ready to write.
  std::vector<std::string> keys;
  for (int i : order) {
    JsonText key;
    key.raw(",\n        ");
    key.utf8_string(names[i]);
    key.raw(": ");
    keys.emplace_back(key.text());
  }

  bool any = false;
  while (st.step()) {
    out.raw(any ? ",\n      {" : "[\n      {");
    any = true;
    for (size_t k = 0; k < order.size(); ++k) {
      // The first member has no comma before it.
      const std::string& key = keys[k];
      out.raw(k == 0 ? std::string_view(key).substr(1) : std::string_view(key));
      VK_TRY(write_value(out, st.raw(), order[k], 8));
    }
    if (order.empty())
      out.raw("}");
    else
      out.raw("\n      }");
  }
  if (auto e = st.failure()) return *e;
  if (any)
    out.raw("\n    ]");
  else
    out.raw("[]");
  return {};
}

}  // namespace

Status write_export_document(Connection& conn, int64_t now_ms, std::ostream& stream) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  JsonText out(&stream);
  // Read in the same transaction as the rows, though written before them.
  VK_ASSIGN(int64_t version, conn.query_i64("PRAGMA user_version"));
  VK_ASSIGN(auto names,
            conn.query_all<std::string>(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
                [](const Row& r) { return r.text(0); }));
  out.raw("{\n  \"exported_at\": ");
  out.integer(now_ms);
  out.raw(",\n  \"schema_version\": ");
  out.integer(version);
  out.raw(",\n  \"tables\": ");
  if (names.empty()) out.raw("{}");
  for (size_t t = 0; t < names.size(); ++t) {
    out.raw(t == 0 ? "{\n    " : ",\n    ");
    out.utf8_string(names[t]);
    out.raw(": ");
    VK_TRY(write_table_rows(conn, names[t], out));
  }
  if (!names.empty()) out.raw("\n  }");
  out.raw("\n}");
  out.flush();
  return tx.commit();
}

Status delete_settings(Connection& conn) {
  VK_TRY(conn.execute("DELETE FROM setting"));
  return {};
}

namespace {

// The six deletions in their order, each followed by the deletions its foreign keys' actions
// would make: the rows that refer to the deleted ones. (The keys that would be set to null
// are on rows deleted a step later, and the spans of sessions go with all spans in step 5.)
Status delete_in_order(Connection& conn) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  // Without the triggers of the kept project times, item use counts and open-task counts,
  // which would work for every row and keep SQLite from clearing their tables whole; the
  // times come back with the next weekly statistics, the open-task counts with the next
  // project list, the use counts at the end.
  VK_TRY(forget_project_time(conn));
  VK_TRY(forget_item_use_triggers(conn));
  VK_TRY(forget_open_task_counts(conn));
  for (const char* sql :
       {"DELETE FROM recurrence", "DELETE FROM recurrence_item", "DELETE FROM recurrence_checklist_item",
        "DELETE FROM project", "DELETE FROM project_item", "DELETE FROM task", "DELETE FROM task_item",
        "DELETE FROM time_block", "DELETE FROM checklist_item", "DELETE FROM session", "DELETE FROM session_segment",
        "DELETE FROM item", "DELETE FROM activity_span"}) {
    VK_TRY(conn.execute(sql));
  }
  VK_TRY(delete_settings(conn));
  VK_TRY(recount_item_uses(conn));
  return tx.commit();
}

}  // namespace

Status delete_all_rows(Connection& conn) {
  // With the foreign keys on, SQLite deletes row by row, looking up and cascading each one,
  // which takes seconds with years of data; with them off a DELETE without a condition
  // clears a table whole. The keys can only be switched outside a transaction.
  if (conn.in_transaction()) return delete_in_order(conn);
  // No deleted row may stay readable in the file's free pages. Zeroing each page as it is
  // freed writes the whole file again; rebuilding the file from what is left once the rows
  // are gone writes only that, and leaves no free page at all.
  VK_ASSIGN(int64_t secure_delete, conn.query_i64("PRAGMA secure_delete"));
  VK_TRY(conn.exec("PRAGMA secure_delete = OFF"));
  Status keys_off = conn.exec("PRAGMA foreign_keys = OFF");
  Status deleted = keys_off ? delete_in_order(conn) : keys_off;
  // The file as it is in the write-ahead log is then copied into it (and cut to its size),
  // as far as no reader still holds the old one. The rows are gone by then: a rebuild that
  // fails (a full disk) does not make the deletion a failure, it is said on its own line.
  if (deleted) {
    Status rebuilt = conn.exec("VACUUM; PRAGMA wal_checkpoint(TRUNCATE)");
    if (!rebuilt) {
      std::fprintf(stderr,
                   "deleting all data: the file could not be rebuilt, deleted rows may remain in its free pages: %s\n",
                   display_app_error(rebuilt.error()).c_str());
    }
  }
  Status restored = conn.exec("PRAGMA foreign_keys = ON");
  Status secure_restored = conn.exec(std::string("PRAGMA secure_delete = ") + (secure_delete == 2 ? "FAST"
                                                                               : secure_delete    ? "ON"
                                                                                                  : "OFF"));
  if (!deleted) return deleted;
  if (!restored) return restored;
  return secure_restored;
}

}  // namespace velkin
