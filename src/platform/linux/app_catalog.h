#pragma once

// Installed applications and their icons from the XDG desktop entries and icon
// themes; the same entries name the programs behind windows.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/desktop_entry.h"
#include "platform/platform.h"

namespace velkin::linux_platform {

// The shown desktop entries, read again when an applications folder changes (checked
// at most every few seconds); they name the programs they start.
class DesktopIndex final : public DesktopNames {
 public:
  struct App {
    DesktopApp app;
    std::string canonical;  // the program with its links resolved
  };

  // The entry that starts the program at the path: by the path, by the resolved path,
  // then (unless exact) by the file name.
  std::optional<App> find(const std::string& program_path, bool exact = false);

  std::optional<std::string> app_name(const std::string& program_path) override;
  // The Name of the default handler of folders (inode/directory).
  std::optional<std::string> folder_opener_name() override;

 private:
  std::shared_ptr<const std::vector<App>> current();

  std::mutex mutex_;
  std::shared_ptr<const std::vector<App>> apps_;
  std::vector<std::pair<std::string, std::chrono::nanoseconds>> stamps_;
  std::chrono::steady_clock::time_point checked_{};
  std::optional<std::string> folder_opener_;
  std::chrono::steady_clock::time_point opener_checked_{};
  bool opener_known_ = false;
};

// PNG or SVG, scaled to fit 32 by 32, as straight RGBA.
std::optional<IconImage> load_icon_file(const std::string& file, int size = 32);

// The icon theme the desktop asks for; empty when it cannot be told.
std::string desktop_icon_theme();

class LinuxAppCatalog final : public AppCatalog {
 public:
  explicit LinuxAppCatalog(std::shared_ptr<DesktopIndex> index);
  std::vector<AppEntry> app_entries() override;
  std::optional<IconImage> icon_image(const std::string& path) override;

 private:
  std::shared_ptr<DesktopIndex> index_;
};

}  // namespace velkin::linux_platform
