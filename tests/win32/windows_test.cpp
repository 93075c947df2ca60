#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>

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
  const auto list = win32::enumerate_windows();
  const RawWindow* listed = find(list, h);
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

// A window of this process on a thread of its own that serves no messages while it
// is busy, as a UI thread in the middle of its work does. A message sent to it then is
// noted and served, so a reader that waits on it is caught without hanging.
class BusyWindow {
 public:
  explicit BusyWindow(const std::wstring& title)
      : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelkinBusyWindow";
    RegisterClassW(&wc);
    thread_ = std::thread([this, title] { run(title); });
    WaitForSingleObject(ready_, INFINITE);
  }
  ~BusyWindow() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(release_);
    CloseHandle(ready_);
  }
  BusyWindow(const BusyWindow&) = delete;
  BusyWindow& operator=(const BusyWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  bool in_front() const { return in_front_; }
  // Text requests that reached the window by message while its thread was busy.
  int asked_while_busy() const { return asked_while_busy_.load(); }

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) {
      if (auto* self = reinterpret_cast<BusyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); self && self->busy_) {
        ++self->asked_while_busy_;
      }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  void run(const std::wstring& title) {
    hwnd_ = CreateWindowExW(0, L"VelkinBusyWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 200, 100, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd_) {
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      ShowWindow(hwnd_, SW_SHOWNORMAL);
      SetForegroundWindow(hwnd_);
      in_front_ = testing::wait_until([&] {
        Windows::pump();
        return GetForegroundWindow() == hwnd_;
      });
    }
    busy_ = true;
    SetEvent(ready_);
    // Busy: only a message sent from another thread wakes the thread, and is served.
    while (MsgWaitForMultipleObjects(1, &release_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    busy_ = false;
    if (hwnd_) DestroyWindow(hwnd_);
    Windows::pump();
  }

  HANDLE ready_;
  HANDLE release_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
  bool in_front_ = false;
  std::atomic<bool> busy_{false};
  std::atomic<int> asked_while_busy_{0};
};

TEST(Win32Windows, OwnWindowsAreReadWithoutWaitingOnTheirThread) {
  BusyWindow busy(L"Busy window of ours");
  ASSERT_TRUE(busy.hwnd());
  ASSERT_TRUE(busy.in_front());

  // From a worker, as the tracker reads the foreground window.
  auto fg = std::async(std::launch::async, [] { return win32::foreground_window(); }).get();
  ASSERT_TRUE(fg);
  EXPECT_EQ(fg->handle, handle_value(busy.hwnd()));
  EXPECT_EQ(fg->pid, GetCurrentProcessId());
  EXPECT_EQ(fg->title, "Busy window of ours");
  EXPECT_EQ(busy.asked_while_busy(), 0);

  auto list = std::async(std::launch::async, [] { return win32::enumerate_windows(); }).get();
  const RawWindow* listed = find(list, busy.hwnd());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->title, "Busy window of ours");
  EXPECT_EQ(busy.asked_while_busy(), 0);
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
