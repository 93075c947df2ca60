#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <sstream>

#include "lib/json.h"
#include "lib/json_text.h"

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

namespace velkin {
namespace {

// A value's text written directly comes out byte for byte as the library writes the value.
TEST(JsonWriter, StringsAndNumbersAsTheLibraryWritesThem) {
  std::vector<std::string> strings = {"", "plain", "caf\xC3\xA9 \xF0\x9F\x98\x80", "quote \" back \\ slash", "\x7F",
                                      "tab\tnew\nret\rfeed\fbell\x07 back\b nul", std::string("\0x", 2)};
  for (int c = 0; c < 0x20; ++c) strings.push_back(std::string(1, static_cast<char>(c)));
  // Bad UTF-8: a stray continuation, a cut sequence, an overlong form, a surrogate, past U+10FFFF.
  for (const char* bad : {"\x80", "a\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "x\xFFy\xFE"}) {
    strings.push_back(bad);
  }
  for (const auto& s : strings) {
    JsonText out;
    out.string(s);
    EXPECT_EQ(out.text(), dump_json(Json(s))) << dump_json(Json(s));
  }
  for (double d : {0.0, -0.0, 1.0, -7.0, 3.5, 0.1, 1024.0, 1e14, 999999999999999.0, 1e15, 1e16, 1e17, 1e21, -1e22,
                   9007199254740993.0, 1.5e300, 5e-324, 2.2250738585072014e-308, 123456.789,
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()}) {
    JsonText out;
    out.number(d);
    EXPECT_EQ(out.text(), dump_json(Json(d))) << d;
  }
  for (int64_t v : {int64_t{0}, int64_t{-1}, INT64_MIN, INT64_MAX}) {
    JsonText out;
    out.integer(v);
    EXPECT_EQ(out.text(), dump_json(Json(v)));
  }
  EXPECT_EQ(json_array_text(std::vector<int>{}, 4, [](JsonText& o, int v) { o.integer(v); }), "[]");
  EXPECT_EQ(json_array_text(std::vector<int>{1, -2}, 4, [](JsonText& o, int v) { o.integer(v); }), "[1,-2]");
}

// Strings are scanned eight bytes at a time: every byte value at every place in and after
// a word, and texts long enough that the room runs out in the middle of their escapes.
TEST(JsonWriter, EveryByteAtEveryPlaceAndLongTexts) {
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 17; ++at) {
      std::string s(17, 'a');
      s[at] = static_cast<char>(c);
      JsonText out;
      out.string(s);
      ASSERT_EQ(out.text(), dump_json(Json(s))) << "byte " << c << " at " << at;
    }
  }
  std::string escapes;
  for (int i = 0; i < 50'000; ++i) escapes += (i % 3 == 0) ? "\"\x01" : "x\xC3\xA9";
  std::vector<std::string> texts = {std::string(100'000, 'p'), escapes, std::string(70'000, '\n')};
  // One writer for all of them, as a reply or an export writes many strings into one text.
  JsonText one;
  std::string expected;
  for (const auto& s : texts) {
    one.string(s);
    one.put(',');
    expected += dump_json(Json(s)) + ",";
  }
  EXPECT_EQ(one.text(), expected);
  // Streamed in pieces, the same bytes.
  std::ostringstream stream;
  {
    JsonText streamed(&stream);
    for (const auto& s : texts) {
      streamed.string(s);
      streamed.put(',');
    }
  }
  EXPECT_EQ(stream.str(), expected);
}

// An object with a great many members, from outside, is read in time linear in its size.
// Its keys share a long beginning, so a reader that compared each new key with every
// member before it would do billions of comparisons here, not a few hundred thousand.
TEST(JsonReader, ObjectsWithAHundredThousandMembers) {
  constexpr int kMembers = 100000;
  const std::string prefix(32, 'k');
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i) text += "\"" + prefix + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // A repeated key keeps its first place and takes its last value.
  text += "\"" + prefix + "7\":\"again\",\"" + prefix + "99999\":[true]}";
  std::string error;
  for (int tracked = 0; tracked < 2; ++tracked) {
    std::optional<Json> value;
    if (tracked) {
      auto t = parse_json_tracked(text, &error);
      ASSERT_TRUE(t) << error;
      EXPECT_TRUE(t->any_duplicate);
      EXPECT_EQ(t->tainted, (std::map<std::string, std::string>{{prefix + "7", prefix + "7"},
                                                                {prefix + "99999", prefix + "99999"}}));
      value = std::move(t->value);
    } else {
      value = parse_json(text, &error);
      ASSERT_TRUE(value) << error;
    }
    ASSERT_EQ(value->size(), static_cast<size_t>(kMembers));
    size_t i = 0;
    bool in_order = true;
    for (auto it = value->begin(); it != value->end(); ++it, ++i) {
      if (it.key() != prefix + std::to_string(i)) in_order = false;
    }
    EXPECT_TRUE(in_order);
    EXPECT_EQ(value->begin().value(), 0);
    EXPECT_EQ((*value)[prefix + "7"], "again");
    EXPECT_EQ((*value)[prefix + "8"], 8);
    EXPECT_EQ((*value)[prefix + "99999"], Json::array({true}));
    if (!tracked) continue;
    // Sorted by key too without a search per member: "…0", "…1", "…10", "…100", …
    Json sorted = sorted_json(*value);
    ASSERT_EQ(sorted.size(), static_cast<size_t>(kMembers));
    auto s = sorted.begin();
    EXPECT_EQ(s.key(), prefix + "0");
    EXPECT_EQ((++s).key(), prefix + "1");
    EXPECT_EQ((++s).key(), prefix + "10");
    EXPECT_EQ(sorted[prefix + "7"], "again");
  }
  // The same as the library's own reader for a small text with repeats at every depth.
  const char* small = R"({"a":1,"b":{"x":1,"x":{"y":2}},"a":[3,{"z":null,"z":false}],"c":"d"})";
  EXPECT_EQ(dump_json(*parse_json(small, &error)), dump_json(Json::parse(small)));
}

// Arrays of many objects too: closing each object never searches the array.
TEST(JsonReader, ArraysOfAHundredThousandObjects) {
  std::string text = "[";
  for (int i = 0; i < 100000; ++i) text += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + ",\"e\":{}}";
  text += "]";
  std::string error;
  auto value = parse_json_tracked(text, &error);
  ASSERT_TRUE(value) << error;
  ASSERT_EQ(value->value.size(), 100000u);
  EXPECT_EQ(value->value[99999]["n"], 99999);
  EXPECT_EQ(value->value[0]["e"], Json::object());
  EXPECT_FALSE(value->any_duplicate);
}

}  // namespace
}  // namespace velkin
