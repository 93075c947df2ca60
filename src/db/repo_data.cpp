/*
 * Writes the whole database as one indented JSON document and empties its tables on request. The
 * export collects the table names, then runs one query per table and streams its rows through a
 * text buffer, so no table is held in memory as a whole. Failures travel up as a Status from the
 * statement or the value writer to the caller. The stream may already hold part of the document by
 * then, so only a successful Status vouches for the output. The deletes use the same connection
 * and share one transaction when everything is emptied.
 */
#include "db/repo_data.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace velkin {

namespace {

// A prepared statement owned for one loop over its rows.
class Statement {
 public:
  // A constructor cannot return a Status, so a failed prepare is stored in error_ and callers must
  // ask failure() before using raw(). SQL holding no statement prepares without error but gives a
  // null handle, and that case is turned into an error too, so step() never runs on null.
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
    // After an error each further call returns false. After a normal end the caller must stop,
    // because SQLite would start the query again on the next step.
    if (error_) return false;
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) error_ = conn_.last_error(sqlite3_extended_errcode(conn_.raw()));
    return false;
  }
  sqlite3_stmt* raw() const { return st_; }
  // Needed twice by a caller: after construction, and again after the loop, because step() returns
  // false both at the last row and on an error.
  std::optional<AppError> failure() const {
    if (error_) return map_db_error(*error_);
    return std::nullopt;
  }

 private:
  // Held by reference for reading error details, so the connection must outlive the statement.
  Connection& conn_;
  sqlite3_stmt* st_ = nullptr;
  std::optional<DbError> error_;
};

// Makes a table name usable inside SQL, where names cannot be bound as parameters. Inner quotes
// are doubled: a"b becomes "a""b".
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
  // Both messages capture i by reference. It moves only after a complete sequence, so it still
  // points at the lead byte of the faulty one.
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
    // Width comes from the lead byte. Stray continuation bytes (80 to BF), C0 and C1 (which could
    // only begin overlong forms) and F5 upwards get 0 and are rejected.
    size_t width = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (width == 0) return invalid(1);
    if (i + 1 >= n) return incomplete();
    unsigned char b1 = p[i + 1];
    bool second_ok;
    switch (b) {
      case 0xE0: second_ok = b1 >= 0xA0 && b1 <= 0xBF; break;  // no overlong forms
      case 0xED: second_ok = b1 >= 0x80 && b1 <= 0x9F; break;  // no surrogates
      // A smaller second byte would encode a value below U+10000, which fits in three bytes.
      case 0xF0: second_ok = b1 >= 0x90 && b1 <= 0xBF; break;
      case 0xF4: second_ok = b1 >= 0x80 && b1 <= 0x8F; break;  // nothing above U+10FFFF
      default: second_ok = continuation(b1);
    }
    if (!second_ok) return invalid(1);
    for (size_t k = 2; k < width; ++k) {
      if (i + k >= n) return incomplete();
      // k counts the bytes that were still good. E2 82 41 reports 2 bytes from index 0, while E2
      // 82 at the end of the text is reported as incomplete.
      if (!continuation(p[i + k])) return invalid(k);
    }
    i += width;
  }
  return std::nullopt;
}

// Text gathered in a buffer and handed to the stream in large pieces: the stream's own
// per-call cost would otherwise dominate, with several calls per value.
class TextOut {
 public:
  // Without a stream the object only collects text for text() to return. With one, the extra 4096
  // bytes let a write run past the chunk limit without the buffer growing, unless that write is a
  // large one.
  explicit TextOut(std::ostream* stream = nullptr) : stream_(stream) {
    if (stream_) buf_.reserve(kChunk + 4096);
  }
  ~TextOut() { flush(); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  void write(const char* p, std::streamsize n) {
    buf_.append(p, static_cast<size_t>(n));
    if (stream_ && buf_.size() >= kChunk) flush();
  }
  // Does not check the limit, so the buffer is handed on by the next write() or flush().
  void put(char c) { buf_.push_back(c); }
  void flush() {
    if (!stream_ || buf_.empty()) return;
    stream_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
  const std::string& text() const { return buf_; }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  std::ostream* stream_;
  std::string buf_;
};

void put(TextOut& out, std::string_view text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }

// Text in the export's quoted form: quote, backslash and control characters escaped, the
// rest (non-ASCII and DEL included) as it is.
void write_quoted(TextOut& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out.put('"');
  // Start of the run not yet written. Unescaped characters are copied as whole runs: for a"b the
  // loop writes a, then the escaped quote, and the line after the loop writes b.
  size_t plain = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.write(s.data() + plain, static_cast<std::streamsize>(i - plain));
    plain = i + 1;
    switch (c) {
      case '"': put(out, "\\\""); break;
      case '\\': put(out, "\\\\"); break;
      case '\b': put(out, "\\b"); break;
      case '\t': put(out, "\\t"); break;
      case '\n': put(out, "\\n"); break;
      case '\f': put(out, "\\f"); break;
      case '\r': put(out, "\\r"); break;
      default: {
        char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.write(u, 6);
      }
    }
  }
  out.write(s.data() + plain, static_cast<std::streamsize>(s.size() - plain));
  out.put('"');
}

void write_integer(TextOut& out, int64_t v) {
  // The longest int64_t, the minimum value, takes 20 characters, so the conversion cannot run out
  // of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, r.ptr - buf);
}

void write_indent(TextOut& out, int spaces) {
  static const std::string kBlanks(64, ' ');
  out.put('\n');
  // The blanks string holds 64 characters, so spaces must stay within 0 to 64. The calls here use
  // 8 and 10.
  out.write(kBlanks.data(), spaces);
}

// One column value at the given indentation of its member line.
Status write_value(TextOut& out, sqlite3_stmt* st, int i, int indent) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: write_integer(out, sqlite3_column_int64(st, i)); return {};
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(st, i);
      // The JSON library's shortest form, so numbers read back and look as before.
      if (!std::isfinite(d)) put(out, "null");
      else put(out, Json(d).dump());
      return {};
    }
    case SQLITE_TEXT: {
      // The text is fetched before its byte count, the order SQLite asks for, since fetching may
      // convert the value. Using the count rather than a terminator keeps embedded NUL characters.
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      std::string_view text(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
      if (auto fault = utf8_fault(text)) return AppError::internal(*fault);
      write_quoted(out, text);
      return {};
    }
    case SQLITE_BLOB: {
      const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
      int len = sqlite3_column_bytes(st, i);
      if (len == 0) {
        put(out, "[]");
        return {};
      }
      // A blob becomes an array of byte values, one per line, two columns deeper than its member.
      // At indent 8 the numbers stand at column 10 and the closing bracket at 8.
      out.put('[');
      for (int k = 0; k < len; ++k) {
        if (k > 0) out.put(',');
        write_indent(out, indent + 2);
        write_integer(out, b[k]);
      }
      write_indent(out, indent);
      out.put(']');
      return {};
    }
    default: put(out, "null"); return {};
  }
}

// Every row of one table by its first column, members by column name, written as the
// value of the table's member.
Status write_table_rows(Connection& conn, const std::string& table, TextOut& out) {
  Statement st(conn, "SELECT * FROM " + quote_identifier(table) + " ORDER BY 1");
  if (auto e = st.failure()) return *e;
  int columns = sqlite3_column_count(st.raw());
  std::vector<std::string> names;
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(st.raw(), i);
    names.emplace_back(name ? name : "");
  }
  // Holds column indexes sorted by name, so members come out alphabetically whatever the table's
  // column order. Columns b, a give order 1, 0, and keys[k] always belongs to column order[k].
  std::vector<int> order(static_cast<size_t>(columns));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
  // Each member's line start and key, ready to write.
  std::vector<std::string> keys;
  for (int i : order) {
    TextOut key;
    put(key, ",\n        ");
    write_quoted(key, names[i]);
    put(key, ": ");
    keys.push_back(key.text());
  }

  bool any = false;
  while (st.step()) {
    put(out, any ? ",\n      {" : "[\n      {");
    any = true;
    for (size_t k = 0; k < order.size(); ++k) {
      // The first member has no comma before it.
      const std::string& key = keys[k];
      // Skips the leading comma of the prepared key and keeps its line break and indentation.
      if (k == 0) out.write(key.data() + 1, static_cast<std::streamsize>(key.size() - 1));
      else out.write(key.data(), static_cast<std::streamsize>(key.size()));
      VK_TRY(write_value(out, st.raw(), order[k], 8));
    }
    if (order.empty()) put(out, "}");
    else put(out, "\n      }");
  }
  // Checked before the closing bracket, so a read that broke off is not passed off as a complete
  // table.
  if (auto e = st.failure()) return *e;
  if (any) put(out, "\n    ]");
  else put(out, "[]");
  return {};
}

}  // namespace

Status write_export_document(Connection& conn, int64_t now_ms, std::ostream& stream) {
  // One transaction spans all the reads, so the version, the table list and the rows of every
  // table show the same state.
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  TextOut out(&stream);
  // Read in the same transaction as the rows, though written before them.
  VK_ASSIGN(int64_t version, conn.query_i64("PRAGMA user_version"));
  VK_ASSIGN(auto names,
            conn.query_all<std::string>(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
                [](const Row& r) { return r.text(0); }));
  put(out, "{\n  \"exported_at\": ");
  write_integer(out, now_ms);
  put(out, ",\n  \"schema_version\": ");
  write_integer(out, version);
  put(out, ",\n  \"tables\": ");
  if (names.empty()) put(out, "{}");
  for (size_t t = 0; t < names.size(); ++t) {
    put(out, t == 0 ? "{\n    " : ",\n    ");
    write_quoted(out, names[t]);
    put(out, ": ");
    VK_TRY(write_table_rows(conn, names[t], out));
  }
  if (!names.empty()) put(out, "\n  }");
  put(out, "\n}");
  // Sends the remainder before the commit. Left to the destructor, it would go out only after the
  // commit's result was known.
  out.flush();
  return tx.commit();
}

// Opens no transaction of its own, so it can run alone or inside the one of delete_all_rows.
Status delete_settings(Connection& conn) {
  VK_TRY(conn.execute("DELETE FROM setting"));
  return {};
}

Status delete_all_rows(Connection& conn) {
  // The commit is reached only when every delete has succeeded; the first failure returns before
  // it.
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
