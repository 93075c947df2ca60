#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velkin {

// Insertion-ordered: every record we send has a specified field order.
using Json = nlohmann::ordered_json;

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

// None, with the reader's message in *error, when the text is not JSON.
std::optional<TrackedJson> parse_json_tracked(std::string_view text, std::string* error);

}  // namespace velkin
