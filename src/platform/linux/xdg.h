#pragma once

// XDG base directories and the start-at-login entry.

#include <filesystem>
#include <string>

#include "host/host.h"
#include "lib/result.h"

namespace velkin {

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative.
Result<std::filesystem::path> xdg_data_home();
// $XDG_CONFIG_HOME, or ~/.config likewise.
Result<std::filesystem::path> xdg_config_home();

// The Exec= value that runs exactly `program`: the path quoted, with the characters
// the desktop-entry rules reserve escaped. Fails for paths that cannot be written
// there (a line break or a control character).
Result<std::string> desktop_exec_value(const std::string& program);

// This process's executable, as /proc/self/exe names it.
Result<std::string> self_executable();

// The program start at login runs, given this process's executable (as /proc/self/exe
// names it). An installed program, <prefix>/bin/<file> with its menu entry in
// <prefix>/share/applications/<desktop_id>.desktop, is named by the path it was
// installed at, even after a package upgrade replaced the file under the running
// process; any other, a build tree's, by the executable's own path.
std::string login_program(const std::string& executable, const std::string& desktop_id);

// Start at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<name>.desktop.
class XdgAutostart final : public AutostartService {
 public:
  // program: the executable the entry starts; empty: this process's own, through
  // login_program with desktop_id.
  XdgAutostart(std::string name, std::string product_name, std::string description, std::string program = {},
               std::string desktop_id = {});
  Result<bool> is_enabled() override;
  Status set_enabled(bool enabled) override;
  Result<std::filesystem::path> entry_path() const;

 private:
  std::string name_;
  std::string product_name_;
  std::string description_;
  std::string program_;
  std::string desktop_id_;
};

}  // namespace velkin
