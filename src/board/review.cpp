/*
 * Offers the open tasks left over from earlier days and applies the user's choice for each.
 * pending_review builds the list and stores the day it was shown; apply_review later puts each
 * task through the same due_for_review test, since rows may change between the two calls. An open
 * session blocks both: the first returns no tasks, the second an error.
 */
#include "board/review.h"

#include <algorithm>
#include <set>

#include "board/block_store.h"
#include "recurrence/occurrence.h"
#include "session/session.h"
#include "settings/settings.h"
#include "tasks/task_order.h"

namespace velkin {

namespace {

constexpr const char* kLastShownKey = "review.last_shown_date";

}  // namespace

bool due_for_review(const Task& t, const std::string& day) {
  // Day texts compare as text in date order.
  return t.status == "todo" && t.scheduled_date && *t.scheduled_date < day &&
         (!t.review_left_date || *t.review_left_date != *t.scheduled_date);
}

Result<PendingReview> pending_review(Connection& conn, const Clock& clock) {
  const std::string first_today = clock.local_today();
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  PendingReview out;
  VK_ASSIGN(out.recurrences_changed, materialise_recurrences(conn, clock, first_today, first_today));
  // Read again: generation may have run across midnight.
  const std::string today = clock.local_today();
  VK_TRY(parse_day(today));

  VK_ASSIGN(auto session, open_session_row(conn));
  VK_ASSIGN(auto last_shown, get_setting_string(conn, kLastShownKey));
  // The test is >= so that a stored day later than today, as after the clock is set back, also
  // keeps the list hidden.
  if (!session && !(last_shown && *last_shown >= today)) {
    VK_ASSIGN(auto open, open_tasks_planned_before(conn, today));
    // The places are sorted and each task then moved once, not swapped about by the sort.
    std::vector<uint32_t> due;
    for (uint32_t i = 0; i < open.size(); ++i) {
      if (due_for_review(open[i], today)) due.push_back(i);
    }
    // Sorted by planned day, then day_order, then id: a Monday task with day_order 5 comes before
    // a Tuesday task with day_order 1.
    std::stable_sort(due.begin(), due.end(), [&](uint32_t x, uint32_t y) {
      const Task& a = open[x];
      const Task& b = open[y];
      if (*a.scheduled_date != *b.scheduled_date) return *a.scheduled_date < *b.scheduled_date;
      if (a.day_order != b.day_order) return a.day_order < b.day_order;
      return a.id < b.id;
    });
    out.tasks.reserve(due.size());
    for (uint32_t i : due) out.tasks.push_back(std::move(open[i]));
    // Shown once per day: only a list that has something counts as shown.
    if (!out.tasks.empty()) VK_TRY(set_setting(conn, kLastShownKey, Json(today), clock.now_ms()));
  }
  // Committed even when the list is empty, so occurrences made above are kept.
  VK_TRY(tx.commit());
  return out;
}

Status apply_review(Connection& conn, const Clock& clock, const std::vector<ReviewChoice>& choices) {
  const std::string today = clock.local_today();
  VK_TRY(parse_day(today));
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(auto session, open_session_row(conn));
  if (session) return AppError::invalid("stop the session before applying the review");

  std::set<std::string> seen;
  for (const auto& c : choices) {
    // Tested before the due check: the first choice already made the task no longer due, so a
    // repeat would otherwise be reported as a changed task.
    if (!seen.insert(c.task_id).second) return AppError::invalid("duplicate review task");
    VK_ASSIGN(Task t, task_required(conn, c.task_id));
    if (!due_for_review(t, today)) return AppError::invalid("a reviewed task has changed; reopen the review later");
    if (c.action == "leave") {
      // Stores the planned day, not today. A task left on Monday stays out of later reviews while
      // planned for Monday; moved to Wednesday, it is due again from Thursday.
      t.review_left_date = t.scheduled_date;
    } else {
      std::optional<std::string> day;
      if (c.action == "today") day = today;
      VK_ASSIGN(t.day_order, next_day_order(conn, day));
      // Moving to today keeps blocks already on today; with no day, every block of the task goes.
      VK_TRY(delete_blocks_off_day(conn, t.id, day));
      t.scheduled_date = day;
      t.review_left_date.reset();
    }
    t.updated_at = clock.now_ms();
    // Saved inside the loop, so next_day_order for the next choice runs with this task already in
    // its new place.
    VK_TRY(update_task_row(conn, t));
  }
  return tx.commit();
}

}  // namespace velkin
