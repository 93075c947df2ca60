#pragma once

// The four platform interfaces the core reaches the desktop through.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace velkin {

struct DetectedTarget {
  enum class Confidence : uint8_t { Exact = 0, Guess = 1 };
  enum class Kind : uint8_t { Folder = 0, File = 1, Url = 2 };
  std::string value;
  std::vector<std::string> alternatives;
  Confidence confidence = Confidence::Guess;
  Kind kind = Kind::Folder;
};

// One visible top-level window as the enumeration found it, before it is tied to its program.
struct RawWindow {
  std::string title;
  std::string class_name;  // empty when it cannot be read
  uint64_t handle = 0;
  uint32_t pid = 0;  // 0 when it cannot be read
};

// One window tied to its program, with what was detected in it.
struct WindowInfo {
  std::string app_id;
  std::string app_path;
  std::string app_name;
  std::string title;
  std::vector<std::string> folders;
  std::optional<DetectedTarget> detected;
};

struct ForegroundWindow {
  std::string title;
  uint64_t handle = 0;
  uint32_t pid = 0;
};

class Foreground {
 public:
  virtual ~Foreground() = default;
  virtual std::optional<ForegroundWindow> foreground_window() = 0;
  virtual std::optional<WindowInfo> describe_foreground(const ForegroundWindow& w, bool detect_folders,
                                                        bool detect_urls) = 0;
};

class WindowLister {
 public:
  virtual ~WindowLister() = default;
  virtual std::vector<WindowInfo> list_windows() { return list_windows_with(true, true); }
  virtual std::vector<WindowInfo> list_windows_with(bool detect_folders, bool detect_urls) = 0;
};

class Idle {
 public:
  virtual ~Idle() = default;
  // Milliseconds since the last keyboard or mouse input; none when the system cannot tell.
  virtual std::optional<uint32_t> idle_ms() = 0;
};

// An entry of a task's or project's workspace (items/workspace.h).
struct WorkspaceItem;

enum class LaunchEffect { Started, AlreadyRunning };

class Launcher {
 public:
  virtual ~Launcher() = default;
  // An effect, or the error text.
  virtual std::variant<LaunchEffect, std::string> launch_item(const WorkspaceItem& item) = 0;
  virtual std::set<std::string> running_process_names() = 0;
  virtual std::set<std::string> running_items() = 0;
  virtual std::set<std::string> items_for_console(uint32_t pid) = 0;
};

// One entry of the system's list of applications, as enumerated.
struct AppEntry {
  std::optional<std::string> name;  // none when it has no readable name
  std::string path;                 // the program it starts
};

// An icon's pixels: 8-bit red, green, blue and alpha (not premultiplied), rows top-down.
struct IconImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// The system's installed applications and their icons.
class AppCatalog {
 public:
  virtual ~AppCatalog() = default;
  // Every application entry in the system's order, unfiltered.
  virtual std::vector<AppEntry> app_entries() = 0;
  // The icon of the file at the path, about 32 by 32; none when the system has none.
  virtual std::optional<IconImage> icon_image(const std::string& path) = 0;
};

// The names the desktop itself gives programs, where it has names of its own (the
// desktop entries of free desktops).
class DesktopNames {
 public:
  virtual ~DesktopNames() = default;
  // The name the desktop shows for the program at the path; none when it has none.
  virtual std::optional<std::string> app_name(const std::string& program_path) = 0;
  // The name of the program that opens folders by default; none when none is set.
  virtual std::optional<std::string> folder_opener_name() = 0;
};

struct PlatformServices {
  std::shared_ptr<Foreground> foreground;
  std::shared_ptr<Idle> idle;
  std::shared_ptr<Launcher> launcher;
  std::shared_ptr<WindowLister> lister;
  std::shared_ptr<AppCatalog> apps;
  std::shared_ptr<DesktopNames> names;  // none: the built-in naming rules
};

}  // namespace velkin
