/*
 * Runs the settings through both of their entrances: the settings_get and settings_set commands,
 * and the store functions that validate and read single values. A value given to settings_set is
 * validated, applied where it has an outside effect (window theme, login registration) and stored
 * as JSON text with the time of the app's clock. Launch at login exists in two places, the table
 * and the system's registration, and several tests check that a failure on one side does not leave
 * them apart unreported. Tests that look into the table take the database lock in a short scope
 * and give it up before the next command.
 */
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/test_app.h"

namespace velkin {
namespace {

using testing::TestApp;

// Nothing is stored here, so the values are the defaults, except app.launch_at_login: its true
// comes from the registration set on the fake. Keys are in alphabetical order.
TEST(Settings, DefaultsInKeyOrderWithTheLiveLoginState) {
  TestApp app;
  app.host().autostart_fake().set_state(true);  // registered behind the store's back
  auto r = app.call("settings_get");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(dump_json(r.value),
            R"({"app.launch_at_login":true,"review.last_shown_date":null,"session.pomodoro_minutes":25,)"
            R"("stats.group_by":"project","tracking.idle_minutes":5,"tracking.window_titles":false,)"
            R"("ui.right_panel_collapsed":false,"ui.right_panel_tab":"calendar","ui.sidebar_collapsed":false,)"
            R"("ui.theme":"system","window.focusbar_position":null})");
  EXPECT_TRUE(r.events.empty());
}

TEST(Settings, ValidationTable) {
  struct Case {
    const char* key;
    // JSON text, parsed for each case, so that 25.0 stays a fraction type and is refused although
    // it is a whole number. The largest idle value is the last whose milliseconds fit in int64_t:
    // 153722867280912 * 60000 = 9223372036854720000, and one minute more passes
    // 9223372036854775807. The case 18446744073709551615 would turn into -1 if it were cast to a
    // signed type.
    const char* value;
    bool ok;
  } cases[] = {
      {"session.pomodoro_minutes", "1", true},
      {"session.pomodoro_minutes", "180", true},
      {"session.pomodoro_minutes", "0", false},
      {"session.pomodoro_minutes", "181", false},
      {"session.pomodoro_minutes", "25.0", false},
      {"session.pomodoro_minutes", "\"25\"", false},
      {"session.pomodoro_minutes", "null", false},
      {"tracking.idle_minutes", "153722867280912", true},
      {"tracking.idle_minutes", "153722867280913", false},
      {"tracking.idle_minutes", "0", false},
      {"tracking.idle_minutes", "-1", false},
      {"tracking.idle_minutes", "18446744073709551615", false},
      {"review.last_shown_date", "null", true},
      {"review.last_shown_date", "\"2024-03-05\"", true},
      {"review.last_shown_date", "\"2024-3-5\"", false},
      {"review.last_shown_date", "\"2024-02-30\"", false},
      {"review.last_shown_date", "\"2024-03-05 \"", false},
      {"window.focusbar_position", "null", true},
      {"window.focusbar_position", R"({"x":-20,"y":40})", true},
      {"window.focusbar_position", R"({"x":1,"y":2,"z":3})", true},
      {"window.focusbar_position", R"({"x":1})", false},
      {"window.focusbar_position", R"({"x":2147483648,"y":0})", false},
      {"window.focusbar_position", R"({"x":-2147483648,"y":2147483647})", true},
      {"window.focusbar_position", R"({"x":1.5,"y":0})", false},
      {"window.focusbar_position", "[1,2]", false},
      {"ui.theme", "\"dark\"", true},
      {"ui.theme", "\"Dark\"", false},
      {"ui.theme", "\"system\"", true},
      {"ui.right_panel_tab", "\"tasks\"", true},
      {"ui.right_panel_tab", "\"board\"", false},
      {"stats.group_by", "\"task\"", true},
      {"stats.group_by", "\"tasks\"", false},
      {"ui.sidebar_collapsed", "true", true},
      {"ui.sidebar_collapsed", "1", false},
      {"tracking.window_titles", "false", true},
      {"app.launch_at_login", "\"yes\"", false},
  };
  for (const auto& c : cases) {
    auto v = validate_setting(c.key, Json::parse(c.value));
    EXPECT_EQ(v.ok(), c.ok) << c.key << " = " << c.value;
    // error() is read only when validation did fail; a value wrongly accepted is already reported
    // by the check above.
    if (!c.ok && !v.ok()) {
      EXPECT_EQ(v.error(), AppError::invalid(std::string("invalid value for '") + c.key + "'"));
    }
  }
  // Keys match exactly, including case and spaces, and an unknown key gets its own message,
  // different from the one for a bad value.
  for (const char* unknown : {"UI.THEME", "ui.theme ", "ui", "", "session.default_mode"}) {
    EXPECT_EQ(validate_setting(unknown, Json(true)).error(),
              AppError::invalid(std::string("unknown setting '") + unknown + "'"));
  }
}

TEST(Settings, StoredCompactWithSortedMembersAndReadBack) {
  TestApp app;
  app.clock().set(5000);
  // Members are sorted at each level, also inside the array, while the array keeps its own order.
  // The extra member "a" is neither refused nor removed.
  auto r = app.call("settings_set", {{"key", "window.focusbar_position"}, {"value", Json::parse(R"({"y":40,"x":-20,"a":[1, {"b":2,"a":1}]})")}});
  ASSERT_TRUE(r.ok) << dump_json(r.value);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_TRUE(r.events.empty());
  {
    // The lock lives only in this block, so the commands that follow find the database free.
    auto conn = app.db().lock();
    // Value and time are joined with '@' so that one comparison covers both; 5000 is the app
    // clock's time at the write.
    auto row = conn->query_optional<std::string>("SELECT value || '@' || updated_at FROM setting WHERE key = 'window.focusbar_position'",
                                                 {}, [](const Row& row) { return row.text(0); });
    EXPECT_EQ(**row, R"({"a":[1,{"a":1,"b":2}],"x":-20,"y":40}@5000)");
  }
  app.clock().set(6000);
  ASSERT_TRUE(app.call("settings_set", {{"key", "session.pomodoro_minutes"}, {"value", 50}}).ok);
  // The second write replaces the first: both the command and the stored text give 45, not 50.
  ASSERT_TRUE(app.call("settings_set", {{"key", "session.pomodoro_minutes"}, {"value", 45}}).ok);
  auto all = app.call("settings_get");
  EXPECT_EQ(all.value["session.pomodoro_minutes"], 45);
  EXPECT_EQ(dump_json(all.value["window.focusbar_position"]), R"({"a":[1,{"a":1,"b":2}],"x":-20,"y":40})");
  auto conn = app.db().lock();
  EXPECT_EQ(testing::count_rows(*conn, "SELECT COUNT(*) FROM setting WHERE key = 'session.pomodoro_minutes' AND value = '45'"), 1);
}

TEST(Settings, CommandErrors) {
  TestApp app;
  auto bad = app.call("settings_set", {{"key", "session.pomodoro_minutes"}, {"value", 181}});
  EXPECT_EQ(dump_json(bad.value), R"({"code":"invalid","message":"invalid value for 'session.pomodoro_minutes'"})");
  auto unknown = app.call("settings_set", {{"key", "UI.theme"}, {"value", "dark"}});
  EXPECT_EQ(unknown.message(), "unknown setting 'UI.theme'");
  // null is passed to the store, which decides; a missing value is refused before it.
  auto null_value = app.call("settings_set", {{"key", "review.last_shown_date"}, {"value", nullptr}});
  EXPECT_TRUE(null_value.ok);
  auto missing = app.call("settings_set", {{"key", "ui.theme"}});
  // A refused call never reached the setting code: its value is a plain string, not the object
  // with code and message that the two errors above carry.
  ASSERT_TRUE(missing.refused());
  EXPECT_EQ(missing.value, "invalid args `value` for command `settings_set`: command settings_set missing required key value");
  auto conn = app.db().lock();
  // Neither failed call left a row behind; the null date is excluded because it was stored.
  EXPECT_EQ(testing::count_rows(*conn, "SELECT COUNT(*) FROM setting WHERE key != 'review.last_shown_date'"), 0);
}

TEST(Settings, ThemeIsAppliedToTheWindows) {
  TestApp app;
  EXPECT_EQ(app.host().theme(), Theme::System);  // applied at start-up
  ASSERT_TRUE(app.call("settings_set", {{"key", "ui.theme"}, {"value", "dark"}}).ok);
  EXPECT_EQ(app.host().theme(), Theme::Dark);
  ASSERT_TRUE(app.call("settings_set", {{"key", "ui.theme"}, {"value", "light"}}).ok);
  EXPECT_EQ(app.host().theme(), Theme::Light);
  ASSERT_TRUE(app.call("settings_set", {{"key", "ui.theme"}, {"value", "system"}}).ok);
  EXPECT_EQ(app.host().theme(), Theme::System);
  // A value that fails validation must not reach the windows, so the theme set before it stays.
  EXPECT_FALSE(app.call("settings_set", {{"key", "ui.theme"}, {"value", "Dark"}}).ok);
  EXPECT_EQ(app.host().theme(), Theme::System);
}

TEST(Settings, LaunchAtLoginSwitchesTheRegistration) {
  TestApp app;
  auto& login = app.host().autostart_fake();
  // Counted from here, so writes made while the app started don't matter.
  int writes = login.write_count();
  // Already what the system has: stored, the registration untouched.
  ASSERT_TRUE(app.call("settings_set", {{"key", "app.launch_at_login"}, {"value", false}}).ok);
  EXPECT_EQ(login.write_count(), writes);
  ASSERT_TRUE(app.call("settings_set", {{"key", "app.launch_at_login"}, {"value", true}}).ok);
  EXPECT_TRUE(login.state());
  // Exactly one write: the registration is touched only when the wanted state differs from the
  // live one.
  EXPECT_EQ(login.write_count(), writes + 1);
  EXPECT_EQ(app.call("settings_get").value["app.launch_at_login"], true);

  // A refused registration stores nothing.
  login.fail_writes("access denied");
  // The registration is switched before the row is written. Its refusal therefore ends the command
  // early, and the row keeps the 'true' stored above, still in step with the system.
  auto r = app.call("settings_set", {{"key", "app.launch_at_login"}, {"value", false}});
  EXPECT_EQ(dump_json(r.value), R"({"code":"internal","message":"access denied"})");
  login.fail_writes(std::nullopt);
  {
    auto conn = app.db().lock();
    EXPECT_EQ(testing::count_rows(*conn, "SELECT COUNT(*) FROM setting WHERE key = 'app.launch_at_login' AND value = 'true'"), 1);
  }
  // A failing read of the registration fails both commands.
  login.fail_reads("service unavailable");
  EXPECT_EQ(app.call("settings_get").message(), "service unavailable");
  // Setting also reads the registration first, to decide whether a switch is needed, so a failing
  // read stops it as well.
  EXPECT_EQ(app.call("settings_set", {{"key", "app.launch_at_login"}, {"value", false}}).message(), "service unavailable");
}

TEST(Settings, LaunchAtLoginIsRestoredWhenStoringFails) {
  TestApp app;
  auto& login = app.host().autostart_fake();
  {
    auto conn = app.db().lock();
    // The trigger makes the insert fail after the registration has been switched, which is the
    // point where the command has something to undo.
    testing::exec_sql(*conn, "CREATE TRIGGER no_write BEFORE INSERT ON setting BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  }
  auto r = app.call("settings_set", {{"key", "app.launch_at_login"}, {"value", true}});
  EXPECT_EQ(r.message(), "constraint violated: disk says no");
  EXPECT_FALSE(login.state());  // switched on, then back off

  // When putting it back fails too, both errors are named.
  login.script_writes({std::nullopt, std::string("registry locked")});
  auto both = app.call("settings_set", {{"key", "app.launch_at_login"}, {"value", true}});
  EXPECT_EQ(both.message(), "constraint violated: disk says no; restoring launch at login: registry locked");
  EXPECT_EQ(both.error_code(), "internal");
  // With the undo refused the registration stays on although nothing was stored, which is why the
  // message has to name both errors.
  EXPECT_TRUE(login.state());
}

TEST(SettingsStore, TypedReadsReportWrongTypes) {
  TestApp app;
  auto conn = app.db().lock();
  // Written straight into the table, because settings_set would refuse these values. The first
  // three are valid JSON of the wrong type; '{broken' does not parse at all.
  testing::exec_sql(*conn, R"(INSERT INTO setting VALUES ('ui.theme', '42', 1), ('tracking.idle_minutes', '"5"', 1),
                               ('app.launch_at_login', 'null', 1), ('stats.group_by', '{broken', 1))");
  auto theme = read_theme_setting(*conn);
  ASSERT_FALSE(theme.ok());
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(theme.error().text().rfind("setting 'ui.theme' has wrong type: ", 0), 0u) << theme.error().text();
  auto idle = get_setting_integer(*conn, "tracking.idle_minutes");
  EXPECT_EQ(idle.error().text().rfind("setting 'tracking.idle_minutes' has wrong type: ", 0), 0u);
  auto login = get_setting_bool(*conn, "app.launch_at_login");
  EXPECT_EQ(login.error().text().rfind("setting 'app.launch_at_login' has wrong type: ", 0), 0u);
  auto broken = get_setting(*conn, "stats.group_by");
  EXPECT_EQ(broken.error().kind(), AppError::Kind::Internal);
  EXPECT_EQ(broken.error().text().rfind("bad setting 'stats.group_by': ", 0), 0u);
  // get_setting hands back what is stored, unvalidated.
  EXPECT_EQ(*get_setting(*conn, "ui.theme"), Json(42));
  // An unknown key is the caller's mistake and gives an invalid error, while unreadable stored
  // text gives an internal one.
  EXPECT_EQ(get_setting(*conn, "nope").error(), AppError::invalid("unknown setting 'nope'"));
  // A stored text that is not valid JSON fails settings_get as a whole.
  conn.unlock();
  EXPECT_EQ(app.call("settings_get").error_code(), "internal");
}

TEST(SettingsStore, StoredValuesBeyondTheReadersRangeAreBadSettings) {
  TestApp app;
  // 300 nested arrays, past the limit of 256 levels that the error names.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  for (const auto& key : known_setting_keys()) {
    // 1e400 is well-formed JSON but beyond a double, whose largest value is about 1.8e308.
    for (const std::string& stored : {std::string("1e400"), std::string("-1e400"), deep}) {
      {
        auto conn = app.db().lock();
        // With the table emptied each round, the bad row is the only one, so the key named by
        // settings_get below must be this one. That holds for app.launch_at_login too, whose
        // reported value comes from the registration.
        testing::exec_sql(*conn, "DELETE FROM setting");
        testing::exec_sql(*conn, "INSERT INTO setting VALUES ('" + key + "', '" + stored + "', 1)");
        auto v = get_setting(*conn, key);
        ASSERT_FALSE(v.ok()) << key << " " << stored.substr(0, 10);
        EXPECT_EQ(v.error().kind(), AppError::Kind::Internal);
        EXPECT_EQ(v.error().text().rfind("bad setting '" + key + "': ", 0), 0u) << v.error().text();
        if (stored == deep) {
          EXPECT_EQ(v.error().text(), "bad setting '" + key + "': nesting deeper than 256 levels");
        }
      }
      auto all = app.call("settings_get");
      EXPECT_EQ(all.error_code(), "internal") << key;
      EXPECT_EQ(all.message().rfind("bad setting '" + key + "': ", 0), 0u) << all.message();
    }
  }
}

}  // namespace
}  // namespace velkin
