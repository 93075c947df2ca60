#include "recurrence/rule.h"

#include <limits>

#include "lib/clock.h"
#include "tasks/task_store.h"

namespace velkin {

Json rule_json(const Rule& r) {
  Json j = Json::object();
  j["freq"] = r.freq;
  j["interval"] = r.interval;
  j["weekdays"] = json_opt(r.weekdays);
  j["month_day"] = json_opt(r.month_day);
  j["start_date"] = r.start_date;
  j["end_date"] = json_opt(r.end_date);
  return j;
}

namespace {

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
  const Json* fields[6] = {};
  RuleFieldReader r;
  if (v.is_object()) {
    for (int i = 0; i < 6; ++i) {
      auto it = v.find(kRuleFields[i]);
      if (it != v.end()) fields[i] = &*it;
    }
  } else if (v.is_array()) {
    if (v.size() != 6) {
      return Decoded<Rule>::fail("invalid length " + std::to_string(v.size()) + ", expected struct Rule with 6 elements");
    }
    for (int i = 0; i < 6; ++i) fields[i] = &v[static_cast<size_t>(i)];
  } else {
    return Decoded<Rule>::fail(type_mismatch_reason(v, "struct Rule"));
  }
  Rule rule;
  rule.freq = r.text(fields[0], kRuleFields[0]);
  rule.interval = r.integer(fields[1], kRuleFields[1]);
  rule.weekdays = r.opt_integer(fields[2]);
  rule.month_day = r.opt_u32(fields[3]);
  rule.start_date = r.text(fields[4], kRuleFields[4]);
  rule.end_date = r.opt_text(fields[5]);
  if (!r.ok()) return Decoded<Rule>::fail(r.reason());
  return Decoded<Rule>::ok(std::move(rule));
}

Status validate_rule(const Rule& rule) {
  const AppError invalid = AppError::invalid("invalid repeat rule");
  VK_ASSIGN(auto start, parse_day(rule.start_date));
  if (rule.interval < 1 || rule.interval > 99) return invalid;
  if (rule.freq == "daily") {
    if (rule.weekdays || rule.month_day) return invalid;
  } else if (rule.freq == "weekly") {
    if (!rule.weekdays || *rule.weekdays < 1 || *rule.weekdays > 127 || rule.month_day) return invalid;
  } else if (rule.freq == "monthly") {
    if (!rule.month_day || *rule.month_day < 1 || *rule.month_day > 31 || rule.weekdays) return invalid;
  } else {
    return invalid;
  }
  if (rule.end_date) {
    VK_ASSIGN(auto end, parse_day(*rule.end_date));
    if (end < start) return AppError::invalid("repeat end must be on or after its start");
  }
  return {};
}

namespace {

constexpr const char* kRuleRowSelect =
    "SELECT id,freq,interval,weekdays,month_day,start_date,end_date,generated_through,title,notes,project_id,"
    "planned_minutes FROM recurrence";

// The stored month_day is an INTEGER column; the record holds it as u32.
struct StoredRow {
  RecurrenceRow row;
  std::optional<int64_t> month_day;
};

StoredRow map_stored_row(const Row& r) {
  StoredRow s;
  s.row.id = r.text(0);
  s.row.rule.freq = r.text(1);
  s.row.rule.interval = r.i64(2);
  s.row.rule.weekdays = r.opt_i64(3);
  s.month_day = r.opt_i64(4);
  s.row.rule.start_date = r.text(5);
  s.row.rule.end_date = r.opt_text(6);
  s.row.generated_through = r.text(7);
  s.row.title = r.text(8);
  s.row.notes = r.opt_text(9);
  s.row.project_id = r.opt_text(10);
  s.row.planned_minutes = r.opt_i64(11);
  return s;
}

Result<std::optional<uint32_t>> month_day_of(const std::optional<int64_t>& stored) {
  if (!stored) return std::optional<uint32_t>();
  if (*stored < 0 || *stored > std::numeric_limits<uint32_t>::max()) {
    return AppError::internal("database error: column month_day is out of range for u32");
  }
  return std::optional<uint32_t>(static_cast<uint32_t>(*stored));
}

Result<RecurrenceRow> finish_row(StoredRow s) {
  VK_ASSIGN(s.row.rule.month_day, month_day_of(s.month_day));
  return std::move(s.row);
}

}  // namespace

Result<std::optional<Rule>> task_rule(Connection& conn, const Task& task) {
  if (!task.recurrence_id) return std::optional<Rule>();
  VK_ASSIGN(auto row, rule_row(conn, *task.recurrence_id));
  if (!row) return std::optional<Rule>();
  return std::optional<Rule>(std::move(row->rule));
}

Result<std::optional<RecurrenceRow>> rule_row(Connection& conn, const std::string& id) {
  VK_ASSIGN(auto stored, conn.query_optional<StoredRow>(std::string(kRuleRowSelect) + " WHERE id=?1", {id},
                                                        map_stored_row));
  if (!stored) return std::optional<RecurrenceRow>();
  VK_ASSIGN(auto row, finish_row(std::move(*stored)));
  return std::optional<RecurrenceRow>(std::move(row));
}

Result<std::vector<RecurrenceRow>> all_rule_rows(Connection& conn) {
  VK_ASSIGN(auto stored, conn.query_all<StoredRow>(std::string(kRuleRowSelect) + " ORDER BY id", {}, map_stored_row));
  std::vector<RecurrenceRow> rows;
  rows.reserve(stored.size());
  for (auto& s : stored) {
    VK_ASSIGN(auto row, finish_row(std::move(s)));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velkin
