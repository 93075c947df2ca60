#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/result.h"
#include "lib/theme.h"

namespace velkin {

// The known keys in the store's own order (the order of every first failure).
const std::vector<std::string>& known_setting_keys();

std::optional<Json> setting_default(std::string_view key);
Status validate_setting(std::string_view key, const Json& value);
bool valid_focus_position(const Json& value);

// The stored text of a key, unparsed; none without a row.
Result<std::optional<std::string>> read_setting_text(Connection& conn, std::string_view key);
Result<std::optional<Json>> read_setting_row(Connection& conn, std::string_view key);
Result<Json> get_setting(Connection& conn, std::string_view key);
Result<std::optional<std::string>> get_setting_string(Connection& conn, std::string_view key);
Result<std::optional<int64_t>> get_setting_integer(Connection& conn, std::string_view key);
Result<bool> get_setting_bool(Connection& conn, std::string_view key);

Result<Theme> read_theme_setting(Connection& conn);

// An internal row that is no setting of the user's: written as given, never validated,
// and not among known_setting_keys.
Status write_setting_text(Connection& conn, std::string_view key, const std::string& text, int64_t now_ms);
Status delete_setting_row(Connection& conn, std::string_view key);

// Validates, then upserts the value as compact JSON with sorted object members.
Status set_setting(Connection& conn, std::string_view key, const Json& value, int64_t now_ms);

// The text that describes a JSON value's type, for "has wrong type" messages.
std::string json_type_mismatch(const Json& value, std::string_view wanted);

}  // namespace velkin
