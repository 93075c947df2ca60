#pragma once

// XDG desktop entries: the files that name the installed applications on free
// desktops, their Exec lines, and the search of a program on PATH.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkin {

struct DesktopEntry {
  std::string type;
  std::optional<std::string> name;  // localised where the file has the locale's name
  std::optional<std::string> exec;
  std::optional<std::string> icon;
  bool no_display = false;
  bool hidden = false;
  bool terminal = false;  // runs in a terminal emulator
  std::optional<std::string> try_exec;
  std::vector<std::string> only_show_in;
  std::vector<std::string> not_show_in;
};

// The [Desktop Entry] group of a file's text; none without that group.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text, std::string_view locale);

// The arguments of an Exec value: string escapes undone, quoting removed and field
// codes (%f, %U, ...) dropped. None for a malformed value.
std::optional<std::vector<std::string>> split_exec(std::string_view exec);

// The messages locale without its encoding ("de_DE@euro" from "de_DE.UTF-8@euro");
// empty for C and POSIX.
std::string messages_locale();

// The program's path: as given when it names a folder, else the first executable file
// of that name in the PATH folders; the current folder is never searched.
std::optional<std::string> find_program(std::string_view program, std::string_view path_env);

// The desktops of $XDG_CURRENT_DESKTOP, in its order.
std::vector<std::string> current_desktops();

// Whether an entry is shown on those desktops: the first of them that OnlyShowIn or
// NotShowIn names decides; none named, only entries without OnlyShowIn are.
bool shown_on(const DesktopEntry& entry, const std::vector<std::string>& desktops);

// $XDG_DATA_HOME (or ~/.local/share) then each of $XDG_DATA_DIRS (or /usr/local/share
// and /usr/share), in precedence order.
std::vector<std::filesystem::path> xdg_data_dirs();

struct DesktopApp {
  std::string id;  // the desktop file id, e.g. org.gnome.Nautilus.desktop
  std::string name;
  std::string program;  // the Exec program found on PATH
  std::optional<std::string> icon;
  bool terminal = false;
};

// The shown applications of the applications folders, in precedence order (a file id
// found earlier hides every later file of that id, a hidden one included), files of a
// folder by name. Entries without a name, an Exec program that can be found, or of
// another type are left out, as are those hidden, not for display, not for these
// desktops, or whose TryExec program is missing.
std::vector<DesktopApp> desktop_applications(const std::vector<std::filesystem::path>& data_dirs,
                                             std::string_view locale, std::string_view path_env,
                                             const std::vector<std::string>& desktops = current_desktops());

}  // namespace velkin
