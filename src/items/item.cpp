/*
 * Reads, deletes, names and serializes library items. Rows become items through map_item_row;
 * library_items adds the use count, which both the delete check and the JSON answer rely on.
 * library_json names each entry through item_name, which prefers the label, then the desktop's
 * names, then built-in rules. The desktop's names are process-wide state behind a mutex, and
 * item_name works on its own shared copy of the pointer.
 */
#include "items/item.h"

#include <array>
#include <mutex>
#include <utility>


#include "lib/case_map.h"
#include "lib/utf8.h"
#include "lib/white_space.h"
#include "window_detect/file_uri.h"

namespace velkin {

// Columns are read by position, so this order and ITEM_COLUMNS must change together. A tenth item
// column would also move the use count, which library_items reads at index 9.
Item map_item_row(const Row& row) {
  Item i;
  i.id = row.text(0);
  i.kind = row.text(1);
  i.app_path = row.opt_text(2);
  i.target_kind = row.opt_text(3);
  i.target = row.opt_text(4);
  i.label = row.opt_text(5);
  i.match_app = row.opt_text(6);
  i.created_at = row.i64(7);
  i.updated_at = row.i64(8);
  return i;
}

Result<std::vector<LibraryEntry>> library_items(Connection& conn) {
  std::string sql = "SELECT ";
  sql += ITEM_COLUMNS;
  sql += ", ";
  sql += ITEM_USED_IN;
  sql += " FROM item i WHERE ";
  sql += ITEM_VALID;
  sql += "\n    ORDER BY i.created_at, i.id";
  return conn.query_all<LibraryEntry>(sql, {}, [](const Row& r) { return LibraryEntry{map_item_row(r), r.i64(9)}; });
}

Result<std::optional<Item>> item_by_id(Connection& conn, const std::string& id) {
  std::string sql = "SELECT ";
  sql += ITEM_COLUMNS;
  sql += " FROM item i WHERE i.id = ?1";
  return conn.query_optional<Item>(sql, {id}, map_item_row);
}

// Looks the item up in the full library listing rather than by id, because that listing applies
// ITEM_VALID and carries the use count. A stored but invalid item is therefore reported as not
// found and stays in the table.
Status delete_library_item(Connection& conn, const std::string& id) {
  VK_ASSIGN(auto library, library_items(conn));
  // Points into library, which must stay alive and unchanged while found is used.
  const LibraryEntry* found = nullptr;
  for (const auto& e : library) {
    if (e.item.id == id) {
      found = &e;
      break;
    }
  }
  if (!found) return AppError::not_found("item");
  if (found->used_in >= 1) {
    // Picks singular or plural wording: a count of 2 gives "this item is used in 2
    // tasks/projects/repeats; remove it from them first".
    bool one = found->used_in == 1;
    return AppError::invalid("this item is used in " + std::to_string(found->used_in) + " " +
                             (one ? "task/project/repeat" : "tasks/projects/repeats") + "; remove it from " +
                             (one ? "it" : "them") + " first");
  }
  VK_TRY(conn.execute("DELETE FROM item WHERE id = ?1", {id}));
  return {};
}

namespace {

// The host of a web address, with its port, in the letter case it was stored in.
std::string url_host_part(std::string_view target) {
  // Without a scheme the text is taken from its start. The cut falls at the first slash, question
  // mark or hash; when there is none, the whole rest is kept.
  size_t scheme_end = target.find("://");
  std::string_view rest = scheme_end == std::string_view::npos ? target : target.substr(scheme_end + 3);
  return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

// The first character upper-cased (which may give several), the rest as it is.
std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  size_t i = 0;
  // utf8_next moves i past the first character, so i marks where the unchanged rest begins. Text
  // that doesn't decode there is returned as it is.
  if (utf8_next(text, i) < 0) return std::string(text);
  return unicode_upper(text.substr(0, i)) + std::string(text.substr(i));
}

// Drops the program suffix, then looks the lower-cased stem up in the table: "Code.exe" becomes
// "Code", matches "code" and gives "VS Code". A stem not in the table only gets its first letter
// raised, so "notes.exe" gives "Notes".
std::string app_display_name(std::string_view app_path, PathStyle style) {
  std::string stem = last_segment(app_path, style);
  auto ends_with = [&](std::string_view suffix) {
    return stem.size() >= suffix.size() && std::string_view(stem).substr(stem.size() - suffix.size()) == suffix;
  };
  if (stem.size() >= 4 && (ends_with(".exe") || ends_with(".EXE"))) stem.resize(stem.size() - 4);
  if (stem.empty()) return {};
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kKnown = {{
      {"code", "VS Code"},
      {"code - insiders", "VS Code Insiders"},
      {"brave", "Brave"},
      {"chrome", "Chrome"},
      {"msedge", "Edge"},
      {"firefox", "Firefox"},
      {"explorer", "File Explorer"},
  }};
  std::string lowered = ascii_lower(stem);
  for (const auto& [key, name] : kKnown) {
    if (lowered == key) return std::string(name);
  }
  return capitalize_first(stem);
}

constexpr std::string_view kNameJoin = " \xC2\xB7 ";  // a blank, the middle dot, a blank

bool starts_with_file_scheme(std::string_view target) {
  return target.size() >= 7 && ascii_lower(target.substr(0, 7)) == "file://";
}

// A file address has no host to show: it is named by its file, as a path is.
std::string url_name_part(const std::string& target, PathStyle style) {
  if (!starts_with_file_scheme(target)) return url_host_part(target);
  if (auto path = file_uri_to_path("file://" + target.substr(7), style)) {
    std::string name = last_segment(*path, style);
    if (!name.empty()) return name;
  }
  return target;
}

// The desktop's name for a program, when it gives a non-blank one.
std::optional<std::string> desktop_app_name(DesktopNames* names, const std::string& app_path) {
  if (!names) return std::nullopt;
  auto name = names->app_name(app_path);
  if (!name) return std::nullopt;
  std::string trimmed = trim_white_space(*name);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Who opens a folder item without an app of its own.
std::string folder_opener(DesktopNames* names, PathStyle style) {
  if (names) {
    if (auto name = names->folder_opener_name()) {
      std::string trimmed = trim_white_space(*name);
      if (!trimmed.empty()) return trimmed;
    }
  }
  // Free desktops have many file managers; without a default, none is named.
  return style == PathStyle::Windows ? "File Explorer" : "File manager";
}

// Guards g_names, the pointer itself, not the calls made through it.
std::mutex g_names_mutex;
std::shared_ptr<DesktopNames> g_names;

}  // namespace

void set_desktop_names(std::shared_ptr<DesktopNames> names) {
  std::lock_guard lock(g_names_mutex);
  g_names = std::move(names);
}

std::string item_name(const Item& item, PathStyle style) {
  std::shared_ptr<DesktopNames> names;
  {
    // The lock covers only the copy. The copied pointer keeps the object alive even if
    // set_desktop_names replaces it meanwhile, and the name lookups run without the lock.
    std::lock_guard lock(g_names_mutex);
    names = g_names;
  }
  return item_name(item, style, names.get());
}

// The order of the checks decides the name. An empty label counts as none, and a command shows its
// target text whole. Otherwise app and target parts are joined, so app "code" with a target part
// "site" gives "VS Code", the middle dot, then "site".
std::string item_name(const Item& item, PathStyle style, DesktopNames* names) {
  if (item.label && !item.label->empty()) return *item.label;
  if (item.kind == "command") return item.target ? *item.target : std::string("command");

  std::optional<std::string> target_part;
  if (item.target) {
    // An absent target_kind compares unequal to "url", so such a target is named by its last path
    // segment.
    target_part = item.target_kind == "url" ? url_name_part(*item.target, style) : last_segment(*item.target, style);
  }
  if (item.app_path) {
    std::string app = desktop_app_name(names, *item.app_path).value_or(app_display_name(*item.app_path, style));
    if (!target_part) return app;
    return app + std::string(kNameJoin) + *target_part;
  }
  if (!target_part) return "item";
  // Reached only without an app, so the folder opener stands in the app's place.
  if (item.target_kind == "folder") return folder_opener(names, style) + std::string(kNameJoin) + *target_part;
  return *target_part;
}

void serialize_item(Json& o, const Item& item) {
  o["id"] = item.id;
  o["kind"] = item.kind;
  o["app_path"] = json_opt(item.app_path);
  o["target_kind"] = json_opt(item.target_kind);
  o["target"] = json_opt(item.target);
  o["label"] = json_opt(item.label);
  o["match_app"] = json_opt(item.match_app);
  o["created_at"] = item.created_at;
  o["updated_at"] = item.updated_at;
}

Json library_json(const std::vector<LibraryEntry>& entries, PathStyle style) {
  Json out = Json::array();
  for (const auto& e : entries) {
    Json o = Json::object();
    serialize_item(o, e.item);
    // The name is worked out on each call and not stored, so it follows the label and desktop
    // names of that moment.
    o["name"] = item_name(e.item, style);
    o["used_in"] = e.used_in;
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace velkin
