#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

// One time block of a task on one local day; the field order is the JSON key order.
struct Block {
  std::string id;
  std::string task_id;
  std::string date;
  int64_t start_minute = 0;
  int64_t end_minute = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  bool operator==(const Block&) const = default;
};

Json block_json(const Block& b);
Json blocks_json(const std::vector<Block>& blocks);

// Every block of the task on every day, by start_minute, then id.
Result<std::vector<Block>> blocks_of_task(Connection& conn, const std::string& task_id);
// Deletes the task's blocks on every day but `day`; all of them without a day.
Status delete_blocks_off_day(Connection& conn, const std::string& task_id, const std::optional<std::string>& day);
Status insert_block(Connection& conn, const Block& b);

// The task a block belongs to, or none for an unknown block id.
Result<std::optional<std::string>> block_task_id(Connection& conn, const std::string& block_id);
// The ids of the tasks that have a block on that day.
Result<std::vector<std::string>> task_ids_with_blocks_on(Connection& conn, const std::string& day);
Status update_block_minutes(Connection& conn, const std::string& block_id, int64_t start_minute, int64_t end_minute,
                            int64_t now);
// The rows deleted.
Result<int64_t> delete_block_row(Connection& conn, const std::string& block_id);

// Minutes of the task's blocks on that day; 0 without a day.
Result<int64_t> blocked_minutes_on(Connection& conn, const std::string& task_id, const std::optional<std::string>& day);

}  // namespace velkin
