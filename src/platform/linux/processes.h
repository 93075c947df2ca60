#pragma once

// Processes on Linux: what /proc says about them, and starting programs, consoles and
// default handlers for the launcher.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/item_launcher.h"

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

class LinuxProcessControl final : public ProcessControl {
 public:
  // runs_in_terminal: whether the program at a path is made to run in a terminal.
  explicit LinuxProcessControl(std::function<bool(const std::string&)> runs_in_terminal = {});
  std::optional<StartFailure> start_program(const std::string& program,
                                            const std::optional<std::string>& argument) override;
  std::variant<std::unique_ptr<StartedProcess>, std::string> start_console(const std::string& command) override;
  std::variant<LaunchEffect, std::string> open_with_system(const std::string& target) override;
  std::vector<ProcessEntry> snapshot() override;

 private:
  std::function<bool(const std::string&)> runs_in_terminal_;
};

}  // namespace velkin::linux_platform
