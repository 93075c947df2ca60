#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "lib/json.h"

namespace velkin {

// One checklist line of a task; the field order is the JSON key order.
struct ChecklistItem {
  std::string id;
  std::string task_id;
  std::string text;
  bool done = false;
  double sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;

  bool operator==(const ChecklistItem&) const = default;
};

// One element of a checklist save: no id for a new item.
struct ChecklistInput {
  std::optional<std::string> id;
  std::string text;
  bool done = false;
};

Json checklist_item_json(const ChecklistItem& item);
Json checklist_json(const std::vector<ChecklistItem>& items);

// The task's items by sort_order, then id; an unknown task has none.
Result<std::vector<ChecklistItem>> checklist_rows(Connection& conn, const std::string& task_id);
// As checklist_rows, for a task that must exist (NotFound "task").
Result<std::vector<ChecklistItem>> task_checklist_items(Connection& conn, const std::string& task_id);
// Deletes the task's items and writes the given ones exactly as they are.
Status replace_checklist(Connection& conn, const std::string& task_id, const std::vector<ChecklistItem>& items);
// A fresh, not done copy of a template line for an occurrence task.
ChecklistItem checklist_item_from_template(const std::string& task_id, int64_t now, const std::string& text,
                                           double sort_order);

// The whole checklist replaced in one transaction, numbered 1, 2, 3 in input order.
Result<std::vector<ChecklistItem>> save_checklist(Connection& conn, const Clock& clock, const std::string& task_id,
                                                  const std::vector<ChecklistInput>& inputs);
Result<ChecklistItem> set_checklist_item_done(Connection& conn, const Clock& clock, const std::string& id, bool done);

// (done, total) checklist items of the task.
Result<std::pair<int64_t, int64_t>> checklist_counts(Connection& conn, const std::string& task_id);

}  // namespace velkin
