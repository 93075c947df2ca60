#pragma once

// Processes on Linux: what /proc says about them, and starting programs, consoles and
// default handlers for the launcher.

#include <optional>
#include <string>
#include <vector>

#include "platform/item_launcher.h"

namespace velkin::linux_platform {

// The executable behind the process (/proc/<pid>/exe); none when it cannot be read.
std::optional<std::string> process_image_path(uint32_t pid);

// Every process but zombies: its id, its parent's and its executable's file name (the
// short command name where the executable cannot be read).
std::vector<ProcessEntry> process_snapshot();

struct TerminalCommand {
  std::string program;            // as found on PATH
  std::vector<std::string> argv;  // the whole command line, program first
};

// The console for a command item: $TERMINAL, x-terminal-emulator, then the common
// terminal emulators, each asked to stay in the foreground, running the command text
// through sh -c (the text one argument, never spliced) and then an interactive shell.
std::optional<TerminalCommand> terminal_command(const std::string& command);

class LinuxProcessControl final : public ProcessControl {
 public:
  std::optional<StartFailure> start_program(const std::string& program,
                                            const std::optional<std::string>& argument) override;
  std::variant<std::unique_ptr<StartedProcess>, std::string> start_console(const std::string& command) override;
  std::variant<LaunchEffect, std::string> open_with_system(const std::string& target) override;
  std::vector<ProcessEntry> snapshot() override;
};

}  // namespace velkin::linux_platform
