#pragma once

// The statements on workspace links. Each owner kind (task, project) has its own set;
// saving a workspace picks one set at its start.

#include <cstdint>
#include <string>

#include "db/connection.h"
#include "lib/result.h"

namespace velkin {

enum class OwnerKind { Task, Project };

// One link row, created and updated at `now`. A repeating task's new occurrence gets
// its template's items through insert_task_item too.
Status insert_task_item(Connection& conn, const std::string& id, const std::string& task_id,
                        const std::string& item_id, double sort_order, bool enabled, int64_t now);
Status insert_project_item(Connection& conn, const std::string& id, const std::string& project_id,
                           const std::string& item_id, double sort_order, bool enabled, int64_t now);
Status insert_link(Connection& conn, OwnerKind kind, const std::string& id, const std::string& owner_id,
                   const std::string& item_id, double sort_order, bool enabled, int64_t now);

Status update_link(Connection& conn, OwnerKind kind, const std::string& id, double sort_order, bool enabled,
                   int64_t now);
Status delete_link(Connection& conn, OwnerKind kind, const std::string& id);
// Removes the owner's links to items that do not count (an "open" item with neither
// app nor target).
Status delete_invalid_links(Connection& conn, OwnerKind kind, const std::string& owner_id);

}  // namespace velkin
