/* Debian has no MinGW build of SQLite, so the Win32 test binary carries no database:
   every open fails as with a file that cannot be opened, and nothing else is ever
   reached with a real handle. The suites that need a database run in the Linux build. */
#include <sqlite3.h>

#define UNUSED(x) (void)(x)

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
  UNUSED(filename);
  UNUSED(flags);
  UNUSED(vfs);
  *db = 0;
  return SQLITE_CANTOPEN;
}
int sqlite3_close(sqlite3* db) { UNUSED(db); return SQLITE_OK; }
int sqlite3_close_v2(sqlite3* db) { UNUSED(db); return SQLITE_OK; }
int sqlite3_busy_timeout(sqlite3* db, int ms) { UNUSED(db); UNUSED(ms); return SQLITE_MISUSE; }
int sqlite3_extended_result_codes(sqlite3* db, int on) { UNUSED(db); UNUSED(on); return SQLITE_MISUSE; }
const char* sqlite3_errstr(int rc) { UNUSED(rc); return "no database in this build"; }
const char* sqlite3_errmsg(sqlite3* db) { UNUSED(db); return "no database in this build"; }
int sqlite3_extended_errcode(sqlite3* db) { UNUSED(db); return SQLITE_MISUSE; }
void sqlite3_free(void* p) { UNUSED(p); }
int sqlite3_exec(sqlite3* db, const char* sql, int (*cb)(void*, int, char**, char**), void* arg, char** err) {
  UNUSED(db); UNUSED(sql); UNUSED(cb); UNUSED(arg);
  if (err) *err = 0;
  return SQLITE_MISUSE;
}
sqlite3_int64 sqlite3_changes64(sqlite3* db) { UNUSED(db); return 0; }
int sqlite3_get_autocommit(sqlite3* db) { UNUSED(db); return 1; }
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int n, sqlite3_stmt** stmt, const char** tail) {
  UNUSED(db); UNUSED(sql); UNUSED(n); UNUSED(tail);
  *stmt = 0;
  return SQLITE_MISUSE;
}
int sqlite3_prepare_v3(sqlite3* db, const char* sql, int n, unsigned flags, sqlite3_stmt** stmt, const char** tail) {
  UNUSED(flags);
  return sqlite3_prepare_v2(db, sql, n, stmt, tail);
}
int sqlite3_bind_parameter_count(sqlite3_stmt* s) { UNUSED(s); return 0; }
int sqlite3_bind_null(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return SQLITE_MISUSE; }
int sqlite3_bind_int64(sqlite3_stmt* s, int i, sqlite3_int64 v) { UNUSED(s); UNUSED(i); UNUSED(v); return SQLITE_MISUSE; }
int sqlite3_bind_double(sqlite3_stmt* s, int i, double v) { UNUSED(s); UNUSED(i); UNUSED(v); return SQLITE_MISUSE; }
int sqlite3_bind_text(sqlite3_stmt* s, int i, const char* t, int n, void (*d)(void*)) {
  UNUSED(s); UNUSED(i); UNUSED(t); UNUSED(n); UNUSED(d);
  return SQLITE_MISUSE;
}
int sqlite3_clear_bindings(sqlite3_stmt* s) { UNUSED(s); return SQLITE_OK; }
int sqlite3_reset(sqlite3_stmt* s) { UNUSED(s); return SQLITE_OK; }
int sqlite3_step(sqlite3_stmt* s) { UNUSED(s); return SQLITE_MISUSE; }
int sqlite3_finalize(sqlite3_stmt* s) { UNUSED(s); return SQLITE_OK; }
int sqlite3_column_count(sqlite3_stmt* s) { UNUSED(s); return 0; }
int sqlite3_column_type(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return SQLITE_NULL; }
const char* sqlite3_column_name(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return ""; }
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return 0; }
double sqlite3_column_double(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return 0; }
const unsigned char* sqlite3_column_text(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return 0; }
const void* sqlite3_column_blob(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return 0; }
int sqlite3_column_bytes(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return 0; }
sqlite3_value* sqlite3_column_value(sqlite3_stmt* s, int i) { UNUSED(s); UNUSED(i); return 0; }
int sqlite3_value_type(sqlite3_value* v) { UNUSED(v); return SQLITE_NULL; }
const unsigned char* sqlite3_value_text(sqlite3_value* v) { UNUSED(v); return 0; }
int sqlite3_value_bytes(sqlite3_value* v) { UNUSED(v); return 0; }
sqlite3_int64 sqlite3_value_int64(sqlite3_value* v) { UNUSED(v); return 0; }
double sqlite3_value_double(sqlite3_value* v) { UNUSED(v); return 0; }
