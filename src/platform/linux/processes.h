#pragma once

// Processes on Linux: what /proc says about them, and starting programs, consoles and
// default handlers for the launcher.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/item_launcher.h"
#include "platform/linux/desktop_entry.h"

namespace velkin::linux_platform {

// The executable behind the process (/proc/<pid>/exe); none when it cannot be read.
std::optional<std::string> process_image_path(uint32_t pid);

// The program the process runs: its executable, or for an interpreter (a shell,
// Python, Perl...) running a script file, that script.
std::optional<std::string> process_program_path(uint32_t pid);
// The script file of an interpreter's command line (its arguments, the interpreter
// first); relative paths are taken from cwd.
std::optional<std::string> script_of(const std::vector<std::string>& args, const std::string& cwd);

// Every process but zombies: its id, its parent's and its executable's file name (the
// short command name where the executable cannot be read), scripts by their file.
std::vector<ProcessEntry> process_snapshot();

struct TerminalCommand {
  std::string program;            // as found on PATH
  std::vector<std::string> argv;  // the whole command line, program first
};

// The console for a command item: $TERMINAL, x-terminal-emulator, then the common
// terminal emulators, each asked to stay in the foreground, running the command text
// through sh -c (the text one argument, never spliced) and then an interactive shell.
std::optional<TerminalCommand> terminal_command(const std::string& command);
// The same terminal running a program with its arguments.
std::optional<TerminalCommand> terminal_for(const std::vector<std::string>& program_argv);

// The desktop entry that starts the program at a path, if one does.
using EntryFor = std::function<std::optional<DesktopApp>(const std::string&)>;

class LinuxProcessControl final : public ProcessControl {
 public:
  // A program with an entry starts as the entry starts it: its arguments (the target
  // where its file or address code stood, else last), its env assignments, and in a
  // terminal when it is made for one.
  explicit LinuxProcessControl(EntryFor entry_for = {});
  std::optional<StartFailure> start_program(const std::string& program,
                                            const std::optional<std::string>& argument) override;
  std::variant<std::unique_ptr<StartedProcess>, std::string> start_console(const std::string& command) override;
  std::variant<LaunchEffect, std::string> open_with_system(const std::string& target) override;
  std::vector<ProcessEntry> snapshot() override;

 private:
  EntryFor entry_for_;
};

}  // namespace velkin::linux_platform
