#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velkin {

// Insertion-ordered: every record we send has a specified field order.
using Json = nlohmann::ordered_json;

// Deeper than this a JSON text is refused. Copies and writers of values recurse, so no
// value read from outside may be deeper; no value the program reads comes near it.
constexpr int kJsonMaxDepth = 256;

// The reason a text nesting deeper than kJsonMaxDepth is refused with.
std::string json_nesting_reason();

// None, with the reader's reason in *error, when the text is not JSON (a number beyond
// the float range included) or nests deeper than kJsonMaxDepth.
std::optional<Json> parse_json(std::string_view text, std::string* error);

// The members of a JSON object's text in order, each key read and each value's own text
// as it stands, so that a value can be handed on unread. Values are only delimited, not
// checked; none when the text is not an object.
struct JsonMemberText {
  std::string key;
  std::string_view text;
};
std::optional<std::vector<JsonMemberText>> json_object_members(std::string_view text);
// The elements of a JSON array's text in order, each as it stands (delimited, not
// checked); none when the text is not an array.
std::optional<std::vector<std::string_view>> json_array_elements(std::string_view text);

// Compact text; invalid UTF-8 (window titles, file names) is replaced, never thrown on.
std::string dump_json(const Json& j);
// Pretty text with the given indent, invalid UTF-8 replaced.
std::string dump_json_pretty(const Json& j, int indent);
// Compact text with object members in ascending byte order of their keys, at every depth.
std::string dump_json_sorted(const Json& j);
// A copy whose objects have their members in ascending byte order of their keys.
Json sorted_json(const Json& j);

// A JSON integer that fits a signed 64-bit integer; floats (5.0, 1e3) never count.
std::optional<int64_t> json_to_i64(const Json& j);
bool json_is_integer(const Json& j);

// Helpers for optional fields: none is written as null.
template <class T>
Json json_opt(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// A JSON array of each element as `to_json` writes it, in order.
template <class Range, class F>
Json json_array(const Range& items, F to_json) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(std::size(items));
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace velkin

#include <map>
#include <string_view>

namespace velkin {

// A parsed JSON text that remembers repeated object keys: `tainted` maps every
// top-level key that is itself repeated, or whose value repeats a key somewhere
// inside, to the first repeated key.
struct TrackedJson {
  Json value;
  std::map<std::string, std::string> tainted;
  bool any_duplicate = false;
};

// None, with the reader's message in *error, when the text is not JSON or nests deeper
// than kJsonMaxDepth; for too deep a value under a top-level key, *deep_key names that key.
std::optional<TrackedJson> parse_json_tracked(std::string_view text, std::string* error,
                                              std::optional<std::string>* deep_key = nullptr);

}  // namespace velkin
