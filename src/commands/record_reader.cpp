/*
 * Decodes one JSON object key by key, with reason_ serving as both the error text and the stop
 * flag. The getters find their key through field() or required(), which answer null once a reason
 * is set, so later reads give empty defaults and the first reason survives. Typed values then pass
 * through string_of or integer_of, which set the reason on a mismatch. Callers may read all their
 * fields in a row and test ok() once, before they use any of them.
 */
#include "commands/record_reader.h"

#include "commands/args.h"

namespace velkin {

// Only a reference to the value is kept, so the JSON must outlive the reader.
RecordReader::RecordReader(const Json& value, const char* record_name) : value_(value) {
  if (!value.is_object()) reason_ = type_mismatch_reason(value, std::string("struct ") + record_name);
}

const Json* RecordReader::field(const char* key) {
  if (!ok()) return nullptr;
  auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}

std::optional<std::string> RecordReader::string_of(const Json& v) {
  if (!v.is_string()) {
    reason_ = type_mismatch_reason(v, "a string");
    return std::nullopt;
  }
  return v.get<std::string>();
}

std::optional<int64_t> RecordReader::integer_of(const Json& v) {
  auto i = json_to_i64(v);
  if (!i) {
    // An unsigned integer such as 9223372036854775808 has the right type but does not fit, so it
    // is reported as an invalid value; 1.5 or a string is a type mismatch.
    reason_ = v.is_number_unsigned() ? "invalid value: integer `" + dump_json(v) + "`, expected i64"
                                     : type_mismatch_reason(v, "i64");
  }
  return i;
}

std::string RecordReader::text(const char* key) {
  // field() also answers null after an earlier failure; without this check that null would
  // overwrite the first reason with a missing field.
  if (!ok()) return {};
  const Json* v = field(key);
  if (!v) {
    reason_ = std::string("missing field `") + key + "`";
    return {};
  }
  return string_of(*v).value_or(std::string());
}

bool RecordReader::boolean(const char* key) {
  if (!ok()) return false;
  const Json* v = field(key);
  if (!v) {
    reason_ = std::string("missing field `") + key + "`";
    return false;
  }
  if (!v->is_boolean()) {
    reason_ = type_mismatch_reason(*v, "a boolean");
    return false;
  }
  return v->get<bool>();
}

int64_t RecordReader::integer(const char* key) {
  const Json* v = required(key);
  if (!v) return 0;
  return integer_of(*v).value_or(0);
}

double RecordReader::number(const char* key) {
  const Json* v = required(key);
  if (!v) return 0;
  if (!v->is_number()) {
    reason_ = type_mismatch_reason(*v, "f64");
    return 0;
  }
  return v->get<double>();
}

const Json* RecordReader::required(const char* key) {
  if (!ok()) return nullptr;
  const Json* v = field(key);
  if (!v) reason_ = std::string("missing field `") + key + "`";
  return v;
}

void RecordReader::fail(std::string reason) {
  if (ok()) reason_ = std::move(reason);
}

std::optional<std::string> RecordReader::opt_text(const char* key) {
  const Json* v = field(key);
  if (!v || v->is_null()) return std::nullopt;
  return string_of(*v);
}

std::optional<int64_t> RecordReader::opt_integer(const char* key) {
  const Json* v = field(key);
  if (!v || v->is_null()) return std::nullopt;
  return integer_of(*v);
}

std::optional<std::optional<std::string>> RecordReader::patch_text(const char* key) {
  const Json* v = field(key);
  if (!v) return std::nullopt;
  if (v->is_null()) return std::optional<std::string>();
  auto s = string_of(*v);
  // Returning the empty `s` itself would wrap it into a present outer value, which reads as an
  // explicit null.
  if (!s) return std::nullopt;
  return s;
}

std::optional<std::optional<int64_t>> RecordReader::patch_integer(const char* key) {
  const Json* v = field(key);
  if (!v) return std::nullopt;
  if (v->is_null()) return std::optional<int64_t>();
  auto i = integer_of(*v);
  if (!i) return std::nullopt;
  return i;
}

}  // namespace velkin
