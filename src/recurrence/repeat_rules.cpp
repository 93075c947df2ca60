/*
 * Makes, changes and removes the repeat rule of a task, and brings the rule's already generated
 * tasks into line. A rule keeps its own copy of the task's fields, links and checklist, from which
 * occurrences are made. After a change, the untouched future tasks are deleted and made again;
 * those the user has acted on stay. set_recurrence and update_recurrence_template each do all this
 * in one transaction, and the helpers rely on it, since a rule is briefly without its template or
 * its future tasks.
 */
#include "recurrence/repeat_rules.h"

#include <algorithm>
#include <set>

#include "items/workspace.h"
#include "lib/ulid.h"
#include "recurrence/generated_ahead.h"
#include "recurrence/occurrence.h"
#include "tasks/checklist.h"
#include "tasks/task_store.h"

namespace velkin {

// The rule's row goes in first, because the task and the template rows refer to it.
// generated_through begins at the start date: the task itself is that day's occurrence, so
// generation goes on from the day after.
Status insert_rule(Connection& conn, const std::string& rule_id, const Task& task, const Rule& rule, int64_t now) {
  VK_TRY(conn.execute(
      "INSERT INTO recurrence (id,freq,interval,weekdays,month_day,start_date,end_date,generated_through,title,notes,"
      "project_id,planned_minutes,created_at,updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
      {rule_id, rule.freq, rule.interval, rule.weekdays, rule.month_day, rule.start_date, rule.end_date,
       rule.start_date, task.title, task.notes, task.project_id, task.planned_minutes, now, now}));
  // The task becomes the start day's occurrence; its updated_at stays, so it still counts as untouched.
  VK_TRY(conn.execute("UPDATE task SET recurrence_id=?2,occurrence_date=?3 WHERE id=?1",
                      {task.id, rule_id, rule.start_date}));
  return replace_rule_template(conn, rule_id, task.id, now);
}

// Leaves generated_through and the template alone. regenerate_occurrences needs the old bookmark
// to know which days were already generated.
Status update_rule(Connection& conn, const std::string& rule_id, const Rule& rule, int64_t now) {
  VK_TRY(conn.execute(
      "UPDATE recurrence SET freq=?2,interval=?3,weekdays=?4,month_day=?5,start_date=?6,end_date=?7,updated_at=?8 "
      "WHERE id=?1",
      {rule_id, rule.freq, rule.interval, rule.weekdays, rule.month_day, rule.start_date, rule.end_date, now}));
  return {};
}

Status delete_rule(Connection& conn, const std::string& rule_id) {
  VK_TRY(conn.execute("DELETE FROM recurrence WHERE id=?1", {rule_id}));
  return {};
}

Status replace_rule_template(Connection& conn, const std::string& rule_id, const std::string& task_id,
                             int64_t now) {
  VK_TRY(conn.execute("DELETE FROM recurrence_item WHERE recurrence_id=?1", {rule_id}));
  VK_TRY(conn.execute("DELETE FROM recurrence_checklist_item WHERE recurrence_id=?1", {rule_id}));
  VK_ASSIGN(auto links, task_item_rows(conn, task_id));
  for (const auto& l : links) {
    VK_TRY(conn.execute(
        "INSERT INTO recurrence_item(id,recurrence_id,item_id,sort_order,enabled) VALUES (?1,?2,?3,?4,?5)",
        {new_ulid(now), rule_id, l.item.id, l.sort_order, l.enabled}));
  }
  VK_ASSIGN(auto items, checklist_rows(conn, task_id));
  for (const auto& i : items) {
    VK_TRY(conn.execute("INSERT INTO recurrence_checklist_item(id,recurrence_id,text,sort_order) VALUES (?1,?2,?3,?4)",
                        {new_ulid(now), rule_id, i.text, i.sort_order}));
  }
  return {};
}

// Today's task stays, as only later days match. The days of the deleted tasks are the answer, so
// that regenerate_occurrences can fill them again.
Result<std::vector<std::string>> delete_future_occurrences(Connection& conn, const std::string& rule_id,
                                                           const std::string& today,
                                                           const std::string& keep_task_id) {
  // The task being acted on is never among them: it may be the user's own task the rule was
  // made from, whose stamps are still equal.
  return conn.query_all<std::string>(
      "DELETE FROM task WHERE recurrence_id=?1 AND occurrence_date > ?2 AND status='todo'"
      " AND updated_at=created_at AND id <> ?3"
      " AND NOT EXISTS (SELECT 1 FROM session s WHERE s.task_id=task.id)"
      " RETURNING occurrence_date",
      {rule_id, today, keep_task_id}, [](const Row& r) { return r.text(0); });
}

// Say today is day 1, the bookmark day 10, and the rule goes from every 2 days to every 3, both
// from day 1. Untouched tasks on 3, 5 and 9 are deleted and the one on 7, touched, stays. Adding
// the skipped days 2, 4, 6, 8 and 10 gives the candidates; the new rule occurs on 4 and 10, so
// those are made. Without `previous` only deleted days are candidates.
Status regenerate_occurrences(Connection& conn, const Clock& clock, const std::string& rule_id,
                              const std::string& today, const std::optional<Rule>& previous,
                              const std::string& keep_task_id) {
  // Read after the caller's update, so this is the new rule and `previous` the old one.
  VK_ASSIGN(auto row, rule_row(conn, rule_id));
  if (!row) return AppError::not_found("recurrence");
  VK_ASSIGN(auto deleted, delete_future_occurrences(conn, rule_id, today, keep_task_id));

  std::set<std::string> candidates(deleted.begin(), deleted.end());
  if (previous) {
    // Days the old rule skipped may be days of the new one. A day it occurred on whose task
    // survived (touched, today's, or deleted by the user) is left alone.
    VK_ASSIGN(auto from, parse_day(today));
    VK_ASSIGN(auto through, parse_day(row->generated_through));
    std::vector<DayRange> spans{DayRange{from, through}};
    // Days generated ahead of the bookmark were generated under the old rule as well.
    VK_ASSIGN(auto ahead, read_generated_ahead(conn));
    if (auto it = ahead.find(rule_id); it != ahead.end()) {
      // A range that ended before today gets a first day after its last, so the loop below skips
      // it.
      for (const auto& r : it->second) spans.push_back(DayRange{std::max(r.first, from), r.last});
    }
    for (const auto& span : spans) {
      for (CivilDate d = span.first; d <= span.last; d = add_days(d, 1)) {
        VK_ASSIGN(bool occurred, rule_occurs_on(*previous, d));
        if (!occurred) candidates.insert(format_day(d));
      }
    }
  }
  // std::set keeps the day texts ascending, which is date order.
  for (const auto& text : candidates) {
    VK_ASSIGN(auto day, parse_day(text));
    VK_ASSIGN(bool occurs, rule_occurs_on(row->rule, day));
    if (occurs) VK_TRY(generate_occurrence(conn, clock, *row, text));
  }
  return {};
}

Result<std::optional<Rule>> get_recurrence(Connection& conn, const std::string& task_id) {
  VK_ASSIGN(Task task, task_required(conn, task_id));
  return task_rule(conn, task);
}

Result<std::optional<Rule>> set_recurrence(Connection& conn, const Clock& clock, const std::string& task_id,
                                           std::optional<Rule> rule) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task task, task_required(conn, task_id));
  const std::string today = clock.local_today();
  // Only checks the text, which the deletion compares with stored days as a string.
  VK_TRY(parse_day(today));

  if (!rule) {
    if (task.recurrence_id) {
      // The rule's remaining tasks, this one included, stay as they are, unlinked by the schema.
      VK_TRY(delete_future_occurrences(conn, *task.recurrence_id, today, task.id));
      // Must come after the deletion above, which finds the tasks by their recurrence_id; once the
      // rule is gone they no longer have it.
      VK_TRY(delete_rule(conn, *task.recurrence_id));
    }
    VK_TRY(tx.commit());
    return std::optional<Rule>();
  }

  if (!task.scheduled_date) return AppError::invalid("a repeating task needs a Day");
  // A new rule starts on the task's own day, whatever start the page sent.
  if (!task.recurrence_id) rule->start_date = *task.scheduled_date;
  VK_TRY(validate_rule(*rule));
  if (!task.recurrence_id) {
    std::string rule_id = new_ulid(clock.now_ms());
    VK_TRY(insert_rule(conn, rule_id, task, *rule, clock.now_ms()));
  } else {
    // The old rule has to be read before update_rule overwrites it.
    VK_ASSIGN(auto previous, task_rule(conn, task));
    if (!previous) return AppError::not_found("recurrence");
    VK_TRY(update_rule(conn, *task.recurrence_id, *rule, clock.now_ms()));
    VK_TRY(regenerate_occurrences(conn, clock, *task.recurrence_id, today, previous, task.id));
  }
  VK_TRY(tx.commit());
  return rule;
}

// Copies the task's present content into the rule, then remakes the untouched future tasks from
// it. The template must be replaced first, because generate_occurrence reads it. The schedule is
// unchanged, so no previous rule is passed.
Status update_recurrence_template(Connection& conn, const Clock& clock, const std::string& task_id) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task task, task_required(conn, task_id));
  if (!task.recurrence_id) return AppError::invalid("task does not repeat");
  const std::string today = clock.local_today();
  VK_TRY(parse_day(today));
  const int64_t now = clock.now_ms();
  VK_TRY(conn.execute(
      "UPDATE recurrence SET title=?2,notes=?3,project_id=?4,planned_minutes=?5,updated_at=?6 WHERE id=?1",
      {*task.recurrence_id, task.title, task.notes, task.project_id, task.planned_minutes, now}));
  VK_TRY(replace_rule_template(conn, *task.recurrence_id, task.id, now));
  VK_TRY(regenerate_occurrences(conn, clock, *task.recurrence_id, today, std::nullopt, task.id));
  return tx.commit();
}

}  // namespace velkin
