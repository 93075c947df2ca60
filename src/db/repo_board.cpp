/*
 * Stores and reads the time blocks of tasks, works out the order of tasks within a day, counts
 * checklist items and turns blocks into JSON. Each database function runs at most one statement on
 * the caller's connection and begins no transaction, so a caller that needs several to hold
 * together must wrap them itself. Ids, dates, minutes and timestamps are written as given.
 */
#include "db/repo_board.h"

namespace velkin {

Json block_json(const Block& b) {
  Json j = Json::object();
  j["id"] = b.id;
  j["task_id"] = b.task_id;
  j["date"] = b.date;
  j["start_minute"] = b.start_minute;
  j["end_minute"] = b.end_minute;
  j["created_at"] = b.created_at;
  j["updated_at"] = b.updated_at;
  return j;
}

Json blocks_json(const std::vector<Block>& blocks) {
  return json_array(blocks, block_json);
}

Result<double> next_day_order(Connection& conn, const std::optional<std::string>& day) {
  if (!day) return 0.0;
  // One step of 1024 past the day's highest order, whatever the tasks' status: 1024 and 2048 give
  // 3072, an empty day gives 1024.
  VK_ASSIGN(auto v, conn.query_optional<double>("SELECT COALESCE(MAX(day_order),0)+1024 FROM task WHERE scheduled_date=?1",
                                                {*day}, [](const Row& r) { return r.f64(0); }));
  return v.value_or(1024.0);
}

Result<std::vector<Block>> blocks_of_task(Connection& conn, const std::string& task_id) {
  return conn.query_all<Block>(
      "SELECT id,task_id,date,start_minute,end_minute,created_at,updated_at FROM time_block WHERE task_id=?1 "
      "ORDER BY start_minute,id",
      {task_id}, [](const Row& r) {
        // Filled by position, so the SELECT's columns must keep the order of Block's fields;
        // swapping the two minutes would still compile.
        return Block{r.text(0), r.text(1), r.text(2), r.i64(3), r.i64(4), r.i64(5), r.i64(6)};
      });
}

// Needs IS NOT rather than !=, which would yield NULL for a NULL day and delete nothing.
Status delete_blocks_off_day(Connection& conn, const std::string& task_id, const std::optional<std::string>& day) {
  // date is never NULL, so a NULL day matches (and deletes) every block of the task.
  VK_TRY(conn.execute("DELETE FROM time_block WHERE task_id=?1 AND date IS NOT ?2", {task_id, day}));
  return {};
}

Status insert_block(Connection& conn, const Block& b) {
  VK_TRY(conn.execute(
      "INSERT INTO time_block (id,task_id,date,start_minute,end_minute,created_at,updated_at) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7)",
      {b.id, b.task_id, b.date, b.start_minute, b.end_minute, b.created_at, b.updated_at}));
  return {};
}

Result<std::optional<std::string>> block_task_id(Connection& conn, const std::string& block_id) {
  return conn.query_optional<std::string>("SELECT task_id FROM time_block WHERE id=?1", {block_id},
                                          [](const Row& r) { return r.text(0); });
}

Result<std::vector<std::string>> task_ids_with_blocks_on(Connection& conn, const std::string& day) {
  return conn.query_all<std::string>("SELECT DISTINCT task_id FROM time_block WHERE date=?1", {day},
                                     [](const Row& r) { return r.text(0); });
}

Status update_block_minutes(Connection& conn, const std::string& block_id, int64_t start_minute, int64_t end_minute,
                            int64_t now) {
  // An id that matches no row changes nothing and still returns success.
  VK_TRY(conn.execute("UPDATE time_block SET start_minute=?2,end_minute=?3,updated_at=?4 WHERE id=?1",
                      {block_id, start_minute, end_minute, now}));
  return {};
}

Result<int64_t> delete_block_row(Connection& conn, const std::string& block_id) {
  return conn.execute("DELETE FROM time_block WHERE id=?1", {block_id});
}

Result<std::vector<std::string>> day_task_ids(Connection& conn, const std::string& day) {
  return conn.query_all<std::string>("SELECT id FROM task WHERE scheduled_date = ?1 ORDER BY status != 'todo', day_order, id",
                                     {day}, [](const Row& r) { return r.text(0); });
}

Result<int64_t> blocked_minutes_on(Connection& conn, const std::string& task_id, const std::optional<std::string>& day) {
  // Blocks 540-600 and 660-690 give 90; overlapping blocks count twice. Unlike in
  // delete_blocks_off_day, a NULL day matches no block here, and the sum is 0.
  return conn.query_i64("SELECT COALESCE(SUM(end_minute-start_minute),0) FROM time_block WHERE task_id=?1 AND date=?2",
                        {task_id, day});
}

Result<std::pair<int64_t, int64_t>> checklist_counts(Connection& conn, const std::string& task_id) {
  using Counts = std::pair<int64_t, int64_t>;
  // Gives (done, total): three items with two done make (2, 3). SUM over no rows is NULL, hence
  // the COALESCE for a task without items.
  VK_ASSIGN(auto counts, conn.query_optional<Counts>(
                             "SELECT COALESCE(SUM(done != 0),0),COUNT(*) FROM checklist_item WHERE task_id=?1",
                             {task_id}, [](const Row& r) { return Counts(r.i64(0), r.i64(1)); }));
  return counts.value_or(Counts(0, 0));
}

}  // namespace velkin
