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
    EXPECT_EQ(r.value, std::string("Command ") + name + " not found");
  }
  EXPECT_TRUE(app.call("settings_get").ok);
}

TEST(Dispatch, TableNamesAreUniqueSnakeCase) {
  std::set<std::string_view> seen;
  for (const auto& c : command_table()) {
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    EXPECT_GE(c.name.size(), 8u) << c.name;
    EXPECT_LE(c.name.size(), 27u) << c.name;
    for (char ch : c.name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << c.name;
    EXPECT_NE(c.handler, nullptr);
  }
}

TEST(Dispatch, ArgumentsThatAreNotAnObject) {
  TestApp app;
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
  Call c{"settings_get", "{}", "main", [&](bool ok, Json) { answered = ok; }};
  ASSERT_TRUE(dispatch_command(app.host(), c));
  EXPECT_TRUE(answered);
  // The focus bar may call every command too.
  EXPECT_TRUE(app.call("settings_get", Json::object(), "focusbar").ok);
}

}  // namespace
}  // namespace velkin
