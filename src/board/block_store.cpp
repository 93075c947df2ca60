/*
 * Reads and writes the time_block rows and turns them into JSON, working on the connection the
 * caller passes in. No function here opens a transaction, so a caller that changes several rows,
 * such as the daily review, wraps the calls in its own. Database errors go back to the caller
 * unchanged.
 */
#include "board/block_store.h"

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

Result<std::vector<Block>> blocks_of_task(Connection& conn, const std::string& task_id) {
  return conn.query_all<Block>(
      "SELECT id,task_id,date,start_minute,end_minute,created_at,updated_at FROM time_block WHERE task_id=?1 "
      "ORDER BY start_minute,id",
      {task_id}, [](const Row& r) {
        // The column numbers follow the SELECT list and the values fill Block by position, so the
        // query, these indexes and the field order must change together.
        return Block{r.text(0), r.text(1), r.text(2), r.i64(3), r.i64(4), r.i64(5), r.i64(6)};
      });
}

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
  // DISTINCT lists a task once even when it has several blocks that day; the query sets no order
  // for the ids.
  return conn.query_all<std::string>("SELECT DISTINCT task_id FROM time_block WHERE date=?1", {day},
                                     [](const Row& r) { return r.text(0); });
}

Status update_block_minutes(Connection& conn, const std::string& block_id, int64_t start_minute, int64_t end_minute,
                            int64_t now) {
  // An unknown id matches no row and still returns success, because the row count is dropped;
  // delete_block_row passes its count on.
  VK_TRY(conn.execute("UPDATE time_block SET start_minute=?2,end_minute=?3,updated_at=?4 WHERE id=?1",
                      {block_id, start_minute, end_minute, now}));
  return {};
}

Result<int64_t> delete_block_row(Connection& conn, const std::string& block_id) {
  return conn.execute("DELETE FROM time_block WHERE id=?1", {block_id});
}

Result<int64_t> blocked_minutes_on(Connection& conn, const std::string& task_id, const std::optional<std::string>& day) {
  // Blocks 540 to 600 and 615 to 645 give 60 + 30 = 90. SUM over no rows is NULL, which COALESCE
  // turns into 0; a missing day is bound as NULL, equals no date and so also gives 0.
  return conn.query_i64("SELECT COALESCE(SUM(end_minute-start_minute),0) FROM time_block WHERE task_id=?1 AND date=?2",
                        {task_id, day});
}

}  // namespace velkin
