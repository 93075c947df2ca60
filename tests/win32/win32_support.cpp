#include "win32/win32_support.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace velkin::testing {

std::filesystem::path test_binary_folder() {
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return std::filesystem::path(buffer).parent_path();
}

std::filesystem::path probe_program(const char* name) { return test_binary_folder() / name; }

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<std::vector<std::string>> probe_arguments(const std::filesystem::path& program,
                                                       std::chrono::milliseconds wait) {
  std::filesystem::path record = program;
  record += ".args";
  // The probe writes a side file and moves it into place, so a record that opens is
  // whole; it can exist a moment before it opens while the move still holds it.
  std::vector<std::string> lines;
  bool read = wait_until(
      [&] {
        std::ifstream in(record, std::ios::binary);
        if (!in.is_open()) return false;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return true;
      },
      wait);
  if (!read) return std::nullopt;
  return lines;
}

Probe::Probe(const std::filesystem::path& program, const std::vector<std::wstring>& args) {
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const auto& a : args) line += L" \"" + a + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si,
                     &pi)) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
  }
}

Probe::~Probe() {
  if (!process_) return;
  TerminateProcess(process_, 0);
  WaitForSingleObject(process_, 5000);
  CloseHandle(process_);
}

namespace {

struct Search {
  uint32_t pid;
  const std::wstring* title;
  HWND found;
};

BOOL CALLBACK find_window(HWND hwnd, LPARAM param) {
  auto& s = *reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s.pid) return TRUE;
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  if (*s.title == text) {
    s.found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND Probe::wait_for_window(const std::wstring& title) const {
  Search s{pid_, &title, nullptr};
  wait_until([&] {
    EnumWindows(find_window, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr && IsWindowVisible(s.found);
  });
  return s.found;
}

void end_process(uint32_t pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  TerminateProcess(h, 0);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
}

}  // namespace velkin::testing
