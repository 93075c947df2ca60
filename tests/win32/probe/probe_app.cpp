// A small program the Win32 tests start: it writes the arguments it received, one a
// line, to "<its own path>.args", and can show a top-level window of a given title and
// class until it is ended.
//   --window=TITLE   --class=NAME   --tool   --appwindow   --stay=MS

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool starts(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring record = std::wstring(self) + L".args";
  std::wstring temp = record + L".part";
  if (FILE* f = _wfopen(temp.c_str(), L"wb")) {
    for (int i = 1; i < argc; ++i) {
      std::string line = utf8(argv[i]) + "\n";
      fwrite(line.data(), 1, line.size(), f);
    }
    fclose(f);
    MoveFileExW(temp.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  std::wstring title, cls = L"VelkinProbeWindow";
  bool tool = false, appwindow = false;
  DWORD stay = 60000;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (starts(a, L"--window=")) title = a.substr(9);
    else if (starts(a, L"--class=")) cls = a.substr(8);
    else if (a == L"--tool") tool = true;
    else if (a == L"--appwindow") appwindow = true;
    else if (starts(a, L"--stay=")) stay = static_cast<DWORD>(_wtoi(a.substr(7).c_str()));
  }
  if (title.empty()) return 0;

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls.c_str();
  RegisterClassW(&wc);
  DWORD ex = (tool ? WS_EX_TOOLWINDOW : 0) | (appwindow ? WS_EX_APPWINDOW : 0);
  HWND hwnd = CreateWindowExW(ex, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 240, 120, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!hwnd) return 2;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  const DWORD until = GetTickCount() + stay;
  while (static_cast<int32_t>(until - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return 0;
}
