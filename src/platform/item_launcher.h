#pragma once

// The Launcher over the system's process services: opens items, runs command items in
// consoles of their own and remembers those consoles until they end. Started
// processes are never ended by the program.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "window_detect/path_rules.h"

namespace velkin {

struct ProcessEntry {
  uint32_t pid = 0;
  uint32_t parent = 0;  // 0: none
  std::string name;     // executable file name
};

enum class ProcessWait { Running, Ended, Failed };

// A started console process; dropping it lets go of the process, never ends it.
class StartedProcess {
 public:
  virtual ~StartedProcess() = default;
  virtual uint32_t pid() const = 0;
  // The file name of the program that shows the console.
  virtual std::string program_name() const = 0;
  // A wait with no time-out.
  virtual ProcessWait wait_now() = 0;
};

struct StartFailure {
  bool not_found = false;  // the program does not exist
  std::string text;
};

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // The program with the argument as its one argument (none: no arguments), detached
  // and not tracked.
  virtual std::optional<StartFailure> start_program(const std::string& program,
                                                    const std::optional<std::string>& argument) = 0;
  // The command text run by the command interpreter in a new console that stays open.
  virtual std::variant<std::unique_ptr<StartedProcess>, std::string> start_console(const std::string& command) = 0;
  // The target opened with the system's default handler.
  virtual std::variant<LaunchEffect, std::string> open_with_system(const std::string& target) = 0;
  // Every process with its parent and executable name.
  virtual std::vector<ProcessEntry> snapshot() = 0;
};

class ItemLauncher final : public Launcher {
 public:
  explicit ItemLauncher(std::shared_ptr<ProcessControl> processes, PathStyle style = native_path_style());

  std::variant<LaunchEffect, std::string> launch_item(const WorkspaceItem& item) override;
  std::set<std::string> running_process_names() override;
  std::set<std::string> running_items() override;
  std::set<std::string> items_for_console(uint32_t pid) override;

 private:
  void reap_commands();  // with mutex_ held

  std::shared_ptr<ProcessControl> processes_;
  PathStyle style_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<StartedProcess>> commands_;
};

// One argument as the usual Windows command-line parser reads it back: quoted when it
// is empty or holds a blank or a tab, inner quotes and the backslashes before them
// escaped.
std::string quote_windows_argument(std::string_view argument);

// What opening with the shell's default handler answered, by its return value.
std::variant<LaunchEffect, std::string> shell_execute_result(uintptr_t value);

}  // namespace velkin
