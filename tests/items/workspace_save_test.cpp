/*
 * Follows a workspace entry from input to stored rows. normalize_entry trims and checks an entry
 * or refuses it, item_from_entry turns it into an item, and item_key gives the text by which two
 * entries count as the same item. The Saving tests then run whole saves, mostly through app.call
 * with POSIX paths: an entry takes a library item with equal content, changes the item it names,
 * or makes a new one, and the owner's links are written anew in list order. A refused save leaves
 * the stored rows as they were.
 */
#include <gtest/gtest.h>

#include "items/workspace_save.h"
#include "items_helpers.h"

namespace velkin {
namespace {

using testing::app_entry;
using testing::command_entry;
using testing::count;
using testing::ids_of;
using testing::link_project;
using testing::link_task;
using testing::make_project_id;
using testing::make_task_id;
using testing::open_entry;
using testing::put_item;
using testing::save_project_workspace;
using testing::save_task_workspace;
using testing::TestApp;

constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

WorkspaceEntryInput entry(std::string kind, std::optional<std::string> app, std::optional<std::string> target_kind,
                          std::optional<std::string> target, std::optional<std::string> label = std::nullopt) {
  WorkspaceEntryInput e;
  e.kind = std::move(kind);
  e.app_path = std::move(app);
  e.target_kind = std::move(target_kind);
  e.target = std::move(target);
  e.label = std::move(label);
  return e;
}

// The stored target, or the refusal's message.
std::string normalized_target(const WorkspaceEntryInput& e, PathStyle style) {
  auto r = normalize_entry(e, style);
  if (!r) return "error: " + display_app_error(r.error());
  return r->target.value_or("(none)");
}

TEST(EntryChecks, MessagesInOrder) {
  const std::optional<std::string> none;
  // An entry may break several rules, and the order of the checks picks the message. Quotes or
  // spaces alone count as blank. A folder without a target asks for an app or something to open
  // when no app is given, but for what to open when C:\a.exe is. There the blank target is
  // reported before the unknown kind dir, which gets its own message only once a target is
  // present. Kinds are compared with case.
  struct Case {
    WorkspaceEntryInput e;
    const char* message;
  } cases[] = {
      {entry("Open", none, "file", "C:\\x"), "item kind must be open or command"},
      {entry(" open", none, "file", "C:\\x"), "item kind must be open or command"},
      {entry("open", none, none, none), "choose an app, something to open, or both"},
      {entry("open", "\"\"", none, none), "choose an app, something to open, or both"},
      {entry("open", "  ", "  ", "  "), "choose an app, something to open, or both"},
      {entry("open", none, none, "C:\\x"), "choose folder, file, or URL"},
      {entry("open", none, "folder", none), "choose an app, something to open, or both"},
      {entry("open", "C:\\a.exe", "folder", " "), "enter what to open"},
      {entry("open", "C:\\a.exe", "dir", none), "enter what to open"},
      {entry("open", none, "dir", "C:\\x"), "choose folder, file, or URL"},
      {entry("open", none, "File", "C:\\x"), "choose folder, file, or URL"},
      {entry("command", none, none, "  "), "a command item needs a command"},
      {entry("command", "C:\\cmd.exe", none, "dir"), "a command item takes only a command"},
      {entry("command", none, "file", "dir"), "a command item takes only a command"},
  };
  for (const auto& c : cases) {
    auto r = normalize_entry(c.e, W);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(display_app_error(r.error()), c.message);
    EXPECT_EQ(r.error().kind(), AppError::Kind::Invalid);
  }
}

TEST(EntryChecks, AppPathsLabelsAndKindsAreCleaned) {
  // Spaces outside the quotes go first, then the quotes; the app path further down has spaces
  // inside its quotes, and those go too. The target kind is trimmed as well, though its case is
  // not changed.
  auto r = normalize_entry(entry("open", "  \"C:\\Apps\\Code.exe\"  ", " folder ", " C:\\p ", "  Mine "), W);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->app_path, "C:\\Apps\\Code.exe");
  EXPECT_EQ(r->target_kind, "folder");
  EXPECT_EQ(r->label, "Mine");
  auto app_only = normalize_entry(entry("open", "\" C:\\a.exe \"", std::nullopt, std::nullopt, ""), W);
  ASSERT_TRUE(app_only.ok());
  EXPECT_EQ(app_only->app_path, "C:\\a.exe");
  EXPECT_EQ(app_only->label, std::nullopt);
  auto cmd = normalize_entry(entry("command", std::nullopt, std::nullopt, "  npm  run dev  ", "dev"), W);
  ASSERT_TRUE(cmd.ok());
  EXPECT_EQ(cmd->target, "npm  run dev");
  // match_app is the last part of the app path, with its case kept; a command has no app and gets
  // none.
  EXPECT_EQ(item_from_entry(*r, 7, "id", 3, W).match_app, "Code.exe");
  EXPECT_EQ(item_from_entry(*cmd, 7, "id", 3, W).match_app, std::nullopt);
}

TEST(EntryChecks, WindowsFullPaths) {
  // A folder loses its closing separator except at a root, where it is needed: C:/ becomes C:\,
  // since C: alone is not a full path. A file target keeps its text, slashes included.
  // \notes\a.txt is refused because it lacks a drive. The message shows the text as it is after
  // trimming, so " C: " in quotes is reported as C:.
  struct Case {
    const char* kind;
    const char* target;
    const char* stored;
  } cases[] = {
      {"folder", "C:\\Projects\\notes\\", "C:\\Projects\\notes"},
      {"folder", "C:\\", "C:\\"},
      {"folder", "C:/", "C:\\"},
      {"folder", "\"D:\\My Work\\\"", "D:\\My Work"},
      {"folder", "\\\\server\\share\\", "\\\\server\\share"},
      {"file", "C:\\notes\\a.txt", "C:\\notes\\a.txt"},
      {"file", "C:/notes/a.txt/", "C:/notes/a.txt/"},
      {"folder", "Projects\\notes", "error: 'Projects\\notes' is not a full path (for example C:\\Projects\\notes)"},
      {"folder", "\" C: \"", "error: 'C:' is not a full path (for example C:\\Projects\\notes)"},
      {"file", "\\notes\\a.txt", "error: '\\notes\\a.txt' is not a full path (for example C:\\Projects\\notes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalized_target(entry("open", {}, c.kind, c.target), W), c.stored) << c.target;
}

TEST(EntryChecks, PosixFullPaths) {
  // The root is / here, and three slashes shrink to one instead of to nothing. A drive path is not
  // full in this style, and the example in the message changes with the style.
  struct Case {
    const char* kind;
    const char* target;
    const char* stored;
  } cases[] = {
      {"folder", "/home/me/notes/", "/home/me/notes"},
      {"folder", "/", "/"},
      {"folder", "///", "/"},
      {"file", "\"/home/me/a b.txt\"", "/home/me/a b.txt"},
      {"folder", "C:\\Projects", "error: 'C:\\Projects' is not a full path (for example /home/me/Projects/notes)"},
      {"folder", "notes/", "error: 'notes/' is not a full path (for example /home/me/Projects/notes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalized_target(entry("open", {}, c.kind, c.target), P), c.stored) << c.target;
}

TEST(EntryChecks, WebAddresses) {
  // This hint answers text that has a scheme but no host, or white space inside it; the other
  // refusals below quote the text.
  const std::string hint = "error: enter a web address, e.g. wikipedia.org";
  // Text without a scheme gets one: https for example.com, but http for localhost and for
  // 10.1.2.3. A scheme that is given is kept letter for letter. A bare word such as intranet is
  // refused, and a scheme has to begin with a letter, so 1x fails. The em space literal is split
  // in two because b is a hex digit and would otherwise be read as part of the \x83 escape.
  struct Case {
    const char* target;
    std::string stored;
  } cases[] = {
      {"example.com/docs", "https://example.com/docs"},
      {"localhost:8080", "http://localhost:8080"},
      {"10.1.2.3/x", "http://10.1.2.3/x"},
      {"HTTPS://Example.com/A", "HTTPS://Example.com/A"},
      {"myapp://open?id=1", "myapp://open?id=1"},
      {"X-Custom+1.2://Thing", "X-Custom+1.2://Thing"},
      {"https://", hint},
      {"https://a b.com", hint},
      {"https://a\xE2\x80\x83" "b.com", hint},  // an em space counts as white space
      {"intranet", "error: 'intranet' is not a web address"},
      {"://example.com", "error: '://example.com' is not a web address"},
      {"1x://example.com", "error: '1x://example.com' is not a web address"},
      // Script addresses in every form.
      {"javascript://%0Aalert(document.cookie)", "error: 'javascript://%0Aalert(document.cookie)' is not a web address"},
      {"JavaScript://x", "error: 'JavaScript://x' is not a web address"},
      {"  javascript:alert(1)", "error: 'javascript:alert(1)' is not a web address"},
      {"data://text/html,<script>x</script>", "error: 'data://text/html,<script>x</script>' is not a web address"},
      {"DATA:text/html,x", "error: 'DATA:text/html,x' is not a web address"},
      {"vbscript://x", "error: 'vbscript://x' is not a web address"},
      {"VBScript:msgbox", "error: 'VBScript:msgbox' is not a web address"},
      {"\x01javascript://x", "error: '\x01javascript://x' is not a web address"},
      {"java\tscript://x", hint},
      // Names that only begin like them are other schemes or hosts.
      {"javascripts://x", "javascripts://x"},
      {"data.example.com/x", "https://data.example.com/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalized_target(entry("open", {}, "url", c.target), W), c.stored) << c.target;
}

TEST(ItemKey, SameIdentityAcrossSpellings) {
  // Fixes the style to Windows, where the case of a path and the direction of its slashes do not
  // make another item.
  auto key = [](const char* kind, std::optional<std::string> app, std::optional<std::string> tk,
                std::optional<std::string> t) { return item_key(kind, app, tk, t, W); };
  EXPECT_EQ(key("open", std::nullopt, "folder", "C:\\Projects\\"), key("open", std::nullopt, "folder", "c:/projects"));
  EXPECT_EQ(key("open", "C:\\Apps\\CODE.exe", "folder", "C:\\p"), key("open", "c:/apps/code.exe/", "folder", "c:\\P"));
  // In an address the scheme and host ignore case and closing slashes are dropped; the path keeps
  // its case, unlike in the comparison check_open makes.
  EXPECT_EQ(key("open", std::nullopt, "url", "HTTPS://Example.COM/Path//"),
            key("open", std::nullopt, "url", "https://example.com/Path"));
  EXPECT_NE(key("open", std::nullopt, "url", "https://example.com/Path"),
            key("open", std::nullopt, "url", "https://example.com/path"));
  // The key is kind, app, target kind and target joined by |, with nothing between the bars for a
  // missing part. The host ends at the question mark here, so Q keeps its case.
  EXPECT_EQ(key("open", std::nullopt, "url", "Example.COM?Q"), "open||url|example.com?Q");
  EXPECT_NE(key("command", std::nullopt, std::nullopt, "Make"), key("command", std::nullopt, std::nullopt, "make"));
  EXPECT_EQ(key("open", "C:\\a.exe", std::nullopt, std::nullopt), "open|c:\\a.exe||");
  EXPECT_NE(item_key("open", std::nullopt, "folder", "/home/Me", P),
            item_key("open", std::nullopt, "folder", "/home/me", P));
}

TEST(EntryDecoding, ObjectsArraysAndRefusals) {
  TestApp app;
  auto t = make_task_id(app, "t");
  // An entry may come as an object or as an array in the order item id, kind, app path, target
  // kind, target, label, enabled. The first array has six values and leaves enabled out, which is
  // accepted; the object carries an unknown field, which is ignored.
  auto saved = app.call("workspace_save",
                        {{"taskId", t},
                         {"entries", Json::array({Json::array({nullptr, "command", nullptr, nullptr, "make", "Build"}),
                                                  Json::array({nullptr, "command", nullptr, nullptr, "test", nullptr,
                                                               false}),
                                                  {{"kind", "command"}, {"target", "lint"}, {"extra", 1}}})}});
  ASSERT_TRUE(saved.ok) << saved.value;
  ASSERT_EQ(saved.value.size(), 3u);
  EXPECT_EQ(saved.value[0]["name"], "Build");
  EXPECT_EQ(saved.value[1]["enabled"], false);

  // These fail while the arguments are decoded, so the answer is a plain string and not an object
  // with code and message. An array of two is too short although six values were enough, and
  // enabled may be absent but not null.
  struct Case {
    Json entries;
    const char* reason;
  } cases[] = {
      {Json::object(), "invalid type: a map, expected a sequence"},
      {Json::array({"x"}), "invalid type: string \"x\", expected struct WorkspaceEntryInput"},
      {Json::array({{{"target", "x"}}}), "missing field `kind`"},
      {Json::array({{{"kind", 1}}}), "invalid type: integer `1`, expected a string"},
      {Json::array({{{"kind", "command"}, {"enabled", nullptr}}}), "invalid type: null, expected a boolean"},
      {Json::array({Json::array({nullptr, "command"})}),
       "invalid length 2, expected struct WorkspaceEntryInput with 7 elements"},
  };
  for (const auto& c : cases) {
    auto r = app.call("workspace_save", {{"taskId", t}, {"entries", c.entries}});
    ASSERT_TRUE(r.refused()) << c.reason;
    EXPECT_EQ(r.value, std::string("invalid args `entries` for command `workspace_save`: ") + c.reason);
  }
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task_item"), 3);
}

// Members are initialised in this order: the project needs the app, and the task needs the
// project's id. The fixture is made anew for each test, so no rows carry over.
struct Saving : ::testing::Test {
  TestApp app;
  std::string project = make_project_id(app, "p");
  std::string task = make_task_id(app, "t", {{"project_id", project}});

  int64_t task_updated_at() { return count(app, "SELECT updated_at FROM task WHERE id = '" + task + "'"); }
  Json library() { return app.call("item_library").value; }
};

TEST_F(Saving, NewEntriesBecomeItemsAndLinksInOrder) {
  save_project_workspace(app, project, Json::array({command_entry("make")}));
  app.clock().advance(1000);
  auto r = app.call("workspace_save",
                    {{"taskId", task},
                     {"entries", Json::array({app_entry("\"/usr/bin/code\"", {{"label", " Editor "}}),
                                              open_entry("folder", "/home/me/proj/", {{"enabled", false}}),
                                              open_entry("url", "example.com")})}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.event_names(), std::vector<std::string>{"tasks://changed"});
  ASSERT_EQ(r.value.size(), 4u);
  EXPECT_EQ(r.value[0]["read_only"], true);  // the project's item first
  EXPECT_EQ(r.value[1]["app_path"], "/usr/bin/code");
  EXPECT_EQ(r.value[1]["match_app"], "code");
  EXPECT_EQ(r.value[1]["name"], "Editor");
  EXPECT_EQ(r.value[2]["target"], "/home/me/proj");
  EXPECT_EQ(r.value[2]["enabled"], false);
  EXPECT_EQ(r.value[3]["target"], "https://example.com");
  std::vector<double> orders;
  // Starts at 1 to skip the project's row. The task's links are numbered from 1024 in steps of
  // 1024, which leaves room between neighbours.
  for (size_t i = 1; i < 4; ++i) orders.push_back(r.value[i]["sort_order"].get<double>());
  EXPECT_EQ(orders, (std::vector<double>{1024, 2048, 3072}));
  EXPECT_EQ(r.value[3]["created_at"], app.clock().now_ms());
  EXPECT_EQ(task_updated_at(), app.clock().now_ms());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task_item WHERE enabled = 0"), 1);
}

TEST_F(Saving, AnUnchangedWorkspaceRewritesOnlyTheLinks) {
  auto first = save_task_workspace(app, task, Json::array({command_entry("a"), command_entry("b")}));
  // Turns 1024 and 2048 into 513 and 1025. The next save has to number the links again to get back
  // to the values checked below.
  testing::run_sql(app, "UPDATE task_item SET sort_order = sort_order / 2 + 1");
  app.clock().advance(5000);
  Json again = Json::array();
  for (const auto& w : first) again.push_back({{"item_id", w["id"]}, {"kind", "command"}, {"target", w["target"]}});
  auto second = save_task_workspace(app, task, again);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]["sort_order"], 1024.0);
  EXPECT_EQ(second[1]["sort_order"], 2048.0);
  EXPECT_EQ(second[0]["updated_at"], first[0]["updated_at"]);  // the items are untouched
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task_item WHERE updated_at = " + std::to_string(app.clock().now_ms())), 2);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item"), 2);
}

TEST_F(Saving, DuplicatesFailAndChangeNothing) {
  auto first = save_task_workspace(app, task, Json::array({command_entry("a")}));
  std::string id = first[0]["id"];
  int64_t before = task_updated_at();
  app.clock().advance(1000);
  // Three ways to repeat an item: the same id twice, the same new content twice, and an id
  // together with an unnamed entry of its content. In the last two, new content (b or c) comes
  // before the clash, so a save that stopped halfway would leave an extra item behind.
  Json twice_named = Json::array({{{"item_id", id}, {"kind", "command"}, {"target", "a"}},
                                  {{"item_id", id}, {"kind", "command"}, {"target", "a"}}});
  Json twice_new = Json::array({command_entry("b"), command_entry("b")});
  Json named_and_content = Json::array({command_entry("c"), {{"item_id", id}, {"kind", "command"}, {"target", "a"}},
                                        command_entry("a")});
  for (const auto& entries : {twice_named, twice_new, named_and_content}) {
    auto r = app.call("workspace_save", {{"taskId", task}, {"entries", entries}});
    EXPECT_EQ(r.value, Json({{"code", "invalid"}, {"message", "the same item is in the workspace twice"}}));
    EXPECT_TRUE(r.events.empty());
  }
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item"), 1);  // the items made before the failure are gone too
  EXPECT_EQ(task_updated_at(), before);
}

TEST_F(Saving, ContentMatchesReuseLibraryItems) {
  put_item(app, "LIB", "open", "/usr/bin/code", "folder", "/home/me/proj", 1, "Mine", "code");
  put_item(app, "OTHER", "command", std::nullopt, std::nullopt, "make", 2);
  // A new entry with the same content links the library item, which keeps its label.
  auto r = save_task_workspace(
      app, task, Json::array({app_entry("/usr/bin/code/", {{"target_kind", "folder"}, {"target", "/home/me/proj/"},
                                                            {"label", "Theirs"}})}));
  ASSERT_EQ(ids_of(r), std::vector<std::string>{"LIB"});
  EXPECT_EQ(r[0]["label"], "Mine");
  EXPECT_EQ(r[0]["updated_at"], 1);

  // An entry naming LIB whose content now equals OTHER takes OTHER; LIB stays as it was.
  auto moved = save_task_workspace(app, task, Json::array({{{"item_id", "LIB"}, {"kind", "command"}, {"target", "make"}}}));
  // Content wins over the name: the entry says LIB, but make is already OTHER's content. Changing
  // LIB instead would leave two items with the same key.
  EXPECT_EQ(ids_of(moved), std::vector<std::string>{"OTHER"});
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item WHERE id = 'LIB' AND kind = 'open' AND updated_at = 1"), 1);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task_item"), 1);
}

TEST_F(Saving, EditsOfNamedItemsChangeTheItemEverywhere) {
  put_item(app, "I", "open", "/usr/bin/code", "folder", "/home/me/proj", 1, std::nullopt, "code");
  link_project(app, "lp", project, "I", 1);
  app.clock().advance(1000);
  // The content is unchanged and only the label is new. Because the entry names the item, the
  // label is taken over; an entry without an id left the library's label alone in the test before.
  auto labelled = save_task_workspace(
      app, task,
      Json::array({{{"item_id", "I"}, {"kind", "open"}, {"app_path", "/usr/bin/code"}, {"target_kind", "folder"},
                    {"target", "/home/me/proj"}, {"label", "Proj"}}}));
  // The project and the task link the same item, so it appears twice. That is no duplicate: the
  // check covers the entries of one save.
  ASSERT_EQ(labelled.size(), 2u);
  EXPECT_EQ(labelled[1]["label"], "Proj");
  EXPECT_EQ(labelled[1]["updated_at"], app.clock().now_ms());
  EXPECT_EQ(labelled[1]["created_at"], 1);

  // New content that matches nothing rewrites the named item, for the project too.
  auto rewritten = save_task_workspace(
      app, task, Json::array({{{"item_id", "I"}, {"kind", "open"}, {"app_path", "/usr/bin/gedit"},
                               {"target_kind", "file"}, {"target", "/home/me/a.txt"}}}));
  ASSERT_EQ(ids_of(rewritten), (std::vector<std::string>{"I", "I"}));
  // match_app follows the new app path, and the label goes because the entry has none: a save
  // writes the full content, not only the fields that are given.
  EXPECT_EQ(rewritten[0]["match_app"], "gedit");
  EXPECT_EQ(rewritten[0]["label"], nullptr);
  EXPECT_EQ(app.call("project_workspace_get", {{"projectId", project}}).value[0]["target"], "/home/me/a.txt");

  // The first entry is valid and comes before the unknown id, so its item must not outlive the
  // failed save.
  auto missing = app.call("workspace_save",
                          {{"taskId", task},
                           {"entries", Json::array({command_entry("new"),
                                                    {{"item_id", "NOPE"}, {"kind", "command"}, {"target", "x"}}})}});
  EXPECT_EQ(missing.value, Json({{"code", "not_found"}, {"message", "item not found"}}));
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item WHERE target = 'new'"), 0);
}

TEST_F(Saving, EmptyListsAndOwners) {
  // BAD is a folder item without a target. Saving an empty list has to remove its link as well as
  // the one to OK, while both items stay.
  put_item(app, "BAD", "open", std::nullopt, "folder", std::nullopt);
  put_item(app, "OK", "command", std::nullopt, std::nullopt, "make");
  link_task(app, "l1", task, "BAD", 1);
  link_task(app, "l2", task, "OK", 2);
  link_project(app, "l3", project, "OK", 1);
  app.clock().advance(1000);
  auto r = save_task_workspace(app, task, Json::array());
  EXPECT_EQ(ids_of(r), std::vector<std::string>{"OK"});  // only the project's part is left
  EXPECT_EQ(r[0]["read_only"], true);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task_item"), 0);
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item"), 2);
  EXPECT_EQ(task_updated_at(), app.clock().now_ms());

  // A project save touches no task row and no task link.
  link_task(app, "l4", task, "OK", 2);
  app.clock().advance(1000);
  EXPECT_EQ(save_project_workspace(app, project, Json::array()), Json::array());
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM task_item"), 1);
  EXPECT_NE(task_updated_at(), app.clock().now_ms());

  // An empty command is refused too, but the owner is looked up first, so the message is about the
  // task.
  auto no_task = app.call("workspace_save", {{"taskId", "nope"}, {"entries", Json::array({command_entry("")})}});
  EXPECT_EQ(no_task.message(), "task not found");
  EXPECT_EQ(app.call("project_workspace_save", {{"projectId", "nope"}, {"entries", Json::array()}}).message(),
            "project not found");
  auto bad = app.call("workspace_save", {{"taskId", task}, {"entries", Json::array({command_entry("ok"),
                                                                                     open_entry("file", "rel.txt")})}});
  EXPECT_EQ(bad.message(), "'rel.txt' is not a full path (for example /home/me/Projects/notes)");
  EXPECT_EQ(count(app, "SELECT COUNT(*) FROM item WHERE target = 'ok'"), 0);
}

TEST_F(Saving, WindowsPathsShareOneIdentity) {
  put_item(app, "LIB", "open", std::nullopt, "folder", "C:\\Projects", 1);
  // save_workspace is called directly because the path style is its parameter, while
  // workspace_save runs with POSIX paths, as the message in the test before shows. The connection
  // stays locked from here on, so results are read from the returned items.
  auto conn = app.db().lock();
  auto& clock = app.clock();
  // Both entries come down to LIB's key, so the list holds one item twice though the two spellings
  // differ.
  auto both = save_workspace(*conn, clock, OwnerKind::Task, task,
                             {entry("open", {}, "folder", "C:\\Projects\\"), entry("open", {}, "folder", "c:/projects")}, W);
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(both.error(), AppError::invalid("the same item is in the workspace twice"));
  auto one = save_workspace(*conn, clock, OwnerKind::Task, task, {entry("open", {}, "folder", "c:/projects/")}, W);
  ASSERT_TRUE(one.ok());
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].id, "LIB");
  // The stored spelling wins: the entry's c:/projects/ finds the item but does not replace its
  // target.
  EXPECT_EQ((*one)[0].target, "C:\\Projects");
}

}  // namespace
}  // namespace velkin
