#pragma once

#include <cstdint>
#include <optional>
#include <string>


namespace velkin {

// The input of task_create; texts as given (the title is cleaned by the handler).
struct NewTask {
  std::optional<std::string> scheduled_date;
  std::optional<std::string> project_id;
  std::string title;
  std::optional<std::string> notes;
  std::optional<int64_t> planned_minutes;
  std::optional<std::string> next_step;
};

// The input of task_update. An outer none is an absent key (no change), an inner
// none a null (clear). A null title leaves the title as it is.
struct TaskPatch {
  std::optional<std::optional<std::string>> scheduled_date;
  std::optional<std::optional<std::string>> project_id;
  std::optional<std::string> title;
  std::optional<std::optional<std::string>> notes;
  std::optional<std::optional<int64_t>> planned_minutes;
  std::optional<std::optional<std::string>> next_step;
};

}  // namespace velkin
