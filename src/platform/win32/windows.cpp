#include "platform/win32/windows.h"

#include <dwmapi.h>

#include <cstdio>

#include "lib/win32_text.h"

namespace velkin::win32 {

std::string window_class(HWND hwnd) {
  wchar_t buffer[256] = {};
  int n = GetClassNameW(hwnd, buffer, 256);
  if (n <= 0) return {};
  return wide_to_utf8(std::wstring_view(buffer, static_cast<size_t>(n)));
}

namespace {

// GetWindowTextW asks a window of this process for its text by message, which waits on
// the thread that owns it: a busy UI thread, or one joining the very thread that asks.
// Our own windows' text is read from the window itself instead, as it is for others.
int read_window_text(HWND hwnd, DWORD pid, wchar_t* buffer, int size) {
  if (pid == GetCurrentProcessId()) return InternalGetWindowText(hwnd, buffer, size);
  return GetWindowTextW(hwnd, buffer, size);
}

// The whole text of one of our own windows, whose length cannot be asked without a
// message either.
std::wstring own_window_text(HWND hwnd) {
  std::wstring buffer(256, L'\0');
  for (;;) {
    int n = InternalGetWindowText(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    if (n <= 0) return {};
    if (static_cast<size_t>(n) + 1 < buffer.size()) return buffer.substr(0, static_cast<size_t>(n));
    buffer.assign(buffer.size() * 2, L'\0');
  }
}

}  // namespace

std::optional<ForegroundWindow> foreground_window() {
  HWND hwnd = GetForegroundWindow();
  if (!hwnd) return std::nullopt;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == 0) return std::nullopt;
  std::wstring buffer(4096, L'\0');
  int n = read_window_text(hwnd, pid, buffer.data(), 4096);
  ForegroundWindow w;
  if (n > 0) w.title = wide_to_utf8(std::wstring_view(buffer.data(), static_cast<size_t>(n)));
  w.handle = handle_value(hwnd);
  w.pid = pid;
  return w;
}

namespace {

BOOL CALLBACK enum_window_proc(HWND hwnd, LPARAM param) {
  auto& list = *reinterpret_cast<std::vector<RawWindow>*>(param);
  if (!IsWindowVisible(hwnd)) return TRUE;
  if (GetWindow(hwnd, GW_OWNER)) return TRUE;  // dialogs and palettes
  LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  if ((ex & WS_EX_TOOLWINDOW) && !(ex & WS_EX_APPWINDOW)) return TRUE;
  DWORD cloaked = 0;
  if (SUCCEEDED(DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0) return TRUE;
  // The process first: our own windows' text is read without a message.
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  std::wstring title;
  if (pid == GetCurrentProcessId()) {
    title = own_window_text(hwnd);
  } else {
    int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return TRUE;
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    int n = GetWindowTextW(hwnd, buffer.data(), length + 1);
    if (n > 0) title.assign(buffer.data(), static_cast<size_t>(n));
  }
  if (title.empty()) return TRUE;
  RawWindow w;
  w.title = wide_to_utf8(title);
  w.class_name = window_class(hwnd);
  w.handle = handle_value(hwnd);
  w.pid = pid;
  list.push_back(std::move(w));
  return TRUE;  // never stop early
}

}  // namespace

std::vector<RawWindow> enumerate_windows() {
  std::vector<RawWindow> list;
  // A failed enumeration keeps what it gathered.
  (void)EnumWindows(enum_window_proc, reinterpret_cast<LPARAM>(&list));
  return list;
}

std::optional<uint32_t> idle_milliseconds() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  if (!GetLastInputInfo(&info)) return std::nullopt;
  return ticks_between(info.dwTime, GetTickCount());
}

std::optional<std::string> process_image_path(uint32_t pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return std::nullopt;
  wchar_t buffer[1024] = {};
  DWORD size = 1024;
  BOOL ok = QueryFullProcessImageNameW(process, 0, buffer, &size);
  CloseHandle(process);
  if (!ok) return std::nullopt;
  return wide_to_utf8(std::wstring_view(buffer, size));
}

std::optional<std::string> file_description(const std::string& path) {
  std::wstring file = utf8_to_wide(path);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return std::nullopt;
  void* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translation, &length) || length < 4) {
    return std::nullopt;
  }
  // The first pair only: no other language is tried.
  const auto* pair = static_cast<const uint16_t*>(translation);
  wchar_t block[64];
  std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", pair[0], pair[1]);
  void* value = nullptr;
  length = 0;
  if (!VerQueryValueW(data.data(), block, &value, &length) || length == 0 || !value) return std::nullopt;
  std::wstring_view text(static_cast<const wchar_t*>(value), length);
  if (auto nul = text.find(L'\0'); nul != std::wstring_view::npos) text = text.substr(0, nul);
  return wide_to_utf8(text);
}

uint32_t WinWindowSystem::own_pid() { return GetCurrentProcessId(); }

std::optional<std::string> WinWindowSystem::process_image(uint32_t pid) { return process_image_path(pid); }

std::optional<std::string> WinWindowSystem::described_name(const std::string& image_path, const std::string&) {
  return file_description(image_path);
}

}  // namespace velkin::win32
