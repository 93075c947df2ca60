#include "platform/linux/xdg.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <sstream>
#include <system_error>

#include "lib/foreign_file.h"

namespace velkin {

namespace {

Result<std::filesystem::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home);
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    return std::filesystem::path(pw->pw_dir);
  }
  return AppError::internal("cannot find the home folder");
}

Result<std::filesystem::path> xdg_dir(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  // The base-directory rules ignore relative values.
  if (v && v[0] == '/') return std::filesystem::path(v);
  VK_ASSIGN(auto home, home_dir());
  return home / fallback;
}

// The value of key in a desktop entry's main group, when it has one.
std::optional<std::string> entry_value(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    if (k != key) continue;
    std::string v = line.substr(eq + 1);
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    return v;
  }
  return std::nullopt;
}

// Whether the main group sets key to exactly value (booleans are "true" and "false").
bool entry_says(const std::string& text, const std::string& key, const std::string& value) {
  return entry_value(text, key) == value;
}

bool entry_has(const std::string& text, const std::string& key) {
  auto v = entry_value(text, key);
  return v && !v->empty();
}

// A value of a desktop-entry line: no line breaks, backslashes doubled.
std::string entry_string(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

}  // namespace

Result<std::string> self_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return AppError::internal("cannot find the program's path: " + ec.message());
  return p.string();
}

Result<std::filesystem::path> xdg_data_home() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
Result<std::filesystem::path> xdg_config_home() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

Result<std::string> desktop_exec_value(const std::string& program) {
  if (program.empty() || program[0] != '/') return AppError::internal("the program path is not absolute");
  // Inside double quotes the Exec rules reserve ", `, $ and \ (each escaped with \),
  // and % is a field code everywhere (written %%). The whole value is then a
  // desktop-entry string, whose own escaping doubles every backslash.
  std::string quoted = "\"";
  for (unsigned char c : program) {
    if (c < 0x20 || c == 0x7f) return AppError::internal("the program path holds a control character");
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += static_cast<char>(c);
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

std::string login_program(const std::string& executable, const std::string& desktop_id) {
  if (desktop_id.empty()) return executable;
  // The kernel marks an executable replaced since the process started.
  constexpr std::string_view kDeleted = " (deleted)";
  std::string_view name = executable;
  if (name.ends_with(kDeleted)) name.remove_suffix(kDeleted.size());
  std::filesystem::path path(name);
  std::filesystem::path bin = path.parent_path();
  if (!path.is_absolute() || bin.filename() != "bin") return executable;
  std::error_code ec;
  auto entry = bin.parent_path() / "share" / "applications" / (desktop_id + ".desktop");
  if (!std::filesystem::is_regular_file(entry, ec)) return executable;
  return path.string();
}

XdgAutostart::XdgAutostart(std::string name, std::string product_name, std::string description, std::string program,
                           std::string desktop_id)
    : name_(std::move(name)),
      product_name_(std::move(product_name)),
      description_(std::move(description)),
      program_(std::move(program)),
      desktop_id_(std::move(desktop_id)) {}

Result<std::filesystem::path> XdgAutostart::entry_path() const {
  VK_ASSIGN(auto config, xdg_config_home());
  return config / "autostart" / (name_ + ".desktop");
}

Result<bool> XdgAutostart::is_enabled() {
  VK_ASSIGN(auto path, entry_path());
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    // The folder itself cannot be looked into: that is a failure, not an answer.
    return AppError::internal(path.string() + ": " + std::strerror(errno));
  }
  // Only a readable desktop entry that runs something is a registration.
  if (!S_ISREG(st.st_mode)) return false;
  // An entry is a few lines; the desktop's tools may have written it.
  auto text = read_foreign_file(path, 1u << 20);
  if (!text) return false;
  if (!entry_has(*text, "Exec")) return false;
  // An entry the desktop has switched off does not start the program.
  if (entry_says(*text, "Hidden", "true")) return false;
  if (entry_says(*text, "X-GNOME-Autostart-enabled", "false")) return false;
  return true;
}

Status XdgAutostart::set_enabled(bool enabled) {
  VK_ASSIGN(auto path, entry_path());
  std::error_code ec;
  if (!enabled) {
    // Like deleting a registry value, removing an entry that is not there fails; the
    // callers only switch off a registration they found on.
    bool removed = std::filesystem::remove(path, ec);
    if (ec) return AppError::internal(path.string() + ": " + ec.message());
    if (!removed) return AppError::internal(path.string() + ": " + std::strerror(ENOENT));
    return {};
  }
  std::string program = program_;
  if (program.empty()) {
    VK_ASSIGN(std::string self, self_executable());
    program = login_program(self, desktop_id_);
  }
  VK_ASSIGN(std::string exec, desktop_exec_value(program));
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return AppError::internal(path.parent_path().string() + ": " + ec.message());

  std::string text = "[Desktop Entry]\nType=Application\nName=" + entry_string(product_name_) +
                     "\nComment=" + entry_string(description_) + "\nExec=" + exec +
                     // The desktop skips an entry whose program is gone, so uninstalling the
                     // program also ends its start at login.
                     "\nTryExec=" + entry_string(program) +
                     "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  // Written beside the target and renamed over it, so a reader never sees half an entry.
  auto tmp = path;
  tmp += ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      return AppError::internal(tmp.string() + ": cannot write");
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return AppError::internal(path.string() + ": " + ec.message());
  }
  return {};
}

}  // namespace velkin
