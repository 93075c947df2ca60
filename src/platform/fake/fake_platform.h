#pragma once

// Scripted platform services for tests and the headless harness.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "platform/platform.h"

namespace velkin {

class FakeForeground final : public Foreground {
 public:
  std::optional<ForegroundWindow> foreground_window() override;
  std::optional<WindowInfo> describe_foreground(const ForegroundWindow& w, bool detect_folders, bool detect_urls) override;
  void set(std::optional<ForegroundWindow> w, std::optional<WindowInfo> info);
  // Runs inside every description, before it answers (a test's chance to act mid-observation).
  void on_describe(std::function<void()> hook);

  struct Description {
    bool detect_folders = false;
    bool detect_urls = false;
    bool operator==(const Description&) const = default;
  };
  int foreground_calls();
  // The detection flags of every description, in order.
  std::vector<Description> descriptions();

 private:
  std::mutex mutex_;
  std::optional<ForegroundWindow> window_;
  std::optional<WindowInfo> info_;
  std::function<void()> hook_;
  int foreground_calls_ = 0;
  std::vector<Description> descriptions_;
};

// Answers the scripted windows and records the detection flags of every listing.
class FakeWindowLister final : public WindowLister {
 public:
  struct Listing {
    bool detect_folders = false;
    bool detect_urls = false;
    bool operator==(const Listing&) const = default;
  };

  std::vector<WindowInfo> list_windows_with(bool detect_folders, bool detect_urls) override;
  void set(std::vector<WindowInfo> windows);
  // Runs inside every listing, before it answers (a test's chance to act mid-launch).
  void on_list(std::function<void()> hook);
  std::vector<Listing> listings();

 private:
  std::mutex mutex_;
  std::vector<WindowInfo> windows_;
  std::function<void()> hook_;
  std::vector<Listing> listings_;
};

class FakeIdle final : public Idle {
 public:
  std::optional<uint32_t> idle_ms() override;
  void set(std::optional<uint32_t> ms);
  int calls();
  // Waits until the idle time was asked for at least `n` times in all, or the time is up.
  bool wait_calls(int n, std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable asked_;
  std::optional<uint32_t> ms_ = 0;
  int calls_ = 0;
};

// Starts everything unless told otherwise; remembers what it was asked to launch.
class FakeLauncher final : public Launcher {
 public:
  using Effect = std::variant<LaunchEffect, std::string>;

  std::variant<LaunchEffect, std::string> launch_item(const WorkspaceItem& item) override;
  std::set<std::string> running_process_names() override;
  std::set<std::string> running_items() override;
  std::set<std::string> items_for_console(uint32_t pid) override;

  int launch_count();
  // Ids of the launched items, in order.
  std::vector<std::string> launched();
  // What launching an item with that target text answers.
  void set_effect_for_target(const std::string& target, Effect effect);
  void set_process_names(std::set<std::string> names);
  void set_running_items(std::set<std::string> ids);
  void set_console_items(uint32_t pid, std::set<std::string> ids);
  // The process ids items_for_console was asked about, in order.
  std::vector<uint32_t> console_queries();
  // Every launch throws this text until cleared (a crashed blocking task).
  void throw_on_launch(std::optional<std::string> what);

 private:
  std::mutex mutex_;
  std::vector<std::string> launched_;
  std::map<std::string, Effect> by_target_;
  std::set<std::string> process_names_;
  std::set<std::string> running_items_;
  std::map<uint32_t, std::set<std::string>> console_items_;
  std::vector<uint32_t> console_queries_;
  std::optional<std::string> throw_;
};

// Scripted application entries and icons; counts the icon extractions.
class FakeAppCatalog final : public AppCatalog {
 public:
  std::vector<AppEntry> app_entries() override;
  std::optional<IconImage> icon_image(const std::string& path) override;

  void set_entries(std::vector<AppEntry> entries);
  void set_icon(const std::string& path, IconImage image);
  // Every extraction throws this text until cleared.
  void throw_on_icon(std::optional<std::string> what);
  int icon_requests();

 private:
  std::mutex mutex_;
  std::vector<AppEntry> entries_;
  std::map<std::string, IconImage> icons_;
  std::optional<std::string> throw_;
  int icon_requests_ = 0;
};

PlatformServices make_fake_platform();

}  // namespace velkin
