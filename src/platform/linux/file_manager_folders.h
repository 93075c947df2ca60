#pragma once

// Which folders a file manager's windows show, where the file manager tells: one that
// publishes OpenWindowsWithLocations on its org.freedesktop.FileManager1 object (the
// GNOME file manager does) maps the bus paths of its windows to their locations, and
// GTK puts each window's bus path on the X window. No file manager says which tab is
// on show, and the answer is the file manager's word, so the resolver takes every
// folder as a guess.

#include <memory>

#include "platform/linux/x11_desktop.h"
#include "window_detect/window_resolve.h"

namespace velkin::linux_platform {

class FileManagerBusReader final : public FolderWindowReader {
 public:
  explicit FileManagerBusReader(std::shared_ptr<X11Desktop> x11) : x11_(std::move(x11)) {}
  std::optional<FileManagerFolders> read(std::optional<uint64_t> only_window) override;

 private:
  std::shared_ptr<X11Desktop> x11_;
};

}  // namespace velkin::linux_platform
