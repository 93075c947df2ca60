#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/export_file.h"
#include "lib/folder_lock.h"
#include "lib/utf8_path.h"
#include "shell/updater.h"
#include "support/temp_dir.h"
#include "win32/win32_support.h"

namespace fs = std::filesystem;

namespace velkin {
namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Win32Export, WritesThroughATemporaryFileAndReplaces) {
  testing::TempDir dir;
  const fs::path target = path_from_utf8(path_to_utf8(dir.path()) + "\\Export \xC3\xA9.JSON");
  std::ofstream(target) << "old";
  Json doc = Json::object();
  doc["a"] = 1;
  ASSERT_TRUE(write_export_file(target, doc, 1709640000000).ok());
  EXPECT_EQ(read_all(target), "{\n  \"a\": 1\n}\n");
  // Nothing is left beside it.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  auto wrong = write_export_file(dir.path() / "export.txt", doc, 1);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().text(), "Choose a JSON file.");
  auto missing = write_export_file(dir.path() / "no" / "such" / "x.json", doc, 1);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text().rfind("export: ", 0), 0u) << missing.error().text();
  EXPECT_NE(missing.error().text().find("(os error 3)"), std::string::npos) << missing.error().text();
}

TEST(Win32FolderLock, OneHolderAtATime) {
  testing::TempDir dir;
  auto first = FolderLock::acquire(dir.path());
  ASSERT_TRUE(first.ok()) << display_app_error(first.error());
  auto second = FolderLock::acquire(dir.path());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text().rfind("data folder in use: ", 0), 0u) << second.error().text();
  *first = FolderLock();
  EXPECT_TRUE(FolderLock::acquire(dir.path()).ok());
}

TEST(Win32Export, RemovesLeftoversButNotARunningExportsFile) {
  testing::TempDir dir;
  const fs::path stale = dir.path() / ".velkin-export-01HQZ0000000000000000000AA.tmp";
  const fs::path running = dir.path() / ".velkin-export-01HQZ0000000000000000000BB.tmp";
  std::ofstream(stale) << "partial";
  // A running export holds its file open unshared.
  HANDLE held = CreateFileW(running.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Json doc = Json::object();
  ASSERT_TRUE(write_export_file(dir.path() / "export.json", doc, 1709640000000).ok());
  CloseHandle(held);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running));
}

TEST(Win32Updater, HttpsAddressesThroughTheSystemParser) {
  struct Case {
    std::vector<std::string> endpoints;
    bool configured;
  } cases[] = {
      {{"https://example.com/velkin/latest.json"}, true},
      {{"HTTPS://example.com:8443/velkin/latest.json"}, true},
      {{"http://example.com/velkin/latest.json"}, false},
      {{"https:///velkin/latest.json"}, false},
      {{"https://"}, false},
      {{"example.com/latest.json"}, false},
      {{"   "}, false},
      {{"REPLACE_ME"}, false},
      {{}, false},
      {{"https://example.com/a", "ftp://example.com/b"}, false},
  };
  for (const auto& c : cases) {
    UpdaterConfig config;
    config.pubkey = "RWQ-a-real-looking-key";
    config.endpoints = c.endpoints;
    EXPECT_EQ(updater_configured(config), c.configured) << (c.endpoints.empty() ? "" : c.endpoints[0]);
  }
}

TEST(Win32Updater, TheInstallerStartsPassivelyFromItsOwnFile) {
  testing::TempDir dir;
  std::ifstream in(testing::probe_program(), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  // A version from the manifest cannot take the file out of the folder.
  ASSERT_TRUE(start_installer(dir.path() / "updates", "2.0.0-..\\..\\evil", bytes).ok());
  std::vector<fs::path> written;
  for (const auto& e : fs::directory_iterator(dir.path() / "updates")) {
    if (e.path().extension() == ".exe") written.push_back(e.path());
  }
  ASSERT_EQ(written.size(), 1u);
  const std::string name = path_to_utf8(written[0].filename());
  EXPECT_EQ(name.rfind("velkin-2.0.0-.._.._evil-", 0), 0u) << name;
  auto args = testing::probe_arguments(written[0]);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, std::vector<std::string>{"/PASSIVE"});
  EXPECT_FALSE(fs::exists(dir.path() / "evil"));
}

}  // namespace
}  // namespace velkin
