#include "platform/linux/linux_platform.h"

namespace velkin {

namespace {

class LinuxForeground final : public Foreground {
 public:
  std::optional<ForegroundWindow> foreground_window() override { return std::nullopt; }
  std::optional<WindowInfo> describe_foreground(const ForegroundWindow&, bool, bool) override { return std::nullopt; }
};

class LinuxWindowLister final : public WindowLister {
 public:
  std::vector<WindowInfo> list_windows_with(bool, bool) override { return {}; }
};

class LinuxIdle final : public Idle {
 public:
  std::optional<uint32_t> idle_ms() override { return std::nullopt; }
};

class LinuxLauncher final : public Launcher {
 public:
  std::variant<LaunchEffect, std::string> launch_item(const WorkspaceItem&) override {
    return std::string("launching is not available on this desktop yet");
  }
  std::set<std::string> running_process_names() override { return {}; }
  std::set<std::string> running_items() override { return {}; }
  std::set<std::string> items_for_console(uint32_t) override { return {}; }
};

}  // namespace

PlatformServices make_linux_platform() {
  PlatformServices p;
  p.foreground = std::make_shared<LinuxForeground>();
  p.idle = std::make_shared<LinuxIdle>();
  p.launcher = std::make_shared<LinuxLauncher>();
  p.lister = std::make_shared<LinuxWindowLister>();
  return p;
}

}  // namespace velkin
