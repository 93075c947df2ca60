/*
 * Decodes a repeat rule from JSON given either as an object or as an array of six values.
 * read_rule first maps both shapes onto one array of six pointers, then RuleFieldReader converts
 * the slots in order. The reader keeps the first reason and turns later reads into defaults, so a
 * single check at the end decides between the rule and the failure.
 */
#include "commands/rule_records.h"

#include <limits>

namespace velkin {

namespace {

// The order is part of the input format: position i here is also element i of the array form and
// slot i in read_rule.
constexpr const char* kRuleFields[] = {"freq", "interval", "weekdays", "month_day", "start_date", "end_date"};

// Reads the six values one by one; the first that does not fit stops the reading.
class RuleFieldReader {
 public:
  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

  // `v` is null for an absent key.
  std::string text(const Json* v, const char* key) {
    if (!ok()) return {};
    if (!v) return missing(key), std::string();
    if (!v->is_string()) return mismatch(*v, "a string"), std::string();
    return v->get<std::string>();
  }
  std::optional<std::string> opt_text(const Json* v) {
    if (!ok() || !v || v->is_null()) return std::nullopt;
    if (!v->is_string()) return mismatch(*v, "a string"), std::nullopt;
    return v->get<std::string>();
  }
  int64_t integer(const Json* v, const char* key) {
    if (!ok()) return 0;
    if (!v) return missing(key), 0;
    return i64_of(*v).value_or(0);
  }
  std::optional<int64_t> opt_integer(const Json* v) {
    if (!ok() || !v || v->is_null()) return std::nullopt;
    return i64_of(*v);
  }
  std::optional<uint32_t> opt_u32(const Json* v) {
    if (!ok() || !v || v->is_null()) return std::nullopt;
    if (!json_is_integer(*v)) return mismatch(*v, "u32"), std::nullopt;
    // Signed and unsigned storage are tested apart, so a negative number is never read as a huge
    // unsigned one. 4294967295 passes, while 4294967296 and -1 are refused as invalid values.
    bool fits = v->is_number_unsigned() ? v->get<uint64_t>() <= std::numeric_limits<uint32_t>::max()
                                        : v->get<int64_t>() >= 0 &&
                                              v->get<int64_t>() <= std::numeric_limits<uint32_t>::max();
    if (!fits) {
      reason_ = "invalid value: integer `" + dump_json(*v) + "`, expected u32";
      return std::nullopt;
    }
    return static_cast<uint32_t>(v->is_number_unsigned() ? v->get<uint64_t>() : v->get<int64_t>());
  }
  void fail(std::string reason) {
    if (ok()) reason_ = std::move(reason);
  }

 private:
  void missing(const char* key) { reason_ = std::string("missing field `") + key + "`"; }
  void mismatch(const Json& v, const char* expected) { reason_ = type_mismatch_reason(v, expected); }
  std::optional<int64_t> i64_of(const Json& v) {
    auto i = json_to_i64(v);
    if (!i) {
      reason_ = v.is_number_unsigned() ? "invalid value: integer `" + dump_json(v) + "`, expected i64"
                                       : type_mismatch_reason(v, "i64");
    }
    return i;
  }

  std::string reason_;
};

}  // namespace

Decoded<Rule> read_rule(const Json& v) {
  // A slot stays null when an object lacks the key. The array form fills all six, so there an
  // unset optional has to be written as null.
  const Json* fields[6] = {};
  RuleFieldReader r;
  if (v.is_object()) {
    for (int i = 0; i < 6; ++i) {
      auto it = v.find(kRuleFields[i]);
      if (it != v.end()) fields[i] = &*it;
    }
  } else if (v.is_array()) {
    // The length must match exactly; even trailing optional values cannot be left off, so five
    // elements are refused.
    if (v.size() != 6) {
      return Decoded<Rule>::fail("invalid length " + std::to_string(v.size()) + ", expected struct Rule with 6 elements");
    }
    for (int i = 0; i < 6; ++i) fields[i] = &v[static_cast<size_t>(i)];
  } else {
    return Decoded<Rule>::fail(type_mismatch_reason(v, "struct Rule"));
  }
  Rule rule;
  // The reading order decides which reason is reported: with both freq and start_date wrong, the
  // caller hears about freq.
  rule.freq = r.text(fields[0], kRuleFields[0]);
  rule.interval = r.integer(fields[1], kRuleFields[1]);
  rule.weekdays = r.opt_integer(fields[2]);
  rule.month_day = r.opt_u32(fields[3]);
  rule.start_date = r.text(fields[4], kRuleFields[4]);
  rule.end_date = r.opt_text(fields[5]);
  if (!r.ok()) return Decoded<Rule>::fail(r.reason());
  return Decoded<Rule>::ok(std::move(rule));
}

}  // namespace velkin
