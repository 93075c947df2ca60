/*
 * Keeps user settings as JSON text in the setting table, one row per key, with defaults in code
 * for keys without a row. A write through set_setting passes validate_setting first, while
 * write_setting_text stores its text unchecked. Reads go from the raw text through parsing to
 * get_setting, which fills in the default, and the typed getters then check only the JSON type. A
 * stored value is not validated again on reading, so its range or wording may differ from what
 * set_setting accepts.
 */
#include "settings/settings.h"

#include <limits>

#include "lib/clock.h"

namespace velkin {

namespace {

// Times 60000 this gives 9223372036854720000, which is 55807 below the i64 maximum, so one more
// minute would overflow.
constexpr int64_t kMaxIdleMinutes = 153722867280912;  // the most minutes whose milliseconds fit i64

bool is_text_in(const Json& v, std::initializer_list<const char*> allowed) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  for (const char* a : allowed) {
    if (s == a) return true;
  }
  return false;
}

// Both ends are included, and a value json_to_i64 can't convert counts as out of range.
bool integer_between(const Json& v, int64_t lo, int64_t hi) {
  auto i = json_to_i64(v);
  return i && *i >= lo && *i <= hi;
}

AppError unknown_setting(std::string_view key) { return AppError::invalid("unknown setting '" + std::string(key) + "'"); }

AppError wrong_type(std::string_view key, const std::string& e) {
  return AppError::internal("setting '" + std::string(key) + "' has wrong type: " + e);
}

}  // namespace

// The float test must come before is_number, which is true for floats as well. With 2.5 and "i64"
// the text reads: invalid type: floating point `2.5`, expected i64.
std::string json_type_mismatch(const Json& value, std::string_view wanted) {
  std::string got;
  if (value.is_null()) got = "null";
  else if (value.is_boolean()) got = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  else if (value.is_number_float()) got = "floating point `" + dump_json(value) + "`";
  else if (value.is_number()) got = "integer `" + dump_json(value) + "`";
  else if (value.is_string()) got = "string " + dump_json(value);
  else if (value.is_array()) got = "a sequence";
  else got = "a map";
  return "invalid type: " + got + ", expected " + std::string(wanted);
}

// A new key needs an entry here, a default in setting_default and a branch in validate_setting.
// Without the default the key is unknown to get_setting and set_setting; without the branch each
// value for it is refused.
const std::vector<std::string>& known_setting_keys() {
  static const std::vector<std::string> kKeys = {
      "stats.group_by",         "review.last_shown_date", "ui.sidebar_collapsed",     "ui.right_panel_collapsed",
      "ui.right_panel_tab",     "ui.theme",               "tracking.window_titles",   "tracking.idle_minutes",
      "session.pomodoro_minutes", "window.focusbar_position", "app.launch_at_login",
  };
  return kKeys;
}

// No value means the key is unknown, while a JSON null is the default of a known key that starts
// out unset. Callers rely on the difference to report unknown settings.
std::optional<Json> setting_default(std::string_view key) {
  if (key == "stats.group_by") return Json("project");
  if (key == "review.last_shown_date") return Json(nullptr);
  if (key == "ui.sidebar_collapsed") return Json(false);
  if (key == "ui.right_panel_collapsed") return Json(false);
  if (key == "ui.right_panel_tab") return Json("calendar");
  if (key == "ui.theme") return Json("system");
  if (key == "tracking.window_titles") return Json(false);
  if (key == "tracking.idle_minutes") return Json(5);
  if (key == "session.pomodoro_minutes") return Json(25);
  if (key == "window.focusbar_position") return Json(nullptr);
  if (key == "app.launch_at_login") return Json(false);
  return std::nullopt;
}

// The contains checks must come first, since operator[] on a const object requires the member to
// exist. Both coordinates must fit 32 bits, negative ones included; other members are let through.
bool valid_focus_position(const Json& v) {
  if (!v.is_object() || !v.contains("x") || !v.contains("y")) return false;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  return integer_between(v["x"], lo, hi) && integer_between(v["y"], lo, hi);
}

// An unknown key gets its own error before the value is looked at. ok starts false, so a value
// passes only through its key's branch: 180 pomodoro minutes are accepted, 181 are not.
Status validate_setting(std::string_view key, const Json& v) {
  if (!setting_default(key)) return unknown_setting(key);
  bool ok = false;
  if (key == "stats.group_by") ok = is_text_in(v, {"task", "project"});
  else if (key == "review.last_shown_date")
    ok = v.is_null() || (v.is_string() && v.get_ref<const std::string&>().size() == 10 &&
                         parse_day(v.get_ref<const std::string&>()).ok());
  else if (key == "ui.sidebar_collapsed" || key == "ui.right_panel_collapsed" || key == "tracking.window_titles" ||
           key == "app.launch_at_login")
    ok = v.is_boolean();
  else if (key == "ui.right_panel_tab") ok = is_text_in(v, {"tasks", "calendar"});
  else if (key == "ui.theme") ok = is_text_in(v, {"dark", "light", "system"});
  else if (key == "tracking.idle_minutes") ok = integer_between(v, 1, kMaxIdleMinutes);
  else if (key == "session.pomodoro_minutes") ok = integer_between(v, 1, 180);
  else if (key == "window.focusbar_position") ok = v.is_null() || valid_focus_position(v);
  if (!ok) return AppError::invalid("invalid value for '" + std::string(key) + "'");
  return {};
}

Result<std::optional<std::string>> read_setting_text(Connection& conn, std::string_view key) {
  return conn.query_optional<std::string>("SELECT value FROM setting WHERE key = ?1", {key},
                                          [](const Row& r) { return r.text(0); });
}

// A missing row gives an empty optional, whereas a stored "null" gives an optional holding JSON
// null. Text that does not parse becomes an internal error naming the key.
Result<std::optional<Json>> read_setting_row(Connection& conn, std::string_view key) {
  VK_ASSIGN(auto text, read_setting_text(conn, key));
  if (!text) return std::optional<Json>();
  try {
    // Objects come back in key order, as they are stored.
    return std::optional<Json>(sorted_json(Json::parse(*text)));
  } catch (const Json::parse_error& e) {
    return AppError::internal("bad setting '" + std::string(key) + "': " + e.what());
  }
}

Result<Json> get_setting(Connection& conn, std::string_view key) {
  auto def = setting_default(key);
  if (!def) return unknown_setting(key);
  VK_ASSIGN(auto stored, read_setting_row(conn, key));
  // A stored null wins over the default: with "null" stored for session.pomodoro_minutes the
  // result is null, not 25.
  if (stored) return std::move(*stored);
  return std::move(*def);
}

// Null, whether stored or the default, comes back as none; other values that aren't strings are an
// error rather than being converted.
Result<std::optional<std::string>> get_setting_string(Connection& conn, std::string_view key) {
  VK_ASSIGN(Json v, get_setting(conn, key));
  if (v.is_null()) return std::optional<std::string>();
  if (!v.is_string()) return wrong_type(key, json_type_mismatch(v, "a string"));
  return std::optional<std::string>(v.get<std::string>());
}

// None stands for null only. A value json_to_i64 can't convert is an error, and no range is
// checked here, so callers must not count on the limits of validate_setting.
Result<std::optional<int64_t>> get_setting_integer(Connection& conn, std::string_view key) {
  VK_ASSIGN(Json v, get_setting(conn, key));
  if (v.is_null()) return std::optional<int64_t>();
  auto i = json_to_i64(v);
  if (!i) return wrong_type(key, json_type_mismatch(v, "i64"));
  return std::optional<int64_t>(*i);
}

Result<bool> get_setting_bool(Connection& conn, std::string_view key) {
  VK_ASSIGN(Json v, get_setting(conn, key));
  if (!v.is_boolean()) return wrong_type(key, json_type_mismatch(v, "a boolean"));
  return v.get<bool>();
}

// Only a value that isn't a string fails. Text other than "light" and "dark", "system" among it,
// gives Theme::System.
Result<Theme> read_theme_setting(Connection& conn) {
  VK_ASSIGN(Json v, get_setting(conn, "ui.theme"));
  if (!v.is_string()) return wrong_type("ui.theme", json_type_mismatch(v, "a string"));
  const auto& s = v.get_ref<const std::string&>();
  if (s == "light") return Theme::Light;
  if (s == "dark") return Theme::Dark;
  return Theme::System;
}

// The conflict clause replaces value and time in place, so writing a key twice leaves one row with
// the later text.
Status write_setting_text(Connection& conn, std::string_view key, const std::string& text, int64_t now_ms) {
  VK_TRY(conn.execute(
      "INSERT INTO setting (key, value, updated_at) VALUES (?1, ?2, ?3)"
      " ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
      {key, text, now_ms}));
  return {};
}

// With the row gone, get_setting answers with the key's default again.
Status delete_setting_row(Connection& conn, std::string_view key) {
  VK_TRY(conn.execute("DELETE FROM setting WHERE key = ?1", {key}));
  return {};
}

// Validation comes before the write, so a refused value leaves the stored row as it was.
Status set_setting(Connection& conn, std::string_view key, const Json& value, int64_t now_ms) {
  Json copy = value;
  VK_TRY(validate_setting(key, copy));
  return write_setting_text(conn, key, dump_json_sorted(copy), now_ms);
}

}  // namespace velkin
