#include "db/repo_data.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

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

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The decoder's description of the first bad sequence, none when the bytes are UTF-8.
std::optional<std::string> utf8_fault(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  size_t i = 0;
  auto invalid = [&](size_t len) {
    return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " + std::to_string(i);
  };
  auto incomplete = [&] { return "incomplete utf-8 byte sequence from index " + std::to_string(i); };
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t width = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (width == 0) return invalid(1);
    if (i + 1 >= n) return incomplete();
    unsigned char b1 = p[i + 1];
    bool second_ok;
    switch (b) {
      case 0xE0: second_ok = b1 >= 0xA0 && b1 <= 0xBF; break;  // no overlong forms
      case 0xED: second_ok = b1 >= 0x80 && b1 <= 0x9F; break;  // no surrogates
      case 0xF0: second_ok = b1 >= 0x90 && b1 <= 0xBF; break;
      case 0xF4: second_ok = b1 >= 0x80 && b1 <= 0x8F; break;  // nothing above U+10FFFF
      default: second_ok = continuation(b1);
    }
    if (!second_ok) return invalid(1);
    for (size_t k = 2; k < width; ++k) {
      if (i + k >= n) return incomplete();
      if (!continuation(p[i + k])) return invalid(k);
    }
    i += width;
  }
  return std::nullopt;
}

Result<Json> column_value(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Json(static_cast<int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(st, i);
      if (!std::isfinite(d)) return Json(nullptr);
      return Json(d);
    }
    case SQLITE_TEXT: {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      std::string text(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
      if (auto fault = utf8_fault(text)) return AppError::internal(*fault);
      return Json(std::move(text));
    }
    case SQLITE_BLOB: {
      const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
      int len = sqlite3_column_bytes(st, i);
      Json out = Json::array();
      for (int k = 0; k < len; ++k) out.push_back(static_cast<int64_t>(b[k]));
      return out;
    }
    default: return Json(nullptr);
  }
}

// Every row of one table by its first column, members by column name.
Result<Json> table_rows(Connection& conn, const std::string& table) {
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

  Json rows = Json::array();
  while (st.step()) {
    Json row = Json::object();
    for (int i : order) {
      VK_ASSIGN(Json v, column_value(st.raw(), i));
      row[names[i]] = std::move(v);
    }
    rows.push_back(std::move(row));
  }
  if (auto e = st.failure()) return *e;
  return rows;
}

Result<Json> export_tables(Connection& conn) {
  VK_ASSIGN(auto names,
            conn.query_all<std::string>(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
                [](const Row& r) { return r.text(0); }));
  Json tables = Json::object();
  for (const auto& name : names) {
    VK_ASSIGN(Json rows, table_rows(conn, name));
    tables[name] = std::move(rows);
  }
  return tables;
}

}  // namespace

Result<Json> export_database(Connection& conn, int64_t now_ms) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Json tables, export_tables(conn));
  VK_ASSIGN(int64_t version, conn.query_i64("PRAGMA user_version"));
  VK_TRY(tx.commit());

  Json doc = Json::object();
  doc["exported_at"] = now_ms;
  doc["schema_version"] = version;
  doc["tables"] = std::move(tables);
  return doc;
}

Status delete_settings(Connection& conn) {
  VK_TRY(conn.execute("DELETE FROM setting"));
  return {};
}

Status delete_all_rows(Connection& conn) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  // The foreign keys' actions empty the other tables along the way.
  VK_TRY(conn.execute("DELETE FROM recurrence"));
  VK_TRY(conn.execute("DELETE FROM project"));
  VK_TRY(conn.execute("DELETE FROM task"));
  VK_TRY(conn.execute("DELETE FROM item"));
  VK_TRY(conn.execute("DELETE FROM activity_span"));
  VK_TRY(delete_settings(conn));
  return tx.commit();
}

}  // namespace velkin
