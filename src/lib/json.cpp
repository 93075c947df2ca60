#include "lib/json.h"

#include <algorithm>
#include <set>
#include <limits>
#include <vector>

namespace velkin {

namespace {

// Thrown by a parser callback to end the reading of a text that nests too deep.
struct TooDeep {};

bool opens_container(Json::parse_event_t event) {
  return event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
}

bool json_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skip_json_white_space(std::string_view s, size_t i) {
  while (i < s.size() && json_white_space(s[i])) ++i;
  return i;
}

// Just past the string token that opens at s[i], or npos.
size_t string_token_end(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == '"') return i + 1;
  }
  return std::string_view::npos;
}

// Just past the value that starts at s[i], found by its brackets and strings alone, or npos.
size_t value_token_end(std::string_view s, size_t i) {
  constexpr size_t npos = std::string_view::npos;
  if (i >= s.size()) return npos;
  if (s[i] == '"') return string_token_end(s, i);
  if (s[i] == '{' || s[i] == '[') {
    size_t open = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c == '"') {
        i = string_token_end(s, i);
        if (i == npos) return npos;
        continue;
      }
      if (c == '{' || c == '[') ++open;
      else if ((c == '}' || c == ']') && --open == 0) return i + 1;
      ++i;
    }
    return npos;
  }
  size_t from = i;
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && !json_white_space(s[i])) ++i;
  return i == from ? npos : i;
}

}  // namespace

std::string json_nesting_reason() {
  return "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels";
}

std::optional<Json> parse_json(std::string_view text, std::string* error) {
  auto limit = [](int depth, Json::parse_event_t event, Json&) -> bool {
    if (opens_container(event) && depth >= kJsonMaxDepth) throw TooDeep{};
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limit);
  } catch (const TooDeep&) {
    if (error) *error = json_nesting_reason();
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

std::optional<std::vector<JsonMemberText>> json_object_members(std::string_view text) {
  constexpr size_t npos = std::string_view::npos;
  std::vector<JsonMemberText> out;
  size_t i = skip_json_white_space(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  i = skip_json_white_space(text, i + 1);
  if (i < text.size() && text[i] == '}') {
    return skip_json_white_space(text, i + 1) == text.size() ? std::optional(out) : std::nullopt;
  }
  for (;;) {
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    size_t key_end = string_token_end(text, i);
    if (key_end == npos) return std::nullopt;
    auto key = parse_json(text.substr(i, key_end - i), nullptr);
    if (!key || !key->is_string()) return std::nullopt;
    i = skip_json_white_space(text, key_end);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    i = skip_json_white_space(text, i + 1);
    size_t value_end = value_token_end(text, i);
    if (value_end == npos) return std::nullopt;
    out.push_back(JsonMemberText{key->get<std::string>(), text.substr(i, value_end - i)});
    i = skip_json_white_space(text, value_end);
    if (i < text.size() && text[i] == ',') {
      i = skip_json_white_space(text, i + 1);
      continue;
    }
    if (i < text.size() && text[i] == '}') {
      return skip_json_white_space(text, i + 1) == text.size() ? std::optional(std::move(out)) : std::nullopt;
    }
    return std::nullopt;
  }
}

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

std::optional<TrackedJson> parse_json_tracked(std::string_view text, std::string* error,
                                              std::optional<std::string>* deep_key) {
  TrackedJson out;
  std::vector<std::set<std::string>> objects;
  std::vector<bool> is_object;  // the container stack, objects and arrays
  std::string current_top;
  auto cb = [&](int depth, Json::parse_event_t event, Json& parsed) -> bool {
    if (opens_container(event) && depth >= kJsonMaxDepth) {
      if (deep_key && !is_object.empty() && is_object[0]) *deep_key = current_top;
      throw TooDeep{};
    }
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
  } catch (const TooDeep&) {
    if (error) *error = json_nesting_reason();
    return std::nullopt;
  } catch (const Json::exception& e) {
    // A number beyond the float range (out_of_range) is malformed input too, not a crash.
    if (error) *error = e.what();
    return std::nullopt;
  }
  return out;
}

}  // namespace velkin
