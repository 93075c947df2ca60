/*
 * Loads the seven day columns of a week and moves open tasks between days or off the board.
 * Loading can also write, since due repeat occurrences are generated before the columns are read.
 * A move works out a day order between the given neighbours, removes the task's blocks from other
 * days and returns a record that restore_time_blocks checks and applies. Position within a day is
 * a floating-point day_order, so a task can usually be placed between two others without rewriting
 * them.
 */
#include "board/week_board.h"

#include <algorithm>

#include "board/block_store.h"
#include "lib/sort_order.h"
#include "recurrence/occurrence.h"
#include "tasks/task_order.h"

namespace velkin {

Result<std::vector<BoardTask>> board_day_tasks(Connection& conn, const std::string& day) {
  VK_ASSIGN(auto ids, day_task_ids(conn, day));
  std::vector<BoardTask> out;
  out.reserve(ids.size());
  for (const auto& id : ids) {
    // The task's own day is `day`.
    VK_ASSIGN(Task task, task_required(conn, id));
    VK_ASSIGN(auto b, load_board_task(conn, task));
    out.push_back(std::move(b));
  }
  return out;
}

Result<WeekBoard> load_week_board(Connection& conn, const Clock& clock, const std::string& start_date) {
  VK_ASSIGN(CivilDate start, parse_day(start_date));
  // The last day a day text can write: a week past it has no Sunday to show.
  const CivilDate last_representable{std::chrono::year{9999}, std::chrono::December, std::chrono::day{31}};
  // Six days are taken off the limit instead of added to the start. 9999-12-25 passes, as its
  // sixth day after is 9999-12-31, while 9999-12-26 is refused.
  if (days_from_epoch(start) > days_from_epoch(last_representable) - 6) {
    return AppError::invalid("week is out of range");
  }

  // Refused before anything is generated.
  if (weekday_index(start) != 0) return AppError::invalid("week must start on Monday");

  VK_ASSIGN(auto tx, Transaction::begin(conn));
  WeekBoard week;
  // Due occurrences of repeat rules for these seven days, in this transaction.
  VK_ASSIGN(week.recurrences_changed,
            materialise_recurrences(conn, clock, format_day(start), format_day(add_days(start, 6))));
  // Runs after the generation above and on the same connection, so new occurrences show up in the
  // columns.
  for (int offset = 0; offset < 7; ++offset) {
    BoardDay day;
    day.date = format_day(add_days(start, offset));
    VK_ASSIGN(day.tasks, board_day_tasks(conn, day.date));
    week.days.push_back(std::move(day));
  }
  // Needed although this is a load: generated occurrences are kept by this commit.
  VK_TRY(tx.commit());
  return week;
}

namespace {

// The position of the task in the day list, or none.
std::optional<size_t> position_in(const std::vector<Task>& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Task& t) { return t.id == id; });
  if (it == list.end()) return std::nullopt;
  return static_cast<size_t>(it - list.begin());
}

// The day order the moved task takes on `date` between the given neighbours.
Result<double> day_order_between(Connection& conn, const Task& moved, const std::string& date,
                                 const std::optional<std::string>& before_id,
                                 const std::optional<std::string>& after_id) {
  // Reads the day before the moved task's own row is written; the caller's transaction covers this
  // read and the renumbering below.
  VK_ASSIGN(auto day, board_day_tasks(conn, date));
  std::vector<Task> list;
  for (auto& b : day) {
    // The moved task is left out, so a move within its day is measured against the others only,
    // and naming the task as its own neighbour is refused below.
    if (b.task.status == "todo" && b.task.id != moved.id) list.push_back(std::move(b.task));
  }

  std::optional<size_t> before, after;
  if (before_id) {
    before = position_in(list, *before_id);
    if (!before) return AppError::invalid("neighbour must be an open task on the target day");
  }
  if (after_id) {
    after = position_in(list, *after_id);
    if (!after) return AppError::invalid("neighbour must be an open task on the target day");
  }
  if (before && after) {
    // Equal positions are refused too, which covers the same id given as both neighbours.
    if (*before >= *after) return AppError::invalid("day neighbours are reversed");
    if (list[*after].day_order - list[*before].day_order < kMinOrderGap) {
      // No room between them: renumber the day's open tasks; their updated_at stays.
      for (size_t i = 0; i < list.size(); ++i) {
        // Orders become 1, 2, 3 and so on times kOrderStep. Neighbours at index 0 and 1 then give
        // a midpoint of 1.5 steps.
        list[i].day_order = kOrderStep * static_cast<double>(i + 1);
        VK_TRY(update_task_row(conn, list[i]));
      }
    }
    // Uses the list's values, which are the new ones if the day was just renumbered.
    return (list[*before].day_order + list[*after].day_order) / 2;
  }
  // With a single neighbour the task goes one full step past it, on the side asked for.
  if (before) return list[*before].day_order + kOrderStep;
  if (after) return list[*after].day_order - kOrderStep;
  return next_day_order(conn, date);
}

}  // namespace

Result<ScheduleResult> schedule_task(Connection& conn, const Clock& clock, const std::string& id,
                                     const std::optional<std::string>& date,
                                     const std::optional<std::string>& before_id,
                                     const std::optional<std::string>& after_id) {
  if (date) VK_TRY(parse_day(*date));

  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Task t, task_required(conn, id));
  if (t.status != "todo") return AppError::invalid("only open tasks can be moved");

  // Filled before t is changed, since the previous values come from its fields.
  ScheduleUndo undo;
  undo.previous_date = t.scheduled_date;
  undo.previous_order = t.day_order;
  undo.previous_review_date = t.review_left_date;
  undo.expected_date = date;

  double order = 0;
  // A task taken off the board keeps order 0, so neighbours would have no meaning.
  if (!date) {
    if (before_id || after_id) return AppError::invalid("unscheduled tasks have no day neighbours");
  } else {
    // This may renumber other rows of the day but skips the moved task, so t still matches its own
    // row.
    VK_ASSIGN(order, day_order_between(conn, t, *date, before_id, after_id));
  }

  // Two absent days count as equal. When the day stays, the blocks and the review date are left
  // alone and undo.blocks remains empty.
  if (date != t.scheduled_date) {
    // Must come before the delete, which removes the blocks the undo has to re-create.
    VK_ASSIGN(undo.blocks, blocks_of_task(conn, t.id));
    VK_TRY(delete_blocks_off_day(conn, t.id, date));
    t.review_left_date.reset();
  }
  t.scheduled_date = date;
  t.day_order = order;
  t.updated_at = clock.now_ms();
  undo.expected_order = order;
  // Read after the delete, so it holds what the move really left; restore_time_blocks compares the
  // stored blocks with exactly this list.
  VK_ASSIGN(undo.expected_blocks, blocks_of_task(conn, t.id));
  VK_TRY(update_task_row(conn, t));
  VK_TRY(tx.commit());
  return ScheduleResult{std::move(t), std::move(undo)};
}

Json board_days_json(const std::vector<BoardDay>& days) {
  Json out = Json::array();
  for (const auto& d : days) {
    Json tasks = Json::array();
    for (const auto& b : d.tasks) tasks.push_back(serialize_board_task(b));
    Json j = Json::object();
    j["date"] = d.date;
    j["tasks"] = std::move(tasks);
    out.push_back(std::move(j));
  }
  return out;
}

Json schedule_result_json(const ScheduleResult& r) {
  Json j = Json::object();
  j["task"] = serialize_task(r.task);
  // A move always has an undo record, whereas created_block_json may write null.
  j["undo"] = schedule_undo_json(r.undo);
  return j;
}

}  // namespace velkin
