#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include "support/stuck_fifos.h"
#include "support/test_app.h"
#include "window_detect/vscode_folders.h"
#include "window_detect/window_details.h"
#include "window_detect/window_resolve.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

TEST(EditorTitles, Candidates) {
  using L = std::vector<std::string>;
  struct Case {
    const char* title;
    std::optional<L> candidates;
  } cases[] = {
      {"readme.md - proj - Visual Studio Code", L{"readme.md - proj", "proj"}},
      {"proj - Visual Studio Code - Insiders", L{"proj"}},
      {"● notes.md - a - b - Visual Studio Code", L{"● notes.md - a - b", "a - b", "b"}},
      {"team (Workspace) - Visual Studio Code", L{"team"}},
      {"Welcome - Visual Studio Code", L{"Welcome"}},
      {"proj - Notepad", std::nullopt},
      {"proj - visual studio code", std::nullopt},
      {"Visual Studio Code", std::nullopt},
      {" - Visual Studio Code", L{""}},
      {"a -  - b - Visual Studio Code", L{"a -  - b", " - b", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vscode_title_candidates(c.title, W), c.candidates) << c.title;
  // Linux knows its VSCodium titles too; Windows does not.
  EXPECT_EQ(vscode_title_candidates("x - proj - VSCodium", P), (L{"x - proj", "proj"}));
  EXPECT_EQ(vscode_title_candidates("x - proj - VSCodium", W), std::nullopt);
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

void write_recent(const fs::path& db_file, const std::string& value) {
  fs::create_directories(db_file.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES ('history.recentlyOpenedPathsList', ?1)", -1, &s, nullptr);
  sqlite3_bind_text(s, 1, value.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(s);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

void write_workspace(const fs::path& user, const std::string& entry, const std::string& folder_uri,
                     fs::file_time_type written) {
  fs::path dir = user / "workspaceStorage" / entry;
  write(dir / "workspace.json", "{\"folder\": \"" + folder_uri + "\"}");
  fs::last_write_time(dir, written);
}

TEST(EditorFolders, ThreeSourcesMergedInOrder) {
  TempDir root;
  fs::path user = root.path() / "Code" / "User";
  write(user / "globalStorage" / "storage.json", R"({
    "windowsState": {"lastActiveWindow": {"folder": "file:///c%3A/x"},
                     "openedWindows": [{"folder": "file:///C:/Work/Proj"}, {"folder": "file:///c:/work/proj"},
                                       {"folder": 7}, {"folder": "vscode-remote://ssh-remote+h/home/p"}]},
    "backupWorkspaces": {"folders": [{"folderUri": "file:///D:/b"}]}
  })");
  write_recent(user / "globalStorage" / "state.vscdb",
               R"({"entries": [{"folderUri": "file:///c:/X"}, {"fileUri": "file:///C:/f.txt"},
                               {"folderUri": "file:///E:/recent"}]})");
  auto t = fs::file_time_type::clock::now();
  write_workspace(user, "old", "file:///F:/old", t - 10h);
  write_workspace(user, "new", "file:///G:/new", t - 1h);
  write_workspace(user, "dup", "file:///d:/B", t - 5h);
  write(user / "workspaceStorage" / "broken" / "workspace.json", "{nope");

  auto folders = load_vscode_folders(user, W);
  EXPECT_EQ(folders, (std::vector<std::string>{"C:\\x", "C:\\Work\\Proj", "D:\\b", "E:\\recent", "G:\\new", "F:\\old"}));
  EXPECT_TRUE(load_vscode_folders(std::nullopt, W).empty());
  EXPECT_TRUE(load_vscode_folders(root.path() / "missing", W).empty());
}

TEST(EditorFolders, BrokenSourcesAddNothingAndOthersStillCount) {
  TempDir root;
  fs::path user = root.path() / "User";
  write(user / "globalStorage" / "storage.json", R"({"windowsState": {"lastActiveWindow": {"folder": "file:///home/a"}}} trailing)");
  write(user / "globalStorage" / "state.vscdb", "not a database");
  write_workspace(user, "w", "file:///home/w", fs::file_time_type::clock::now());
  EXPECT_EQ(load_vscode_folders(user, P), (std::vector<std::string>{"/home/w"}));

  // The editor holding its database locked past the busy timeout.
  write(user / "globalStorage" / "storage.json", R"({"windowsState": {"lastActiveWindow": {"folder": "file:///home/a"}}})");
  fs::remove(user / "globalStorage" / "state.vscdb");
  write_recent(user / "globalStorage" / "state.vscdb", R"({"entries": [{"folderUri": "file:///home/r"}]})");
  EXPECT_EQ(load_vscode_folders(user, P), (std::vector<std::string>{"/home/a", "/home/r", "/home/w"}));
  sqlite3* holder = nullptr;
  sqlite3_open((user / "globalStorage" / "state.vscdb").c_str(), &holder);
  sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  EXPECT_EQ(load_vscode_folders(user, P), (std::vector<std::string>{"/home/a", "/home/w"}));
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
}

TEST(EditorFolders, AFileNestedTooDeepAddsNothing) {
  TempDir root;
  fs::path user = root.path() / "User";
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  write(user / "globalStorage" / "storage.json",
        R"({"junk":)" + deep + R"(,"a":1,"b":2,"windowsState": {"lastActiveWindow": {"folder": "file:///home/a"}}})");
  write_recent(user / "globalStorage" / "state.vscdb", R"({"entries": [{"folderUri": "file:///home/r"}], "junk":)" + deep + "}");
  write_workspace(user, "w", "file:///home/w", fs::file_time_type::clock::now());
  EXPECT_EQ(load_vscode_folders(user, P), (std::vector<std::string>{"/home/w"}));
}

TEST(EditorFolders, OnlyTheNewest400Workspaces) {
  TempDir root;
  fs::path user = root.path() / "User";
  auto t = fs::file_time_type::clock::now();
  for (int i = 0; i < 500; ++i) {
    write_workspace(user, "e" + std::to_string(i), "file:///w/" + std::to_string(i), t - std::chrono::minutes(i));
  }
  auto folders = load_vscode_folders(user, P);
  ASSERT_EQ(folders.size(), 400u);
  EXPECT_EQ(folders.front(), "/w/0");
  EXPECT_EQ(folders.back(), "/w/399");
}

struct EditorSource : ::testing::Test {
  TempDir root;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  std::optional<fs::path> base = root.path();
  VscodeFolderSource source{W, [this] { return base; }, [this] { return now; }};
  fs::path user = root.path() / "Code" / "User";

  void storage(const std::string& folders_json) {
    write(user / "globalStorage" / "storage.json",
          "{\"windowsState\": {\"openedWindows\": " + folders_json + "}}");
  }
};

TEST_F(EditorSource, DetectsByTitle) {
  storage(R"([{"folder": "file:///C:/a/proj"}, {"folder": "file:///D:/b/Proj"}, {"folder": "file:///C:/work/my%20-%20app"}])");
  ListingFolders listing;
  auto d = source.detect(listing, "code.exe", "readme.md - proj - Visual Studio Code");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->value, "C:\\a\\proj");
  EXPECT_EQ(d->alternatives, (std::vector<std::string>{"D:\\b\\Proj"}));
  EXPECT_EQ(d->confidence, DetectedTarget::Confidence::Guess);
  EXPECT_EQ(d->kind, DetectedTarget::Kind::Folder);
  auto longest = source.detect(listing, "code.exe", "list.txt - my - app - Visual Studio Code");
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->value, "C:\\work\\my - app");
  EXPECT_EQ(longest->confidence, DetectedTarget::Confidence::Exact);
  EXPECT_FALSE(source.detect(listing, "code.exe", "readme.md - proj - visual studio code"));
  EXPECT_FALSE(source.detect(listing, "code.exe", "Welcome - Visual Studio Code"));
  EXPECT_EQ(source.user_dir("code - insiders.exe"), root.path() / "Code - Insiders" / "User");
}

TEST_F(EditorSource, CachedWhileFreshAndTheStateFileUnchanged) {
  storage(R"([{"folder": "file:///C:/a/proj"}])");
  auto stamp = fs::last_write_time(user / "globalStorage" / "storage.json");
  ListingFolders first;
  EXPECT_EQ(source.folder_list(first, "code.exe"), (std::vector<std::string>{"C:\\a\\proj"}));

  // Rewritten with the same modification time, within a minute: the cached list.
  storage(R"([{"folder": "file:///C:/other"}])");
  fs::last_write_time(user / "globalStorage" / "storage.json", stamp);
  now += 59s;
  ListingFolders second;
  EXPECT_EQ(source.folder_list(second, "code.exe"), (std::vector<std::string>{"C:\\a\\proj"}));
  now += 1s;
  ListingFolders aged;
  EXPECT_EQ(source.folder_list(aged, "code.exe"), (std::vector<std::string>{"C:\\other"}));

  // Touched: loaded again at once. A listing keeps what it fetched first.
  storage(R"([{"folder": "file:///C:/third"}])");
  fs::last_write_time(user / "globalStorage" / "storage.json", stamp + 1s);
  EXPECT_EQ(source.folder_list(aged, "code.exe"), (std::vector<std::string>{"C:\\other"}));
  ListingFolders touched;
  EXPECT_EQ(source.folder_list(touched, "code.exe"), (std::vector<std::string>{"C:\\third"}));
}

TEST_F(EditorSource, NoBaseFolderGivesNothingAndIsCachedToo) {
  base.reset();
  ListingFolders listing;
  EXPECT_FALSE(source.detect(listing, "code.exe", "proj - Visual Studio Code"));
  // The recently opened list changes nothing while the empty answer is fresh.
  base = root.path();
  write_recent(user / "globalStorage" / "state.vscdb", R"({"entries": [{"folderUri": "file:///C:/a/proj"}]})");
  ListingFolders next;
  EXPECT_TRUE(source.folder_list(next, "code.exe").empty());
  now += 60s;
  ListingFolders aged;
  EXPECT_EQ(source.folder_list(aged, "code.exe"), (std::vector<std::string>{"C:\\a\\proj"}));
  // The window-state file appearing is a change too.
  storage(R"([{"folder": "file:///C:/b"}])");
  ListingFolders appeared;
  EXPECT_EQ(source.folder_list(appeared, "code.exe"), (std::vector<std::string>{"C:\\b", "C:\\a\\proj"}));
}

TEST_F(EditorSource, EditorWindowsDetailedWithFolderDetectionOnly) {
  storage(R"([{"folder": "file:///C:/a/proj"}])");
  DetectionContext c;
  c.style = W;
  c.editors = &source;
  c.detect_urls = true;
  ResolvedWindow w{"Code.exe", "C:\\Code\\Code.exe", "Visual Studio Code", 5, "proj - Visual Studio Code"};
  EXPECT_FALSE(window_details(c, w).detected);
  c.detect_folders = true;
  auto info = window_details(c, w);
  ASSERT_TRUE(info.detected);
  EXPECT_EQ(info.detected->value, "C:\\a\\proj");
  EXPECT_TRUE(info.folders.empty());
  EXPECT_EQ(c.vscode_folders.count("code.exe"), 1u);
}

// One window of the editor, resolved and detailed as the desktop's lister does it.
struct EditorWindowLister : WindowLister {
  struct System : WindowSystem {
    uint32_t own_pid() override { return 1; }
    std::optional<std::string> process_image(uint32_t) override { return "/usr/share/code/code"; }
    std::optional<std::string> described_name(const std::string&, const std::string&) override { return "Code"; }
  };
  explicit EditorWindowLister(fs::path base) {
    WindowResolver::Options o;
    o.system = std::make_shared<System>();
    o.editors = std::make_shared<VscodeFolderSource>(P, [base] { return std::optional<fs::path>(base); });
    o.style = P;
    resolver = std::make_shared<WindowResolver>(std::move(o));
  }
  std::vector<WindowInfo> list_windows_with(bool detect_folders, bool detect_urls) override {
    return resolver->resolve_windows({RawWindow{"proj - Visual Studio Code", "", 5, 7}}, detect_folders, detect_urls,
                                     false);
  }
  std::shared_ptr<WindowResolver> resolver;
};

// The editor's files made FIFOs (as a file on a home folder that hangs): a plain open waits
// for a writer for good, holding the pool thread of every listing. The window list answers
// without them, through the command as the page calls it.
TEST(EditorFolders, FifosInTheEditorsStateHoldUpNoListing) {
  TempDir root;
  fs::path user = root.path() / "Code" / "User";
  fs::create_directories(user / "globalStorage");
  fs::create_directories(user / "workspaceStorage" / "w");
  testing::StuckFifos fifos({user / "globalStorage" / "storage.json", user / "globalStorage" / "state.vscdb",
                             user / "workspaceStorage" / "w" / "workspace.json"});
  ASSERT_TRUE(fifos.made());

  testing::TestApp app(1709640000000, false);
  app.platform().lister = std::make_shared<EditorWindowLister>(root.path());
  ASSERT_TRUE(app.start());
  auto r = app.call("open_windows_list");
  EXPECT_FALSE(fifos.finish()) << "the listing waited on a FIFO";
  ASSERT_TRUE(r.ok) << r.value.dump();
  ASSERT_EQ(r.value.size(), 1u);
  EXPECT_EQ(r.value[0]["app_id"], "code");
  EXPECT_TRUE(r.value[0]["detected"].is_null());
}

}  // namespace
}  // namespace velkin
