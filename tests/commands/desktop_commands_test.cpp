/*
 * Drives the commands open_windows_list, installed_apps and app_icon through TestApp and compares
 * the JSON they answer. The tests script the platform fakes first, then call the command, then
 * look at the answer and at what the fakes recorded. Each test builds its own TestApp, so windows,
 * entries, icons and request counts do not carry over from one test to the next. Inside the icon
 * test the order of calls matters, because the request count adds up.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/fake_platform.h"
#include "support/test_app.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestApp;

// The cast is unchecked: it holds only while TestApp's platform carries the fake lister. With
// another implementation there, this would be undefined behaviour, not a null.
FakeWindowLister& lister(TestApp& app) { return static_cast<FakeWindowLister&>(*app.platform().lister); }
FakeAppCatalog& catalog(TestApp& app) { return static_cast<FakeAppCatalog&>(*app.platform().apps); }

WindowInfo window(std::string app_id, std::string app_name, std::string title,
                  std::optional<DetectedTarget> detected = std::nullopt) {
  WindowInfo w;
  // Copied, not moved, because the next line still reads app_id: "code" gives the path
  // "/usr/bin/code" that the drafts are compared with.
  w.app_id = app_id;
  w.app_path = "/usr/bin/" + app_id;
  w.app_name = std::move(app_name);
  w.title = std::move(title);
  // A marker value on every window: the full text compared for Firefox has no folders key, so
  // sending the folders would fail there.
  w.folders = {"/not/sent"};
  w.detected = std::move(detected);
  return w;
}

DetectedTarget target(std::string value, DetectedTarget::Kind kind, DetectedTarget::Confidence c,
                      std::vector<std::string> alternatives = {}) {
  // The braces follow the order value, alternatives, confidence, kind. The parameters differ, with
  // alternatives last so that it can have a default.
  return DetectedTarget{std::move(value), std::move(alternatives), c, kind};
}

TEST(DesktopCommands, OpenWindowsWithTheirDrafts) {
  TestApp app;
  using K = DetectedTarget::Kind;
  using C = DetectedTarget::Confidence;
  // Given out of name order on purpose. The answer is sorted by app_name, so index 0 is Chromium
  // and index 4 is Visual Studio Code in the checks below.
  lister(app).set({window("firefox", "Firefox", "Slow page"),
                   window("code", "Visual Studio Code", "proj - Visual Studio Code",
                          target("/a/proj", K::Folder, C::Guess, {"/b/proj"})),
                   window("nautilus", "Files", "proj", target("/a/proj", K::Folder, C::Exact)),
                   window("chromium", "Chromium", "Docs", target("https://a.b/docs", K::Url, C::Guess)),
                   window("gedit", "Text Editor", "f", target("/a/f.txt", K::File, C::Exact))});
  auto r = app.call("open_windows_list");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(lister(app).listings().back(), (FakeWindowLister::Listing{true, true}));
  ASSERT_EQ(r.value.size(), 5u);
  std::vector<std::string> order;
  for (const auto& w : r.value) order.push_back(w["app_name"]);
  EXPECT_EQ(order, (std::vector<std::string>{"Chromium", "Files", "Firefox", "Text Editor", "Visual Studio Code"}));

  // Compared as text, so key order and written nulls count too. With nothing detected, the draft
  // opens the program itself and has no target.
  EXPECT_EQ(dump_json(r.value[2]),
            R"({"app_id":"firefox","app_path":"/usr/bin/firefox","app_name":"Firefox","title":"Slow page",)"
            R"("detected":null,"draft":{"item_id":null,"kind":"open","app_path":"/usr/bin/firefox",)"
            R"("target_kind":null,"target":null,"label":null,"enabled":true}})");
  // An exact folder from the file manager makes a draft of the folder alone, with a null app_path.
  // The alternatives key is left out when there are none.
  EXPECT_EQ(dump_json(r.value[1]["detected"]), R"({"kind":"folder","value":"/a/proj","confidence":"exact"})");
  EXPECT_EQ(dump_json(r.value[1]["draft"]),
            R"({"item_id":null,"kind":"open","app_path":null,"target_kind":"folder","target":"/a/proj",)"
            R"("label":null,"enabled":true})");
  EXPECT_EQ(dump_json(r.value[4]["detected"]),
            R"({"kind":"folder","value":"/a/proj","confidence":"guess","alternatives":["/b/proj"]})");
  // The same folder found by an editor keeps the editor's path, so the draft opens the folder in
  // that program.
  EXPECT_EQ(r.value[4]["draft"]["app_path"], "/usr/bin/code");
  EXPECT_EQ(r.value[4]["draft"]["target"], "/a/proj");
  EXPECT_EQ(r.value[0]["draft"]["target_kind"], "url");
  EXPECT_EQ(r.value[3]["draft"]["target_kind"], "file");

  lister(app).set({});
  EXPECT_EQ(dump_json(app.call("open_windows_list").value), "[]");
}

TEST(DesktopCommands, InstalledAppsFromTheCatalog) {
  TestApp app;
  TempDir d;
  auto program = [&](const char* name) {
    fs::path p = d.path() / name;
    std::ofstream(p) << "#!/bin/sh\n";
    // The execute bit makes the script count as a program. The temporary stream above is already
    // closed by then.
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  };
  // Two of the five entries survive: the uninstaller, the entry without a name and the one whose
  // file was never created are dropped.
  catalog(app).set_entries({{"zeta", program("zeta")}, {"Alpha", program("alpha")}, {"Uninstall Zeta", program("z2")},
                            {std::nullopt, program("anon")}, {"Gone", (d.path() / "gone").string()}});
  auto r = app.call("installed_apps");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(dump_json(r.value), "[{\"name\":\"Alpha\",\"app_path\":\"" + (d.path() / "alpha").string() +
                                    "\"},{\"name\":\"zeta\",\"app_path\":\"" + (d.path() / "zeta").string() + "\"}]");
}

TEST(DesktopCommands, AppIcons) {
  TestApp app;
  EXPECT_EQ(app.call("app_icon").value,
            "invalid args `path` for command `app_icon`: command app_icon missing required key path");
  EXPECT_TRUE(app.call("app_icon", {{"path", 5}}).refused());
  EXPECT_EQ(catalog(app).icon_requests(), 0);

  catalog(app).set_icon("/usr/bin/gimp", IconImage{1, 1, {0, 0, 0, 255}});
  auto icon = app.call("app_icon", {{"path", "/usr/bin/gimp"}});
  ASSERT_TRUE(icon.ok);
  // rfind with start 0 can match only at index 0, so this tests the beginning of the text without
  // searching the rest.
  EXPECT_EQ(icon.value.get<std::string>().rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
  EXPECT_EQ(app.call("app_icon", {{"path", "/usr/bin/gimp"}}).value, icon.value);
  auto none = app.call("app_icon", {{"path", "/no/such"}});
  EXPECT_TRUE(none.ok);
  EXPECT_TRUE(none.value.is_null());
  EXPECT_TRUE(app.call("app_icon", {{"path", "/no/such"}}).value.is_null());
  // Four valid calls named two paths and reached the catalog twice, so a missing icon is
  // remembered just as a found one is.
  EXPECT_EQ(catalog(app).icon_requests(), 2);

  // The next call uses a path not asked for before; a remembered one would be answered without
  // reaching the loader that throws.
  catalog(app).throw_on_icon("icon loader crashed");
  auto crashed = app.call("app_icon", {{"path", "/usr/bin/other"}});
  EXPECT_EQ(crashed.error_code(), "internal");
  EXPECT_EQ(crashed.message(), "blocking task panicked: icon loader crashed");
}

}  // namespace
}  // namespace velkin
