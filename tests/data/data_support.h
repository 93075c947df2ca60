#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/test_app.h"

namespace velkin::testing {

std::string read_text_file(const std::filesystem::path& path);
std::filesystem::path fixture_path(const std::string& name);
// Loads tests/fixtures/all_tables.sql: rows in every table.
void load_all_tables_fixture(TestApp& app);
// Every table of the schema with its number of rows.
std::map<std::string, int64_t> table_counts(Connection& conn);
// The names of the files in a folder.
std::vector<std::string> folder_entries(const std::filesystem::path& dir);

}  // namespace velkin::testing
