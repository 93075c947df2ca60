#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

struct Task;

// A repeat rule as the commands take and return it; the field order is the JSON key order.
struct Rule {
  std::string freq;  // "daily", "weekly" or "monthly"
  int64_t interval = 1;
  std::optional<int64_t> weekdays;    // weekly: bit 0 Monday ... bit 6 Sunday
  std::optional<uint32_t> month_day;  // monthly: 1 to 31
  std::string start_date;
  std::optional<std::string> end_date;

  bool operator==(const Rule&) const = default;
};

// A whole recurrence row: the rule, how far it has been generated, and its template's task fields.
struct RecurrenceRow {
  std::string id;
  Rule rule;
  std::string generated_through;
  std::string title;
  std::optional<std::string> notes;
  std::optional<std::string> project_id;
  std::optional<int64_t> planned_minutes;
};

Json rule_json(const Rule& rule);

// The first failing check: the start day, the interval, the fields of the frequency, the end day.
Status validate_rule(const Rule& rule);

// The rule the task is an occurrence of; none without a link or when the link names no rule.
Result<std::optional<Rule>> task_rule(Connection& conn, const Task& task);
Result<std::optional<RecurrenceRow>> rule_row(Connection& conn, const std::string& id);
// Every rule by id.
Result<std::vector<RecurrenceRow>> all_rule_rows(Connection& conn);

}  // namespace velkin
