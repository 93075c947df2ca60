#include "window_detect/vscode_folders.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

#include "lib/case_map.h"
#include "lib/foreign_file.h"
#include "lib/json.h"
#include "lib/own_environment.h"
#include "lib/utf8_path.h"
#include "lib/white_space.h"
#include "platform/program_names.h"
#include "window_detect/file_uri.h"

namespace fs = std::filesystem;

namespace velkin {

namespace {

constexpr size_t kWorkspaceEntries = 400;
constexpr auto kFresh = std::chrono::seconds(60);
// The editor's window state holds a few hundred kB even with many windows and backups;
// a workspace's file names one folder.
constexpr size_t kStorageLimit = 16u << 20;
constexpr size_t kWorkspaceFileLimit = 1u << 20;

std::optional<Json> read_json_file(const fs::path& file, size_t limit) {
  auto text = read_foreign_file(file, limit);
  if (!text) return std::nullopt;
  return parse_json(*text, nullptr);
}

std::optional<std::string> string_at(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Each element's `key` of the array at object[array_key].
void add_each(std::vector<std::string>& list, const Json* object, const char* array_key, const char* key,
              PathStyle style) {
  if (!object) return;
  const Json* array = member(*object, array_key);
  if (!array || !array->is_array()) return;
  for (const auto& e : *array) add_folder_uri(list, string_at(e, key), style);
}

std::vector<std::string> read_window_state(const fs::path& user_dir, PathStyle style) {
  std::vector<std::string> list;
  auto doc = read_json_file(user_dir / "globalStorage" / "storage.json", kStorageLimit);
  if (!doc) return list;
  const Json* state = member(*doc, "windowsState");
  if (state) {
    if (const Json* last = member(*state, "lastActiveWindow")) add_folder_uri(list, string_at(*last, "folder"), style);
  }
  add_each(list, state, "openedWindows", "folder", style);
  add_each(list, member(*doc, "backupWorkspaces"), "folders", "folderUri", style);
  return list;
}

// The recently opened list's JSON text, read with the database closed again before it
// is parsed. The editor may hold the file locked; the wait is bounded.
std::optional<std::string> read_recent_text(const fs::path& db_file) {
  sqlite3* db = nullptr;
  std::optional<std::string> text;
  // SQLite opens the file by its name, and would wait on a FIFO there.
  if (!is_regular_foreign_file(db_file)) return text;
  if (sqlite3_open_v2(path_to_utf8(db_file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    (void)sqlite3_busy_timeout(db, 200);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, "history.recentlyOpenedPathsList", -1, SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        text = std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return text;
}

std::vector<std::string> read_recent(const fs::path& user_dir, PathStyle style) {
  std::vector<std::string> list;
  auto text = read_recent_text(user_dir / "globalStorage" / "state.vscdb");
  if (!text) return list;
  auto doc = parse_json(*text, nullptr);
  if (!doc) return list;
  add_each(list, &*doc, "entries", "folderUri", style);
  return list;
}

std::vector<std::string> read_workspaces(const fs::path& user_dir, PathStyle style) {
  struct Found {
    fs::file_time_type written;
    fs::path path;
  };
  std::vector<Found> found;
  std::error_code ec;
  fs::directory_iterator it(user_dir / "workspaceStorage", ec);
  if (ec) return {};
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code time_ec;
    auto written = it->last_write_time(time_ec);
    if (time_ec) continue;
    found.push_back(Found{written, it->path()});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.written > b.written; });
  if (found.size() > kWorkspaceEntries) found.resize(kWorkspaceEntries);
  std::vector<std::string> list;
  for (const auto& f : found) {
    auto doc = read_json_file(f.path / "workspace.json", kWorkspaceFileLimit);
    if (!doc) continue;
    auto uri = string_at(*doc, "folder");
    if (!uri) continue;
    if (auto path = file_uri_to_path(*uri, style)) list.push_back(std::move(*path));
  }
  return list;
}

std::optional<fs::file_time_type> modified(const std::optional<fs::path>& file) {
  if (!file) return std::nullopt;
  std::error_code ec;
  auto t = fs::last_write_time(*file, ec);
  if (ec) return std::nullopt;
  return t;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::vector<std::string>> vscode_title_candidates(std::string_view title, PathStyle style) {
  std::optional<std::string_view> rest;
  for (const auto& e : program_names(style).editors) {
    if (ends_with(title, e.title_suffix)) {
      rest = title.substr(0, title.size() - e.title_suffix.size());
      break;
    }
  }
  if (!rest) return std::nullopt;
  std::string trimmed = trim_white_space(*rest);

  constexpr std::string_view kSep = " - ";
  std::vector<std::string_view> segments;
  std::string_view r(trimmed);
  for (;;) {
    size_t at = r.find(kSep);
    if (at == std::string_view::npos) {
      segments.push_back(r);
      break;
    }
    segments.push_back(r.substr(0, at));
    r.remove_prefix(at + kSep.size());
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < segments.size(); ++i) {
    std::string c;
    for (size_t j = i; j < segments.size(); ++j) {
      if (j > i) c += kSep;
      c += segments[j];
    }
    constexpr std::string_view kWorkspace = " (Workspace)";
    if (ends_with(c, kWorkspace)) c.resize(c.size() - kWorkspace.size());
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<fs::path> vscode_config_base(PathStyle style) {
  auto env = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  if (style == PathStyle::Windows) return environment_path("APPDATA");
  auto config = env("XDG_CONFIG_HOME");
  if (config && !config->empty() && (*config)[0] == '/') return fs::path(*config);
  auto home = env("HOME");
  if (!home || home->empty()) return std::nullopt;
  return fs::path(*home) / ".config";
}

std::vector<std::string> load_vscode_folders(const std::optional<fs::path>& user_dir, PathStyle style) {
  if (!user_dir) return {};
  std::vector<std::string> merged;
  std::vector<std::string> keys;
  auto take = [&](std::vector<std::string> list) {
    for (auto& p : list) {
      std::string key = style == PathStyle::Windows ? unicode_lower(p) : p;
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      keys.push_back(std::move(key));
      merged.push_back(std::move(p));
    }
  };
  take(read_window_state(*user_dir, style));
  take(read_recent(*user_dir, style));
  take(read_workspaces(*user_dir, style));
  return merged;
}

VscodeFolderSource::VscodeFolderSource(PathStyle style, Base base, Now now)
    : style_(style), base_(std::move(base)), now_(std::move(now)) {
  if (!base_) base_ = [style] { return vscode_config_base(style); };
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
}

std::optional<fs::path> VscodeFolderSource::user_dir(std::string_view name) const {
  auto base = base_();
  if (!base) return std::nullopt;
  std::string_view folder;
  if (const auto* e = editor_edition(name, style_)) {
    folder = e->state_folder;
  } else {
    folder = ascii_lower(name).find("insiders") != std::string::npos ? "Code - Insiders" : "Code";
  }
  return *base / std::string(folder) / "User";
}

std::vector<std::string> VscodeFolderSource::folder_list(ListingFolders& listing, const std::string& name) {
  if (auto it = listing.find(name); it != listing.end()) return it->second;

  auto dir = user_dir(name);
  auto storage_modified =
      modified(dir ? std::optional<fs::path>(*dir / "globalStorage" / "storage.json") : std::nullopt);
  std::optional<std::vector<std::string>> folders;
  {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(name);
    if (it != cache_.end() && it->second.storage_modified == storage_modified &&
        now_() - it->second.loaded_at < kFresh) {
      folders = it->second.folders;
    }
  }
  if (!folders) {
    // Files are read without the lock; two listings may load at once, the later wins.
    folders = load_vscode_folders(dir, style_);
    std::lock_guard lock(mutex_);
    cache_[name] = Entry{now_(), storage_modified, *folders};
  }
  listing[name] = *folders;
  return std::move(*folders);
}

std::optional<DetectedTarget> VscodeFolderSource::detect(ListingFolders& listing, const std::string& name,
                                                          std::string_view title) {
  std::vector<std::string> folders = folder_list(listing, name);
  auto candidates = vscode_title_candidates(title, style_);
  if (!candidates || folders.empty()) return std::nullopt;
  for (const auto& c : *candidates) {
    std::vector<std::string> matches;
    for (const auto& f : folders) {
      if (ascii_iequals(last_segment(f, style_), c)) matches.push_back(f);
    }
    if (matches.empty()) continue;
    DetectedTarget d;
    d.value = matches.front();
    d.alternatives.assign(matches.begin() + 1, matches.end());
    d.confidence = matches.size() == 1 ? DetectedTarget::Confidence::Exact : DetectedTarget::Confidence::Guess;
    d.kind = DetectedTarget::Kind::Folder;
    return d;
  }
  return std::nullopt;
}

}  // namespace velkin
