#include "lib/json.h"

#include <algorithm>
#include <set>
#include <limits>
#include <vector>

namespace velkin {

std::string dump_json(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_json_pretty(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json sorted_json(const Json& j) {
  if (j.is_object()) {
    std::vector<std::string> keys;
    keys.reserve(j.size());
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    Json out = Json::object();
    for (const auto& k : keys) out[k] = sorted_json(j.at(k));
    return out;
  }
  if (j.is_array()) {
    Json out = Json::array();
    for (const auto& v : j) out.push_back(sorted_json(v));
    return out;
  }
  return j;
}

std::string dump_json_sorted(const Json& j) { return dump_json(sorted_json(j)); }

bool json_is_integer(const Json& j) { return json_to_i64(j).has_value(); }

std::optional<int64_t> json_to_i64(const Json& j) {
  if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<int64_t>();
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  return std::nullopt;
}

}  // namespace velkin

namespace velkin {

std::optional<TrackedJson> parse_json_tracked(std::string_view text, std::string* error) {
  TrackedJson out;
  std::vector<std::set<std::string>> objects;
  std::vector<bool> is_object;  // the container stack, objects and arrays
  std::string current_top;
  auto cb = [&](int, Json::parse_event_t event, Json& parsed) -> bool {
    switch (event) {
      case Json::parse_event_t::object_start:
        objects.emplace_back();
        is_object.push_back(true);
        break;
      case Json::parse_event_t::array_start:
        is_object.push_back(false);
        break;
      case Json::parse_event_t::object_end:
        if (!objects.empty()) objects.pop_back();
        if (!is_object.empty()) is_object.pop_back();
        break;
      case Json::parse_event_t::array_end:
        if (!is_object.empty()) is_object.pop_back();
        break;
      case Json::parse_event_t::key: {
        const std::string key = parsed.is_string() ? parsed.get<std::string>() : std::string();
        bool top_level = is_object.size() == 1 && is_object[0];
        if (top_level) current_top = key;
        if (!objects.empty()) {
          if (!objects.back().insert(key).second) {
            out.any_duplicate = true;
            if (!is_object.empty() && is_object[0]) out.tainted.emplace(current_top, key);
          }
        }
        break;
      }
      case Json::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    out.value = Json::parse(text.begin(), text.end(), cb);
  } catch (const Json::exception& e) {
    // A number beyond the float range (out_of_range) is malformed input too, not a crash.
    if (error) *error = e.what();
    return std::nullopt;
  }
  return out;
}

}  // namespace velkin
