#include "platform/win32/processes.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>

#include "lib/case_map.h"
#include "lib/utf8_path.h"
#include "lib/win32_text.h"

namespace fs = std::filesystem;

namespace velkin::win32 {

namespace {

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::wstring system_folder(UINT (*get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1] = {};
  UINT n = get(buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return std::wstring(buffer, n);
}

UINT windows_folder(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT system_dir(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

fs::path own_folder() {
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return fs::path(buffer).parent_path();
}

std::vector<fs::path> search_folders() {
  std::vector<fs::path> folders;
  if (auto own = own_folder(); !own.empty()) folders.push_back(own);
  if (auto s = system_folder(system_dir); !s.empty()) folders.emplace_back(s);
  if (auto w = system_folder(windows_folder); !w.empty()) folders.emplace_back(w);
  if (const wchar_t* path = _wgetenv(L"PATH")) {
    std::wstring_view rest(path);
    while (!rest.empty()) {
      size_t cut = rest.find(L';');
      std::wstring_view part = rest.substr(0, cut);
      rest = cut == std::wstring_view::npos ? std::wstring_view() : rest.substr(cut + 1);
      // A folder written in quotes still names the folder.
      if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"') part = part.substr(1, part.size() - 2);
      if (!part.empty()) folders.emplace_back(std::wstring(part));
    }
  }
  return folders;
}

bool has_folder(std::string_view program) { return program.find_first_of("\\/") != std::string_view::npos || (program.size() >= 2 && program[1] == ':'); }

bool ends_with_exe(std::string_view program) {
  return program.size() >= 4 && ascii_lower(program.substr(program.size() - 4)) == ".exe";
}

bool is_batch_file(const fs::path& p) {
  std::string ext = ascii_lower(path_to_utf8(p.extension()));
  return ext == ".bat" || ext == ".cmd";
}

class WinStartedProcess final : public StartedProcess {
 public:
  WinStartedProcess(HANDLE process, HANDLE thread) : process_(process), thread_(thread) {}
  ~WinStartedProcess() override {
    // Closing the handles lets go of the console; it keeps running.
    CloseHandle(thread_);
    CloseHandle(process_);
  }
  uint32_t pid() const override { return GetProcessId(process_); }
  std::string program_name() const override { return "cmd.exe"; }
  ProcessWait wait_now() override {
    switch (WaitForSingleObject(process_, 0)) {
      case WAIT_TIMEOUT:
        return ProcessWait::Running;
      case WAIT_OBJECT_0: {
        DWORD code = 0;
        (void)GetExitCodeProcess(process_, &code);  // read, not used
        return ProcessWait::Ended;
      }
      default:
        return ProcessWait::Failed;
    }
  }

 private:
  HANDLE process_;
  HANDLE thread_;
};

// CreateProcessW takes a command line of at most 32,767 UTF-16 units, its terminating
// NUL included; Windows refuses a longer one and Wine cuts it short, so it is refused
// here with a message of its own.
constexpr size_t kMaxCommandLine = 32767;
// The command interpreter runs no command longer than this; started detached, it has
// no console to say so in.
constexpr size_t kMaxInterpreterCommand = 8191;

std::string too_long_text(size_t length, const char* taker, size_t limit) {
  return "the command line is too long: " + std::to_string(length) + " characters, " + taker + " takes at most " +
         std::to_string(limit);
}

std::optional<std::string> command_line_too_long(const std::wstring& line) {
  if (line.size() + 1 <= kMaxCommandLine) return std::nullopt;
  return too_long_text(line.size() + 1, "Windows", kMaxCommandLine);
}

// Starts the program; the error code of a failed start, 0 on success.
DWORD create_process(const fs::path& program, std::wstring command_line, DWORD flags, PROCESS_INFORMATION& pi) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                      &pi)) {
    return GetLastError();
  }
  return 0;
}

}  // namespace

std::optional<fs::path> find_program(const std::string& program) {
  if (has_folder(program)) {
    if (!ends_with_exe(program)) {
      fs::path with_exe = path_from_utf8(program + ".exe");
      if (is_file(with_exe)) return with_exe;
    }
    return path_from_utf8(program);
  }
  std::string name = program;
  if (path_from_utf8(name).extension().empty()) name += ".exe";
  const fs::path file = path_from_utf8(name);
  for (const auto& folder : search_folders()) {
    fs::path candidate = folder / file;
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::wstring program_command_line(const std::string& program, const std::optional<std::string>& argument) {
  std::string line = "\"" + program + "\"";
  if (argument) line += " " + quote_windows_argument(*argument);
  return utf8_to_wide(line);
}

bool is_not_found_error(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE ||
         code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

std::optional<StartFailure> WinProcessControl::start_program(const std::string& program,
                                                             const std::optional<std::string>& argument) {
  auto found = find_program(program);
  if (!found) return StartFailure{true, "app not found"};
  fs::path exe;
  std::wstring line;
  if (is_batch_file(*found)) {
    // A batch file runs in the command interpreter, which reads its own meaning into
    // %, ^, & and the like; an argument holding them is refused rather than run.
    if (argument && argument->find_first_of("%!^&|<>\"()\r\n") != std::string::npos) {
      return StartFailure{false, "this target cannot be passed to a batch file safely"};
    }
    // The path goes in quotes, where the interpreter still expands %NAME%: a path
    // holding % could run another file. With delayed expansion off, ! is plain.
    const std::string path = path_to_utf8(*found);
    if (path.find('%') != std::string::npos) {
      return StartFailure{false, "this batch file's path cannot be passed to the command interpreter safely"};
    }
    auto cmd = find_program("cmd");
    if (!cmd) return StartFailure{true, "app not found"};
    // The path that was found, never the name as typed: the interpreter would look
    // for a bare name in the current folder first. /s: the outer quotes are always
    // taken off and the rest run as it stands.
    const std::wstring command = program_command_line(path, argument);
    if (command.size() > kMaxInterpreterCommand) {
      return StartFailure{false, too_long_text(command.size(), "the command interpreter", kMaxInterpreterCommand)};
    }
    line = L"\"cmd\" /d /v:off /s /c \"" + command + L"\"";
    exe = *cmd;
  } else {
    line = program_command_line(program, argument);
    exe = *found;
  }
  if (auto too_long = command_line_too_long(line)) return StartFailure{false, *too_long};
  PROCESS_INFORMATION pi{};
  if (DWORD error = create_process(exe, std::move(line), DETACHED_PROCESS, pi)) {
    if (is_not_found_error(error)) return StartFailure{true, "app not found"};
    return StartFailure{false, system_error_text(error)};
  }
  // Not tracked.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return std::nullopt;
}

std::variant<std::unique_ptr<StartedProcess>, std::string> WinProcessControl::start_console(const std::string& command) {
  auto cmd = find_program("cmd");
  if (!cmd) return std::string("the command interpreter was not found");
  // The command text goes to the interpreter exactly as the user wrote it.
  std::wstring line = L"\"cmd\" /K " + utf8_to_wide(command);
  if (auto too_long = command_line_too_long(line)) return *too_long;
  PROCESS_INFORMATION pi{};
  if (DWORD error = create_process(*cmd, std::move(line), CREATE_NEW_CONSOLE, pi)) return system_error_text(error);
  return std::unique_ptr<StartedProcess>(std::make_unique<WinStartedProcess>(pi.hProcess, pi.hThread));
}

std::variant<LaunchEffect, std::string> WinProcessControl::open_with_system(const std::string& target) {
  std::wstring file = utf8_to_wide(target);
  HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return shell_execute_result(reinterpret_cast<uintptr_t>(result));
}

std::vector<ProcessEntry> WinProcessControl::snapshot() {
  std::vector<ProcessEntry> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
    out.push_back(ProcessEntry{entry.th32ProcessID, entry.th32ParentProcessID, wide_to_utf8(entry.szExeFile)});
  }
  CloseHandle(snap);
  return out;
}

}  // namespace velkin::win32
