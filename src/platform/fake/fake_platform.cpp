/*
 * Stands in for the platform services with answers set beforehand and a record of what was asked.
 * Setters replace the scripted state, the service methods answer from it, and the remaining
 * methods hand out copies of the records. Each object guards its state with its own mutex, so a
 * test can script and inspect it while other threads use it.
 */
#include "platform/fake/fake_platform.h"

#include <stdexcept>

#include "items/workspace.h"

namespace velkin {

std::optional<ForegroundWindow> FakeForeground::foreground_window() {
  std::lock_guard lock(mutex_);
  // Counted even when no window is scripted.
  ++foreground_calls_;
  return window_;
}

// The flags are recorded first, then the hook runs, and only then is the answer read, so a set()
// made by the hook shows in this very answer.
std::optional<WindowInfo> FakeForeground::describe_foreground(const ForegroundWindow&, bool detect_folders,
                                                              bool detect_urls) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    descriptions_.push_back(Description{detect_folders, detect_urls});
    hook = hook_;
  }
  // Called on a copy with the mutex released: a hook that calls back into this object would
  // otherwise lock a non-recursive mutex twice.
  if (hook) hook();
  std::lock_guard lock(mutex_);
  return info_;
}

void FakeForeground::on_describe(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

int FakeForeground::foreground_calls() {
  std::lock_guard lock(mutex_);
  return foreground_calls_;
}

std::vector<FakeForeground::Description> FakeForeground::descriptions() {
  std::lock_guard lock(mutex_);
  return descriptions_;
}

// Both change under one lock, so no caller sees the new window while the old description is still
// in place.
void FakeForeground::set(std::optional<ForegroundWindow> w, std::optional<WindowInfo> info) {
  std::lock_guard lock(mutex_);
  window_ = std::move(w);
  info_ = std::move(info);
}

// Same order as describe_foreground: record, run the hook unlocked, then read the windows, so the
// hook can still change the list being returned.
std::vector<WindowInfo> FakeWindowLister::list_windows_with(bool detect_folders, bool detect_urls) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    listings_.push_back(Listing{detect_folders, detect_urls});
    hook = hook_;
  }
  if (hook) hook();
  std::lock_guard lock(mutex_);
  return windows_;
}

void FakeWindowLister::set(std::vector<WindowInfo> windows) {
  std::lock_guard lock(mutex_);
  windows_ = std::move(windows);
}

void FakeWindowLister::on_list(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<FakeWindowLister::Listing> FakeWindowLister::listings() {
  std::lock_guard lock(mutex_);
  return listings_;
}

std::optional<uint32_t> FakeIdle::idle_ms() {
  std::optional<uint32_t> ms;
  {
    std::lock_guard lock(mutex_);
    ++calls_;
    ms = ms_;
  }
  // Notified after the lock is released, so a woken waiter can take the mutex at once. The answer
  // was already copied and does not change with a later set().
  asked_.notify_all();
  return ms;
}

bool FakeIdle::wait_calls(int n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The count runs from construction, so with three calls made, waiting for two returns at once.
  // False means the timeout passed with too few calls.
  return asked_.wait_for(lock, timeout, [&] { return calls_ >= n; });
}

int FakeIdle::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeIdle::set(std::optional<uint32_t> ms) {
  std::lock_guard lock(mutex_);
  ms_ = ms;
}

std::variant<LaunchEffect, std::string> FakeLauncher::launch_item(const WorkspaceItem& item) {
  std::lock_guard lock(mutex_);
  // Thrown before the id is recorded, so a launch that throws appears neither in launched() nor in
  // launch_count().
  if (throw_) throw std::runtime_error(*throw_);
  launched_.push_back(item.id);
  // The id is already recorded here, so a launch scripted to answer an error text still counts. An
  // item without a target, or with an unscripted one, answers Started.
  if (item.target) {
    if (auto it = by_target_.find(*item.target); it != by_target_.end()) return it->second;
  }
  return LaunchEffect::Started;
}

std::set<std::string> FakeLauncher::running_process_names() {
  std::lock_guard lock(mutex_);
  return process_names_;
}

std::set<std::string> FakeLauncher::running_items() {
  std::lock_guard lock(mutex_);
  return running_items_;
}

std::set<std::string> FakeLauncher::items_for_console(uint32_t pid) {
  std::lock_guard lock(mutex_);
  // Recorded before the search, so queries for unscripted process ids are listed too; those answer
  // an empty set.
  console_queries_.push_back(pid);
  auto it = console_items_.find(pid);
  return it == console_items_.end() ? std::set<std::string>() : it->second;
}

int FakeLauncher::launch_count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(launched_.size());
}

std::vector<std::string> FakeLauncher::launched() {
  std::lock_guard lock(mutex_);
  return launched_;
}

void FakeLauncher::set_effect_for_target(const std::string& target, Effect effect) {
  std::lock_guard lock(mutex_);
  // A later effect for the same target replaces the earlier one.
  by_target_[target] = std::move(effect);
}

void FakeLauncher::set_process_names(std::set<std::string> names) {
  std::lock_guard lock(mutex_);
  process_names_ = std::move(names);
}

void FakeLauncher::set_running_items(std::set<std::string> ids) {
  std::lock_guard lock(mutex_);
  running_items_ = std::move(ids);
}

void FakeLauncher::set_console_items(uint32_t pid, std::set<std::string> ids) {
  std::lock_guard lock(mutex_);
  console_items_[pid] = std::move(ids);
}

std::vector<uint32_t> FakeLauncher::console_queries() {
  std::lock_guard lock(mutex_);
  return console_queries_;
}

void FakeLauncher::throw_on_launch(std::optional<std::string> what) {
  std::lock_guard lock(mutex_);
  // An empty optional ends the throwing.
  throw_ = std::move(what);
}

std::vector<AppEntry> FakeAppCatalog::app_entries() {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::optional<IconImage> FakeAppCatalog::icon_image(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Counted before the throw and the search, so failed and iconless extractions count as well. A
  // test can thus tell a cached answer from a repeated extraction.
  ++icon_requests_;
  if (throw_) throw std::runtime_error(*throw_);
  auto it = icons_.find(path);
  if (it == icons_.end()) return std::nullopt;
  return it->second;
}

void FakeAppCatalog::set_entries(std::vector<AppEntry> entries) {
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
}

void FakeAppCatalog::set_icon(const std::string& path, IconImage image) {
  std::lock_guard lock(mutex_);
  icons_[path] = std::move(image);
}

void FakeAppCatalog::throw_on_icon(std::optional<std::string> what) {
  std::lock_guard lock(mutex_);
  throw_ = std::move(what);
}

int FakeAppCatalog::icon_requests() {
  std::lock_guard lock(mutex_);
  return icon_requests_;
}

PlatformServices make_fake_platform() {
  // Each call builds fresh objects that share no state with those of an earlier call.
  return PlatformServices{std::make_shared<FakeForeground>(), std::make_shared<FakeIdle>(),
                          std::make_shared<FakeLauncher>(), std::make_shared<FakeWindowLister>(),
                          std::make_shared<FakeAppCatalog>()};
}

}  // namespace velkin
