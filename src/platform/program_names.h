#pragma once

// The programs the window rules single out, per platform family: the file manager
// whose windows list folders, the editors whose folders are read from their state
// files, the browsers whose address bars are read, the console hosts of command
// items and the helper programs the application list leaves out. Names are
// executable file names, compared ASCII case-insensitively.

#include <string_view>
#include <vector>

#include "window_detect/path_rules.h"

namespace velkin {

struct EditorEdition {
  std::string_view exe;           // lower case
  std::string_view state_folder;  // beside the other programs' settings
  std::string_view title_suffix;  // how its window titles end
};

struct ProgramNames {
  std::vector<std::string_view> file_managers;
  // A file manager's window counts only with this class (empty: every window).
  std::string_view file_manager_window_class;
  // Hosts of other programs' windows, never listed themselves.
  std::vector<std::string_view> window_hosts;
  std::vector<EditorEdition> editors;
  // In the order the URL rule asks whether one runs.
  std::vector<std::string_view> browsers;
  // Browsers whose address field is found by its automation id.
  std::vector<std::string_view> firefox_family;
  // Processes that show a command item's console.
  std::vector<std::string_view> console_hosts;
  // Interpreters and launchers: an application entry that starts one of them is kept
  // only when its name mentions it.
  std::vector<std::string_view> helper_stems;
  // The ending of executable files ("" where executables have none).
  std::string_view exe_suffix;
};

const ProgramNames& program_names(PathStyle style = native_path_style());

bool names_any(const std::vector<std::string_view>& names, std::string_view file_name);
bool is_file_manager_exe(std::string_view file_name, PathStyle style = native_path_style());
const EditorEdition* editor_edition(std::string_view file_name, PathStyle style = native_path_style());

}  // namespace velkin
