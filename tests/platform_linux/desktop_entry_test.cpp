/*
 * Checks the way from desktop entry files to programs that can be started and icons that can be
 * shown. The small tests come first: splitting an Exec line, turning it into a command, parsing an
 * entry and finding a program. The listing tests then build on those rules, writing data and bin
 * folders into a TempDir and handing them to desktop_applications as arguments. Lists are compared
 * whole, so the order of entries is tested as well as their content. The icon tests do the same
 * with theme folders and find_icon.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/installed_apps.h"
#include "platform/linux/app_catalog.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/icon_theme.h"
#include "support/stuck_fifos.h"
#include "support/temp_dir.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Args = std::vector<std::string>;

// Parent folders are made first because ofstream does not create them. Without the executable flag
// the file gets no execute permission, which is what "plain" and "not-runnable" rely on.
void write(const fs::path& p, const std::string& text, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all);
}

// An application entry in the applications folder of a data folder.
void write_entry(const fs::path& data, const std::string& file, const std::string& name, const std::string& exec,
                 const std::string& extra = "") {
  // The extra text lands in the same group, right after Exec, so its lines must bring their own
  // newlines.
  write(data / "applications" / file,
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra);
}

TEST(DesktopEntries, ExecSplitting) {
  struct Case {
    const char* exec;
    // nullopt stands for a line that is refused, which is different from an empty list: "" splits
    // into no arguments, while "trailing %" is refused as a whole.
    std::optional<Args> args;
  } cases[] = {
      {"gedit %U", Args{"gedit"}},
      {"/usr/bin/code --new-window %F", Args{"/usr/bin/code", "--new-window"}},
      {"\"/opt/My App/app\" --x=%f", Args{"/opt/My App/app", "--x="}},
      {"\"a \\\"q\\\" \\$b\"", Args{"a \"q\" $b"}},
      {"app \"back\\\\slash\" \"tick\\`\"", Args{"app", "back\\slash", "tick`"}},
      {"app \"other\\x\"", Args{"app", "other\\x"}},  // only \" \` \$ \\ are escapes inside quotes
      {"app \"\" end", Args{"app", "", "end"}},       // an empty quoted argument stays
      {"app pre\"quoted part\"post", Args{"app", "prequoted partpost"}},
      {"sh -c 'echo $HOME; ls'", Args{"sh", "-c", "echo $HOME; ls"}},
      {"app \"100%% sure\" 100%%", Args{"app", "100% sure", "100%"}},
      {"app \"%s\"", Args{"app", "%s"}},  // a code inside quotes is not expanded
      {"app %i %c %k %d %D %n %N %v %m", Args{"app"}},
      {"  spaced\targs  ", Args{"spaced", "args"}},
      {"\"unterminated", std::nullopt},
      {"'unterminated", std::nullopt},
      {"app \"ends in \\", std::nullopt},
      {"trailing %", std::nullopt},
      {"app %x", std::nullopt},  // a code the rules do not list: the line is invalid
      {"", Args{}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_exec(c.exec), c.args) << c.exec;
}

TEST(DesktopEntries, ExecAsACommandLine) {
  // target_at is the index in args where the file or URL goes. In "tool --open %f --new" the code
  // itself drops out, leaving two arguments and index 1, so the target goes between them. A code
  // joined to other text, as in "--file=%f", leaves the text and gives no index.
  auto line = [](std::vector<std::string> env, std::string program, Args args, std::optional<size_t> target_at) {
    return std::optional<ExecLine>(ExecLine{std::move(env), std::move(program), std::move(args), target_at});
  };
  struct Case {
    const char* exec;
    // nullopt also covers lines that split well but name no program: "%U" leaves nothing behind,
    // and "\"\" %U" leaves an empty name.
    std::optional<ExecLine> line;
  } cases[] = {
      {"mousepad %U", line({}, "mousepad", {}, 0)},
      {"mousepad --preferences", line({}, "mousepad", {"--preferences"}, std::nullopt)},
      {"tool --open %f --new", line({}, "tool", {"--open", "--new"}, 1)},
      {"tool --file=%f", line({}, "tool", {"--file="}, std::nullopt)},
      {"env FOO=1 tool %U", line({"FOO=1"}, "tool", {}, 0)},
      {"env FOO=1 \"BAR=a b\" /opt/t/tool --x", line({"FOO=1", "BAR=a b"}, "/opt/t/tool", {"--x"}, std::nullopt)},
      {"/usr/bin/env GDK_BACKEND=x11 tool", line({"GDK_BACKEND=x11"}, "tool", {}, std::nullopt)},
      {"env tool", line({}, "tool", {}, std::nullopt)},
      {"env -u FOO tool", line({}, "env", {"-u", "FOO", "tool"}, std::nullopt)},  // env's options: env runs it
      {"env FOO=1", line({}, "env", {"FOO=1"}, std::nullopt)},
      {"env 1X=2 tool", line({}, "env", {"1X=2", "tool"}, std::nullopt)},  // not a variable name
      {"%U", std::nullopt},
      {"\"\" %U", std::nullopt},
      {"app %y", std::nullopt},
  };
  for (const auto& c : cases) {
    // Presence is compared before the fields, so a line that is wrongly refused or accepted is
    // reported without reading an empty optional, and the remaining cases still run.
    auto got = parse_exec(c.exec);
    EXPECT_EQ(got.has_value(), c.line.has_value()) << c.exec;
    if (got && c.line) {
      EXPECT_EQ(got->env, c.line->env) << c.exec;
      EXPECT_EQ(got->program, c.line->program) << c.exec;
      EXPECT_EQ(got->args, c.line->args) << c.exec;
      EXPECT_EQ(got->target_at, c.line->target_at) << c.exec;
    }
  }
}

// Debian's mousepad ships a settings entry whose id sorts before the editor's own; the
// picker and the names must still be the editor's. An env prefix names the program it runs.
TEST(DesktopEntries, TheEntryThatStartsTheProgramItself) {
  TempDir d;
  fs::path bin = d.path() / "bin";
  // Empty files with execute permission are enough, since the entries are only listed here and not
  // run. "env" exists too, so the Env Tool entry resolves to tool by rule and not because env was
  // missing.
  for (const char* p : {"mousepad", "tool", "env", "viewer"}) write(bin / p, "", true);
  fs::path data = d.path() / "data";
  auto entry = [&](const std::string& file, const std::string& name, const std::string& exec) {
    write_entry(data, file, name, exec);
  };
  // The file names set the order of the ids, and the ids are chosen to mislead: the slideshow
  // comes before the viewer's other entries, and the entry named after the program comes last of
  // all.
  entry("a-viewer-slideshow.desktop", "Slideshow", "viewer --slideshow %F");
  entry("b-viewer.desktop", "Image Viewer", "viewer --new-window %F");
  entry("c-env-tool.desktop", "Env Tool", "env FOO=1 tool %U");
  entry("org.xfce.mousepad-settings.desktop", "Text Editor Settings", "mousepad --preferences");
  entry("org.xfce.mousepad.desktop", "Mousepad", "mousepad %U");
  entry("z-viewer-again.desktop", "Viewer", "viewer --kiosk");

  // Entries of one program stand together, and the programs follow their first id: viewer (a-),
  // tool (c-), mousepad (org-). Inside a group the best entry moves to the front, so "Mousepad"
  // passes its settings entry although "mousepad-settings" sorts first. The other viewer entries
  // keep their id order.
  std::vector<std::string> got;
  for (const auto& a : desktop_applications({data}, "", bin.string())) {
    got.push_back(a.name + " " + fs::path(a.program).filename().string());
  }
  // "Viewer" is named after the program: it goes first of the viewer's entries.
  EXPECT_EQ(got, (Args{"Viewer viewer", "Slideshow viewer", "Image Viewer viewer", "Env Tool tool", "Mousepad mousepad",
                       "Text Editor Settings mousepad"}));

  // The same list goes on to the picker, which reduces six entries to three, one for each program.
  // The ones that remain are those that stood first in their group above, now in order of name.
  std::vector<AppEntry> entries;
  for (auto& a : desktop_applications({data}, "", bin.string())) entries.push_back(AppEntry{a.name, a.program});
  std::vector<std::string> picked;
  for (const auto& a : installed_apps_from(entries, PathStyle::Posix)) {
    picked.push_back(a.name + " " + fs::path(a.app_path).filename().string());
  }
  EXPECT_EQ(picked, (Args{"Env Tool tool", "Mousepad mousepad", "Viewer viewer"}));
}

TEST(DesktopEntries, ParsingAndLocalisedNames) {
  // The text holds two traps. "\\s" reaches the parser as a backslash and an s, the format's
  // escape for a space, and the action group at the end has a Name of its own that must not
  // replace "Files".
  const char* text =
      "# comment\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Files\n"
      "Name[de]=Dateien\n"
      "Name[de_AT]=Dateien AT\n"
      "Name[sr@latin]=Datoteke\n"
      "Exec=nautilus\\s--new-window %U\n"
      "Icon=org.gnome.Nautilus\n"
      "NoDisplay=false\n"
      "[Desktop Action new]\n"
      "Name=New Window\n";
  // The locale is narrowed step by step: de_DE has no key of its own and falls back to de,
  // de_AT@euro drops the modifier, sr_RS@latin drops the country but keeps the modifier, and fr_FR
  // ends at the plain Name.
  struct Case {
    const char* locale;
    const char* name;
  } cases[] = {{"", "Files"},         {"de_DE", "Dateien"},   {"de_AT", "Dateien AT"}, {"de_AT@euro", "Dateien AT"},
               {"sr_RS@latin", "Datoteke"}, {"fr_FR", "Files"}};
  for (const auto& c : cases) {
    auto e = parse_desktop_entry(text, c.locale);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, std::optional<std::string>(c.name)) << c.locale;
  }
  auto e = *parse_desktop_entry(text, "");
  EXPECT_EQ(e.type, "Application");
  EXPECT_EQ(e.exec, "nautilus --new-window %U");
  EXPECT_EQ(e.icon, "org.gnome.Nautilus");
  EXPECT_FALSE(e.no_display);
  // A key counts only inside the [Desktop Entry] group. Without that group there is no entry at
  // all, whether the key sits in another group or before the first one.
  EXPECT_FALSE(parse_desktop_entry("[Other]\nName=x\n", ""));
  EXPECT_FALSE(parse_desktop_entry("Name=x\n", ""));
}

TEST(DesktopEntries, ProgramsOnPath) {
  TempDir d;
  write(d.path() / "a" / "tool", "", true);
  write(d.path() / "b" / "tool", "", true);
  write(d.path() / "b" / "plain", "");
  // A relative folder and an empty element stand between the real folders, and the search must get
  // past both. "tool" exists in a and in b, so the earlier folder decides.
  std::string path = "relative:" + (d.path() / "a").string() + "::" + (d.path() / "b").string();
  EXPECT_EQ(find_program("tool", path), (d.path() / "a" / "tool").string());
  EXPECT_EQ(find_program("plain", path), std::nullopt);  // not executable
  EXPECT_EQ(find_program("missing", path), std::nullopt);
  // An absolute path is returned as given, even though the test creates no such file.
  EXPECT_EQ(find_program("/any/where", path), "/any/where");
  EXPECT_EQ(find_program("", path), std::nullopt);
}

TEST(DesktopEntries, FoldersInPrecedenceOrder) {
  TempDir d;
  fs::path bin = d.path() / "bin";
  write(bin / "editor", "", true);
  write(bin / "viewer", "", true);
  fs::path home = d.path() / "home", system = d.path() / "system";
  auto entry = [](const std::string& name, const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nIcon=" + name + "\n" + extra;
  };
  // The home folder is passed before the system folder, and an id found there hides the same id
  // further on. The system entries are each set up to test one reason for being listed or dropped.
  write(system / "applications" / "editor.desktop", entry("Editor", "editor %F"));
  write(system / "applications" / "viewer.desktop", entry("Viewer", "viewer"));
  write(system / "applications" / "hidden-here.desktop", entry("Shadowed", "viewer"));
  write(system / "applications" / "helper.desktop", entry("Helper", "viewer", "NoDisplay=true\n"));
  write(system / "applications" / "link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://a.b\n");
  write(system / "applications" / "missing.desktop", entry("Gone", "no-such-program"));
  // A subfolder becomes part of the id, joined by a dash: kde/tool.desktop is listed as
  // kde-tool.desktop.
  write(system / "applications" / "kde" / "tool.desktop", entry("Kde Tool", "editor"));
  // This entry has neither Name nor Exec, yet it must still take its id, otherwise the system's
  // "Shadowed" entry would appear again.
  write(home / "applications" / "hidden-here.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
  write(home / "applications" / "viewer.desktop", entry("My Viewer", bin.string() + "/viewer"));

  // Three entries remain: the home folder's viewer, then the two system entries. The system's
  // viewer is hidden by the one at home, and the hidden, no-display, link and program-less entries
  // are gone.
  auto apps = desktop_applications({home, system}, "", bin.string());
  std::vector<std::string> got;
  for (const auto& a : apps) got.push_back(a.id + " " + a.name + " " + fs::path(a.program).filename().string());
  EXPECT_EQ(got, (std::vector<std::string>{"viewer.desktop My Viewer viewer", "editor.desktop Editor editor",
                                           "kde-tool.desktop Kde Tool editor"}));
  EXPECT_EQ(apps[1].icon, "Editor");
}

// Other programs' files made FIFOs (as files on a home folder that hangs) are passed over,
// never waited on: a desktop entry, a theme's index and an icon.
TEST(DesktopEntries, FifosAreNotWaitedOn) {
  TempDir d;
  fs::path bin = d.path() / "bin";
  write(bin / "editor", "", true);
  fs::path apps = d.path() / "data" / "applications";
  write(apps / "editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=editor\n");
  fs::path theme = d.path() / "icons" / "Stuck";
  fs::create_directories(theme);
  fs::path hicolor = d.path() / "icons" / "hicolor" / "48x48" / "apps";
  fs::create_directories(hicolor);
  // Opening a FIFO for reading normally blocks until something opens it for writing, so a plain
  // open of one of these three paths would hang the reader.
  testing::StuckFifos fifos({apps / "stuck.desktop", theme / "index.theme", hicolor / "editor.png"});
  ASSERT_TRUE(fifos.made());

  auto found = desktop_applications({d.path() / "data"}, "", bin.string());
  // Must stop the test on failure because the next line reads the first element.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, "editor.desktop");
  EXPECT_FALSE(linux_platform::load_icon_file((hicolor / "editor.png").string()));
  // The search starts at a theme whose index is a FIFO. The path it returns is thrown away, as the
  // point is that the call comes back.
  IconSearch search;
  search.theme_roots = {d.path() / "icons"};
  search.theme = "Stuck";
  (void)find_icon(search, "editor", 32);
  // Asked last, once the entry list, the icon loader and the theme search have all had their
  // chance to block.
  EXPECT_FALSE(fifos.finish()) << "a FIFO was waited on";
}

// The Desktop Entry rules for what a menu shows: hidden and no-display entries, those of
// other desktops (OnlyShowIn, NotShowIn against the current ones, first match
// deciding) and those whose TryExec program is missing; terminal programs are marked.
TEST(DesktopEntries, WhatTheMenuShows) {
  TempDir d;
  fs::path bin = d.path() / "bin";
  write(bin / "tool", "", true);
  write(bin / "present", "", true);
  write(bin / "not-runnable", "");
  fs::path data = d.path() / "data";
  // All entries run the same existing program, so an entry that is missing from the result was
  // dropped because of its extra keys and not because of its Exec line.
  auto entry = [&](const std::string& file, const std::string& name, const std::string& extra) {
    write_entry(data, file, name, "tool", extra);
  };
  entry("a-plain.desktop", "Plain", "");
  entry("b-hidden.desktop", "Hidden", "Hidden=true\n");
  entry("c-nodisplay.desktop", "No Display", "NoDisplay=true\n");
  entry("d-only-gnome.desktop", "Only GNOME", "OnlyShowIn=GNOME;\n");
  entry("e-only-xfce.desktop", "Only XFCE", "OnlyShowIn=XFCE;LXDE;\n");
  entry("f-not-gnome.desktop", "Not GNOME", "NotShowIn=GNOME;\n");
  // The order of the current desktops decides this one. For ubuntu, GNOME the first match is GNOME
  // in NotShowIn, so it is hidden; for Unity, GNOME the first match is Unity in OnlyShowIn, so it
  // is shown.
  entry("g-both.desktop", "Unity first", "OnlyShowIn=Unity;\nNotShowIn=GNOME;\n");
  entry("h-tryexec-name.desktop", "TryExec Present", "TryExec=present\n");
  entry("i-tryexec-missing.desktop", "TryExec Missing", "TryExec=absent-program\n");
  entry("j-tryexec-path.desktop", "TryExec Path", "TryExec=" + (bin / "present").string() + "\n");
  entry("k-tryexec-noexec.desktop", "TryExec Not Runnable", "TryExec=" + (bin / "not-runnable").string() + "\n");
  entry("l-terminal.desktop", "Terminal App", "Terminal=true\n");

  auto names = [&](const std::vector<std::string>& desktops) {
    std::vector<std::string> out;
    for (const auto& a : desktop_applications({data}, "", bin.string(), desktops)) {
      out.push_back(a.name + (a.terminal ? " (terminal)" : ""));
    }
    return out;
  };
  EXPECT_EQ(names({"ubuntu", "GNOME"}),
            (std::vector<std::string>{"Plain", "Only GNOME", "TryExec Present", "TryExec Path", "Terminal App (terminal)"}));
  EXPECT_EQ(names({"Unity", "GNOME"}), (std::vector<std::string>{"Plain", "Only GNOME", "Unity first", "TryExec Present",
                                                                  "TryExec Path", "Terminal App (terminal)"}));
  EXPECT_EQ(names({"LXDE"}), (std::vector<std::string>{"Plain", "Only XFCE", "Not GNOME", "TryExec Present",
                                                        "TryExec Path", "Terminal App (terminal)"}));
  // With no current desktop nothing can match, so entries with OnlyShowIn disappear and those with
  // just NotShowIn stay.
  EXPECT_EQ(names({}), (std::vector<std::string>{"Plain", "Not GNOME", "TryExec Present", "TryExec Path",
                                                  "Terminal App (terminal)"}));

  // "\\;" is an escaped semicolon in the entry, so "B;C" stays one item, and the last item counts
  // without a closing semicolon. The entry has no Type, Name or Exec and is parsed all the same;
  // leaving it out is up to the listing.
  auto e = *parse_desktop_entry("[Desktop Entry]\nOnlyShowIn=A;B\\;C;D\nTerminal=true\nTryExec=x\n", "");
  EXPECT_EQ(e.only_show_in, (std::vector<std::string>{"A", "B;C", "D"}));
  EXPECT_TRUE(e.terminal);
  EXPECT_EQ(e.try_exec, "x");
}

TEST(IconThemes, NearestSizeThemesThenHicolorThenPixmaps) {
  TempDir d;
  fs::path icons = d.path() / "icons";
  // The three folders cover different size rules: exactly 16, around 40, and a scalable range from
  // 8 to 512.
  write(icons / "hicolor" / "index.theme",
        "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,40x40/apps,scalable/apps\n"
        "[16x16/apps]\nSize=16\nType=Fixed\n[40x40/apps]\nSize=40\nType=Threshold\n"
        "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
  // The icon files are empty, as the search goes by path and theme index and not by content.
  write(icons / "hicolor" / "16x16" / "apps" / "small.png", "");
  write(icons / "hicolor" / "40x40" / "apps" / "small.png", "");
  write(icons / "hicolor" / "16x16" / "apps" / "tiny.png", "");
  write(icons / "hicolor" / "scalable" / "apps" / "vector.svg", "");
  write(icons / "hicolor" / "40x40" / "apps" / "vector.png", "");
  // Mine names Parent before hicolor, and that order is the order of the search.
  write(icons / "Mine" / "index.theme",
        "[Icon Theme]\nName=Mine\nInherits=Parent,hicolor\nDirectories=32\n[32]\nSize=32\n");
  write(icons / "Mine" / "32" / "themed.png", "");
  write(icons / "Parent" / "index.theme", "[Icon Theme]\nName=Parent\nDirectories=apps\n[apps]\nSize=24\n");
  write(icons / "Parent" / "apps" / "inherited.svg", "");
  write(icons / "Parent" / "apps" / "small.png", "");
  write(d.path() / "pixmaps" / "old.xpm", "");

  IconSearch s{{icons}, {d.path() / "pixmaps"}, "Mine"};
  // Asks for size 32 throughout and cuts the temporary folder off the result, so the expected
  // paths stay fixed.
  auto found = [&](const char* icon) -> std::string {
    auto p = find_icon(s, icon, 32);
    return p ? fs::relative(*p, d.path()).string() : "none";
  };
  EXPECT_EQ(found("themed"), "icons/Mine/32/themed.png");
  EXPECT_EQ(found("inherited"), "icons/Parent/apps/inherited.svg");
  EXPECT_EQ(found("small"), "icons/Parent/apps/small.png");  // the user's themes before hicolor
  EXPECT_EQ(found("vector"), "icons/hicolor/scalable/apps/vector.svg");  // 32 fits the scalable folder
  EXPECT_EQ(found("tiny"), "icons/hicolor/16x16/apps/tiny.png");  // the only size there is
  EXPECT_EQ(found("old"), "pixmaps/old.xpm");
  // A name that already carries its extension finds the same file as "tiny".
  EXPECT_EQ(found("tiny.png"), "icons/hicolor/16x16/apps/tiny.png");
  EXPECT_EQ(found("nothing"), "none");
  EXPECT_EQ(found(""), "none");
  std::string absolute = (icons / "Mine" / "32" / "themed.png").string();
  EXPECT_EQ(found(absolute.c_str()), "icons/Mine/32/themed.png");
  // With no theme set, Mine and Parent drop out, so the 24 pixel "small" found before is no longer
  // a candidate and the choice falls between hicolor's 16 and 40.
  s.theme.clear();
  EXPECT_EQ(found("small"), "icons/hicolor/40x40/apps/small.png");  // 40 is nearer 32 than 16
}

}  // namespace
}  // namespace velkin
