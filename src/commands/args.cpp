/*
 * Reads the named parameters of a command from its JSON arguments and turns the first problem into
 * a refusal text. The typed readers go through present(), which handles missing and duplicate
 * keys, and then check the JSON type themselves. The refusal flag and text are shared by all
 * readers, so the order in which a handler reads decides which problem is reported. A default
 * returned after a refusal means nothing until refused() has been checked.
 */
#include "commands/args.h"

#include "settings/settings.h"

namespace velkin {

std::string type_mismatch_reason(const Json& v, const std::string& expected) { return json_type_mismatch(v, expected); }

// The returned pointer refers into the context's arguments and is valid only while they are
// unchanged.
const Json* Args::present(const char* key, bool required) {
  if (refused_) return nullptr;
  const Json& obj = ctx_.args.value;
  auto it = obj.find(key);
  if (it == obj.end()) {
    if (required) {
      // Written directly because a missing key has wording of its own, unlike the reasons passed
      // to ill_typed.
      refused_ = true;
      refusal_ = "invalid args `" + std::string(key) + "` for command `" + ctx_.name + "`: command " + ctx_.name +
                 " missing required key " + key;
    }
    return nullptr;
  }
  // A key listed as tainted is refused even for optional parameters and whatever its value is.
  auto dup = ctx_.args.tainted.find(key);
  if (dup != ctx_.args.tainted.end()) {
    ill_typed(key, "duplicate field `" + dup->second + "`");
    return nullptr;
  }
  return &*it;
}

void Args::ill_typed(const char* key, const std::string& reason) {
  // Keeps the first refusal: a later one must not replace its text.
  if (refused_) return;
  refused_ = true;
  refusal_ = "invalid args `" + std::string(key) + "` for command `" + ctx_.name + "`: " + reason;
}

void Args::refuse_state(const char* param) {
  if (refused_) return;
  refused_ = true;
  refusal_ = "state not managed for field `" + std::string(param) + "` on command `" + ctx_.name +
             "`. You must call `.manage()` before using this command";
}

std::string Args::text(const char* key) {
  const Json* v = present(key, true);
  if (!v) return {};
  if (!v->is_string()) {
    ill_typed(key, type_mismatch_reason(*v, "a string"));
    return {};
  }
  return v->get<std::string>();
}

std::optional<std::string> Args::opt_text(const char* key) {
  const Json* v = present(key, false);
  // An absent key and an explicit null both mean no value and are not refused.
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) {
    ill_typed(key, type_mismatch_reason(*v, "a string"));
    return std::nullopt;
  }
  return v->get<std::string>();
}

namespace {

std::string integer_reason(const Json& v) {
  // Called only after json_to_i64 gave nothing, so an unsigned integer here is too large for i64,
  // such as 9223372036854775808.
  if (v.is_number_unsigned()) return "invalid value: integer `" + dump_json(v) + "`, expected i64";
  return type_mismatch_reason(v, "i64");
}

}  // namespace

int64_t Args::integer(const char* key) {
  const Json* v = present(key, true);
  if (!v) return 0;
  auto i = json_to_i64(*v);
  if (!i) {
    ill_typed(key, integer_reason(*v));
    return 0;
  }
  return *i;
}

std::optional<int64_t> Args::opt_integer(const char* key) {
  const Json* v = present(key, false);
  if (!v || v->is_null()) return std::nullopt;
  auto i = json_to_i64(*v);
  if (!i) {
    ill_typed(key, integer_reason(*v));
    return std::nullopt;
  }
  return i;
}

double Args::number(const char* key) {
  const Json* v = present(key, true);
  if (!v) return 0;
  // Integers count as numbers too, so 3 is read as 3.0.
  if (!v->is_number()) {
    ill_typed(key, type_mismatch_reason(*v, "f64"));
    return 0;
  }
  return v->get<double>();
}

bool Args::boolean(const char* key) {
  const Json* v = present(key, true);
  if (!v) return false;
  if (!v->is_boolean()) {
    ill_typed(key, type_mismatch_reason(*v, "a boolean"));
    return false;
  }
  return v->get<bool>();
}

std::vector<std::string> Args::text_list(const char* key) {
  const Json* v = present(key, true);
  if (!v) return {};
  if (!v->is_array()) {
    ill_typed(key, type_mismatch_reason(*v, "a sequence"));
    return {};
  }
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    if (!e.is_string()) {
      // One bad element refuses the whole parameter under the list's key, and the elements read so
      // far are dropped.
      ill_typed(key, type_mismatch_reason(e, "a string"));
      return {};
    }
    out.push_back(e.get<std::string>());
  }
  return out;
}

Json Args::value(const char* key) {
  const Json* v = present(key, true);
  if (!v) return nullptr;
  // A present null is returned as null without a refusal, so only refused() tells it from a
  // missing key.
  return *v;
}

std::string Args::choice(const char* key, std::initializer_list<const char*> allowed) {
  const Json* v = present(key, true);
  if (!v) return {};
  // Built before the type check because both refusals below quote it; two allowed words a and b
  // give `a`, `b`.
  std::string expected;
  for (const char* a : allowed) {
    if (!expected.empty()) expected += ", ";
    expected += std::string("`") + a + "`";
  }
  if (!v->is_string()) {
    ill_typed(key, type_mismatch_reason(*v, "one of " + expected));
    return {};
  }
  const auto& s = v->get_ref<const std::string&>();
  for (const char* a : allowed) {
    // The match is exact, including case, and the text is returned as a copy.
    if (s == a) return s;
  }
  ill_typed(key, "unknown variant `" + s + "`, expected one of " + expected);
  return {};
}

}  // namespace velkin
