#include "lib/json.h"

#include <algorithm>
#include <unordered_map>
#include <limits>
#include <vector>

namespace velkin {

namespace {

// Thrown by a parser callback to end the reading of a text that nests too deep.
struct TooDeep {};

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

// Builds a text's value as the library's own reader does (a repeated key keeps its first
// place and takes its last value), but finds a key among a large object's members through
// an index instead of comparing it with every member, so that reading an object of n
// members takes time linear in n; and it never searches a container for dropped values.
// With `tracked`, it also notes the repeated keys.
class ValueBuilder {
 public:
  ValueBuilder(Json& root, TrackedJson* tracked, std::optional<std::string>* deep_key)
      : root_(root), tracked_(tracked), deep_key_(deep_key) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool v) { return place(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return place(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return place(Json(v)); }
  bool string(Json::string_t& v) { return place(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return place(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& k) {
    Level& level = stack_.back();
    // The member list itself: the object's own [] and emplace search for the key.
    Json::object_t::Container& members = level.value->get_ref<Json::object_t&>();
    const bool in_root_object = root_.is_object();
    if (tracked_ && stack_.size() == 1 && in_root_object) current_top_ = k;
    std::optional<size_t> found;
    if (!level.index.empty()) {
      if (auto it = level.index.find(k); it != level.index.end()) found = it->second;
    } else {
      for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].first == k) {
          found = i;
          break;
        }
      }
    }
    if (found) {
      if (tracked_) {
        tracked_->any_duplicate = true;
        if (in_root_object) tracked_->tainted.emplace(current_top_, k);
      }
      slot_ = &members[*found].second;
      return true;
    }
    // Appended as the library's object appends it, without its search for the key.
    members.emplace_back(k, nullptr);
    if (!level.index.empty()) {
      level.index.emplace(std::move(k), members.size() - 1);
    } else if (members.size() == kIndexFrom) {
      level.index.reserve(2 * kIndexFrom);
      for (size_t i = 0; i < members.size(); ++i) level.index.emplace(members[i].first, i);
    }
    slot_ = &members.back().second;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

 private:
  // Small objects are searched member by member, which costs less than an index.
  static constexpr size_t kIndexFrom = 32;

  struct Level {
    Json* value;
    std::unordered_map<std::string, size_t> index;  // key -> member, once the object is large
  };

  Json* put(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& top = *stack_.back().value;
    if (top.is_array()) {
      auto& items = top.get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }

  bool place(Json v) {
    put(std::move(v));
    return true;
  }

  bool open(Json container) {
    if (stack_.size() >= static_cast<size_t>(kJsonMaxDepth)) {
      if (deep_key_ && root_.is_object()) *deep_key_ = current_top_;
      throw TooDeep{};
    }
    Json* p = put(std::move(container));
    stack_.push_back(Level{p, {}});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  TrackedJson* tracked_;
  std::optional<std::string>* deep_key_;
  std::vector<Level> stack_;
  Json* slot_ = nullptr;
  std::string current_top_;
};

}  // namespace

std::string json_nesting_reason() {
  return "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels";
}

std::optional<Json> parse_json(std::string_view text, std::string* error) {
  Json value;
  ValueBuilder builder(value, nullptr, nullptr);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
    return value;
  } catch (const TooDeep&) {
    if (error) *error = json_nesting_reason();
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

namespace {

// The steps of an object's or array's text around its items: what follows the opening
// bracket, and what follows an item (a comma and the next item, or the closing bracket as
// the last character of the text apart from white space).
enum class ListStep { Item, End, Bad };

ListStep open_list(std::string_view text, size_t& i, char open, char close) {
  i = skip_json_white_space(text, 0);
  if (i >= text.size() || text[i] != open) return ListStep::Bad;
  i = skip_json_white_space(text, i + 1);
  if (i < text.size() && text[i] == close) {
    return skip_json_white_space(text, i + 1) == text.size() ? ListStep::End : ListStep::Bad;
  }
  return ListStep::Item;
}

ListStep after_list_item(std::string_view text, size_t& i, size_t item_end, char close) {
  i = skip_json_white_space(text, item_end);
  if (i < text.size() && text[i] == ',') {
    i = skip_json_white_space(text, i + 1);
    return ListStep::Item;
  }
  if (i < text.size() && text[i] == close) {
    return skip_json_white_space(text, i + 1) == text.size() ? ListStep::End : ListStep::Bad;
  }
  return ListStep::Bad;
}

}  // namespace

std::optional<std::vector<JsonMemberText>> json_object_members(std::string_view text) {
  constexpr size_t npos = std::string_view::npos;
  std::vector<JsonMemberText> out;
  size_t i = 0;
  ListStep step = open_list(text, i, '{', '}');
  while (step == ListStep::Item) {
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
    step = after_list_item(text, i, value_end, '}');
  }
  return step == ListStep::End ? std::optional(std::move(out)) : std::nullopt;
}

std::optional<std::vector<std::string_view>> json_array_elements(std::string_view text) {
  constexpr size_t npos = std::string_view::npos;
  std::vector<std::string_view> out;
  size_t i = 0;
  ListStep step = open_list(text, i, '[', ']');
  while (step == ListStep::Item) {
    size_t end = value_token_end(text, i);
    if (end == npos) return std::nullopt;
    out.push_back(text.substr(i, end - i));
    step = after_list_item(text, i, end, ']');
  }
  return step == ListStep::End ? std::optional(std::move(out)) : std::nullopt;
}

std::string dump_json(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dump_json_pretty(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json sorted_json(const Json& j) {
  if (j.is_object()) {
    const auto& members = j.get_ref<const Json::object_t&>();
    std::vector<const Json::object_t::value_type*> order;
    order.reserve(members.size());
    for (const auto& m : members) order.push_back(&m);
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    // An object's keys are distinct: appended without a search for each.
    Json out = Json::object();
    Json::object_t::Container& sorted = out.get_ref<Json::object_t&>();
    sorted.reserve(order.size());
    for (const auto* m : order) sorted.emplace_back(m->first, sorted_json(m->second));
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
  ValueBuilder builder(out.value, &out, deep_key);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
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
