#include <gtest/gtest.h>

#include "window_detect/file_uri.h"

namespace velkin {
namespace {

TEST(PercentDecode, EscapesAndBrokenEscapes) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  EXPECT_EQ(percent_decode("%%41"), "%A");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz"), "%zz");
  EXPECT_EQ(percent_decode("x%4"), "x%4");
  EXPECT_EQ(percent_decode("%41"), "A");
  EXPECT_EQ(percent_decode("caf%C3%A9"), "café");
  // Each maximal ill-formed part becomes one replacement character.
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode("%E2%82x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(percent_decode("%C0%AF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(FileUri, WindowsPaths) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///c%3A/Users/me/proj", "C:\\Users\\me\\proj"},
      {"file:///C:/Users/me/proj/", "C:\\Users\\me\\proj"},
      {"file:///d:", "D:\\"},
      {"file:///d:/", "D:\\"},
      {"file://localhost/C:/x", "C:\\x"},
      {"file://LOCALHOST/C:/x", "C:\\x"},
      {"file://server/share/dir", "\\\\server\\share\\dir"},
      {"file://server", "\\\\server"},
      {"file://my%20host/a%20b", "\\\\my host\\a b"},
      {"file://me@server:8/s", "\\\\me@server:8\\s"},
      {"file:///C:/a%2Fb", "C:\\a\\b"},
      {"file:///C:/caf%C3%A9", "C:\\café"},
      {"file:///home/me", std::nullopt},
      {"FILE:///C:/x", std::nullopt},
      {"file:///1:/x", std::nullopt},
      {"vscode-remote://ssh-remote+box/home/me", std::nullopt},
      {"file://", std::nullopt},
      {"file:////", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_uri_to_path(c.uri, PathStyle::Windows), c.path) << c.uri;
}

TEST(FileUri, PosixPaths) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/me/proj/", "/home/me/proj"},
      {"file://localhost/home/me%20x", "/home/me x"},
      {"file:///", "/"},
      {"file://", std::nullopt},
      {"file://server/share", std::nullopt},
      {"FILE:///home", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_uri_to_path(c.uri, PathStyle::Posix), c.path) << c.uri;
}

TEST(FileUri, FolderListsKeepFirstSpellings) {
  std::vector<std::string> list;
  add_folder_uri(list, "file:///c%3A/Proj", PathStyle::Windows);
  add_folder_uri(list, "file:///C:/proj", PathStyle::Windows);
  add_folder_uri(list, "https://a.b/", PathStyle::Windows);
  add_folder_uri(list, std::nullopt, PathStyle::Windows);
  add_folder_uri(list, "file:///C:/%C3%84", PathStyle::Windows);
  add_folder_uri(list, "file:///C:/%C3%A4", PathStyle::Windows);  // only ASCII letters fold
  EXPECT_EQ(list, (std::vector<std::string>{"C:\\Proj", "C:\\Ä", "C:\\ä"}));

  std::vector<std::string> posix;
  add_folder_uri(posix, "file:///home/Proj", PathStyle::Posix);
  add_folder_uri(posix, "file:///home/proj", PathStyle::Posix);
  add_folder_uri(posix, "file:///home/Proj/", PathStyle::Posix);
  EXPECT_EQ(posix, (std::vector<std::string>{"/home/Proj", "/home/proj"}));
}

}  // namespace
}  // namespace velkin
