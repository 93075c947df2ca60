#include "platform/fake/fake_platform.h"

namespace velkin {

std::optional<ForegroundWindow> FakeForeground::foreground_window() {
  std::lock_guard lock(mutex_);
  return window_;
}

std::optional<WindowInfo> FakeForeground::describe_foreground(const ForegroundWindow&, bool, bool) {
  std::lock_guard lock(mutex_);
  return info_;
}

void FakeForeground::set(std::optional<ForegroundWindow> w, std::optional<WindowInfo> info) {
  std::lock_guard lock(mutex_);
  window_ = std::move(w);
  info_ = std::move(info);
}

std::vector<WindowInfo> FakeWindowLister::list_windows_with(bool, bool) {
  std::lock_guard lock(mutex_);
  return windows_;
}

void FakeWindowLister::set(std::vector<WindowInfo> windows) {
  std::lock_guard lock(mutex_);
  windows_ = std::move(windows);
}

std::optional<uint32_t> FakeIdle::idle_ms() {
  std::lock_guard lock(mutex_);
  return ms_;
}

void FakeIdle::set(std::optional<uint32_t> ms) {
  std::lock_guard lock(mutex_);
  ms_ = ms;
}

std::variant<LaunchEffect, std::string> FakeLauncher::launch_item(const WorkspaceItem&) {
  std::lock_guard lock(mutex_);
  ++launches_;
  return LaunchEffect::Started;
}

std::set<std::string> FakeLauncher::running_process_names() { return {}; }
std::set<std::string> FakeLauncher::running_items() { return {}; }
std::set<std::string> FakeLauncher::items_for_console(uint32_t) { return {}; }

int FakeLauncher::launch_count() {
  std::lock_guard lock(mutex_);
  return launches_;
}

PlatformServices make_fake_platform() {
  return PlatformServices{std::make_shared<FakeForeground>(), std::make_shared<FakeIdle>(),
                          std::make_shared<FakeLauncher>(), std::make_shared<FakeWindowLister>()};
}

}  // namespace velkin
