#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/autostart.h"

namespace velkin {
namespace {

using win32::kRunKey;
using win32::kStartupApprovedKey;

// The test's own value name, removed from both keys before and after.
constexpr const char* kName = "VelkinTest";
constexpr const wchar_t* kWideName = L"VelkinTest";

void remove_values() {
  for (const wchar_t* key : {kRunKey, kStartupApprovedKey}) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &h) == ERROR_SUCCESS) {
      RegDeleteValueW(h, kWideName);
      RegCloseKey(h);
    }
  }
}

void set_value(const wchar_t* key, DWORD type, const void* data, DWORD size) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h, kWideName, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(h);
}

std::optional<std::pair<DWORD, std::vector<uint8_t>>> get_value(const wchar_t* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::pair<DWORD, std::vector<uint8_t>>> out;
  if (RegQueryValueExW(h, kWideName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<uint8_t> data(size);
    RegQueryValueExW(h, kWideName, nullptr, &type, data.data(), &size);
    out.emplace(type, std::move(data));
  }
  RegCloseKey(h);
  return out;
}

class Win32Autostart : public ::testing::Test {
 protected:
  void SetUp() override { remove_values(); }
  void TearDown() override { remove_values(); }
  win32::RunKeyAutostart autostart{kName, L"C:\\Program Files\\Velkin\\velkin.exe"};
};

// HKEY_CURRENT_USER mapped, for this process, onto an empty key of the real one: a
// profile that has no Run key yet.
class FreshProfile {
 public:
  FreshProfile() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProfileKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) ==
        ERROR_SUCCESS) {
      mapped_ = RegOverridePredefKey(HKEY_CURRENT_USER, key_) == ERROR_SUCCESS;
    }
  }
  ~FreshProfile() {
    if (mapped_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (key_) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey);
  }
  FreshProfile(const FreshProfile&) = delete;
  FreshProfile& operator=(const FreshProfile&) = delete;
  bool mapped() const { return mapped_; }

 private:
  static constexpr const wchar_t* kProfileKey = L"SOFTWARE\\VelkinTest\\FreshProfile";
  HKEY key_ = nullptr;
  bool mapped_ = false;
};

TEST_F(Win32Autostart, AMissingRunKeyIsNotEnabled) {
  FreshProfile fresh;
  ASSERT_TRUE(fresh.mapped());
  HKEY probe = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &probe), ERROR_FILE_NOT_FOUND);

  auto off = autostart.is_enabled();
  ASSERT_TRUE(off.ok()) << off.error().text();
  EXPECT_FALSE(*off);
  // Switching on creates the key; switching off again leaves it empty.
  ASSERT_TRUE(autostart.set_enabled(true).ok());
  EXPECT_TRUE(get_value(kRunKey));
  EXPECT_EQ(*autostart.is_enabled(), true);
  ASSERT_TRUE(autostart.set_enabled(false).ok());
  EXPECT_EQ(*autostart.is_enabled(), false);
}

TEST_F(Win32Autostart, RunValueRoundTrip) {
  EXPECT_EQ(*autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.set_enabled(true).ok());
  auto value = get_value(kRunKey);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->first, static_cast<DWORD>(REG_SZ));
  const std::wstring expected = L"\"C:\\Program Files\\Velkin\\velkin.exe\"";
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(value->second.data())), expected);
  EXPECT_EQ(*autostart.is_enabled(), true);

  ASSERT_TRUE(autostart.set_enabled(false).ok());
  EXPECT_FALSE(get_value(kRunKey));
  EXPECT_EQ(*autostart.is_enabled(), false);
  // Switching off what is not there is an error with the system's text.
  auto again = autostart.set_enabled(false);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), AppError::Kind::Internal);
  EXPECT_NE(again.error().text().find("(os error 2)"), std::string::npos) << again.error().text();
}

TEST_F(Win32Autostart, StartupApprovedDecides) {
  // The key exists on a real profile; the test makes it.
  const BYTE on[12] = {0x02};
  set_value(kStartupApprovedKey, REG_BINARY, on, sizeof on);
  ASSERT_TRUE(autostart.set_enabled(true).ok());
  EXPECT_EQ(*autostart.is_enabled(), true);

  struct Case {
    std::vector<uint8_t> bytes;
    bool enabled;
  } cases[] = {
      {{0x03, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01}, false},  // switched off by the user
      {{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {{0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},  // only the last 8 bytes count
      {{0x01, 0x01, 0x01}, true},                          // shorter than 8 bytes
      {{}, true},
  };
  for (const auto& c : cases) {
    set_value(kStartupApprovedKey, REG_BINARY, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    EXPECT_EQ(*autostart.is_enabled(), c.enabled) << c.bytes.size();
  }

  // Switching on rewrites the approval; switching off leaves it.
  const BYTE off_bytes[12] = {0x03, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  set_value(kStartupApprovedKey, REG_BINARY, off_bytes, sizeof off_bytes);
  EXPECT_EQ(*autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.set_enabled(true).ok());
  auto approval = get_value(kStartupApprovedKey);
  ASSERT_TRUE(approval);
  EXPECT_EQ(approval->second, (std::vector<uint8_t>{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*autostart.is_enabled(), true);
  ASSERT_TRUE(autostart.set_enabled(false).ok());
  EXPECT_TRUE(get_value(kStartupApprovedKey));
}

std::wstring text_of(const std::vector<uint8_t>& data) {
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  return text;
}

TEST_F(Win32Autostart, AValueThatStartsAnotherProgramIsWrittenAgain) {
  win32::RunKeyAutostart here{kName, L"C:\\Program Files\\Velkin \u00e9\\velkin.exe"};
  const std::wstring right = L"\"C:\\Program Files\\Velkin \u00e9\\velkin.exe\"";
  ASSERT_EQ(here.command(), right);
  struct Case {
    const char* what;
    DWORD type;
    std::wstring text;
  } cases[] = {
      {"an older install", REG_SZ, L"\"C:\\Program Files\\Velkin 1.0\\velkin.exe\""},
      {"unquoted, with blanks", REG_SZ, L"C:\\Program Files\\Velkin \u00e9\\velkin.exe"},
      {"with arguments", REG_SZ, right + L" --hidden"},
      {"expandable text", REG_EXPAND_SZ, right},
  };
  const BYTE on[12] = {0x02};
  const BYTE off[12] = {0x03, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (const auto& c : cases) {
    // Still a registration: it answers enabled, so start-up with the setting on
    // leaves it be, and the value itself is what start-up needs.
    set_value(kStartupApprovedKey, REG_BINARY, on, sizeof on);
    set_value(kRunKey, c.type, c.text.c_str(), static_cast<DWORD>((c.text.size() + 1) * sizeof(wchar_t)));
    auto enabled = here.is_enabled();
    ASSERT_TRUE(enabled.ok()) << c.what;
    EXPECT_TRUE(*enabled) << c.what;
    auto value = get_value(kRunKey);
    ASSERT_TRUE(value) << c.what;
    EXPECT_EQ(value->first, static_cast<DWORD>(REG_SZ)) << c.what;
    EXPECT_EQ(text_of(value->second), right + L'\0') << c.what;

    // Switched off by the user: it stays off, whatever the value held.
    set_value(kStartupApprovedKey, REG_BINARY, off, sizeof off);
    set_value(kRunKey, c.type, c.text.c_str(), static_cast<DWORD>((c.text.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(*here.is_enabled(), false) << c.what;
    auto approval = get_value(kStartupApprovedKey);
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->second, std::vector<uint8_t>(off, off + sizeof off)) << c.what;
  }
}

TEST_F(Win32Autostart, OnlyTextValuesCount) {
  const DWORD number = 1;
  set_value(kRunKey, REG_DWORD, &number, sizeof number);
  EXPECT_EQ(*autostart.is_enabled(), false);
  const wchar_t expand[] = L"%ProgramFiles%\\Velkin\\velkin.exe";
  set_value(kRunKey, REG_EXPAND_SZ, expand, sizeof expand);
  EXPECT_EQ(*autostart.is_enabled(), true);
}

}  // namespace
}  // namespace velkin
