#pragma once

#include <string>

#include "db/connection.h"
#include "lib/clock.h"
#include "lib/result.h"
#include "recurrence/rule.h"

namespace velkin {

// Whether the rule occurs on the day; fails only on an unreadable start or end day.
Result<bool> rule_occurs_on(const Rule& rule, const CivilDate& day);
// The number of days of the day's month, 28 to 31.
unsigned last_day_of_month(const CivilDate& day);

// Creates the due occurrences of every rule for the days first..last that lie on or after
// today, prunes untouched occurrences that a newer one on or before today supersedes, and
// answers whether it created or removed a task. Runs inside the caller's transaction.
Result<bool> materialise_recurrences(Connection& conn, const Clock& clock, const std::string& first,
                                     const std::string& last);

// Creates the rule's task for the day from its template; false when the rule already has one.
Result<bool> generate_occurrence(Connection& conn, const Clock& clock, const RecurrenceRow& row,
                                 const std::string& day);

}  // namespace velkin
