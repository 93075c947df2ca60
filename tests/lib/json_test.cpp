#include <gtest/gtest.h>

#include "lib/json.h"

namespace velkin {
namespace {

TEST(JsonText, OrderedMembersAndReplacedBytes) {
  Json j = Json::object();
  j["zeta"] = 1;
  j["alpha"] = "caf\xC3\xA9";
  j["title"] = std::string("bad \xFF byte");
  EXPECT_EQ(dump_json(j), "{\"zeta\":1,\"alpha\":\"caf\xC3\xA9\",\"title\":\"bad \xEF\xBF\xBD byte\"}");
  EXPECT_EQ(dump_json_sorted(j), "{\"alpha\":\"caf\xC3\xA9\",\"title\":\"bad \xEF\xBF\xBD byte\",\"zeta\":1}");
  EXPECT_EQ(dump_json_pretty(Json::array({1}), 2), "[\n  1\n]");
}

TEST(JsonText, IntegersAreOnlyIntegers) {
  EXPECT_EQ(json_to_i64(Json::parse("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(json_to_i64(Json::parse("9223372036854775807")), INT64_MAX);
  EXPECT_FALSE(json_to_i64(Json::parse("9223372036854775808")));
  EXPECT_FALSE(json_to_i64(Json::parse("5.0")));
  EXPECT_FALSE(json_to_i64(Json::parse("1e3")));
  EXPECT_FALSE(json_to_i64(Json("5")));
}

TEST(JsonText, RepeatedKeysAreRemembered) {
  std::string error;
  auto t = parse_json_tracked(R"({"a":1,"b":{"x":1,"x":2},"a":3,"c":[{"y":1,"y":2}]})", &error);
  ASSERT_TRUE(t) << error;
  EXPECT_TRUE(t->any_duplicate);
  EXPECT_EQ(t->tainted, (std::map<std::string, std::string>{{"a", "a"}, {"b", "x"}, {"c", "y"}}));
  EXPECT_FALSE(parse_json_tracked("{\"a\":", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace velkin
