/*
 * Validates the entries of an edited workspace and writes them as items and links. normalize_entry
 * cleans and checks one entry, item_key gives it an identity, and resolve_entry_item uses that
 * identity to reuse, edit or insert an item. save_workspace runs the steps in order: owner check,
 * validation of the whole list, then one transaction that resolves items, updates or inserts links
 * and removes the leftovers. Entries must be normalized before their keys are built, or spare
 * quotes and spaces would make equal items look different.
 */
#include "items/workspace_save.h"

#include <unordered_set>

#include "lib/case_map.h"
#include "lib/ulid.h"
#include "lib/white_space.h"
#include "projects/project.h"
#include "tasks/task_store.h"
#include "window_detect/url.h"

namespace velkin {

namespace {

// Text of white space alone becomes none, so later checks can treat a blank field as an absent
// one.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trim_white_space(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string strip_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

// Trimmed, every surrounding double quote removed, trimmed again; none when empty.
std::optional<std::string> clean_app_path(const std::optional<std::string>& text) {
  auto t = trimmed_or_none(text);
  if (!t) return std::nullopt;
  return trimmed_or_none(strip_quotes(*t));
}

bool ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The first character must be a letter; later ones may also be digits, '+', '-' or '.'. So
// "svn+ssh" passes, while "1http" and an empty string do not.
bool valid_scheme(std::string_view s) {
  if (s.empty() || !ascii_alpha(s[0])) return false;
  for (char c : s) {
    if (!ascii_alpha(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Part of a web-address target that saving keeps.
Result<std::string> normalize_web_target(const std::string& target) {
  std::string t = trim_white_space(target);
  if (t.empty() || (t.size() >= 3 && t.compare(t.size() - 3, 3, "://") == 0) || contains_white_space(t)) {
    return AppError::invalid("enter a web address, e.g. wikipedia.org");
  }
  // Script addresses run in the handler that opens them: never stored, whatever their form.
  if (is_script_address(t)) return AppError::invalid("'" + t + "' is not a web address");
  size_t sep = t.find("://");
  if (sep != std::string::npos && valid_scheme(std::string_view(t).substr(0, sep))) return t;
  auto normalized = normalize_url(t);
  if (!normalized) return AppError::invalid("'" + t + "' is not a web address");
  return *normalized;
}

std::string url_target_key(std::string_view target) {
  while (!target.empty() && target.back() == '/') target.remove_suffix(1);
  size_t sep = target.find("://");
  size_t from = sep == std::string_view::npos ? 0 : sep + 3;
  size_t cut = target.find_first_of("/?#", from);
  if (cut == std::string_view::npos) cut = target.size();
  return unicode_lower(target.substr(0, cut)) + std::string(target.substr(cut));
}

bool is_one_of(const std::string& s, std::initializer_list<const char*> options) {
  for (const char* o : options) {
    if (s == o) return true;
  }
  return false;
}

}  // namespace

std::string item_key(const std::string& kind, const std::optional<std::string>& app_path,
                     const std::optional<std::string>& target_kind, const std::optional<std::string>& target,
                     PathStyle style) {
  std::string key = kind;
  key += '|';
  if (app_path) key += path_key(*app_path, style);
  key += '|';
  if (target_kind) key += *target_kind;
  key += '|';
  if (target) {
    // Command text is compared exactly, since a change of case or slashes can change what a
    // command does.
    if (kind == "command") key += *target;
    else if (target_kind == "url") key += url_target_key(*target);
    else key += path_key(*target, style);
  }
  return key;
}

Result<std::string> normalize_target_path(const std::string& text, bool is_folder, PathStyle style) {
  std::string cleaned = trim_white_space(strip_quotes(trim_white_space(text)));
  if (!is_full_path(cleaned, style)) {
    return AppError::invalid("'" + cleaned + "' is not a full path (for example " +
                             std::string(example_full_path(style)) + ")");
  }
  if (!is_folder) return cleaned;
  std::string folder = cleaned;
  while (!folder.empty() && is_path_separator(folder.back(), style)) folder.pop_back();
  if (style == PathStyle::Windows && !folder.empty() && folder.back() == ':') folder.push_back('\\');
  if (style == PathStyle::Posix && folder.empty()) folder = "/";
  return folder;
}

Result<WorkspaceEntryInput> normalize_entry(const WorkspaceEntryInput& entry, PathStyle style) {
  WorkspaceEntryInput e;
  e.item_id = entry.item_id;
  e.kind = entry.kind;
  e.enabled = entry.enabled;
  e.app_path = clean_app_path(entry.app_path);
  e.target_kind = trimmed_or_none(entry.target_kind);
  e.target = trimmed_or_none(entry.target);
  e.label = trimmed_or_none(entry.label);

  if (e.kind != "open" && e.kind != "command") return AppError::invalid("item kind must be open or command");
  if (e.kind == "open") {
    // target and target_kind must come together or not at all; with neither, app_path alone is
    // enough.
    if (!e.app_path && !e.target) return AppError::invalid("choose an app, something to open, or both");
    if (!e.target_kind && e.target) return AppError::invalid("choose folder, file, or URL");
    if (e.target_kind && !e.target) return AppError::invalid("enter what to open");
    if (e.target_kind) {
      if (!is_one_of(*e.target_kind, {"folder", "file", "url"})) return AppError::invalid("choose folder, file, or URL");
      if (*e.target_kind == "url") {
        VK_ASSIGN(e.target, normalize_web_target(*e.target));
      } else {
        VK_ASSIGN(e.target, normalize_target_path(*e.target, *e.target_kind == "folder", style));
      }
    }
    return e;
  }
  if (!e.target) return AppError::invalid("a command item needs a command");
  if (e.app_path || e.target_kind) return AppError::invalid("a command item takes only a command");
  return e;
}

Item item_from_entry(const WorkspaceEntryInput& entry, int64_t now, const std::string& id, int64_t created_at,
                     PathStyle style) {
  Item i;
  i.id = id;
  i.kind = entry.kind;
  i.app_path = entry.app_path;
  i.target_kind = entry.target_kind;
  i.target = entry.target;
  i.label = entry.label;
  // The program's file name, C:\Tools\Code.exe giving Code.exe, is what the open-state checks
  // compare with window and process names. Without an app path match_app stays unset.
  if (entry.app_path) i.match_app = last_segment(*entry.app_path, style);
  i.created_at = created_at;
  i.updated_at = now;
  return i;
}

Status insert_item(Connection& conn, const Item& i) {
  VK_TRY(conn.execute(
      "INSERT INTO item (id, kind, app_path, target_kind, target, label, match_app,\n"
      "    created_at, updated_at)\n    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      {i.id, i.kind, i.app_path, i.target_kind, i.target, i.label, i.match_app, i.created_at, i.updated_at}));
  return {};
}

// created_at is not written, so an edit keeps the stored one. False means that no row has the id.
Result<bool> update_item(Connection& conn, const Item& i) {
  VK_ASSIGN(int64_t changed,
            conn.execute("UPDATE item SET kind = ?2, app_path = ?3, target_kind = ?4, target = ?5, label = ?6,\n"
                         "    match_app = ?7, updated_at = ?8\n    WHERE id = ?1",
                         {i.id, i.kind, i.app_path, i.target_kind, i.target, i.label, i.match_app, i.updated_at}));
  return changed > 0;
}

namespace {

// The first library item other than `except_id` that has the key.
Result<std::optional<std::string>> find_library_match(Connection& conn, const std::string& key,
                                                      const std::optional<std::string>& except_id, PathStyle style) {
  // The library is read afresh on each call, so the scan works on the state left by earlier
  // entries of the same save, at the price of one full read per lookup.
  VK_ASSIGN(auto library, library_items(conn));
  for (const auto& e : library) {
    const Item& i = e.item;
    if (except_id && i.id == *except_id) continue;
    if (item_key(i.kind, i.app_path, i.target_kind, i.target, style) == key) return std::optional<std::string>(i.id);
  }
  return std::optional<std::string>();
}

// The item the entry links: the one it names, one with the same identity, or a new one.
Result<std::string> resolve_entry_item(Connection& conn, const WorkspaceEntryInput& e, int64_t now, PathStyle style) {
  std::string key = item_key(e.kind, e.app_path, e.target_kind, e.target, style);
  if (!e.item_id) {
    VK_ASSIGN(auto match, find_library_match(conn, key, std::nullopt, style));
    // The match is linked as it stands: the entry's label is not written to it.
    if (match) return *match;
    Item fresh = item_from_entry(e, now, new_ulid(now), now, style);
    VK_TRY(insert_item(conn, fresh));
    return fresh.id;
  }
  VK_ASSIGN(auto stored, item_by_id(conn, *e.item_id));
  if (!stored) return AppError::not_found("item");
  // With the same identity, the label alone decides whether the row is written; if it is equal
  // too, the item and its updated_at stay untouched.
  if (item_key(stored->kind, stored->app_path, stored->target_kind, stored->target, style) == key) {
    if (stored->label != e.label) VK_TRY(update_item(conn, item_from_entry(e, now, stored->id, stored->created_at, style)));
    return stored->id;
  }
  // The edit gave the item a new identity. If another item already has it, that one is linked and
  // the stored item is left alone; otherwise the stored row is changed in place, which shows in
  // every workspace linking to it.
  VK_ASSIGN(auto other, find_library_match(conn, key, stored->id, style));
  if (other) return *other;
  VK_TRY(update_item(conn, item_from_entry(e, now, stored->id, stored->created_at, style)));
  return stored->id;
}

}  // namespace

Result<std::vector<WorkspaceItem>> save_workspace(Connection& conn, const Clock& clock, OwnerKind kind,
                                                  const std::string& owner_id,
                                                  const std::vector<WorkspaceEntryInput>& entries, PathStyle style) {
  // 1. The owner, before any entry: a missing owner wins over bad entries.
  if (kind == OwnerKind::Task) {
    VK_ASSIGN(auto task, get_task(conn, owner_id));
    if (!task) return AppError::not_found("task");
  } else {
    VK_ASSIGN(bool project, project_exists(conn, owner_id));
    if (!project) return AppError::not_found("project");
  }

  // 2. Every entry checked before anything is written.
  std::vector<WorkspaceEntryInput> normalized;
  normalized.reserve(entries.size());
  for (const auto& e : entries) {
    VK_ASSIGN(auto n, normalize_entry(e, style));
    normalized.push_back(std::move(n));
  }

  // 3. One transaction, every row stamped with the same instant.
  int64_t now = clock.now_ms();
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  // Read inside the transaction, so the links compared against and the writes that follow belong
  // to one unit.
  VK_ASSIGN(auto existing,
            kind == OwnerKind::Task ? task_item_rows(conn, owner_id) : project_item_rows(conn, owner_id));
  std::unordered_set<std::string> placed;
  std::unordered_set<std::string> kept;
  for (size_t p = 0; p < normalized.size(); ++p) {
    const auto& e = normalized[p];
    VK_ASSIGN(std::string item_id, resolve_entry_item(conn, e, now, style));
    // The test runs on resolved ids, so it also catches two entries without item_id that settle on
    // the same item, and it returns before the commit.
    if (!placed.insert(item_id).second) return AppError::invalid("the same item is in the workspace twice");
    double sort_order = static_cast<double>(p + 1) * 1024.0;
    const LinkRow* link = nullptr;
    // The first link wins if the owner has several to one item; the others never enter kept and
    // are deleted below.
    for (const auto& row : existing) {
      if (row.item.id == item_id) {
        link = &row;
        break;
      }
    }
    if (link) {
      VK_TRY(update_link(conn, kind, link->link_id, sort_order, e.enabled, now));
      kept.insert(link->link_id);
    } else {
      VK_TRY(insert_link(conn, kind, new_ulid(now), owner_id, item_id, sort_order, e.enabled, now));
    }
  }
  // existing holds links to valid items alone, so the loop below cannot reach links to items that
  // do not count; this statement clears those by owner.
  VK_TRY(delete_invalid_links(conn, kind, owner_id));
  for (const auto& row : existing) {
    if (!kept.count(row.link_id)) VK_TRY(delete_link(conn, kind, row.link_id));
  }
  // A task's own row is touched with the same instant as its links; a project has no such step
  // here.
  if (kind == OwnerKind::Task) VK_TRY(touch_task(conn, owner_id, now));
  VK_TRY(tx.commit());

  // 4. The fresh workspace, still under the caller's lock.
  return kind == OwnerKind::Task ? task_workspace(conn, owner_id) : project_workspace(conn, owner_id);
}

}  // namespace velkin
