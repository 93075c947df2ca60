#include <gtest/gtest.h>

#include "window_detect/path_rules.h"

namespace velkin {
namespace {

constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

TEST(PathKey, WindowsKeysFoldCaseSlashesAndTrailingSeparators) {
  struct Case {
    const char* in;
    const char* key;
  } cases[] = {
      {"C:\\Projects\\notes\\", "c:\\projects\\notes"},
      {"c:/projects/notes", "c:\\projects\\notes"},
      {"  C:\\  ", "c:\\"},
      {"C:", "c:\\"},
      {"C:/", "c:\\"},
      {"\\\\\\", ""},
      {"", ""},
      {"\\\\Server\\Share\\", "\\\\server\\share"},
      {"C:\\ÄRGER\\Straße", "c:\\ärger\\straße"},  // full Unicode lowering
      {"C:\\İ", "c:\\i\xCC\x87"},                  // one character lowers to two
  };
  for (const auto& c : cases) EXPECT_EQ(path_key(c.in, W), c.key) << c.in;
  EXPECT_TRUE(same_path("C:\\Projects\\", "c:/projects", W));
  EXPECT_FALSE(same_path("C:\\Projects\\a", "C:\\Projects\\b", W));
}

TEST(PathKey, PosixKeysKeepCaseAndTheRoot) {
  struct Case {
    const char* in;
    const char* key;
  } cases[] = {
      {"/home/me/Proj/", "/home/me/Proj"},
      {" /home/me ", "/home/me"},
      {"/", "/"},
      {"///", "/"},
      {"", ""},
      {"C:\\Proj\\", "C:\\Proj\\"},  // a backslash is part of a POSIX name
  };
  for (const auto& c : cases) EXPECT_EQ(path_key(c.in, P), c.key) << c.in;
  EXPECT_FALSE(same_path("/home/me/Proj", "/home/me/proj", P));
  EXPECT_TRUE(same_path("/home/me/proj/", "/home/me/proj", P));
}

TEST(PathRules, LastSegmentAndFullPaths) {
  EXPECT_EQ(last_segment("C:\\work\\proj\\", W), "proj");
  EXPECT_EQ(last_segment("C:\\", W), "C:");
  EXPECT_EQ(last_segment("\\\\server\\share", W), "share");
  EXPECT_EQ(last_segment("a/b\\c", W), "c");
  EXPECT_EQ(last_segment("plain", W), "plain");
  EXPECT_EQ(last_segment("\\\\", W), "");
  EXPECT_EQ(last_segment("/home/me/proj/", P), "proj");
  EXPECT_EQ(last_segment("/opt/a\\b", P), "a\\b");
  EXPECT_EQ(last_segment("/", P), "/");

  struct Case {
    const char* text;
    bool windows;
    bool posix;
  } cases[] = {
      {"C:\\x", true, false},      {"c:/x", true, false},     {"C:", false, false},
      {"C:x", false, false},       {"\\x", false, false},     {"\\\\server\\share", true, false},
      {"//server/share", true, true}, {"\\\\?\\C:\\x", true, false}, {"Projects\\notes", false, false},
      {"/home/me", false, true},   {"1:\\x", false, false},   {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_full_path(c.text, W), c.windows) << c.text;
    EXPECT_EQ(is_full_path(c.text, P), c.posix) << c.text;
  }
}

}  // namespace
}  // namespace velkin
