/*
 * Checks the name shown for an item, mostly through tables that pair an Item built by item() with
 * the text item_name must give. The tables run under Windows or Posix path rules, and with or
 * without a DesktopNames that supplies program names. The last test checks the JSON of a library
 * entry, which carries the same name. Names registered with set_desktop_names hold for the whole
 * process, so the test that registers them also takes them away.
 */
#include <gtest/gtest.h>

#include "items/item.h"

namespace velkin {
namespace {

// The id is fixed, as names do not depend on it; the JSON test expects this "I". Fields not set
// here, such as match_app and the two times, keep the defaults of Item.
Item item(std::string kind, std::optional<std::string> app, std::optional<std::string> target_kind,
          std::optional<std::string> target, std::optional<std::string> label = std::nullopt) {
  Item i;
  i.id = "I";
  i.kind = std::move(kind);
  i.app_path = std::move(app);
  i.target_kind = std::move(target_kind);
  i.target = std::move(target);
  i.label = std::move(label);
  return i;
}

struct NameCase {
  Item item;
  std::string name;
};

TEST(ItemName, WindowsItems) {
  const std::optional<std::string> none;
  NameCase cases[] = {
      {item("open", "C:\\Apps\\VSCode\\Code.exe", "folder", "C:\\Projects\\notes\\"), "VS Code · notes"},
      {item("open", none, "folder", "C:\\Projects\\notes\\"), "File Explorer · notes"},
      {item("open", none, "file", "D:\\docs\\plan.txt"), "plan.txt"},
      {item("open", "D:\\tools\\notepad.exe", none, none), "Notepad"},
      {item("open", none, "url", "https://Docs.Example.org:8443/a/b?q=1"), "Docs.Example.org:8443"},
      {item("open", none, "url", "example.org?x=1"), "example.org"},
      {item("command", none, none, "npm run dev"), "npm run dev"},
      {item("command", none, none, none), "command"},
      {item("command", none, none, none, "Dev server"), "Dev server"},
      {item("open", none, "file", "D:\\x.txt", ""), "x.txt"},      // an empty label is ignored
      {item("open", none, "file", "D:\\x.txt", "  "), "  "},       // blanks are a label
      {item("open", "C:\\A\\Code.Exe", none, none), "Code.Exe"},    // only .exe and .EXE are cut
      {item("open", "C:\\A\\CODE.EXE", none, none), "VS Code"},
      {item("open", "C:\\A\\MSEDGE.exe", none, none), "Edge"},
      {item("open", "C:\\A\\Code - Insiders.exe", "folder", "C:\\p"), "VS Code Insiders · p"},
      {item("open", "C:\\A\\.exe", "file", "C:\\f.txt"), " · f.txt"},
      {item("open", "C:\\A\\ßtool.exe", none, none), "SStool"},      // full Unicode upper-casing
      {item("open", "C:\\A\\éditeur.exe", none, none), "Éditeur"},
      {item("open", none, "folder", "C:\\"), "File Explorer · C:"},
      {item("open", none, "file", none), "item"},
      {item("open", none, none, none), "item"},
      {item("open", "C:\\Apps\\firefox.exe", "url", "https://a.b/c"), "Firefox · a.b"},
  };
  for (const auto& c : cases) EXPECT_EQ(item_name(c.item, PathStyle::Windows), c.name) << c.name;
}

TEST(ItemName, PosixItemsSplitOnSlashOnly) {
  const std::optional<std::string> none;
  // A backslash is an ordinary character here, so /home/me/a\b.txt ends in the file name a\b.txt.
  // The root folder has no last part and is named "/" itself.
  NameCase cases[] = {
      {item("open", "/usr/bin/code", "folder", "/home/me/notes/"), "VS Code · notes"},
      {item("open", "/usr/bin/gedit", "file", "/home/me/a\\b.txt"), "Gedit · a\\b.txt"},
      // Free desktops have no one file manager to name.
      {item("open", none, "folder", "/"), "File manager · /"},
      {item("open", "/opt/firefox/firefox", "url", "https://a.b"), "Firefox · a.b"},
  };
  // With nullptr there are no desktop names to ask, so the program's name comes from its path:
  // gedit becomes "Gedit".
  for (const auto& c : cases) EXPECT_EQ(item_name(c.item, PathStyle::Posix, nullptr), c.name) << c.name;
}

// A file address has no host: it is named by its file.
TEST(ItemName, FileAddressesByTheirFile) {
  const std::optional<std::string> none;
  EXPECT_EQ(item_name(item("open", none, "url", "file:///home/me/plan.txt"), PathStyle::Posix, nullptr), "plan.txt");
  // The scheme counts in any letter case, the trailing slash is dropped and %20 is decoded to a
  // space.
  EXPECT_EQ(item_name(item("open", none, "url", "FILE:///home/me/My%20Notes/"), PathStyle::Posix, nullptr),
            "My Notes");
  EXPECT_EQ(item_name(item("open", "/usr/bin/gedit", "url", "file:///tmp/a.md"), PathStyle::Posix, nullptr),
            "Gedit · a.md");
  EXPECT_EQ(item_name(item("open", none, "url", "file:///C:/docs/plan.txt"), PathStyle::Windows, nullptr), "plan.txt");
  EXPECT_EQ(item_name(item("open", none, "url", "file:///"), PathStyle::Posix, nullptr), "/");
}

// Where the desktop names its programs (the entries' Name), those names are shown.
TEST(ItemName, TheDesktopsOwnNames) {
  // Answers for two paths only; for the others it returns nothing, and item_name must fall back to
  // its own naming, as /usr/bin/code shows with "VS Code".
  struct Names final : DesktopNames {
    std::optional<std::string> opener = "Files";
    std::optional<std::string> app_name(const std::string& path) override {
      if (path == "/usr/bin/xterm") return "XTerm";
      if (path == "/usr/bin/blank") return "  ";
      return std::nullopt;
    }
    std::optional<std::string> folder_opener_name() override { return opener; }
  } names;
  const std::optional<std::string> none;
  NameCase cases[] = {
      {item("open", "/usr/bin/xterm", none, none), "XTerm"},
      {item("open", "/usr/bin/xterm", "folder", "/tmp"), "XTerm · tmp"},
      {item("open", "/usr/bin/blank", none, none), "Blank"},  // a blank name is none
      {item("open", "/usr/bin/code", "folder", "/srv/site"), "VS Code · site"},
      {item("open", none, "folder", "/tmp/"), "Files · tmp"},
      {item("open", "/usr/bin/xterm", none, none, "Shell"), "Shell"},
  };
  // The label still wins over the desktop's name, as the "Shell" case shows.
  for (const auto& c : cases) EXPECT_EQ(item_name(c.item, PathStyle::Posix, &names), c.name) << c.name;
  // item_name gets a pointer to this same object, so the next call sees the opener gone and uses
  // the general name.
  names.opener = std::nullopt;
  EXPECT_EQ(item_name(item("open", none, "folder", "/tmp/"), PathStyle::Posix, &names), "File manager · tmp");

  // Registered for the whole program, every item name takes them.
  set_desktop_names(std::make_shared<Names>());
  EXPECT_EQ(item_name(item("open", "/usr/bin/xterm", none, none), PathStyle::Posix), "XTerm");
  // Without this, later tests in the same process that name items through the two-argument call
  // would still get the registered names.
  set_desktop_names(nullptr);
  EXPECT_EQ(item_name(item("open", "/usr/bin/xterm", none, none), PathStyle::Posix), "Xterm");
}

TEST(ItemJson, LibraryEntriesHaveEveryKeyInOrder) {
  // The text is compared as a whole, so a changed key order fails too. Unset fields must appear as
  // null, and the different times 5 and 6 would show the two being swapped.
  Item i = item("open", std::nullopt, "url", "https://a.b");
  i.created_at = 5;
  i.updated_at = 6;
  Json j = library_json({LibraryEntry{i, 2}}, PathStyle::Windows);
  EXPECT_EQ(dump_json(j),
            R"([{"id":"I","kind":"open","app_path":null,"target_kind":"url","target":"https://a.b","label":null,)"
            R"("match_app":null,"created_at":5,"updated_at":6,"name":"a.b","used_in":2}])");
}

}  // namespace
}  // namespace velkin
