#include "recurrence/occurrence.h"

#include <algorithm>

#include "items/links.h"
#include "lib/ulid.h"
#include "recurrence/generated_ahead.h"
#include "tasks/checklist.h"
#include "tasks/task_order.h"
#include "tasks/task_store.h"

namespace velkin {

unsigned last_day_of_month(const CivilDate& day) {
  return static_cast<unsigned>(std::chrono::year_month_day_last{day.year() / day.month() / std::chrono::last}.day());
}

Result<bool> rule_occurs_on(const Rule& rule, const CivilDate& day) {
  VK_ASSIGN(auto start, parse_day(rule.start_date));
  if (day < start) return false;
  if (rule.end_date) {
    VK_ASSIGN(auto end, parse_day(*rule.end_date));
    if (day > end) return false;
  }
  // Stored and validated rules never have less; a bad one simply never occurs.
  if (rule.interval < 1) return false;
  if (rule.freq == "daily") {
    return (days_from_epoch(day) - days_from_epoch(start)) % rule.interval == 0;
  }
  if (rule.freq == "weekly") {
    // Weeks count from the Monday of the start's week, not from the start day.
    CivilDate monday = add_days(start, -weekday_index(start));
    int64_t weeks = (days_from_epoch(day) - days_from_epoch(monday)) / 7;
    int64_t bit = int64_t{1} << weekday_index(day);
    return weeks % rule.interval == 0 && rule.weekdays && (*rule.weekdays & bit) != 0;
  }
  if (rule.freq == "monthly") {
    int64_t months = (static_cast<int64_t>(static_cast<int>(day.year())) - static_cast<int>(start.year())) * 12 +
                     (static_cast<int64_t>(static_cast<unsigned>(day.month())) -
                      static_cast<unsigned>(start.month()));
    // Days 29 to 31 fall back to the last day of shorter months.
    unsigned wanted = std::min<unsigned>(rule.month_day.value_or(1), last_day_of_month(day));
    return months % rule.interval == 0 && static_cast<unsigned>(day.day()) == wanted;
  }
  return false;
}

namespace {

// Untouched occurrences before today that a newer occurrence on or before today supersedes,
// so untouched overdue copies of one rule never pile up.
constexpr const char* kPruneSql =
    "DELETE FROM task WHERE recurrence_id = ?1 AND occurrence_date < ?2 AND status = 'todo'"
    " AND updated_at = created_at"
    " AND NOT EXISTS (SELECT 1 FROM session s WHERE s.task_id = task.id)"
    " AND EXISTS (SELECT 1 FROM task n WHERE n.recurrence_id = ?1"
    " AND n.occurrence_date > task.occurrence_date AND n.occurrence_date <= ?2)";

// How many ungenerated days may lie between the bookmark and a window for the window to
// make them too.
constexpr int64_t kCatchUpDays = 28;

}  // namespace

Result<bool> materialise_recurrences(Connection& conn, const Clock& clock, const std::string& first,
                                     const std::string& last) {
  VK_ASSIGN(auto today, parse_day(clock.local_today()));
  VK_ASSIGN(auto first_day, parse_day(first));
  VK_ASSIGN(auto last_day, parse_day(last));
  // A window wholly in the past reads and writes nothing.
  const CivilDate low = std::max(today, first_day);
  if (last_day < low) return false;
  const std::string today_text = format_day(today);
  const CivilDate yesterday = add_days(today, -1);

  VK_ASSIGN(auto rows, all_rule_rows(conn));
  VK_ASSIGN(auto ahead, read_generated_ahead(conn));
  bool ahead_changed = false;
  bool changed = false;
  for (const auto& row : rows) {
    VK_TRY(validate_rule(row.rule));
    VK_ASSIGN(auto done, parse_day(row.generated_through));
    VK_ASSIGN(auto start, parse_day(row.rule.start_date));
    auto& ranges = ahead[row.id];
    const std::vector<DayRange> ranges_before = ranges;
    drop_ranges_before(ranges, today);

    // Days before today are settled whether generated or not: none is ever made for them.
    const CivilDate settled = std::max(done, yesterday);
    // A window a few weeks past the bookmark also makes the days in between, so the weeks
    // a user skips are there when they look back. A window further ahead makes only its own
    // days and remembers them as generated ahead; the days in between are made once they
    // are shown or become today. Either way a call visits a bounded number of days.
    const bool near = days_from_epoch(low) - days_from_epoch(settled) - 1 <= kCatchUpDays;
    const CivilDate from = near ? add_days(settled, 1) : low;
    CivilDate to = last_day;
    if (row.rule.end_date) {
      VK_ASSIGN(auto end, parse_day(*row.rule.end_date));
      to = std::min(to, end);
    }
    // A day on or before generated_through, or in a range generated ahead, was generated
    // once already: an occurrence the user deleted there stays deleted.
    for (CivilDate d = std::max(from, start); d <= to; d = add_days(d, 1)) {
      if (d <= done || in_ranges(ranges, d)) continue;
      VK_ASSIGN(bool occurs, rule_occurs_on(row.rule, d));
      if (!occurs) continue;
      VK_ASSIGN(bool inserted, generate_occurrence(conn, clock, row, format_day(d)));
      changed = changed || inserted;
    }

    CivilDate through = done;
    if (near) {
      through = absorb_ranges(ranges, std::max(settled, last_day));
    } else {
      add_range(ranges, DayRange{low, last_day});
    }
    if (ranges != ranges_before) ahead_changed = true;
    if (through > done) {
      VK_TRY(conn.execute("UPDATE recurrence SET generated_through=?2 WHERE id=?1 AND generated_through < ?2",
                          {row.id, format_day(through)}));
    }
    VK_ASSIGN(int64_t pruned, conn.execute(kPruneSql, {row.id, today_text}));
    changed = changed || pruned > 0;
  }
  if (ahead_changed) {
    // Ranges of rules that no longer exist go with this write.
    GeneratedAhead kept;
    for (const auto& row : rows) {
      if (auto it = ahead.find(row.id); it != ahead.end() && !it->second.empty()) kept.emplace(row.id, it->second);
    }
    VK_TRY(write_generated_ahead(conn, kept, clock.now_ms()));
  }
  return changed;
}

Result<bool> generate_occurrence(Connection& conn, const Clock& clock, const RecurrenceRow& row,
                                 const std::string& day) {
  const int64_t now = clock.now_ms();
  Task t;
  t.id = new_ulid(now);
  t.title = row.title;
  t.notes = row.notes;
  t.status = "todo";
  VK_ASSIGN(t.sort_order, task_list_end(conn, row.project_id));
  t.planned_minutes = row.planned_minutes;
  // Created untouched: equal stamps let rule changes and pruning replace it until the user acts.
  t.created_at = now;
  t.updated_at = now;
  t.project_id = row.project_id;
  t.scheduled_date = day;
  VK_ASSIGN(t.day_order, next_day_order(conn, day));
  t.recurrence_id = row.id;
  t.occurrence_date = day;
  VK_ASSIGN(bool inserted, insert_task(conn, t, true));
  if (!inserted) return false;

  struct TemplateLink {
    std::string item_id;
    double sort_order;
    bool enabled;
  };
  VK_ASSIGN(auto links, conn.query_all<TemplateLink>(
                            "SELECT item_id,sort_order,enabled FROM recurrence_item WHERE recurrence_id=?1 "
                            "ORDER BY sort_order,id",
                            {row.id}, [](const Row& r) { return TemplateLink{r.text(0), r.f64(1), r.boolean(2)}; }));
  for (const auto& l : links) {
    VK_TRY(insert_task_item(conn, new_ulid(now), t.id, l.item_id, l.sort_order, l.enabled, now));
  }

  VK_ASSIGN(auto checklist, conn.query_all<ChecklistItem>(
                                "SELECT text,sort_order FROM recurrence_checklist_item WHERE recurrence_id=?1 "
                                "ORDER BY sort_order,id",
                                {row.id}, [&](const Row& r) {
                                  return checklist_item_from_template(t.id, now, r.text(0), r.f64(1));
                                }));
  VK_TRY(replace_checklist(conn, t.id, checklist));
  return true;
}

}  // namespace velkin
