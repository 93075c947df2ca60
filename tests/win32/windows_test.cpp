#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "lib/win32_text.h"
#include "platform/win32/focusbar.h"
#include "platform/win32/windows.h"
#include "win32/win32_support.h"

namespace velkin {
namespace {

using win32::handle_value;

// Top-level windows of this test, destroyed at the end.
class Windows {
 public:
  Windows() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelkinTestWindow";
    RegisterClassW(&wc);
  }
  ~Windows() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) DestroyWindow(*it);
    pump();
  }
  HWND make(const std::wstring& title, DWORD ex = 0, HWND owner = nullptr, bool show = true) {
    HWND h = CreateWindowExW(ex, L"VelkinTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 20, 20, 200, 100, owner,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (h && show) ShowWindow(h, SW_SHOWNORMAL);
    made_.push_back(h);
    pump();
    return h;
  }
  static void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

 private:
  std::vector<HWND> made_;
};

const RawWindow* find(const std::vector<RawWindow>& list, HWND h) {
  auto it = std::find_if(list.begin(), list.end(), [&](const RawWindow& w) { return w.handle == handle_value(h); });
  return it == list.end() ? nullptr : &*it;
}

TEST(Win32Windows, EnumerationKeepsOnlyApplicationWindows) {
  Windows w;
  HWND plain = w.make(L"Plain window \u00E9");
  HWND tool = w.make(L"A palette", WS_EX_TOOLWINDOW);
  HWND tool_app = w.make(L"An app palette", WS_EX_TOOLWINDOW | WS_EX_APPWINDOW);
  HWND owned = w.make(L"A dialog", 0, plain);
  HWND hidden = w.make(L"Hidden", 0, nullptr, false);
  HWND untitled = w.make(L"");
  ASSERT_TRUE(plain && tool && tool_app && owned && hidden && untitled);

  auto list = win32::enumerate_windows();
  const RawWindow* p = find(list, plain);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, "Plain window \xC3\xA9");
  EXPECT_EQ(p->class_name, "VelkinTestWindow");
  EXPECT_EQ(p->pid, GetCurrentProcessId());
  EXPECT_TRUE(find(list, tool_app));
  EXPECT_FALSE(find(list, tool));
  EXPECT_FALSE(find(list, owned));
  EXPECT_FALSE(find(list, hidden));
  EXPECT_FALSE(find(list, untitled));
}

TEST(Win32Windows, ForegroundTitleIsCutWhereTheListingReadsItWhole) {
  Windows w;
  std::wstring long_title(5000, L'x');
  HWND h = w.make(long_title);
  ASSERT_TRUE(h);
  SetForegroundWindow(h);
  Windows::pump();
  ASSERT_TRUE(testing::wait_until([&] { return GetForegroundWindow() == h; }));

  auto fg = win32::foreground_window();
  ASSERT_TRUE(fg);
  EXPECT_EQ(fg->handle, handle_value(h));
  EXPECT_EQ(fg->pid, GetCurrentProcessId());
  EXPECT_EQ(fg->title, std::string(4095, 'x'));
  const RawWindow* listed = find(win32::enumerate_windows(), h);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->title.size(), 5000u);
}

TEST(Win32Windows, ForegroundWithoutATitle) {
  Windows w;
  HWND h = w.make(L"");
  SetForegroundWindow(h);
  Windows::pump();
  ASSERT_TRUE(testing::wait_until([&] { return GetForegroundWindow() == h; }));
  auto fg = win32::foreground_window();
  ASSERT_TRUE(fg);
  EXPECT_EQ(fg->title, "");
  EXPECT_FALSE(find(win32::enumerate_windows(), h));
  EXPECT_EQ(win32::window_class(h), "VelkinTestWindow");
  EXPECT_EQ(win32::window_class(nullptr), "");
}

TEST(Win32Windows, IdleTimeAcrossTheTickWrap) {
  EXPECT_EQ(win32::ticks_between(4294967000u, 1000u), 1296u);
  EXPECT_EQ(win32::ticks_between(100u, 350u), 250u);
  auto idle = win32::idle_milliseconds();
  ASSERT_TRUE(idle);
  // No input has been made here since the session began.
  EXPECT_LT(*idle, 0x80000000u);
}

TEST(Win32FocusBar, TopmostWithoutActivationAndNotMoving) {
  Windows w;
  HWND front = w.make(L"In front");
  HWND bar = w.make(L"Focus bar", WS_EX_TOOLWINDOW);
  SetForegroundWindow(front);
  Windows::pump();
  ASSERT_TRUE(testing::wait_until([&] { return GetForegroundWindow() == front; }));
  RECT before{};
  GetWindowRect(bar, &before);

  ASSERT_TRUE(win32::focusbar_set_topmost(handle_value(bar)).ok());
  Windows::pump();
  EXPECT_TRUE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetForegroundWindow(), front);  // not activated
  RECT after{};
  GetWindowRect(bar, &after);
  EXPECT_TRUE(EqualRect(&before, &after));  // neither moved nor sized

  auto moving = win32::focusbar_is_moving(handle_value(bar));
  ASSERT_TRUE(moving.ok());
  EXPECT_FALSE(*moving);
}

TEST(Win32FocusBar, AGoneWindowIsAnError) {
  Windows w;
  HWND h = w.make(L"Soon gone");
  const uint64_t handle = handle_value(h);
  DestroyWindow(h);
  auto moving = win32::focusbar_is_moving(handle);
  ASSERT_FALSE(moving.ok());
  EXPECT_EQ(moving.error().text(), "focus bar thread unavailable");
  auto topmost = win32::focusbar_set_topmost(handle);
  ASSERT_FALSE(topmost.ok());
  EXPECT_NE(topmost.error().text().find("(os error"), std::string::npos) << topmost.error().text();
}

}  // namespace
}  // namespace velkin
