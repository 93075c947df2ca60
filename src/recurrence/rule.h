#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

struct Task;

// A repeat rule as the commands return it; the field order is the JSON key order.
struct Rule {
  std::string freq;  // "daily", "weekly" or "monthly"
  int64_t interval = 1;
  std::optional<int64_t> weekdays;    // weekly: bit 0 Monday ... bit 6 Sunday
  std::optional<uint32_t> month_day;  // monthly: 1 to 31
  std::string start_date;
  std::optional<std::string> end_date;

  bool operator==(const Rule&) const = default;
};

Json rule_json(const Rule& rule);

// The rule the task is an occurrence of; none without a link or when the link names no rule.
Result<std::optional<Rule>> task_rule(Connection& conn, const Task& task);

}  // namespace velkin
