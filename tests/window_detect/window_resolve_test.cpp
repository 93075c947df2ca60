#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "items/open_state.h"
#include "support/temp_dir.h"
#include "window_detect/window_resolve.h"

namespace velkin {
namespace {

using namespace std::chrono_literals;
constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

// Processes by id; counts the questions asked.
struct FakeSystem : WindowSystem {
  uint32_t own = 1;
  std::map<uint32_t, std::string> images;
  std::map<std::string, std::string> descriptions;
  std::map<uint32_t, int> image_queries;
  std::map<std::string, int> name_queries;

  uint32_t own_pid() override { return own; }
  std::optional<std::string> process_image(uint32_t pid) override {
    ++image_queries[pid];
    auto it = images.find(pid);
    if (it == images.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> described_name(const std::string& path, const std::string&) override {
    ++name_queries[path];
    auto it = descriptions.find(path);
    if (it == descriptions.end()) return std::nullopt;
    return it->second;
  }
};

// Address bars scripted per window: the texts the attempts read, in order (the last
// repeats), and how long the set-up takes.
struct FakeAddresses : AddressBarReader {
  struct Script {
    std::vector<std::optional<std::string>> reads;
    std::chrono::milliseconds setup{0};
  };
  std::map<uint64_t, Script> scripts;
  std::atomic<int> opened{0};
  std::atomic<int> attempts{0};
  std::map<uint64_t, bool> firefox;
  std::mutex mutex;

  struct Probe : AddressBarProbe {
    FakeAddresses* owner;
    Script script;
    size_t next = 0;
    std::optional<std::string> attempt() override {
      ++owner->attempts;
      auto v = script.reads.empty() ? std::nullopt : script.reads[std::min(next, script.reads.size() - 1)];
      ++next;
      return v;
    }
  };

  std::unique_ptr<AddressBarProbe> open(uint64_t window, bool is_firefox) override {
    ++opened;
    Script s;
    {
      std::lock_guard lock(mutex);
      firefox[window] = is_firefox;
      auto it = scripts.find(window);
      if (it == scripts.end()) return nullptr;
      s = it->second;
    }
    std::this_thread::sleep_for(s.setup);
    auto p = std::make_unique<Probe>();
    p->owner = this;
    p->script = std::move(s);
    return p;
  }
};

struct FakeFolders : FolderWindowReader {
  std::optional<FileManagerFolders> answer;
  std::chrono::milliseconds delay{0};
  std::vector<std::optional<uint64_t>> filters;
  std::optional<FileManagerFolders> read(std::optional<uint64_t> only) override {
    filters.push_back(only);
    std::this_thread::sleep_for(delay);
    return answer;
  }
};

RawWindow raw(std::string title, uint64_t handle, uint32_t pid, std::string cls = "") {
  return RawWindow{std::move(title), std::move(cls), handle, pid};
}

std::vector<std::string> names_and_titles(const std::vector<WindowInfo>& ws) {
  std::vector<std::string> out;
  for (const auto& w : ws) out.push_back(w.app_name + "|" + w.title);
  return out;
}

struct Resolving : ::testing::Test {
  std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
  std::shared_ptr<FakeAddresses> addresses = std::make_shared<FakeAddresses>();
  std::shared_ptr<FakeFolders> folders = std::make_shared<FakeFolders>();

  WindowResolver resolver(PathStyle style, bool with_readers = true) {
    WindowResolver::Options o;
    o.system = system;
    o.style = style;
    if (with_readers) {
      o.addresses = addresses;
      o.folders = folders;
    }
    o.poll_interval = 10ms;
    return WindowResolver(std::move(o));
  }
};

TEST_F(Resolving, EachProcessAndProgramIsAskedOncePerListing) {
  system->images = {{10, "C:\\Apps\\edit.exe"}, {11, "C:\\Apps\\edit.exe"}, {12, "C:\\Tools\\TOOL.EXE"}};
  system->descriptions = {{"C:\\Apps\\edit.exe", "  Editor  "}};
  auto r = resolver(W);
  auto out = r.resolve_windows({raw("a", 1, 10), raw("b", 2, 10), raw("c", 3, 11), raw("d", 4, 12), raw("gone", 5, 99)},
                               false, false, false);
  EXPECT_EQ(names_and_titles(out), (std::vector<std::string>{"Editor|a", "Editor|b", "Editor|c", "TOOL|d"}));
  EXPECT_EQ(system->image_queries, (std::map<uint32_t, int>{{10, 1}, {11, 1}, {12, 1}, {99, 1}}));
  EXPECT_EQ(system->name_queries["C:\\Apps\\edit.exe"], 1);
  EXPECT_EQ(out[0].app_id, "edit.exe");
  EXPECT_EQ(out[0].app_path, "C:\\Apps\\edit.exe");
  EXPECT_EQ(out[3].app_id, "TOOL.EXE");
}

TEST_F(Resolving, OwnWindowsAndShellHostsOnlyInADescription) {
  system->own = 7;
  system->images = {{7, "C:\\Velkin\\velkin.exe"},
                    {8, "C:\\Windows\\explorer.exe"},
                    {9, "C:\\Windows\\System32\\ApplicationFrameHost.exe"}};
  auto r = resolver(W);
  auto listed = r.resolve_windows({raw("Velkin", 1, 7), raw("", 2, 8, "Progman"), raw("Docs", 3, 8, "CabinetWClass"),
                                   raw("Calculator", 4, 9)},
                                  false, false, false);
  EXPECT_EQ(names_and_titles(listed), (std::vector<std::string>{"explorer|Docs"}));
  EXPECT_EQ(system->image_queries.count(7), 0u);  // the own process is not even asked

  auto own = r.resolve_windows({raw("Velkin", 1, 7)}, false, false, true);
  EXPECT_EQ(names_and_titles(own), (std::vector<std::string>{"velkin|Velkin"}));
  auto desktop = r.resolve_windows({raw("", 2, 8, "Progman")}, false, false, true);
  EXPECT_EQ(desktop.size(), 1u);
  auto unreadable = r.resolve_windows({raw("x", 5, 404)}, false, false, true);
  EXPECT_TRUE(unreadable.empty());
}

TEST(WindowNames, FallbackAndSort) {
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"notepad.exe", "notepad"}, {"TOOL.EXE", "TOOL"}, {"setup.exe.exe", "setup"},
               {"Tool.Exe", "Tool.Exe"},   {"a.exe.EXE", "a.exe"},     {"gedit", "gedit"}};
  for (const auto& c : cases) EXPECT_EQ(fallback_app_name(c.file), c.name) << c.file;
  EXPECT_EQ(image_file_name("C:\\A\\b.exe", W), "b.exe");
  EXPECT_EQ(image_file_name("/usr/bin/gedit", P), "gedit");
  EXPECT_EQ(image_file_name("C:\\A\\", W), "");

  auto w = [](std::string name, std::string title) {
    WindowInfo i;
    i.app_name = std::move(name);
    i.title = std::move(title);
    return i;
  };
  std::vector<WindowInfo> list{w("Beta", "x"), w("alpha", "z"), w("Alpha", "a"), w("alpha", "Z"), w("Éclair", "")};
  list[1].app_id = "first";
  list[3].app_id = "second";
  sort_windows(list);
  EXPECT_EQ(names_and_titles(list),
            (std::vector<std::string>{"Alpha|a", "alpha|z", "alpha|Z", "Beta|x", "Éclair|"}));
  EXPECT_EQ(list[1].app_id, "first");  // equal keys keep their order
  EXPECT_EQ(list[2].app_id, "second");
}

TEST(FolderWindows, GroupedByWindowVisibleFirst) {
  std::vector<ShellWindowEntry> shell{{100, "file:///C:/a", false},
                                      {100, "file:///C:/b", true},
                                      {100, "file:///C:/c", false},
                                      {200, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true},
                                      {300, "file://server/share/x", false}};
  auto map = group_folder_windows(shell, std::nullopt, W);
  ASSERT_EQ(map.size(), 2u);  // This PC contributes nothing
  EXPECT_EQ(map[100], (std::vector<FolderEntry>{{"C:\\b", true}, {"C:\\a", false}, {"C:\\c", false}}));
  EXPECT_EQ(map[300], (std::vector<FolderEntry>{{"\\\\server\\share\\x", false}}));
  auto filtered = group_folder_windows(shell, 300, W);
  EXPECT_EQ(filtered.size(), 1u);
  EXPECT_TRUE(group_folder_windows({}, std::nullopt, W).empty());
}

TEST_F(Resolving, FileManagerWindowsShowTheirFolders) {
  system->images = {{8, "C:\\Windows\\explorer.exe"}};
  folders->answer = FileManagerFolders{
      {1, {{"C:\\a", true}, {"C:\\b", false}, {"C:\\c", false}}},
      {2, {{"C:\\d", false}, {"C:\\e", false}}},
      {3, {{"C:\\f", false}}},
      {4, {}}};
  auto r = resolver(W);
  auto out = r.resolve_windows({raw("A", 1, 8, "CabinetWClass"), raw("B", 2, 8, "CabinetWClass"),
                                raw("C", 3, 8, "CabinetWClass"), raw("D", 4, 8, "CabinetWClass"),
                                raw("E", 5, 8, "CabinetWClass")},
                               true, false, false);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].folders, (std::vector<std::string>{"C:\\a", "C:\\b", "C:\\c"}));
  ASSERT_TRUE(out[0].detected);
  EXPECT_EQ(out[0].detected->value, "C:\\a");
  EXPECT_EQ(out[0].detected->alternatives, (std::vector<std::string>{"C:\\b", "C:\\c"}));
  EXPECT_EQ(out[0].detected->confidence, DetectedTarget::Confidence::Exact);
  EXPECT_EQ(out[0].detected->kind, DetectedTarget::Kind::Folder);
  EXPECT_EQ(out[1].detected->confidence, DetectedTarget::Confidence::Guess);  // first tab not on show
  EXPECT_EQ(out[2].detected->confidence, DetectedTarget::Confidence::Exact);  // one folder
  EXPECT_TRUE(out[2].detected->alternatives.empty());
  EXPECT_FALSE(out[3].detected);  // listed without paths
  EXPECT_TRUE(out[4].folders.empty());
  EXPECT_FALSE(out[4].detected);  // not in the map

  // A description asks for its own window only and never fills `folders`.
  auto described = r.resolve_windows({raw("A", 1, 8, "CabinetWClass")}, true, false, true);
  EXPECT_EQ(folders->filters.back(), std::optional<uint64_t>(1));
  EXPECT_TRUE(described[0].folders.empty());
  ASSERT_TRUE(described[0].detected);
  EXPECT_EQ(described[0].detected->value, "C:\\a");

  // Without folder detection, or when the reader answers late, nothing.
  EXPECT_FALSE(r.resolve_windows({raw("A", 1, 8, "CabinetWClass")}, false, true, false)[0].detected);
  folders->delay = 1300ms;
  auto late = r.resolve_windows({raw("A", 1, 8, "CabinetWClass")}, true, false, false);
  EXPECT_TRUE(late[0].folders.empty());
  EXPECT_FALSE(late[0].detected);
}

TEST_F(Resolving, BrowserAddressesAreGuessedWebAddresses) {
  system->images = {{20, "C:\\B\\chrome.exe"}, {21, "C:\\B\\firefox.exe"}, {22, "C:\\Code\\Code.exe"}};
  addresses->scripts[1] = {{std::string("example.com")}};
  addresses->scripts[2] = {{std::string("about:blank")}};
  addresses->scripts[3] = {{std::string(""), std::nullopt, std::string("https://Docs.Example/x")}};
  addresses->scripts[4] = {{std::string("a.b")}};
  auto r = resolver(W);
  auto out = r.resolve_windows(
      {raw("one", 1, 20), raw("two", 2, 20), raw("three", 3, 21), raw("four", 4, 22)}, false, true, false);
  std::map<std::string, std::optional<DetectedTarget>> by_title;
  for (auto& w : out) by_title[w.title] = w.detected;
  ASSERT_TRUE(by_title["one"]);
  EXPECT_EQ(by_title["one"]->value, "https://example.com");
  EXPECT_EQ(by_title["one"]->confidence, DetectedTarget::Confidence::Guess);
  EXPECT_EQ(by_title["one"]->kind, DetectedTarget::Kind::Url);
  EXPECT_TRUE(by_title["one"]->alternatives.empty());
  EXPECT_FALSE(by_title["two"]);
  ASSERT_TRUE(by_title["three"]);  // polled until the bar filled
  EXPECT_EQ(by_title["three"]->value, "https://Docs.Example/x");
  EXPECT_FALSE(by_title["four"]);  // an editor window has no reader
  EXPECT_TRUE(addresses->firefox[3]);
  EXPECT_FALSE(addresses->firefox[1]);
  EXPECT_EQ(addresses->opened.load(), 3);
}

TEST_F(Resolving, ListingWaitsOnceForAllLateReaders) {
  system->images = {{20, "/usr/lib/chromium/chromium"}};
  std::vector<RawWindow> windows;
  for (uint64_t h = 1; h <= 10; ++h) {
    addresses->scripts[h] = {{std::string("late.example")}, 900ms};
    windows.push_back(raw("w" + std::to_string(h), h, 20));
  }
  auto r = resolver(P);
  auto started = std::chrono::steady_clock::now();
  auto out = r.resolve_windows(windows, false, true, false);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, 850ms);  // one shared deadline, not one per window
  for (const auto& w : out) EXPECT_FALSE(w.detected) << w.title;

  // Their readers still run: the next listing starts none for these windows.
  EXPECT_TRUE(r.reader_in_flight(1));
  int opened = addresses->opened.load();
  auto again = r.resolve_windows({raw("w1", 1, 20)}, false, true, false);
  EXPECT_FALSE(again[0].detected);
  EXPECT_EQ(addresses->opened.load(), opened);
  // Once they end, each takes its window out of the list.
  for (int i = 0; i < 100 && r.reader_in_flight(1); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(r.reader_in_flight(1));
  addresses->scripts[1].setup = 0ms;
  auto later = r.resolve_windows({raw("w1", 1, 20)}, false, true, false);
  ASSERT_TRUE(later[0].detected);
  EXPECT_EQ(later[0].detected->value, "https://late.example");
}

TEST_F(Resolving, WithoutFlagsOrReadersNothingIsDetected) {
  system->images = {{20, "C:\\B\\chrome.exe"}, {8, "C:\\Windows\\explorer.exe"}};
  addresses->scripts[1] = {{std::string("example.com")}};
  folders->answer = FileManagerFolders{{2, {{"C:\\a", true}}}};
  auto with = resolver(W);
  auto none = with.resolve_windows({raw("b", 1, 20), raw("e", 2, 8, "CabinetWClass")}, false, false, false);
  for (const auto& w : none) {
    EXPECT_FALSE(w.detected);
    EXPECT_TRUE(w.folders.empty());
  }
  EXPECT_EQ(addresses->opened.load(), 0);
  EXPECT_TRUE(folders->filters.empty());

  auto without = resolver(W, false);
  auto out = without.resolve_windows({raw("b", 1, 20), raw("e", 2, 8, "CabinetWClass")}, true, true, false);
  for (const auto& w : out) EXPECT_FALSE(w.detected) << w.title;
}

TEST(WindowDetails, TextsPassUnchanged) {
  DetectionContext c;
  c.detect_folders = true;
  c.detect_urls = true;
  c.style = W;
  ResolvedWindow w{"Code.exe", "C:\\Code\\Code.exe", "Visual Studio Code", 5, "x - y - Visual Studio Code"};
  auto info = window_details(c, w);  // no editor source: nothing detected
  EXPECT_EQ(info.app_id, "Code.exe");
  EXPECT_EQ(info.app_path, "C:\\Code\\Code.exe");
  EXPECT_EQ(info.app_name, "Visual Studio Code");
  EXPECT_EQ(info.title, "x - y - Visual Studio Code");
  EXPECT_FALSE(info.detected);
}

TEST(WindowDetails, FileManagerTitlesThatHoldAFullPathAreGuessedFolders) {
  // The rule reads titles on free desktops; its folders must exist as POSIX paths.
  if (native_path_style() != PathStyle::Posix) GTEST_SKIP() << "POSIX folders only";
  testing::TempDir d;
  std::filesystem::create_directories(d.path() / "site - old");
  const std::string site = (d.path() / "site - old").string();
  DetectionContext c;
  c.detect_folders = true;
  c.style = PathStyle::Posix;
  struct Case {
    std::string app_id;
    std::string title;
    std::optional<std::string> folder;
  } cases[] = {
      {"nemo", site, site},
      {"dolphin", site + "/ \xE2\x80\x94 Dolphin", site},  // the folder's own " - " is kept
      {"thunar", site + " - File Manager", site},
      {"nautilus", "site - old", std::nullopt},  // a name alone does not say where it is
      {"nautilus", site + "/missing - Files", std::nullopt},
      {"gedit", site, std::nullopt},  // not a file manager
  };
  for (const auto& k : cases) {
    auto info = window_details(c, ResolvedWindow{k.app_id, "/usr/bin/" + k.app_id, k.app_id, 1, k.title});
    ASSERT_EQ(info.detected.has_value(), k.folder.has_value()) << k.title;
    if (!k.folder) continue;
    EXPECT_EQ(info.detected->value, *k.folder);
    EXPECT_EQ(info.detected->kind, DetectedTarget::Kind::Folder);
    EXPECT_EQ(info.detected->confidence, DetectedTarget::Confidence::Guess);
    EXPECT_TRUE(info.folders.empty());

    // A guess holds the folder item for the user's choice instead of opening it again.
    Item item;
    item.id = "F";
    item.kind = "open";
    item.target_kind = "folder";
    item.target = site + "/";
    OpenContext open{{info}, {}, {}};
    EXPECT_EQ(check_open(item, open, PathStyle::Posix), OpenState::Unknown) << k.title;
  }
  c.detect_folders = false;
  c.detect_urls = true;
  EXPECT_FALSE(window_details(c, ResolvedWindow{"nemo", "/usr/bin/nemo", "Nemo", 1, site}).detected);
}

}  // namespace
}  // namespace velkin
