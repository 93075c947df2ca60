#pragma once

// Turns the raw windows of an enumeration into the sorted WindowInfo list the
// Foreground and WindowLister services answer: ties each window to its program,
// leaves out what the system does not show as an application window, runs the
// folder and address readers on threads of their own, and details every window.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "window_detect/path_rules.h"
#include "window_detect/vscode_folders.h"
#include "window_detect/window_details.h"

namespace velkin {

// What resolution asks of the system about processes.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual uint32_t own_pid() = 0;
  // The full path of the process's executable; none when it cannot be read.
  virtual std::optional<std::string> process_image(uint32_t pid) = 0;
  // The program's own description of its name; none (or blank) for the file name.
  virtual std::optional<std::string> described_name(const std::string& image_path, const std::string& file_name) = 0;
};

// Reads which folders the file manager's windows show; one call per listing, on a
// thread of its own. None: the system could not be asked.
class FolderWindowReader {
 public:
  virtual ~FolderWindowReader() = default;
  virtual std::optional<FileManagerFolders> read(std::optional<uint64_t> only_window) = 0;
};

// A browser window's address bar, set up once and then read until it shows text.
class AddressBarProbe {
 public:
  virtual ~AddressBarProbe() = default;
  virtual std::optional<std::string> attempt() = 0;
};

class AddressBarReader {
 public:
  virtual ~AddressBarReader() = default;
  // None when the window's address bar cannot be reached at all.
  virtual std::unique_ptr<AddressBarProbe> open(uint64_t window, bool firefox) = 0;
};

// One shell window (a file-manager tab) as the system enumerates them.
struct ShellWindowEntry {
  uint64_t window = 0;   // its top-level window
  std::string location;  // its location as a URI
  bool visible = false;  // the tab on show
};

// The folder map of the file-manager reader: file locations only, grouped by
// top-level window, the visible tabs first, otherwise in enumeration order.
FileManagerFolders group_folder_windows(const std::vector<ShellWindowEntry>& windows,
                                        std::optional<uint64_t> only_window, PathStyle style = native_path_style());

// The name of a program that describes none: the file name without ".exe"/".EXE".
std::string fallback_app_name(std::string_view file_name);

// Stable order by application name, then title, both lowered (full Unicode).
void sort_windows(std::vector<WindowInfo>& windows);

// The last part of an image path (empty when it has none).
std::string image_file_name(std::string_view image_path, PathStyle style = native_path_style());

class WindowResolver {
 public:
  struct Options {
    std::shared_ptr<WindowSystem> system;
    std::shared_ptr<FolderWindowReader> folders;     // none: folders are never read
    // What the reader answers is the file manager's word, not the system's: every
    // folder it finds is only a guess.
    bool folders_guessed = false;
    std::shared_ptr<AddressBarReader> addresses;     // none: addresses are never read
    std::shared_ptr<VscodeFolderSource> editors;     // none: editor folders are never read
    PathStyle style = native_path_style();
    std::chrono::milliseconds poll_interval{80};
  };

  explicit WindowResolver(Options options);

  std::vector<WindowInfo> resolve_windows(std::vector<RawWindow> windows, bool detect_folders, bool detect_urls,
                                          bool include_own);
  // Whether a browser window's reader from some listing still runs.
  bool reader_in_flight(uint64_t window) const;

  struct InFlight {
    std::mutex mutex;
    std::vector<uint64_t> windows;
  };

 private:
  Options options_;
  std::shared_ptr<InFlight> in_flight_ = std::make_shared<InFlight>();
};

inline constexpr auto kFolderDeadline = std::chrono::milliseconds(1000);

}  // namespace velkin
