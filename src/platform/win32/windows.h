#pragma once

// Win32 windows, input and process images: the raw windows of an enumeration, the
// foreground window, the time since the last input, and what a process's executable
// says about itself.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "window_detect/window_resolve.h"

namespace velkin::win32 {

inline uint64_t handle_value(HWND hwnd) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hwnd)); }
inline HWND window_of(uint64_t handle) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)); }

// The window's class name (at most 255 units); empty when it cannot be read.
std::string window_class(HWND hwnd);

// The foreground window, its title cut to 4,095 units; none without a window or
// process id.
std::optional<ForegroundWindow> foreground_window();

// Every visible, unowned, uncloaked top-level application window with a title, in
// the system's top-to-bottom order.
std::vector<RawWindow> enumerate_windows();

// Milliseconds between two tick counts, across the 49.7-day wrap.
inline uint32_t ticks_between(uint32_t earlier, uint32_t later) { return later - earlier; }
// Since the last keyboard or mouse input; none when the system cannot tell.
std::optional<uint32_t> idle_milliseconds();

// The full Win32 path of the process's executable (at most 1,023 units); none when the
// process cannot be opened or asked.
std::optional<std::string> process_image_path(uint32_t pid);

// The FileDescription of the file's version resource, for its first translation only;
// none when there is no such text.
std::optional<std::string> file_description(const std::string& path);

// The process facts window resolution asks for.
class WinWindowSystem final : public WindowSystem {
 public:
  uint32_t own_pid() override;
  std::optional<std::string> process_image(uint32_t pid) override;
  std::optional<std::string> described_name(const std::string& image_path, const std::string& file_name) override;
};

}  // namespace velkin::win32
