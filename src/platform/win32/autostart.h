#pragma once

// Launch at login as the per-user Run key's value, with the StartupApproved value that
// Windows keeps for the user's own switch.

#include <string>

#include "host/host.h"

namespace velkin::win32 {

inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupApprovedKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

class RunKeyAutostart final : public AutostartService {
 public:
  // The value is named after the product; its command starts the program (by default
  // the running executable).
  explicit RunKeyAutostart(std::string value_name, std::wstring program = {});

  // Registered, and not switched off by the user: no StartupApproved value, or one
  // whose last 8 bytes are all zero. No Run key at all means not registered. Any text
  // value is a registration; one that differs from command() is written again.
  Result<bool> is_enabled() override;
  Status set_enabled(bool enabled) override;

  // What the Run value holds: the program's full path, in quotes so a path with
  // blanks cannot be read as a shorter program.
  std::wstring command() const;

 private:
  std::wstring name_;
  std::wstring program_;
};

}  // namespace velkin::win32
