#include "platform/linux/processes.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gdesktopappinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/own_environment.h"
#include "platform/linux/desktop_entry.h"

extern char** environ;

namespace fs = std::filesystem;

namespace velkin::linux_platform {

namespace {

std::string path_env() {
  const char* p = std::getenv("PATH");
  return p ? p : "/usr/local/bin:/usr/bin:/bin";
}

std::string os_error_text(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// The started program outlives us and is never ended; someone must collect its exit
// status, or it lingers as a zombie while we run.
void reap_later(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
  }
}

struct Spawned {
  pid_t pid = -1;
  int error = 0;
};

// Starts argv detached: a session of its own, default signal handling, and none of
// our descriptors: its standard input reads nothing and its output goes nowhere, so
// it can neither block on our streams nor write into them.
Spawned spawn(const std::string& path, const std::vector<std::string>& args,
              const std::vector<std::string>& assignments = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // Our own settings for the engine stay ours: a program started here gets the user's environment.
  LaunchEnvironment env(environ, assignments);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), env.entries());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return Spawned{-1, rc};
  return Spawned{pid, 0};
}

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

class StartedConsole final : public StartedProcess {
 public:
  StartedConsole(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  ~StartedConsole() override {
    if (!reaped_) reap_later(pid_);
  }
  uint32_t pid() const override { return static_cast<uint32_t>(pid_); }
  std::string program_name() const override { return name_; }
  ProcessWait wait_now() override {
    if (reaped_) return ProcessWait::Ended;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return ProcessWait::Running;
    reaped_ = true;  // ended, or no longer ours to wait for
    return r == pid_ ? ProcessWait::Ended : ProcessWait::Failed;
  }

 private:
  pid_t pid_;
  std::string name_;
  bool reaped_ = false;
};

// How each terminal is asked to run a program and stay in front until it ends.
struct Flavour {
  const char* name;
  const char* program;  // what to start instead (a wrapper's real terminal); null: itself
  std::vector<const char*> args;
};

const std::vector<Flavour>& flavours() {
  static const std::vector<Flavour> k = {
      {"gnome-terminal", nullptr, {"--wait", "--"}},
      {"gnome-terminal.wrapper", "gnome-terminal", {"--wait", "--"}},
      {"konsole", nullptr, {"--nofork", "-e"}},
      {"xfce4-terminal", nullptr, {"--disable-server", "-x"}},
      {"xfce4-terminal.wrapper", "xfce4-terminal", {"--disable-server", "-x"}},
      {"mate-terminal", nullptr, {"--disable-factory", "-x"}},
      {"mate-terminal.wrapper", "mate-terminal", {"--disable-factory", "-x"}},
      {"terminator", nullptr, {"-x"}},
      {"kitty", nullptr, {}},
  };
  return k;
}

// The script the console runs: the command text is its first argument. An interrupt
// stops the command, not the console.
constexpr const char* kConsoleScript = "trap : INT; eval \"$1\"; trap - INT; exec \"${SHELL:-/bin/sh}\" -i";

std::optional<std::vector<ProcessEntry>::value_type> read_process(const fs::path& dir, uint32_t pid) {
  std::ifstream stat(dir / "stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return std::nullopt;
  // "pid (comm) state ppid ..."; the name may hold spaces and parentheses.
  auto close = line.rfind(')');
  auto open = line.find('(');
  if (close == std::string::npos || open == std::string::npos || close + 2 >= line.size()) return std::nullopt;
  std::string comm = line.substr(open + 1, close - open - 1);
  char state = line[close + 2];
  if (state == 'Z' || state == 'X') return std::nullopt;
  uint32_t parent = static_cast<uint32_t>(std::strtoul(line.c_str() + close + 4, nullptr, 10));
  std::string name;
  if (auto program = process_program_path(pid)) name = file_name_of(*program);
  if (name.empty()) name = comm;
  return ProcessEntry{pid, parent, std::move(name)};
}

}  // namespace

std::optional<std::string> process_image_path(uint32_t pid) {
  if (pid == 0) return std::nullopt;
  std::error_code ec;
  auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec) return std::nullopt;
  std::string path = target.string();
  // A program replaced on disk while it runs (an update) still names its old file.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

namespace {

// Programs that run a script named on their command line: the script is the program
// the user chose.
bool is_interpreter(std::string_view name) {
  for (std::string_view exact : {"sh", "bash", "dash", "zsh", "ksh", "ksh93", "mksh", "fish", "csh", "tcsh", "node",
                                 "nodejs", "gjs"}) {
    if (name == exact) return true;
  }
  // With or without a version: python3, python3.11, perl5.36.0, ruby3.1, lua5.4.
  for (std::string_view family : {"python", "pypy", "perl", "ruby", "lua", "php", "tclsh", "wish"}) {
    if (name.substr(0, family.size()) != family) continue;
    std::string_view rest = name.substr(family.size());
    if (rest.find_first_not_of("0123456789.") == std::string_view::npos) return true;
  }
  return false;
}

std::vector<std::string> command_line(uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

}  // namespace

std::optional<std::string> script_of(const std::vector<std::string>& args, const std::string& cwd) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Code given on the command line, or a module by name: no script file.
    if (a == "-c" || a == "-e" || a == "-E" || a == "-m") return std::nullopt;
    if (a == "--") {
      if (i + 1 >= args.size()) return std::nullopt;
      i += 1;
    } else if (a.empty() || a[0] == '-' || a[0] == '+') {
      continue;  // an option; one that takes a value shows as a word that names no file
    }
    fs::path script(args[i]);
    if (script.is_relative()) {
      if (cwd.empty()) continue;
      script = fs::path(cwd) / script;
    }
    std::error_code ec;
    if (fs::is_regular_file(script, ec)) return script.lexically_normal().string();
  }
  return std::nullopt;
}

std::optional<std::string> process_program_path(uint32_t pid) {
  auto image = process_image_path(pid);
  if (!image || !is_interpreter(file_name_of(*image))) return image;
  std::error_code ec;
  auto cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  if (auto script = script_of(command_line(pid), ec ? std::string() : cwd.string())) return script;
  return image;
}

std::vector<ProcessEntry> process_snapshot() {
  std::vector<ProcessEntry> out;
  std::error_code ec;
  fs::directory_iterator it("/proc", ec);
  if (ec) return out;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto pid = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
    if (auto p = read_process(it->path(), pid)) out.push_back(std::move(*p));
  }
  return out;
}

std::optional<TerminalCommand> terminal_for(const std::vector<std::string>& program_argv) {
  const std::string path = path_env();
  std::vector<std::string> candidates;
  if (const char* t = std::getenv("TERMINAL"); t && *t) candidates.emplace_back(t);
  for (const char* n : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal",
                        "terminator", "kitty", "alacritty", "xterm", "urxvt"}) {
    candidates.emplace_back(n);
  }
  for (const auto& c : candidates) {
    auto found = find_program(c, path);
    if (!found || ::access(found->c_str(), X_OK) != 0) continue;
    std::error_code ec;
    auto real = fs::canonical(*found, ec);
    std::string real_name = ec ? file_name_of(*found) : real.filename().string();
    std::string program = *found;
    std::vector<std::string> args{"-e"};  // the x-terminal-emulator convention
    for (const auto& f : flavours()) {
      if (real_name != f.name) continue;
      if (f.program) {
        auto direct = find_program(f.program, path);
        if (!direct) break;
        program = *direct;
      }
      args.assign(f.args.begin(), f.args.end());
      break;
    }
    TerminalCommand t;
    t.program = program;
    t.argv.push_back(program);
    t.argv.insert(t.argv.end(), args.begin(), args.end());
    t.argv.insert(t.argv.end(), program_argv.begin(), program_argv.end());
    return t;
  }
  return std::nullopt;
}

std::optional<TerminalCommand> terminal_command(const std::string& command) {
  return terminal_for({"/bin/sh", "-c", kConsoleScript, "sh", command});
}

LinuxProcessControl::LinuxProcessControl(EntryFor entry_for) : entry_for_(std::move(entry_for)) {}

std::optional<StartFailure> LinuxProcessControl::start_program(const std::string& program,
                                                               const std::optional<std::string>& argument) {
  auto path = find_program(program, path_env());
  if (!path) return StartFailure{true, "app not found"};
  std::optional<DesktopApp> entry;
  if (entry_for_) entry = entry_for_(*path);
  std::vector<std::string> args{program};
  std::vector<std::string> assignments;
  if (entry) {
    const ExecLine& exec = entry->exec;
    assignments = exec.env;
    args.insert(args.end(), exec.args.begin(), exec.args.end());
    if (argument) {
      size_t at = exec.target_at ? std::min(*exec.target_at, exec.args.size()) : exec.args.size();
      args.insert(args.begin() + 1 + static_cast<std::ptrdiff_t>(at), *argument);
    }
  } else if (argument) {
    args.push_back(*argument);
  }
  // A program made for a terminal has no window of its own: it gets a terminal, as
  // the desktop's launchers give it one.
  if (entry && entry->terminal) {
    args.front() = *path;
    auto terminal = terminal_for(args);
    if (!terminal) return StartFailure{false, "no terminal emulator found"};
    auto t = spawn(terminal->program, terminal->argv, assignments);
    if (t.error) return StartFailure{false, os_error_text(t.error)};
    reap_later(t.pid);
    return std::nullopt;
  }
  auto r = spawn(*path, args, assignments);
  if (r.error) {
    bool missing = r.error == ENOENT || r.error == ENOTDIR;
    return StartFailure{missing, os_error_text(r.error)};
  }
  reap_later(r.pid);
  return std::nullopt;
}

std::variant<std::unique_ptr<StartedProcess>, std::string> LinuxProcessControl::start_console(
    const std::string& command) {
  auto terminal = terminal_command(command);
  if (!terminal) return std::string("no terminal emulator found");
  auto r = spawn(terminal->program, terminal->argv);
  if (r.error) return os_error_text(r.error);
  std::error_code ec;
  auto real = fs::canonical(terminal->program, ec);
  std::string name = ec ? file_name_of(terminal->program) : real.filename().string();
  return std::unique_ptr<StartedProcess>(std::make_unique<StartedConsole>(r.pid, name));
}

namespace {

// The default handler of a URI, as GIO's own default launch finds it.
GAppInfo* default_handler(const char* uri, GFile* file, GError** error) {
  GAppInfo* handler = nullptr;
  if (char* scheme = g_uri_parse_scheme(uri)) {
    if (g_ascii_strcasecmp(scheme, "file") != 0) handler = g_app_info_get_default_for_uri_scheme(scheme);
    g_free(scheme);
  }
  if (!handler) handler = g_file_query_default_handler(file, nullptr, error);
  return handler;
}

}  // namespace

std::variant<LaunchEffect, std::string> LinuxProcessControl::open_with_system(const std::string& target) {
  // A path or an address alike: GIO gives both as a URI.
  GFile* file = g_file_new_for_commandline_arg(target.c_str());
  char* uri = g_file_get_uri(file);
  GError* error = nullptr;
  GAppInfo* handler = default_handler(uri, file, &error);
  g_object_unref(file);
  gboolean ok = FALSE;
  if (handler) {
    GList uris{uri, nullptr, nullptr};
    GAppLaunchContext* context = g_app_launch_context_new();
    for (const auto& name : own_environment_names()) g_app_launch_context_unsetenv(context, name.c_str());
    if (G_IS_DESKTOP_APP_INFO(handler)) {
      // Started like our own programs: input from nothing, output to nowhere.
      int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      ok = g_desktop_app_info_launch_uris_as_manager_with_fds(G_DESKTOP_APP_INFO(handler), &uris, context,
                                                              G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                                                              in, out, out, &error);
      if (in >= 0) ::close(in);
      if (out >= 0) ::close(out);
    } else {
      ok = g_app_info_launch_uris(handler, &uris, context, &error);
    }
    g_object_unref(context);
    g_object_unref(handler);
  }
  g_free(uri);
  if (ok) return LaunchEffect::Started;
  std::string text;
  if (error && error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND: text = "file not found"; break;
      case G_IO_ERROR_PERMISSION_DENIED: text = "access denied"; break;
      case G_IO_ERROR_NOT_SUPPORTED: text = "no program is associated with this item"; break;
      default: break;
    }
  }
  if (text.empty() && !error) text = "no program is associated with this item";
  if (text.empty()) text = std::string("could not open: ") + error->message;
  if (error) g_error_free(error);
  return text;
}

std::vector<ProcessEntry> LinuxProcessControl::snapshot() { return process_snapshot(); }

}  // namespace velkin::linux_platform
