/*
 * Follows a call from its name and argument text to its answer: exact lookup in the command table,
 * parsing, the nesting limit, and refusal without effects. app.call builds the arguments from
 * Json, while call_raw hands over text as written, which broken, repeated or very deep arguments
 * need. After refused calls, tests lock the database and count rows, so a refusal is judged by
 * what it left behind as well as by its message.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "commands/args.h"
#include "commands/dispatch.h"
#include "support/test_app.h"

namespace velkin {
namespace {

using testing::TestApp;

TEST(Dispatch, OnlyExactNamesAreFound) {
  TestApp app;
  for (const char* name : {"Settings_get", "settings_get ", "settings_ge", "settings_getx", "", "SETTINGS_GET"}) {
    auto r = app.call(name);
    EXPECT_FALSE(r.handled) << name;
    // The name is repeated unchanged, so the empty name gives two spaces in a row. A false handled
    // sets an unknown command apart from a refused one.
    EXPECT_EQ(r.value, std::string("Command ") + name + " not found");
  }
  EXPECT_TRUE(app.call("settings_get").ok);
}

TEST(Dispatch, TableNamesAreUniqueSnakeCase) {
  std::set<std::string_view> seen;
  for (const auto& c : command_table()) {
    // insert reports false in second when the name was already there, which is how a duplicate
    // entry shows.
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    // The bounds are inclusive: app_icon has exactly 8 characters. A new command with a shorter
    // name, one over 27 characters, or a digit in it fails this test.
    EXPECT_GE(c.name.size(), 8u) << c.name;
    EXPECT_LE(c.name.size(), 27u) << c.name;
    for (char ch : c.name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << c.name;
    EXPECT_NE(c.handler, nullptr);
  }
}

TEST(Dispatch, ArgumentsThatAreNotAnObject) {
  TestApp app;
  // Empty text and null both stand for "no arguments", which is enough for a command that requires
  // none.
  EXPECT_TRUE(app.call_raw("settings_get", "").ok);
  EXPECT_TRUE(app.call_raw("settings_get", "null").ok);
  auto arr = app.call_raw("settings_set", "[1]");
  EXPECT_TRUE(arr.refused());
  auto broken = app.call_raw("settings_set", "{\"key\":");
  EXPECT_TRUE(broken.refused());
  // Keys a command does not read change nothing.
  auto extra = app.call_raw("settings_set", R"({"key":"ui.theme","value":"dark","junk":[1,2,{"a":1,"a":2}]})");
  EXPECT_TRUE(extra.ok) << dump_json(extra.value);
}

// nested_arrays(3) gives "[[[]]]": depth counts the arrays, and the innermost is empty.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Dispatch, ArgumentsNestedTooDeepAreRefusedNamingTheirKey) {
  TestApp app;
  std::string deep_object;
  for (int i = 0; i < 30000; ++i) deep_object += R"({"a":)";
  deep_object += "1" + std::string(30000, '}');
  // Each case goes too deep in another place: a key the command reads, a key it does not read, the
  // first of two keys, and the arguments as a whole. Only the last has no key to name. An unread
  // key is harmless when shallow but still refused when too deep.
  struct Case {
    const char* name;
    std::string args;
    std::string refusal;
  } cases[] = {
      {"settings_set", R"({"key":"ui.theme","value":)" + nested_arrays(20000) + "}",
       "invalid args `value` for command `settings_set`: nesting deeper than 256 levels"},
      {"task_create", R"({"input":{"title":"x"},"junk":)" + deep_object + "}",
       "invalid args `junk` for command `task_create`: nesting deeper than 256 levels"},
      {"items_status", R"({"taskIds":)" + nested_arrays(50000) + R"(,"projectIds":[]})",
       "invalid args `taskIds` for command `items_status`: nesting deeper than 256 levels"},
      {"settings_get", nested_arrays(100000), "invalid args for command `settings_get`: nesting deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    auto r = app.call_raw(c.name, c.args);
    EXPECT_TRUE(r.handled) << c.name;
    EXPECT_EQ(r.value, c.refusal) << c.name;
  }
  // Locked after the loop, so the commands above never have to share the connection with the test.
  auto conn = app.db().lock();
  EXPECT_EQ(testing::count_rows(*conn, "SELECT COUNT(*) FROM task"), 0);
  EXPECT_EQ(testing::count_rows(*conn, "SELECT COUNT(*) FROM setting"), 0);
}

TEST(Dispatch, ArgumentsUpToTheLimitAreRead) {
  TestApp app;
  // 256 levels in all: the arguments, the value and 254 inside it.
  std::string position = R"({"x":1,"y":2,"z":)" + nested_arrays(254) + "}";
  // The arguments object is level 1, the position object level 2, and 254 arrays bring it to
  // exactly 256.
  auto set = app.call_raw("settings_set", R"({"key":"window.focusbar_position","value":)" + position + "}");
  ASSERT_TRUE(set.ok) << dump_json(set.value);
  auto get = app.call("settings_get");
  ASSERT_TRUE(get.ok) << dump_json(get.value);
  EXPECT_EQ(dump_json(get.value["window.focusbar_position"]), position);
  // One object and 255 arrays make 256 levels again, so the limit lets it through and the
  // setting's own check turns it down.
  auto theme = app.call_raw("settings_set", R"({"key":"ui.theme","value":)" + nested_arrays(255) + "}");
  EXPECT_EQ(theme.message(), "invalid value for 'ui.theme'");
}

TEST(Dispatch, RefusedCallsTouchNothing) {
  TestApp app;
  auto r = app.call_raw("settings_set", R"({"key":5,"value":"dark"})");
  ASSERT_TRUE(r.refused());
  EXPECT_EQ(r.value, "invalid args `key` for command `settings_set`: invalid type: integer `5`, expected a string");
  EXPECT_TRUE(r.events.empty());
  auto conn = app.db().lock();
  EXPECT_EQ(testing::count_rows(*conn, "SELECT COUNT(*) FROM setting"), 0);
}

TEST(Dispatch, SynchronousCommandsAnswerBeforeDispatchReturns) {
  TestApp app;
  std::atomic<bool> answered{false};
  // The callback stores ok, so true means both that it ran and that it succeeded. Nothing waits
  // between dispatch and the check, so a later answer would fail.
  Call c{"settings_get", "{}", "main", [&](bool ok, Json) { answered = ok; }};
  ASSERT_TRUE(dispatch_command(app.host(), c));
  EXPECT_TRUE(answered);
  // The focus bar may call every command too.
  EXPECT_TRUE(app.call("settings_get", Json::object(), "focusbar").ok);
}

}  // namespace
}  // namespace velkin
