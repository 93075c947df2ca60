#pragma once

// Processes on Windows for the launcher: programs started detached with one quoted
// argument, command items in a console of their own, targets opened with their default
// handler, and snapshots of every process.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/item_launcher.h"

namespace velkin::win32 {

// Where a program name leads. A bare name (no folder) is searched for, with ".exe"
// added when it has no extension, in the running executable's folder, the system
// folder, the Windows folder and the PATH folders, never the current folder; none when
// it is found nowhere. A name with a folder but no ".exe" ending is tried with ".exe"
// first, then as given.
std::optional<std::filesystem::path> find_program(const std::string& program);

// The command line of a program and its one argument: the program name in double
// quotes, then the argument quoted for the usual command-line parser.
std::wstring program_command_line(const std::string& program, const std::optional<std::string>& argument);

// Start failures that mean the program is not there.
bool is_not_found_error(DWORD code);

class WinProcessControl final : public ProcessControl {
 public:
  std::optional<StartFailure> start_program(const std::string& program,
                                            const std::optional<std::string>& argument) override;
  std::variant<std::unique_ptr<StartedProcess>, std::string> start_console(const std::string& command) override;
  std::variant<LaunchEffect, std::string> open_with_system(const std::string& target) override;
  std::vector<ProcessEntry> snapshot() override;
};

}  // namespace velkin::win32
