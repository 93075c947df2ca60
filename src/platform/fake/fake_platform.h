#pragma once

// Scripted platform services for tests and the headless harness.

#include <mutex>

#include "platform/platform.h"

namespace velkin {

class FakeForeground final : public Foreground {
 public:
  std::optional<ForegroundWindow> foreground_window() override;
  std::optional<WindowInfo> describe_foreground(const ForegroundWindow& w, bool detect_folders, bool detect_urls) override;
  void set(std::optional<ForegroundWindow> w, std::optional<WindowInfo> info);

 private:
  std::mutex mutex_;
  std::optional<ForegroundWindow> window_;
  std::optional<WindowInfo> info_;
};

class FakeWindowLister final : public WindowLister {
 public:
  std::vector<WindowInfo> list_windows_with(bool detect_folders, bool detect_urls) override;
  void set(std::vector<WindowInfo> windows);

 private:
  std::mutex mutex_;
  std::vector<WindowInfo> windows_;
};

class FakeIdle final : public Idle {
 public:
  std::optional<uint32_t> idle_ms() override;
  void set(std::optional<uint32_t> ms);

 private:
  std::mutex mutex_;
  std::optional<uint32_t> ms_ = 0;
};

class FakeLauncher final : public Launcher {
 public:
  std::variant<LaunchEffect, std::string> launch_item(const WorkspaceItem& item) override;
  std::set<std::string> running_process_names() override;
  std::set<std::string> running_items() override;
  std::set<std::string> items_for_console(uint32_t pid) override;
  int launch_count();

 private:
  std::mutex mutex_;
  int launches_ = 0;
};

PlatformServices make_fake_platform();

}  // namespace velkin
