#pragma once

#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "lib/json.h"
#include "tasks/task_store.h"

namespace velkin {

// One decision of the daily review.
struct ReviewChoice {
  std::string task_id;
  std::string action;  // "today", "leave" or "unschedule"
};


// Open, planned on a day before `day`, and not left on the day it is on.
bool due_for_review(const Task& task, const std::string& day);

struct PendingReview {
  std::vector<Task> tasks;  // in review order
  bool recurrences_changed = false;
};

// Today's occurrences first, then the tasks due for review: none while a session is open or
// once the review was shown today. A non-empty list records today as shown.
Result<PendingReview> pending_review(Connection& conn, const Clock& clock);
// Every choice applied in one transaction, or none when any task is no longer due.
Status apply_review(Connection& conn, const Clock& clock, const std::vector<ReviewChoice>& choices);

}  // namespace velkin
