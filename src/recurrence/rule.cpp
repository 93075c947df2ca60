#include "recurrence/rule.h"

#include <limits>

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

struct StoredRule {
  Rule rule;
  std::optional<int64_t> month_day;
};

}  // namespace

Result<std::optional<Rule>> task_rule(Connection& conn, const Task& task) {
  if (!task.recurrence_id) return std::optional<Rule>();
  VK_ASSIGN(auto row, conn.query_optional<StoredRule>(
                          "SELECT freq,interval,weekdays,month_day,start_date,end_date FROM recurrence WHERE id=?1",
                          {*task.recurrence_id}, [](const Row& r) {
                            StoredRule s;
                            s.rule.freq = r.text(0);
                            s.rule.interval = r.i64(1);
                            s.rule.weekdays = r.opt_i64(2);
                            s.month_day = r.opt_i64(3);
                            s.rule.start_date = r.text(4);
                            s.rule.end_date = r.opt_text(5);
                            return s;
                          }));
  if (!row) return std::optional<Rule>();
  if (row->month_day) {
    if (*row->month_day < 0 || *row->month_day > std::numeric_limits<uint32_t>::max()) {
      return AppError::internal("database error: column month_day is out of range for u32");
    }
    row->rule.month_day = static_cast<uint32_t>(*row->month_day);
  }
  return std::optional<Rule>(std::move(row->rule));
}

}  // namespace velkin
