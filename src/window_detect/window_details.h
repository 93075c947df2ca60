#pragma once

// What one window shows: the folders of a file-manager window, the folder of an
// editor window, the address of a browser window. Reads only what the listing has
// gathered; never fails.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/channel.h"
#include "platform/platform.h"
#include "window_detect/path_rules.h"
#include "window_detect/vscode_folders.h"

namespace velkin {

struct FolderEntry {
  std::string path;
  bool visible = false;  // the tab on show
  bool operator==(const FolderEntry&) const = default;
};

// What the file-manager folder reader found: top-level window → its folders, the
// visible tab first.
using FileManagerFolders = std::map<uint64_t, std::vector<FolderEntry>>;

// One answer of a browser address reader: the address bar's text, or none.
using AddressChannel = Channel<std::optional<std::string>>;

// A window tied to its executable.
struct ResolvedWindow {
  std::string app_id;
  std::string app_path;
  std::string app_name;
  uint64_t window = 0;
  std::string title;
};

// The inputs of detection for one listing.
struct DetectionContext {
  bool include_own = false;
  bool detect_folders = false;
  bool detect_urls = false;
  bool folders_guessed = false;  // explorer_folders are guesses, never listed as the window's folders
  FileManagerFolders explorer_folders;
  std::map<uint64_t, AddressChannel::Receiver> browser_urls;
  ListingFolders vscode_folders;
  std::chrono::steady_clock::time_point started;
  PathStyle style = native_path_style();
  VscodeFolderSource* editors = nullptr;  // none: no editor folders
};

// Whether the executable is one of the browsers this system knows.
bool is_browser_exe(std::string_view file_name, PathStyle style = native_path_style());

inline constexpr auto kBrowserDeadline = std::chrono::milliseconds(600);

WindowInfo window_details(DetectionContext& context, ResolvedWindow window);

}  // namespace velkin
