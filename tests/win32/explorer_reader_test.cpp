#include <gtest/gtest.h>

#include <windows.h>

#include "platform/win32/com.h"
#include "platform/win32/shell_readers.h"
#include "win32/fake_shell_windows.h"

namespace velkin {
namespace {

using testing::FakeShellWindowList;
using testing::FakeTab;
using Fault = FakeTab::Fault;

// The reader runs on this thread, in the apartment the test's shell-window list is
// registered in.
class Win32ExplorerReader : public ::testing::Test {
 protected:
  void SetUp() override {
    shown_ = CreateWindowExW(0, L"STATIC", L"A tab on show", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    hidden_ = CreateWindowExW(0, L"STATIC", L"A tab behind", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(shown_ && hidden_);
    ShowWindow(shown_, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(IsWindowVisible(shown_));
    ASSERT_FALSE(IsWindowVisible(hidden_));
  }
  void TearDown() override {
    DestroyWindow(shown_);
    DestroyWindow(hidden_);
  }

  win32::ComApartment com_{COINIT_APARTMENTTHREADED};
  HWND shown_ = nullptr;
  HWND hidden_ = nullptr;
  win32::WinFolderWindowReader reader_;
};

constexpr uint64_t kFirst = 0x1001;
constexpr uint64_t kSecond = 0x2002;
constexpr uint64_t kElsewhere = 0x3003;

TEST_F(Win32ExplorerReader, FoldersOfEveryWindowTheTabOnShowFirst) {
  FakeShellWindowList list({
      {kFirst, L"file:///C:/Users/me/First%20Folder", hidden_},
      {kSecond, L"file://server/share/docs", nullptr},  // no shell browser: not on show
      {kFirst, L"file:///C:/Users/me/Second", shown_},
      {kElsewhere, L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", shown_},  // This PC
      {kElsewhere, L"https://example.com/", shown_},
      {kFirst, L"file:///C:/Users/me/Third", hidden_},
      // Shell windows that cannot be asked are passed over.
      {kFirst, L"file:///C:/item-fails", shown_, Fault::ItemFails},
      {kFirst, L"file:///C:/not-a-browser", shown_, Fault::NotABrowser},
      {kFirst, L"file:///C:/no-handle", shown_, Fault::NoHandle},
      {kFirst, L"file:///C:/no-location", shown_, Fault::NoLocation},
  });
  ASSERT_TRUE(list.registered());

  auto folders = reader_.read(std::nullopt);
  ASSERT_TRUE(folders);
  const FileManagerFolders expected{
      {kFirst,
       {{"C:\\Users\\me\\Second", true}, {"C:\\Users\\me\\First Folder", false}, {"C:\\Users\\me\\Third", false}}},
      {kSecond, {{"\\\\server\\share\\docs", false}}},
  };
  EXPECT_EQ(*folders, expected);
  EXPECT_EQ(list.references_held_elsewhere(), 0);

  // With a window filter only that window's shell windows are read.
  auto one = reader_.read(kSecond);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, (FileManagerFolders{{kSecond, {{"\\\\server\\share\\docs", false}}}}));
  auto none = reader_.read(kElsewhere);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(list.references_held_elsewhere(), 0);
}

TEST_F(Win32ExplorerReader, NoShellWindowsIsAnEmptyMap) {
  FakeShellWindowList list({});
  ASSERT_TRUE(list.registered());
  auto folders = reader_.read(std::nullopt);
  ASSERT_TRUE(folders);
  EXPECT_TRUE(folders->empty());
  EXPECT_EQ(list.references_held_elsewhere(), 0);
}

TEST_F(Win32ExplorerReader, AShellWindowListThatFailsGivesNone) {
  const std::vector<FakeTab> tabs{{kFirst, L"file:///C:/Users/me", shown_}};
  for (auto options : {FakeShellWindowList::Options{true, false}, FakeShellWindowList::Options{false, true}}) {
    FakeShellWindowList list(tabs, options);
    ASSERT_TRUE(list.registered());
    EXPECT_FALSE(reader_.read(std::nullopt)) << options.create_fails;
    EXPECT_EQ(list.references_held_elsewhere(), 0) << options.create_fails;
  }
}

}  // namespace
}  // namespace velkin
