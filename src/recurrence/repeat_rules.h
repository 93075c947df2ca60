#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "lib/result.h"
#include "recurrence/rule.h"

namespace velkin {

struct Task;

// Writes the rule with the task as its template and links the task as the start day's occurrence.
Status insert_rule(Connection& conn, const std::string& rule_id, const Task& task, const Rule& rule, int64_t now);
Status update_rule(Connection& conn, const std::string& rule_id, const Rule& rule, int64_t now);
Status delete_rule(Connection& conn, const std::string& rule_id);
// The template's workspace and checklist become the task's current ones; `now` stamps the new ids.
Status replace_rule_template(Connection& conn, const std::string& rule_id, const std::string& task_id,
                             int64_t now);

// Deletes the rule's untouched occurrences after today, except `keep_task_id` (the task the
// user is acting on), and answers their occurrence days.
Result<std::vector<std::string>> delete_future_occurrences(Connection& conn, const std::string& rule_id,
                                                           const std::string& today,
                                                           const std::string& keep_task_id);
// After a rule or template change: renews the untouched future occurrences (but `keep_task_id`)
// and creates those that a changed rule calls for up to generated_through.
Status regenerate_occurrences(Connection& conn, const Clock& clock, const std::string& rule_id,
                              const std::string& today, const std::optional<Rule>& previous,
                              const std::string& keep_task_id);

// The commands' work, each on the caller's connection under Db; the last two in one transaction.
Result<std::optional<Rule>> get_recurrence(Connection& conn, const std::string& task_id);
Result<std::optional<Rule>> set_recurrence(Connection& conn, const Clock& clock, const std::string& task_id,
                                           std::optional<Rule> rule);
Status update_recurrence_template(Connection& conn, const Clock& clock, const std::string& task_id);

}  // namespace velkin
