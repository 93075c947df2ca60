#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/connection.h"
#include "items/item.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

// One entry of a task's or a project's workspace: the linked item and its link.
struct WorkspaceItem : Item {
  std::string name;       // item_name of the item
  double sort_order = 0;  // the link's; positions 0, 1, 2, ... in enabled_workspace_entries
  int64_t used_in = 0;    // links of any kind to the item, this one included
  bool read_only = false;  // a project's entry shown in a task's workspace
  bool enabled = true;

  bool operator==(const WorkspaceItem&) const = default;
};

// One link row with its item.
struct LinkRow {
  std::string link_id;
  Item item;
  int64_t used_in = 0;
  double sort_order = 0;
  bool enabled = true;
};

// The owner's links to valid items, by the link's sort_order, created_at, id.
Result<std::vector<LinkRow>> task_item_rows(Connection& conn, const std::string& task_id);
Result<std::vector<LinkRow>> project_item_rows(Connection& conn, const std::string& project_id);

// A project's entries, disabled ones included; NotFound "project".
Result<std::vector<WorkspaceItem>> project_workspace(Connection& conn, const std::string& project_id);
// The task's project's entries (read-only) followed by its own; NotFound "task".
Result<std::vector<WorkspaceItem>> task_workspace(Connection& conn, const std::string& task_id);
// What launching a task opens: its workspace's enabled entries, each item once (the
// first appearance wins), numbered 0, 1, 2, ...
// What the activity summary needs of enabled_workspace_entries, read lean: whether
// there is any entry and the entries' match_app values (as stored; none left out). The
// same errors: NotFound "task", NotFound "project".
struct WorkspaceApps {
  bool has_entries = false;
  std::vector<std::string> match_apps;
};
Result<WorkspaceApps> enabled_workspace_apps(Connection& conn, const std::string& task_id);
Result<std::vector<WorkspaceItem>> enabled_workspace_entries(Connection& conn, const std::string& task_id);

Json workspace_item_json(const WorkspaceItem& w);
Json workspace_json(const std::vector<WorkspaceItem>& items);
// The answer of the workspace commands: the list, or the error object.

}  // namespace velkin
