#pragma once

// The folder an editor window (Visual Studio Code and its kin) works on: its title
// names the folder, and the editor's own state files list the folders it has open or
// opened recently. The files are only read; the database is opened read-only.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "window_detect/path_rules.h"

namespace velkin {

// Folder lists already fetched during one listing, by lower-case executable name.
using ListingFolders = std::map<std::string, std::vector<std::string>>;

// The names a title offers for the folder, longest first; none when the title does not
// end with an editor's suffix.
std::optional<std::vector<std::string>> vscode_title_candidates(std::string_view title,
                                                                PathStyle style = native_path_style());

// Where the editions keep their folders: %APPDATA% on Windows, the XDG configuration
// folder elsewhere; none when it is not set.
std::optional<std::filesystem::path> vscode_config_base(PathStyle style = native_path_style());

// The three state sources merged: the window state, the recently opened list, then the
// newest 400 workspace records. Unreadable sources add nothing.
std::vector<std::string> load_vscode_folders(const std::optional<std::filesystem::path>& user_dir,
                                             PathStyle style = native_path_style());

// The editors' folder lists with a process-wide cache: an entry is reused while it is
// under 60 seconds old and the window-state file's modification time is unchanged.
class VscodeFolderSource {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  using Base = std::function<std::optional<std::filesystem::path>()>;

  explicit VscodeFolderSource(PathStyle style = native_path_style(), Base base = {}, Now now = {});

  std::optional<std::filesystem::path> user_dir(std::string_view name) const;
  // The edition's folders, fetched at most once per listing.
  std::vector<std::string> folder_list(ListingFolders& listing, const std::string& name);
  // The editor rule: the listed folder whose last segment a title candidate names.
  std::optional<DetectedTarget> detect(ListingFolders& listing, const std::string& name, std::string_view title);

 private:
  struct Entry {
    std::chrono::steady_clock::time_point loaded_at;
    std::optional<std::filesystem::file_time_type> storage_modified;
    std::vector<std::string> folders;
  };

  PathStyle style_;
  Base base_;
  Now now_;
  std::mutex mutex_;
  std::map<std::string, Entry> cache_;
};

}  // namespace velkin
