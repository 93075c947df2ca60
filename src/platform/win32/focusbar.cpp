#include "platform/win32/focusbar.h"

#include <windows.h>

#include "lib/win32_text.h"
#include "platform/win32/windows.h"

namespace velkin::win32 {

Result<bool> focusbar_is_moving(uint64_t handle) {
  HWND hwnd = window_of(handle);
  DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  if (thread == 0) return AppError::internal("focus bar thread unavailable");
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info)) return AppError::internal(system_error_text(GetLastError()));
  return info.hwndMoveSize == hwnd && (info.flags & GUI_INMOVESIZE) != 0;
}

Status focusbar_set_topmost(uint64_t handle) {
  if (!SetWindowPos(window_of(handle), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE)) {
    return AppError::internal(system_error_text(GetLastError()));
  }
  return {};
}

}  // namespace velkin::win32
