#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "items/item.h"
#include "items/links.h"
#include "items/workspace.h"
#include "lib/clock.h"
#include "lib/result.h"
#include "window_detect/path_rules.h"

namespace velkin {

// One row of the workspace editor as the page sends it.
struct WorkspaceEntryInput {
  std::optional<std::string> item_id;
  std::string kind;
  std::optional<std::string> app_path;
  std::optional<std::string> target_kind;
  std::optional<std::string> target;
  std::optional<std::string> label;
  bool enabled = true;
};

// Two items with the same key are the same item: kind, app path, target kind and
// target, paths compared by path_key and web addresses without case in scheme and host.
std::string item_key(const std::string& kind, const std::optional<std::string>& app_path,
                     const std::optional<std::string>& target_kind, const std::optional<std::string>& target,
                     PathStyle style = native_path_style());

// A folder or file target cleaned of blanks and quotes; a folder loses its trailing
// separators (a root keeps one). Invalid when the text is not a full path.
Result<std::string> normalize_target_path(const std::string& text, bool is_folder,
                                          PathStyle style = native_path_style());

// An entry trimmed, unquoted and checked as saving stores it; Invalid at the first fault.
Result<WorkspaceEntryInput> normalize_entry(const WorkspaceEntryInput& entry, PathStyle style = native_path_style());

// The item an entry describes, with `match_app` taken from its app path.
Item item_from_entry(const WorkspaceEntryInput& entry, int64_t now, const std::string& id, int64_t created_at,
                     PathStyle style = native_path_style());

Status insert_item(Connection& conn, const Item& item);
// Whether a row changed.
Result<bool> update_item(Connection& conn, const Item& item);

// Stores the entries as the owner's whole workspace in one transaction and answers the
// owner's fresh workspace. The caller holds Db.
Result<std::vector<WorkspaceItem>> save_workspace(Connection& conn, const Clock& clock, OwnerKind kind,
                                                  const std::string& owner_id,
                                                  const std::vector<WorkspaceEntryInput>& entries,
                                                  PathStyle style = native_path_style());

}  // namespace velkin
