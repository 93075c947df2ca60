#pragma once

// What Explorer windows and browser windows show: the folders of the Shell's windows
// (COM, single-threaded apartment) and a browser's address bar (UI Automation,
// multithreaded apartment). Each runs on a reader thread of its own.

#include <memory>
#include <optional>
#include <vector>

#include "window_detect/window_resolve.h"

namespace velkin::win32 {

// Every shell window (Explorer tab) with its top-level window, its location and
// whether its tab is on show; none when the Shell's window list cannot be had.
std::optional<std::vector<ShellWindowEntry>> shell_window_entries(std::optional<uint64_t> only_window);

class WinFolderWindowReader final : public FolderWindowReader {
 public:
  std::optional<FileManagerFolders> read(std::optional<uint64_t> only_window) override;
};

class WinAddressBarReader final : public AddressBarReader {
 public:
  std::unique_ptr<AddressBarProbe> open(uint64_t window, bool firefox) override;
};

}  // namespace velkin::win32
