#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "lib/json.h"
#include "lib/result.h"
#include "platform/platform.h"
#include "window_detect/path_rules.h"

namespace velkin {

// One library item: something to open when work on a task starts.
struct Item {
  std::string id;
  std::string kind;  // "open" or "command"
  std::optional<std::string> app_path;
  std::optional<std::string> target_kind;  // "folder", "file" or "url"
  std::optional<std::string> target;
  std::optional<std::string> label;
  std::optional<std::string> match_app;  // the file name of app_path
  int64_t created_at = 0;
  int64_t updated_at = 0;

  bool operator==(const Item&) const = default;
};

// The pieces every item statement shares, on the alias `i`: the nine columns in
// map_item_row's order, the use count over all links, and the rule of which stored
// items count (an "open" item needs an app or a target).
inline constexpr std::string_view ITEM_COLUMNS =
    "i.id, i.kind, i.app_path, i.target_kind, i.target, i.label, i.match_app, i.created_at, i.updated_at";
// The count is the one the connection keeps (ensure_item_use_counts): the links of the
// task, project and repeat workspaces that hold the item.
inline constexpr std::string_view ITEM_USED_IN =
    "COALESCE((SELECT u.n FROM temp.item_use u WHERE u.item_id = i.id), 0)";
inline constexpr std::string_view ITEM_VALID = "NOT (i.kind = 'open' AND i.app_path IS NULL AND i.target IS NULL)";

Item map_item_row(const Row& row);

struct LibraryEntry {
  Item item;
  int64_t used_in = 0;
};

// Every valid item with its use count, oldest first (ties by id).
Result<std::vector<LibraryEntry>> library_items(Connection& conn);
// Any stored item, valid or not.
Result<std::optional<Item>> item_by_id(Connection& conn, const std::string& id);
// Deletes an item no link uses: NotFound "item" for an unknown or invalid one, Invalid
// while something links it.
Status delete_library_item(Connection& conn, const std::string& id);

// The name an item is shown by: its label, else one made from its app and target.
// Programs and the folder opener take the desktop's own names where it has them.
std::string item_name(const Item& item, PathStyle style = native_path_style());
std::string item_name(const Item& item, PathStyle style, DesktopNames* names);

// The desktop's names that item_name uses from now on; none: the built-in rules.
void set_desktop_names(std::shared_ptr<DesktopNames> names);

// Writes the nine item keys into the object.
void serialize_item(Json& object, const Item& item);
// The library answer: the item's keys, then "name" and "used_in".
Json library_json(const std::vector<LibraryEntry>& entries, PathStyle style = native_path_style());

}  // namespace velkin
