/*
 * Turns repeat rules into JSON, checks them, and reads them back from the recurrence table. Both
 * reads share one column list and one row mapper, then pass through a second step that narrows the
 * month day, because the mapper returns a plain value and cannot report an error. validate_rule
 * takes no part in reading, so a stored rule comes back without its checks.
 */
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

Status validate_rule(const Rule& rule) {
  const AppError invalid = AppError::invalid("invalid repeat rule");
  VK_ASSIGN(auto start, parse_day(rule.start_date));
  if (rule.interval < 1 || rule.interval > 99) return invalid;
  if (rule.freq == "daily") {
    // Fields of another frequency are refused, not ignored: a daily rule that carries a weekday
    // mask fails here.
    if (rule.weekdays || rule.month_day) return invalid;
  } else if (rule.freq == "weekly") {
    // The mask has seven bits, so Monday and Wednesday give 1 + 4 = 5; 0 would pick no day, and
    // 128 lies beyond Sunday.
    if (!rule.weekdays || *rule.weekdays < 1 || *rule.weekdays > 127 || rule.month_day) return invalid;
  } else if (rule.freq == "monthly") {
    if (!rule.month_day || *rule.month_day < 1 || *rule.month_day > 31 || rule.weekdays) return invalid;
  } else {
    return invalid;
  }
  if (rule.end_date) {
    VK_ASSIGN(auto end, parse_day(*rule.end_date));
    // Equal days pass, so a rule may start and end on the same day.
    if (end < start) return AppError::invalid("repeat end must be on or after its start");
  }
  return {};
}

namespace {

// map_stored_row reads these columns by position, so a column added or moved here must be changed
// there as well.
constexpr const char* kRuleRowSelect =
    "SELECT id,freq,interval,weekdays,month_day,start_date,end_date,generated_through,title,notes,project_id,"
    "planned_minutes FROM recurrence";

// The stored month_day is an INTEGER column; the record holds it as u32.
struct StoredRow {
  RecurrenceRow row;
  std::optional<int64_t> month_day;
};

// Leaves row.rule.month_day unset; the raw value waits beside the row until finish_row converts
// it.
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
  // A plain cast would turn -1 into 4294967295. This guards the width of the type only, so a
  // stored 0 or 40 still gets through.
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
    // One row with an out-of-range month day fails the whole list; the rows gathered before it are
    // dropped.
    VK_ASSIGN(auto row, finish_row(std::move(s)));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velkin
