/*
 * Shared helpers for the data tests: they read raw files, fill an app's database from a fixture,
 * and take counts and listings that tests compare around a command.
 */
#include "data/data_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace velkin::testing {

// A file that cannot be opened gives an empty string, not an error, so callers that need content
// check for that.
std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path fixture_path(const std::string& name) {
  return std::filesystem::path(VELKIN_SOURCE_DIR) / "tests" / "fixtures" / name;
}

void load_all_tables_fixture(TestApp& app) {
  std::string sql = read_text_file(fixture_path("all_tables.sql"));
  // A fatal assertion leaves only this helper; the calling test still goes on.
  ASSERT_FALSE(sql.empty());
  auto conn = app.db().lock();
  exec_sql(*conn, sql);
}

std::map<std::string, int64_t> table_counts(Connection& conn) {
  std::map<std::string, int64_t> out;
  auto names = conn.query_all<std::string>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
      [](const Row& r) { return r.text(0); });
  EXPECT_TRUE(names.ok());
  if (!names.ok()) return out;
  // A table name cannot be a bound parameter, so it is quoted into the statement.
  for (const auto& n : *names) out[n] = count_rows(conn, "SELECT COUNT(*) FROM \"" + n + "\"");
  return out;
}

std::vector<std::string> folder_entries(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting makes listings comparable. Subfolders and links are
  // listed too.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace velkin::testing
