#include "platform/program_names.h"

#include "lib/case_map.h"

namespace velkin {

namespace {

ProgramNames windows_names() {
  ProgramNames n;
  n.file_managers = {"explorer.exe"};
  n.file_manager_window_class = "CabinetWClass";
  n.window_hosts = {"applicationframehost.exe"};
  n.editors = {{"code.exe", "Code", " - Visual Studio Code"},
               {"code - insiders.exe", "Code - Insiders", " - Visual Studio Code - Insiders"}};
  n.browsers = {"chrome.exe", "msedge.exe", "brave.exe", "firefox.exe"};
  n.firefox_family = {"firefox.exe"};
  n.console_hosts = {"cmd.exe", "conhost.exe", "openconsole.exe"};
  n.helper_stems = {"cmd",      "pwsh",       "python",     "pythonw", "wscript",      "explorer",
                    "rundll32", "powershell", "appvlp",     "chrome_proxy", "msedge_proxy"};
  n.exe_suffix = ".exe";
  return n;
}

// File names as /proc/<pid>/exe gives them: the real binaries, not their wrapper
// scripts in /usr/bin.
ProgramNames linux_names() {
  ProgramNames n;
  n.file_managers = {"nautilus", "nemo", "thunar", "dolphin", "caja", "pcmanfm", "pcmanfm-qt"};
  n.editors = {{"code", "Code", " - Visual Studio Code"},
               {"code-insiders", "Code - Insiders", " - Visual Studio Code - Insiders"},
               {"codium", "VSCodium", " - VSCodium"},
               {"codium-insiders", "VSCodium - Insiders", " - VSCodium - Insiders"}};
  n.browsers = {"chrome",        "google-chrome",         "google-chrome-stable", "chromium",
                "chromium-browser", "msedge",             "microsoft-edge",       "microsoft-edge-stable",
                "brave",         "brave-browser",         "firefox",              "firefox-esr",
                "firefox-bin"};
  n.firefox_family = {"firefox", "firefox-esr", "firefox-bin"};
  n.console_hosts = {"xterm",      "uxterm",         "x-terminal-emulator", "urxvt",       "rxvt",
                     "st",         "alacritty",      "kitty",               "konsole",     "gnome-terminal",
                     "gnome-terminal-server", "xfce4-terminal", "mate-terminal", "terminator", "tilix",
                     "lxterminal", "qterminal",      "sakura",              "terminology", "foot"};
  n.helper_stems = {"sh",     "bash",    "dash", "env",        "python",     "python3", "perl",
                    "flatpak", "xdg-open", "gio", "gtk-launch", "pkexec"};
  return n;
}

}  // namespace

const ProgramNames& program_names(PathStyle style) {
  static const ProgramNames windows = windows_names();
  static const ProgramNames posix = linux_names();
  return style == PathStyle::Windows ? windows : posix;
}

bool names_any(const std::vector<std::string_view>& names, std::string_view file_name) {
  for (auto n : names) {
    if (ascii_iequals(file_name, n)) return true;
  }
  return false;
}

bool is_file_manager_exe(std::string_view file_name, PathStyle style) {
  return names_any(program_names(style).file_managers, file_name);
}

const EditorEdition* editor_edition(std::string_view file_name, PathStyle style) {
  for (const auto& e : program_names(style).editors) {
    if (ascii_iequals(file_name, e.exe)) return &e;
  }
  return nullptr;
}

}  // namespace velkin
