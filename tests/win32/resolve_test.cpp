#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "platform/win32/shell_readers.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows.h"
#include "support/temp_dir.h"
#include "win32/win32_support.h"

namespace fs = std::filesystem;

namespace velkin {
namespace {

using testing::Probe;
using testing::probe_program;

const WindowInfo* find_title(const std::vector<WindowInfo>& list, const std::string& title) {
  auto it = std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) { return w.title == title; });
  return it == list.end() ? nullptr : &*it;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Win32Processes, ImagePathsAndVersionDescriptions) {
  auto own = win32::process_image_path(GetCurrentProcessId());
  ASSERT_TRUE(own);
  EXPECT_TRUE(ends_with(*own, "\\velkin_win32_tests.exe")) << *own;
  EXPECT_FALSE(win32::process_image_path(0xFFFFFFF0u));

  // The first translation only (0409/04b0), untrimmed here; the resolver trims.
  auto described = win32::file_description(fs::path(probe_program()).string());
  ASSERT_TRUE(described);
  EXPECT_EQ(*described, "  Velkin Probe App  ");
  EXPECT_EQ(win32::file_description(fs::path(probe_program("velkin_probe_blank.exe")).string()), "   ");
  EXPECT_FALSE(win32::file_description(*own));  // no version resource
  EXPECT_FALSE(win32::file_description("C:\\no\\such\\file.exe"));
}

TEST(Win32Listing, WindowsOfOtherProgramsAreResolvedAndSorted) {
  Probe named(probe_program(), {L"--window=Probe one"});
  Probe blank(probe_program("velkin_probe_blank.exe"), {L"--window=Probe two"});
  ASSERT_TRUE(named.started() && blank.started());
  ASSERT_TRUE(named.wait_for_window(L"Probe one"));
  ASSERT_TRUE(blank.wait_for_window(L"Probe two"));

  auto platform = make_win32_platform();
  auto list = platform.lister->list_windows_with(false, false);
  const WindowInfo* one = find_title(list, "Probe one");
  const WindowInfo* two = find_title(list, "Probe two");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->app_id, "velkin_probe_app.exe");
  EXPECT_TRUE(ends_with(one->app_path, "\\velkin_probe_app.exe")) << one->app_path;
  EXPECT_EQ(one->app_name, "Velkin Probe App");
  EXPECT_EQ(two->app_name, "velkin_probe_blank");  // a blank description falls back to the file name
  EXPECT_FALSE(one->detected);
  EXPECT_TRUE(one->folders.empty());
  // Sorted by lowered name: "velkin probe app" before "velkin_probe_blank" (' ' < '_').
  EXPECT_LT(one - list.data(), two - list.data());
}

TEST(Win32Listing, OwnWindowsAreDescribedButNotListed) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VelkinOwnWindow";
  RegisterClassW(&wc);
  HWND own = CreateWindowExW(0, L"VelkinOwnWindow", L"Our own window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(own);
  ShowWindow(own, SW_SHOWNORMAL);

  auto platform = make_win32_platform();
  EXPECT_FALSE(find_title(platform.lister->list_windows_with(false, false), "Our own window"));
  ForegroundWindow fg{"A title given, not read again", win32::handle_value(own), GetCurrentProcessId()};
  auto described = platform.foreground->describe_foreground(fg, true, true);
  ASSERT_TRUE(described);
  EXPECT_EQ(described->app_id, "velkin_win32_tests.exe");
  EXPECT_EQ(described->app_name, "velkin_win32_tests");
  EXPECT_EQ(described->title, "A title given, not read again");
  EXPECT_FALSE(described->detected);
  // A process that cannot be asked gives no description.
  EXPECT_FALSE(platform.foreground->describe_foreground(ForegroundWindow{"x", win32::handle_value(own), 0xFFFFFFF0u},
                                                        false, false));
  DestroyWindow(own);
}

// What Wine cannot show: an Explorer folder window and a browser's address bar. Wine
// has no shell-window list and no UI Automation element for these windows, so both
// readers answer none; the windows of programs with those names are still listed, with
// nothing detected. (The folder reader's success path runs on a shell-window list of the
// test's own, in explorer_reader_test.cpp.)
TEST(Win32Listing, ExplorerAndBrowserReadersFailQuietly) {
  testing::TempDir dir;
  const fs::path chrome = dir.path() / "chrome.exe";
  const fs::path explorer = dir.path() / "explorer.exe";
  fs::copy_file(probe_program(), chrome);
  fs::copy_file(probe_program(), explorer);
  Probe browser(chrome, {L"--window=A browser window"});
  Probe folder(explorer, {L"--window=A folder window", L"--class=CabinetWClass"});
  Probe desktop(explorer, {L"--window=Not a folder window", L"--class=Progman"});
  HWND browser_window = browser.wait_for_window(L"A browser window");
  ASSERT_TRUE(browser_window);
  ASSERT_TRUE(folder.wait_for_window(L"A folder window"));
  ASSERT_TRUE(desktop.wait_for_window(L"Not a folder window"));

  // The readers by themselves.
  win32::WinFolderWindowReader folders;
  EXPECT_FALSE(folders.read(std::nullopt));
  win32::WinAddressBarReader addresses;
  EXPECT_FALSE(addresses.open(win32::handle_value(browser_window), false));
  EXPECT_FALSE(addresses.open(win32::handle_value(browser_window), true));

  auto platform = make_win32_platform();
  auto list = platform.lister->list_windows();
  const WindowInfo* b = find_title(list, "A browser window");
  const WindowInfo* f = find_title(list, "A folder window");
  ASSERT_TRUE(b && f);
  EXPECT_EQ(b->app_id, "chrome.exe");
  EXPECT_FALSE(b->detected);
  EXPECT_EQ(f->app_id, "explorer.exe");
  EXPECT_TRUE(f->folders.empty());
  EXPECT_FALSE(f->detected);
  EXPECT_FALSE(find_title(list, "Not a folder window"));  // only CabinetWClass windows of Explorer
}

}  // namespace
}  // namespace velkin
