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

// The arguments of an Exec value whose string escapes are undone: quoting removed, a
// word that held only a field code (%f, %U, ...) dropped, and the codes taken out of
// the other words. None for a malformed value: an open quote, a lone '%' or a code the
// Desktop Entry rules do not know.
std::optional<std::vector<std::string>> split_exec(std::string_view exec);

// An Exec value as a command line: a leading env with NAME=value assignments taken
// apart from the program it runs.
struct ExecLine {
  std::vector<std::string> env;     // NAME=value, in their order
  std::string program;              // as written: a path or a name to find on PATH
  std::vector<std::string> args;    // after the program, field codes removed
  std::optional<size_t> target_at;  // where among args the file or address code stood
  bool operator==(const ExecLine&) const = default;
};

// None for a malformed value or one without a program.
std::optional<ExecLine> parse_exec(std::string_view exec);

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
  ExecLine exec;        // how the entry starts it
  std::optional<std::string> icon;
  bool terminal = false;
};

// The shown applications of the applications folders, in precedence order (a file id
// found earlier hides every later file of that id, a hidden one included), files of a
// folder by name. Entries without a name, an Exec program that can be found, or of
// another type are left out, as are those hidden, not for display, not for these
// desktops, or whose TryExec program is missing. Where several entries start one
// program, the one that starts the program itself comes first, at the place of the
// first of them: the one without arguments, else one whose id or name is the program's
// file name (mousepad.desktop before a settings entry that runs mousepad --preferences).
std::vector<DesktopApp> desktop_applications(const std::vector<std::filesystem::path>& data_dirs,
                                             std::string_view locale, std::string_view path_env,
                                             const std::vector<std::string>& desktops = current_desktops());

}  // namespace velkin
