#include "window_detect/window_resolve.h"

#include <algorithm>
#include <exception>
#include <map>
#include <thread>
#include <utility>

#include "lib/case_map.h"
#include "lib/white_space.h"
#include "platform/program_names.h"
#include "window_detect/file_uri.h"

namespace velkin {

namespace {

using FolderChannel = Channel<std::optional<FileManagerFolders>>;

// The in-flight entry one browser reader owns: given back exactly once, when the
// reader ends, or when it is dropped before it ran.
class InFlightGuard {
 public:
  InFlightGuard(std::shared_ptr<WindowResolver::InFlight> list, uint64_t window)
      : list_(std::move(list)), window_(window) {}
  InFlightGuard(InFlightGuard&& o) noexcept : list_(std::move(o.list_)), window_(o.window_) {}
  InFlightGuard& operator=(InFlightGuard&&) = delete;
  ~InFlightGuard() { release(); }

  void release() {
    if (!list_) return;
    {
      std::lock_guard lock(list_->mutex);
      auto& w = list_->windows;
      w.erase(std::remove(w.begin(), w.end(), window_), w.end());
    }
    list_.reset();
  }

 private:
  std::shared_ptr<WindowResolver::InFlight> list_;
  uint64_t window_;
};

void read_browser_url(const std::shared_ptr<AddressBarReader>& reader, const AddressChannel::Sender& sender,
                      uint64_t window, std::chrono::steady_clock::time_point deadline, bool firefox,
                      InFlightGuard& guard, std::chrono::milliseconds poll) {
  std::optional<std::string> answer;
  try {
    if (auto probe = reader->open(window, firefox)) {
      // The first attempt is made even past the deadline.
      for (;;) {
        auto value = probe->attempt();
        if (value && !value->empty()) {
          answer = std::move(value);
          break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(poll);
      }
    }
  } catch (...) {
    answer.reset();
  }
  guard.release();
  (void)sender.send(std::move(answer));  // the listing may have stopped waiting
}

bool starts_thread(std::thread& t) { return t.joinable(); }

}  // namespace

FileManagerFolders group_folder_windows(const std::vector<ShellWindowEntry>& windows,
                                        std::optional<uint64_t> only_window, PathStyle style) {
  FileManagerFolders map;
  for (const auto& w : windows) {
    if (only_window && w.window != *only_window) continue;
    auto path = file_uri_to_path(w.location, style);
    if (!path) continue;
    map[w.window].push_back(FolderEntry{std::move(*path), w.visible});
  }
  for (auto& [window, entries] : map) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.visible && !b.visible; });
  }
  return map;
}

std::string fallback_app_name(std::string_view file_name) {
  auto strip = [&](std::string_view suffix) {
    while (file_name.size() >= suffix.size() && file_name.substr(file_name.size() - suffix.size()) == suffix) {
      file_name.remove_suffix(suffix.size());
    }
  };
  strip(".exe");
  strip(".EXE");
  return std::string(file_name);
}

void sort_windows(std::vector<WindowInfo>& windows) {
  struct Keyed {
    std::string name;
    std::string title;
    size_t position;
    WindowInfo* window;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    keyed.push_back(Keyed{unicode_lower(windows[i].app_name), unicode_lower(windows[i].title), i, &windows[i]});
  }
  // Byte order of UTF-8 is code point order.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.name != b.name) return a.name < b.name;
    if (a.title != b.title) return a.title < b.title;
    return a.position < b.position;
  });
  std::vector<WindowInfo> sorted;
  sorted.reserve(windows.size());
  for (auto& k : keyed) sorted.push_back(std::move(*k.window));
  windows = std::move(sorted);
}

std::string image_file_name(std::string_view image_path, PathStyle style) {
  size_t cut = image_path.size();
  while (cut > 0 && !is_path_separator(image_path[cut - 1], style)) --cut;
  return std::string(image_path.substr(cut));
}

WindowResolver::WindowResolver(Options options) : options_(std::move(options)) {}

bool WindowResolver::reader_in_flight(uint64_t window) const {
  std::lock_guard lock(in_flight_->mutex);
  const auto& w = in_flight_->windows;
  return std::find(w.begin(), w.end(), window) != w.end();
}

std::vector<WindowInfo> WindowResolver::resolve_windows(std::vector<RawWindow> windows, bool detect_folders,
                                                        bool detect_urls, bool include_own) {
  const PathStyle style = options_.style;
  const ProgramNames& names = program_names(style);
  WindowSystem& system = *options_.system;

  // First pass: each process opened and each program named at most once per listing.
  const uint32_t own = system.own_pid();
  std::map<uint32_t, std::optional<std::pair<std::string, std::string>>> image_cache;
  std::map<std::string, std::string> app_name_cache;
  std::vector<ResolvedWindow> kept;
  for (auto& raw : windows) {
    if (!include_own && raw.pid == own) continue;
    auto cached = image_cache.find(raw.pid);
    if (cached == image_cache.end()) {
      std::optional<std::pair<std::string, std::string>> image;
      if (auto path = system.process_image(raw.pid)) {
        std::string file = image_file_name(*path, style);
        image.emplace(std::move(*path), std::move(file));
      }
      cached = image_cache.emplace(raw.pid, std::move(image)).first;
    }
    if (!cached->second) continue;
    const auto& [path, file] = *cached->second;
    if (!include_own) {
      std::string lower = ascii_lower(file);
      if (names_any(names.window_hosts, lower)) continue;
      if (names_any(names.file_managers, lower) && !names.file_manager_window_class.empty() &&
          raw.class_name != names.file_manager_window_class) {
        continue;
      }
    }
    auto named = app_name_cache.find(path);
    if (named == app_name_cache.end()) {
      std::string name;
      if (auto described = system.described_name(path, file)) name = trim_white_space(*described);
      if (name.empty()) name = fallback_app_name(file);
      named = app_name_cache.emplace(path, std::move(name)).first;
    }
    kept.push_back(ResolvedWindow{file, path, named->second, raw.handle, std::move(raw.title)});
  }

  DetectionContext context;
  context.include_own = include_own;
  context.detect_folders = detect_folders;
  context.detect_urls = detect_urls;
  context.folders_guessed = options_.folders_guessed;
  context.style = style;
  context.editors = options_.editors.get();
  context.started = std::chrono::steady_clock::now();

  // The file manager's folders, for every window or only the one described.
  std::optional<FolderChannel::Receiver> folder_answer;
  if (detect_folders && options_.folders) {
    bool any = std::any_of(kept.begin(), kept.end(),
                           [&](const ResolvedWindow& w) { return is_file_manager_exe(w.app_id, style); });
    if (any) {
      auto [tx, rx] = FolderChannel::make();
      std::optional<uint64_t> only;
      if (include_own && !kept.empty()) only = kept.front().window;
      try {
        std::thread t([reader = options_.folders, tx = std::move(tx), only] {
          std::optional<FileManagerFolders> map;
          try {
            map = reader->read(only);
          } catch (...) {
            map.reset();
          }
          (void)tx.send(std::move(map));
        });
        if (starts_thread(t)) t.detach();
        folder_answer = std::move(rx);
      } catch (const std::exception&) {
        // No thread, no folders this time.
      }
    }
  }

  // One address reader per browser window, unless one from an earlier listing still runs.
  if (detect_urls && options_.addresses) {
    const auto deadline = context.started + kBrowserDeadline;
    for (const auto& w : kept) {
      if (!is_browser_exe(w.app_id, style)) continue;
      {
        std::lock_guard lock(in_flight_->mutex);
        auto& list = in_flight_->windows;
        if (std::find(list.begin(), list.end(), w.window) != list.end()) continue;
        list.push_back(w.window);
      }
      InFlightGuard guard(in_flight_, w.window);
      auto [tx, rx] = AddressChannel::make();
      bool firefox = names_any(names.firefox_family, w.app_id);
      try {
        std::thread t([reader = options_.addresses, tx = std::move(tx), window = w.window, deadline, firefox,
                       guard = std::move(guard), poll = options_.poll_interval]() mutable {
          read_browser_url(reader, tx, window, deadline, firefox, guard, poll);
        });
        if (starts_thread(t)) t.detach();
        context.browser_urls.emplace(w.window, std::move(rx));
      } catch (const std::exception&) {
        // The guard went with the unstarted thread's state and gave the entry back.
      }
    }
  }

  if (folder_answer) {
    std::optional<std::optional<FileManagerFolders>> message;
    if (folder_answer->recv_until(context.started + kFolderDeadline, &message) ==
            FolderChannel::RecvStatus::Message &&
        message && *message) {
      context.explorer_folders = std::move(**message);
    }
  }

  std::vector<WindowInfo> out;
  out.reserve(kept.size());
  for (auto& w : kept) out.push_back(window_details(context, std::move(w)));
  sort_windows(out);
  return out;
}

}  // namespace velkin
