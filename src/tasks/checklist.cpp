/*
 * Stores a task's checklist as rows ordered by a number, and turns them into JSON. Saving replaces
 * the task's whole list: the input is checked against the stored rows, then the old rows are
 * deleted, the new ones inserted and the task touched, all in one transaction. Ticking a single
 * item updates just its row and touches the task in the same way. Both take the time from the
 * clock once, so the rows and the task get the same instant.
 */
#include "tasks/checklist.h"

#include <algorithm>
#include <set>

#include "lib/ulid.h"
#include "lib/white_space.h"
#include "tasks/task_store.h"

namespace velkin {

namespace {

// map_checklist_row reads these by position, so a change of order here must be made there too.
constexpr std::string_view kChecklistColumns = "id,task_id,text,done,sort_order,created_at,updated_at";

ChecklistItem map_checklist_row(const Row& r) {
  return ChecklistItem{r.text(0), r.text(1), r.text(2), r.boolean(3), r.f64(4), r.i64(5), r.i64(6)};
}

}  // namespace

Json checklist_item_json(const ChecklistItem& i) {
  Json j = Json::object();
  j["id"] = i.id;
  j["task_id"] = i.task_id;
  j["text"] = i.text;
  j["done"] = i.done;
  j["sort_order"] = i.sort_order;
  j["created_at"] = i.created_at;
  j["updated_at"] = i.updated_at;
  return j;
}

Json checklist_json(const std::vector<ChecklistItem>& items) {
  return json_array(items, checklist_item_json);
}

// Rows with an equal sort_order come in id order, so the result is the same on each read. An
// unknown task gives an empty list here, not an error.
Result<std::vector<ChecklistItem>> checklist_rows(Connection& conn, const std::string& task_id) {
  std::string sql = "SELECT ";
  sql += kChecklistColumns;
  sql += " FROM checklist_item WHERE task_id=?1 ORDER BY sort_order,id";
  return conn.query_all<ChecklistItem>(sql, {task_id}, map_checklist_row);
}

Result<std::vector<ChecklistItem>> task_checklist_items(Connection& conn, const std::string& task_id) {
  VK_TRY(task_required(conn, task_id));
  return checklist_rows(conn, task_id);
}

// Opens no transaction itself: the caller must hold one, or a failed insert leaves the old rows
// deleted. Each row is written under its own task_id, which has to match the argument.
Status replace_checklist(Connection& conn, const std::string& task_id, const std::vector<ChecklistItem>& items) {
  VK_TRY(conn.execute("DELETE FROM checklist_item WHERE task_id=?1", {task_id}));
  for (const auto& i : items) {
    VK_TRY(conn.execute(
        "INSERT INTO checklist_item(id,task_id,text,done,sort_order,created_at,updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
        {i.id, i.task_id, i.text, i.done, i.sort_order, i.created_at, i.updated_at}));
  }
  return {};
}

// Starts not done, with a fresh id and both times equal; nothing is written to the database.
ChecklistItem checklist_item_from_template(const std::string& task_id, int64_t now, const std::string& text,
                                           double sort_order) {
  return ChecklistItem{new_ulid(now), task_id, text, false, sort_order, now, now};
}

Result<std::vector<ChecklistItem>> save_checklist(Connection& conn, const Clock& clock, const std::string& task_id,
                                                  const std::vector<ChecklistInput>& inputs) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  // Read inside the transaction, so the ids checked below are those the replacement deletes.
  VK_ASSIGN(auto current, task_checklist_items(conn, task_id));
  const int64_t now = clock.now_ms();

  std::vector<ChecklistItem> items;
  items.reserve(inputs.size());
  std::set<std::string> seen;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto& in = inputs[i];
    ChecklistItem item;
    item.text = trim_white_space(in.text);
    if (item.text.empty()) return AppError::invalid("checklist text must not be empty");
    if (!in.id) {
      item.id = new_ulid(now);
      item.created_at = now;
    } else {
      // Two inputs with one id would become two rows with the same id.
      if (!seen.insert(*in.id).second) return AppError::invalid("duplicate checklist item");
      auto it = std::find_if(current.begin(), current.end(), [&](const ChecklistItem& c) { return c.id == *in.id; });
      if (it == current.end()) return AppError::invalid("checklist item does not belong to this task");
      item.id = it->id;
      item.created_at = it->created_at;
    }
    item.task_id = task_id;
    item.done = in.done;
    // The position in the input decides the order: three inputs get 1, 2 and 3, whatever they had
    // before.
    item.sort_order = static_cast<double>(i + 1);
    item.updated_at = now;
    items.push_back(std::move(item));
  }

  // Stored items that the input leaves out are deleted here.
  VK_TRY(replace_checklist(conn, task_id, items));
  VK_TRY(touch_task(conn, task_id, now));
  VK_TRY(tx.commit());
  return items;
}

Result<ChecklistItem> set_checklist_item_done(Connection& conn, const Clock& clock, const std::string& id, bool done) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  std::string sql = "SELECT ";
  sql += kChecklistColumns;
  sql += " FROM checklist_item WHERE id=?1";
  VK_ASSIGN(auto found, conn.query_optional<ChecklistItem>(sql, {id}, map_checklist_row));
  if (!found) return AppError::not_found("checklist item");
  ChecklistItem item = std::move(*found);
  const int64_t now = clock.now_ms();
  VK_TRY(conn.execute("UPDATE checklist_item SET done=?2,updated_at=?3 WHERE id=?1", {id, done, now}));
  VK_TRY(touch_task(conn, item.task_id, now));
  VK_TRY(tx.commit());
  item.done = done;
  item.updated_at = now;
  return item;
}

Result<std::pair<int64_t, int64_t>> checklist_counts(Connection& conn, const std::string& task_id) {
  using Counts = std::pair<int64_t, int64_t>;
  // SUM over no rows is NULL, hence the COALESCE. Done values 1, 0, 1 give (2, 3): done first,
  // then the total.
  VK_ASSIGN(auto counts, conn.query_optional<Counts>(
                             "SELECT COALESCE(SUM(done != 0),0),COUNT(*) FROM checklist_item WHERE task_id=?1",
                             {task_id}, [](const Row& r) { return Counts(r.i64(0), r.i64(1)); }));
  return counts.value_or(Counts(0, 0));
}

}  // namespace velkin
