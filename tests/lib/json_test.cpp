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

std::string nested(int depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonText, NestingBeyondTheLimitIsRefusedNotRecursedInto) {
  std::string error;
  auto at_limit = parse_json(nested(kJsonMaxDepth), &error);
  ASSERT_TRUE(at_limit) << error;
  EXPECT_EQ(dump_json(*at_limit), nested(kJsonMaxDepth));
  for (int depth : {kJsonMaxDepth + 1, 200000}) {
    error.clear();
    EXPECT_FALSE(parse_json(nested(depth), &error)) << depth;
    EXPECT_EQ(error, "nesting deeper than 256 levels");
    EXPECT_FALSE(parse_json_tracked(nested(depth), &error)) << depth;
    EXPECT_EQ(error, "nesting deeper than 256 levels");
  }
  // Objects count as arrays do; the top-level key that holds the deep value is named.
  std::string deep_object;
  for (int i = 0; i < 100000; ++i) deep_object += "{\"k\":";
  deep_object += "1" + std::string(100000, '}');
  std::optional<std::string> key;
  EXPECT_FALSE(parse_json_tracked(R"({"fine":[1],"junk":)" + deep_object + "}", &error, &key));
  EXPECT_EQ(key, "junk");
  key.reset();
  EXPECT_FALSE(parse_json_tracked(nested(300), &error, &key));
  EXPECT_FALSE(key) << "a top level that is no object has no key to name";
}

TEST(JsonText, ReaderFailuresAreAnswersNotExceptions) {
  for (const char* text : {"1e400", "[-1e400]", "{\"a\":", "", "tru", "\"\xFF\""}) {
    std::string error;
    EXPECT_FALSE(parse_json(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_FALSE(parse_json_tracked(text, &error)) << text;
  }
}

TEST(JsonText, ObjectMembersAreSplitWithTheirOwnText) {
  auto m = json_object_members(R"( { "invoke" : "a" , "args":{"id":"x","id":"y","n":[1,"]}"]} ,"\u0061":null, "n":-1.5e3 } )");
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), 4u);
  EXPECT_EQ((*m)[0].key, "invoke");
  EXPECT_EQ((*m)[0].text, "\"a\"");
  EXPECT_EQ((*m)[1].key, "args");
  EXPECT_EQ((*m)[1].text, R"({"id":"x","id":"y","n":[1,"]}"]})");
  EXPECT_EQ((*m)[2].key, "a");
  EXPECT_EQ((*m)[2].text, "null");
  EXPECT_EQ((*m)[3].text, "-1.5e3");
  EXPECT_TRUE(json_object_members("{}"));
  // Deep values are only delimited.
  auto deep = json_object_members(R"({"args":)" + nested(500000) + "}");
  ASSERT_TRUE(deep);
  EXPECT_EQ((*deep)[0].text.size(), 1000001u);
  for (const char* bad : {"", "[]", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{\"a\":1} x", "{a:1}", "{\"a\":[1}",
                          "{\"a\":\"x}"}) {
    EXPECT_FALSE(json_object_members(bad)) << bad;
  }
}

}  // namespace
}  // namespace velkin
