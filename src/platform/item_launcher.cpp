/*
 * Opens targets, starts programs and runs command consoles through ProcessControl, answering with
 * an effect or a failure text. Consoles are held by item id in a map guarded by one mutex. Ended
 * ones are dropped when the running items or a console's items are asked for, so no background
 * watcher is needed. A console is traced back to its items by following parent process ids through
 * a snapshot.
 */
#include "platform/item_launcher.h"

#include <filesystem>

#include "items/workspace.h"
#include "lib/case_map.h"
#include "lib/utf8_path.h"
#include "platform/program_names.h"

namespace fs = std::filesystem;

namespace velkin {

ItemLauncher::ItemLauncher(std::shared_ptr<ProcessControl> processes, PathStyle style)
    : processes_(std::move(processes)), style_(style) {}

// The string alternative is the failure text. An "open" item needs a target, a program or both; a
// program without a target is started with no argument.
std::variant<LaunchEffect, std::string> ItemLauncher::launch_item(const WorkspaceItem& item) {
  if (item.kind == "open") {
    if (!item.target) {
      if (!item.app_path) return std::string("nothing to open");
    } else if (item.target_kind) {
      // The error code overloads keep an unreadable path from throwing; it is reported as not
      // found. A target without a kind skips these checks.
      std::error_code ec;
      const fs::path target = path_from_utf8(*item.target);
      if (*item.target_kind == "file" && !fs::is_regular_file(target, ec)) {
        return "file not found: " + *item.target;
      }
      if (*item.target_kind == "folder" && !fs::is_directory(target, ec)) {
        return "folder not found: " + *item.target;
      }
    }
    // The target is present here, since an item with neither target nor program has already
    // returned.
    if (!item.app_path) return processes_->open_with_system(*item.target);
    if (auto failure = processes_->start_program(*item.app_path, item.target)) {
      if (failure->not_found) return std::string("app not found");
      return failure->text;
    }
    return LaunchEffect::Started;
  }
  if (item.kind == "command") {
    if (!item.target) return std::string("no command");
    // running_items takes and releases mutex_ itself, so it must be called before the lock below:
    // the mutex is not recursive. It also drops ended consoles, which lets a finished command be
    // started again.
    if (running_items().count(item.id)) return LaunchEffect::AlreadyRunning;
    // Not under the lock: a console takes a while to start.
    auto started = processes_->start_console(*item.target);
    if (auto* text = std::get_if<std::string>(&started)) return *text;
    std::lock_guard lock(mutex_);
    // Overlapping launches of one item: the later console replaces the earlier entry.
    commands_[item.id] = std::move(std::get<std::unique_ptr<StartedProcess>>(started));
    return LaunchEffect::Started;
  }
  return "unknown item kind '" + item.kind + "'";
}

std::set<std::string> ItemLauncher::running_process_names() {
  std::set<std::string> names;
  for (const auto& p : processes_->snapshot()) names.insert(unicode_lower(p.name));
  return names;
}

// Failed is treated like Ended: whatever is not Running leaves the map, which releases the process
// handle object.
void ItemLauncher::reap_commands() {
  for (auto it = commands_.begin(); it != commands_.end();) {
    if (it->second->wait_now() == ProcessWait::Running) ++it;
    else it = commands_.erase(it);
  }
}

std::set<std::string> ItemLauncher::running_items() {
  std::lock_guard lock(mutex_);
  reap_commands();
  std::set<std::string> ids;
  for (const auto& [id, process] : commands_) ids.insert(id);
  return ids;
}

// Gives the command items whose started process is the given process or one of its ancestors. The
// result is empty when the process is not in the snapshot or does not pass as a console.
std::set<std::string> ItemLauncher::items_for_console(uint32_t pid) {
  std::lock_guard lock(mutex_);
  reap_commands();
  if (commands_.empty()) return {};  // no snapshot needed
  auto processes = processes_->snapshot();
  // Points into the processes vector, which must stay alive and unchanged while the map is used.
  std::map<uint32_t, const ProcessEntry*> by_pid;
  for (const auto& p : processes) by_pid.emplace(p.pid, &p);
  auto self = by_pid.find(pid);
  if (self == by_pid.end()) return {};

  // A process passes as a console if its name is a known host or equals the program name of a
  // tracked command. Without this gate, a windowed program started from a command's console would
  // be matched to the item through its ancestors.
  bool console = names_any(program_names(style_).console_hosts, self->second->name);
  for (const auto& [id, process] : commands_) {
    if (!console && ascii_iequals(process->program_name(), self->second->name)) console = true;
  }
  if (!console) return {};

  // Holds the process and its ancestors: if 30 has parent 20 and 20 has parent 10, the chain is
  // 30, 20, 10. A parent that has already ended is still added before the walk stops, because ids
  // go in before the lookup.
  std::set<uint32_t> chain;
  for (uint32_t current = pid;;) {
    if (!chain.insert(current).second) break;  // a cycle of parent ids
    auto it = by_pid.find(current);
    if (it == by_pid.end() || it->second->parent == 0) break;
    current = it->second->parent;
  }
  std::set<std::string> ids;
  for (const auto& [id, process] : commands_) {
    if (chain.count(process->pid())) ids.insert(id);
  }
  return ids;
}

std::string quote_windows_argument(std::string_view argument) {
  // Backslashes alone need no quoting, so a plain path comes back unchanged.
  if (!argument.empty() && argument.find_first_of(" \t") == std::string_view::npos &&
      argument.find('"') == std::string_view::npos) {
    return std::string(argument);
  }
  bool wrap = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  std::string out;
  if (wrap) out += '"';
  // Counts a run of backslashes that is held back until the next character shows whether it must
  // be doubled.
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The run is doubled and one more backslash escapes the quote: one backslash before a quote
      // becomes three, none becomes one.
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
    } else {
      out.append(backslashes, '\\');
      out += c;
    }
    backslashes = 0;
  }
  // A trailing run is doubled only when a closing quote follows, which it would otherwise escape.
  // Two trailing backslashes become four inside quotes and stay two without them.
  out.append(wrap ? backslashes * 2 : backslashes, '\\');
  if (wrap) out += '"';
  return out;
}

std::variant<LaunchEffect, std::string> shell_execute_result(uintptr_t value) {
  // ShellExecute reports success as a value above 32; smaller values are error codes.
  if (value > 32) return LaunchEffect::Started;
  switch (value) {
    case 0: return std::string("out of memory or resources");
    case 2: return std::string("file not found");
    case 3: return std::string("path not found");
    case 5: return std::string("access denied");
    case 31: return std::string("no program is associated with this item");
    default: return "could not open (error " + std::to_string(value) + ")";
  }
}

}  // namespace velkin
