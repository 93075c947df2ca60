// Items started for real: programs, files through their handlers, commands in a
// terminal, and what the started programs get from us.

#include "linux_fixture.h"

namespace velkin {
namespace {

using namespace linux_test;
using testing::effect_text;
using testing::launch_item;

// The space in the document's name and the space and ampersand in the URL show that a target
// reaches the program as one argument, neither split nor read by a shell.
TEST(LinuxLauncher, DefaultHandlerAndProgramsWithOneArgument) {
  fs::path notes = g_root / "my notes.txt";
  fs::path marker = notes.string() + ".opened";
  write(notes, "hello\n");

  auto p = make_linux_platform();
  // With no app given, the file's type picks the program: text/plain leads to fake-open, which
  // writes its arguments next to the document, one a line.
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", notes.string()))), "started");
  // "started" comes back before the program has done its work, so its output is polled for.
  // Equality with a single line also rules out extra arguments.
  ASSERT_TRUE(eventually([&] { return read_text(marker) == notes.string() + "\n"; })) << read_text(marker);

  fs::path args = g_root / "args.txt";
  write(g_root / "bin" / "fake-app",
        "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + args.string() + "'\n", true);
  EXPECT_EQ(effect_text(p.launcher->launch_item(
                launch_item("open", (g_root / "bin" / "fake-app").string(), "url", "https://a.b/x?q=1 2&z"))),
            "started");
  ASSERT_TRUE(eventually([&] { return read_text(args) == "[https://a.b/x?q=1 2&z]"; })) << read_text(args);

  EXPECT_EQ(
      effect_text(p.launcher->launch_item(launch_item("open", "no-such-program-here", std::nullopt, std::nullopt))),
      "error: app not found");
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", "/no/such/program", std::nullopt, std::nullopt))),
            "error: app not found");
  // A folder that exists still counts as not found when the target's kind is file.
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", g_root.string()))),
            "error: file not found: " + g_root.string());
}

TEST(LinuxLauncher, CommandsInATerminalThatStaysOpen) {
  auto p = make_linux_platform();
  fs::path log = g_root / "terminal.log";
  fs::path out = g_root / "command-out.txt";
  // The terminal's log has one fixed path for the whole run, so an old one could satisfy the polls
  // below.
  fs::remove(log);
  // Needs a real shell: the quotes, the redirections and $((1+1)) have to be interpreted to give
  // the lines a&b and 2.
  const std::string command =
      "printf '%s\\n' \"a&b\" > '" + out.string() + "'; echo $((1+1)) >> '" + out.string() + "'";
  auto dev = launch_item("command", std::nullopt, std::nullopt, command, "DEV");
  EXPECT_EQ(effect_text(p.launcher->launch_item(dev)), "started");
  ASSERT_TRUE(eventually([&] { return read_text(out) == "a&b\n2\n"; })) << read_text(out);
  std::string text = read_text(log);
  EXPECT_NE(text.find("arg -e\narg /bin/sh\narg -c\n"), std::string::npos) << text;
  EXPECT_NE(text.find("arg " + command + "\n"), std::string::npos) << text;  // one argument, as written
  // The log starts with "pid " and the number; substr(4) skips those four characters and atoi
  // stops at the line's end.
  pid_t terminal = std::atoi(text.substr(4).c_str());
  // Has to hold before the kill below: atoi gives 0 for text without a number, and kill with 0
  // signals the test's own process group.
  ASSERT_GT(terminal, 0);

  // The command itself has finished by now. The item counts as running because its terminal is
  // still open.
  EXPECT_EQ(effect_text(p.launcher->launch_item(dev)), "already running");
  EXPECT_EQ(p.launcher->running_items(), (std::set<std::string>{"DEV"}));
  EXPECT_EQ(p.launcher->items_for_console(static_cast<uint32_t>(terminal)), (std::set<std::string>{"DEV"}));
  EXPECT_TRUE(p.launcher->items_for_console(static_cast<uint32_t>(getpid())).empty());
  // The full 20 characters are expected, more than the 15 that the kernel's short process name
  // holds.
  EXPECT_TRUE(p.launcher->running_process_names().count("velkin_fake_terminal"));

  kill(terminal, SIGTERM);  // the user closes the console
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
  // Otherwise the poll after the second launch could read the first terminal's pid.
  fs::remove(log);
  // Closing the terminal has to free the item, so the same id may start again.
  EXPECT_EQ(effect_text(p.launcher->launch_item(dev)), "started");
  ASSERT_TRUE(eventually([&] { return read_text(log).rfind("pid ", 0) == 0; }));
  kill(std::atoi(read_text(log).substr(4).c_str()), SIGTERM);
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
}

// Where a program's own streams lead, read from /proc.
std::string streams_of(pid_t pid) {
  std::string out;
  for (int fd = 0; fd < 3; ++fd) {
    std::error_code ec;
    // With an error code, a descriptor that is closed or cannot be read gives an empty line
    // instead of an exception, so the result keeps its three lines.
    out += fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string() + "\n";
  }
  return out;
}

// Our standard input and output are pipes while the launches run, so a started
// program that shared them would show it.
class OurStreamsArePipes {
 public:
  // Gives descriptor 0 the read end and descriptor 1 the write end of a pipe of its own. The spare
  // ends are closed at once; nothing is meant to pass through. If a pipe cannot be made, that
  // stream stays as it was.
  OurStreamsArePipes() {
    for (int fd = 0; fd < 2; ++fd) {
      saved_[fd] = dup(fd);
      int p[2];
      if (pipe(p) != 0) continue;
      dup2(fd == 0 ? p[0] : p[1], fd);
      close(p[0]);
      close(p[1]);
    }
  }
  // Puts the saved descriptors back, after which output goes where it went before.
  ~OurStreamsArePipes() {
    for (int fd = 0; fd < 2; ++fd) {
      dup2(saved_[fd], fd);
      close(saved_[fd]);
    }
  }

 private:
  int saved_[2] = {-1, -1};
};

TEST(LinuxLauncher, StartedProgramsDoNotShareOurStreams) {
  const std::string nowhere = "/dev/null\n/dev/null\n/dev/null\n";
  fs::path app_out = g_root / "app.streams";
  // $$ stays the script's own pid inside $(...), where readlink itself runs with its output in a
  // pipe. /proc/self would describe readlink instead.
  write(g_root / "bin" / "stream-app",
        "#!/bin/sh\ns0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
            "printf '%s\\n' \"$s0\" \"$s1\" \"$s2\" > '" + app_out.string() + "'\n", true);
  fs::path doc = g_root / "streams doc.txt";
  write(doc, "x\n");
  fs::path log = g_root / "terminal.log";
  fs::remove(log);
  auto p = make_linux_platform();
  // The results are kept until the pipes are gone, because a failed check prints to standard
  // output.
  std::string app, opened, console;
  {
    OurStreamsArePipes pipes;
    // A pipe's link reads like pipe:[123]. If standard input still led to a device such as
    // /dev/null, the checks below could pass without showing anything.
    ASSERT_NE(streams_of(getpid()).substr(0, 5), "/dev/");
    // The three ways to start something are covered in turn: a program directly, a document
    // through its handler and a command in a terminal.
    app = effect_text(p.launcher->launch_item(launch_item("open", (g_root / "bin" / "stream-app").string(),
                                                          std::nullopt, std::nullopt)));
    opened = effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", doc.string())));
    console = effect_text(p.launcher->launch_item(launch_item("command", std::nullopt, std::nullopt, "true", "S")));
  }
  EXPECT_EQ(app, "started");
  EXPECT_EQ(opened, "started");
  EXPECT_EQ(console, "started");
  EXPECT_TRUE(eventually([&] { return read_text(app_out) == nowhere; })) << read_text(app_out);
  EXPECT_TRUE(eventually([&] { return read_text(doc.string() + ".streams") == nowhere; }))
      << read_text(doc.string() + ".streams");
  // fd2 is the last of the three stream lines, so once it is there the two before it can be
  // compared as well.
  ASSERT_TRUE(eventually([&] { return read_text(log).find("fd2 ") != std::string::npos; }));
  std::string text = read_text(log);
  EXPECT_NE(text.find("fd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\n"), std::string::npos) << text;
  kill(std::atoi(text.substr(4).c_str()), SIGTERM);
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
}

// What the program sets for itself and the engine's processes is not passed on; what the
// user's environment had is, also where the program would have set the same name.
TEST(LinuxLauncher, StartedProgramsGetTheUsersEnvironmentWithoutOurOwn) {
  setenv("VELKIN_TEST_USERS", "the user's value", 1);
  // The name already has a value from the user, which stays in force, as the check below confirms.
  set_own_environment("VELKIN_TEST_USERS", "ours");
  set_own_environment("VELKIN_TEST_OURS", "1");
  // One set before the program could set its own (the engine's allocator, chosen ahead of the
  // libraries' start), noted as the program's afterwards.
  setenv("VELKIN_TEST_EARLY", "1", 1);
  note_own_environment("VELKIN_TEST_EARLY");
  ASSERT_STREQ(std::getenv("VELKIN_TEST_USERS"), "the user's value");
  ASSERT_STREQ(std::getenv("VELKIN_TEST_OURS"), "1");  // this process and its helpers have it

  fs::path app_env = g_root / "app.env";
  write(g_root / "bin" / "env-app", "#!/bin/sh\nenv > '" + app_env.string() + "'\n", true);
  fs::path doc = g_root / "env doc.txt";
  write(doc, "x\n");
  fs::path console_env = g_root / "console.env";
  fs::path log = g_root / "terminal.log";
  fs::remove(log);

  auto p = make_linux_platform();
  EXPECT_EQ(effect_text(p.launcher->launch_item(
                launch_item("open", (g_root / "bin" / "env-app").string(), std::nullopt, std::nullopt))),
            "started");
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", std::nullopt, "file", doc.string()))), "started");
  EXPECT_EQ(effect_text(p.launcher->launch_item(
                launch_item("command", std::nullopt, std::nullopt, "env > '" + console_env.string() + "'", "E"))),
            "started");
  // One file for each way of starting: the program, the document's handler and the console
  // command.
  for (const fs::path& seen : {app_env, fs::path(doc.string() + ".env"), console_env}) {
    ASSERT_TRUE(eventually([&] { return read_text(seen).find("VELKIN_TEST_USERS=") != std::string::npos; }))
        << seen;
    // The leading newline lets a name be matched at the start of a line, also on the first one, so
    // a longer name that merely ends in it does not count.
    std::string text = "\n" + read_text(seen);
    EXPECT_NE(text.find("\nVELKIN_TEST_USERS=the user's value\n"), std::string::npos) << seen << text;
    EXPECT_EQ(text.find("\nVELKIN_TEST_OURS="), std::string::npos) << seen << text;
    EXPECT_EQ(text.find("\nVELKIN_TEST_EARLY="), std::string::npos) << seen << text;
    EXPECT_NE(text.find("\nPATH="), std::string::npos) << seen;  // the rest is passed on
  }
  ASSERT_TRUE(eventually([&] { return read_text(log).rfind("pid ", 0) == 0; }));
  kill(std::atoi(read_text(log).substr(4).c_str()), SIGTERM);
  EXPECT_TRUE(eventually([&] { return p.launcher->running_items().empty(); }));
  // The tests share one process, so the variables would otherwise still be set for the ones after
  // this.
  unsetenv("VELKIN_TEST_USERS");
  unsetenv("VELKIN_TEST_OURS");
  unsetenv("VELKIN_TEST_EARLY");
}

// An app item starts its program as the program's desktop entry does: an env prefix's
// variables set, the entry's arguments with the target where its file code stands. Of a
// program's entries, the one that starts the program itself, not its settings entry.
TEST(LinuxLauncher, AppsStartAsTheirEntryStartsThem) {
  fs::path out = g_root / "entry-args.txt";
  // Writes the variable's value on the first line and then the arguments in brackets, with no
  // newline at the end.
  const std::string record = "#!/bin/sh\n{ printf 'VAR=%s\\n' \"$VELKIN_ENTRY_VAR\"; for a in \"$@\"; do printf '[%s]' \"$a\"; "
                             "done; } > '" + out.string() + "'\n";
  fs::path tool = g_root / "bin" / "entry-tool";
  fs::path pad = g_root / "bin" / "entry-pad";
  write(tool, record, true);
  write(pad, record, true);
  fs::path apps = g_root / "data" / "applications";
  write(apps / "entry-tool.desktop", "[Desktop Entry]\nType=Application\nName=Entry Tool\nExec=env "
                                     "VELKIN_ENTRY_VAR=\"from the entry\" \"" + tool.string() + "\" --first %f --last\n");
  write(apps / "entry-pad-settings.desktop",
        "[Desktop Entry]\nType=Application\nName=Pad Settings\nExec=" + pad.string() + " --preferences\n");
  write(apps / "entry-pad.desktop", "[Desktop Entry]\nType=Application\nName=Entry Pad\nExec=" + pad.string() + " %U\n");
  fs::path doc = g_root / "entry doc.txt";
  write(doc, "x\n");

  auto p = make_linux_platform();
  std::vector<std::string> picked;
  for (const auto& a : installed_apps_from(p.apps->app_entries())) {
    if (a.app_path == tool.string() || a.app_path == pad.string()) picked.push_back(a.name);
  }
  // One name for each program: Pad Settings starts the same file as Entry Pad and must not appear
  // as a second app or replace it.
  EXPECT_EQ(picked, (std::vector<std::string>{"Entry Pad", "Entry Tool"}));
  EXPECT_EQ(p.names->app_name(pad.string()), "Entry Pad");

  struct Case {
    fs::path program;
    std::optional<std::string> target;
    std::string ran;
  } cases[] = {
      {tool, doc.string(), "VAR=from the entry\n[--first][" + doc.string() + "][--last]"},
      {tool, std::nullopt, "VAR=from the entry\n[--first][--last]"},
      {pad, doc.string(), "VAR=\n[" + doc.string() + "]"},
      {pad, std::nullopt, "VAR=\n"},
  };
  for (const auto& c : cases) {
    // The cases write to the same file, so the earlier output has to go first.
    fs::remove(out);
    auto kind = c.target ? std::optional<std::string>("file") : std::nullopt;
    EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", c.program.string(), kind, c.target))), "started");
    EXPECT_TRUE(eventually([&] { return read_text(out) == c.ran; })) << c.program << ": " << read_text(out);
  }
  // Removed so that later listings of installed apps do not find these entries.
  for (const char* f : {"entry-tool.desktop", "entry-pad-settings.desktop", "entry-pad.desktop"}) fs::remove(apps / f);
}

TEST(LinuxLauncher, TerminalProgramsStartInATerminal) {
  fs::path tui = g_root / "bin" / "fake-tui";
  fs::path ran = g_root / "tui-ran.txt";
  write(tui, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + ran.string() + "'\n", true);
  write(g_root / "data" / "applications" / "fake-tui.desktop",
        "[Desktop Entry]\nType=Application\nName=Fake TUI\nExec=fake-tui %F\nTerminal=true\n");
  // The entry names its program without a folder, so fake-tui can be found only if its folder is
  // on the PATH.
  setenv("PATH", ((g_root / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
  fs::path log = g_root / "terminal.log";
  fs::remove(log);
  fs::path notes = g_root / "tui notes.txt";
  write(notes, "x\n");

  auto p = make_linux_platform();
  auto apps = installed_apps_from(p.apps->app_entries());
  EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [&](const InstalledApp& a) { return a.name == "Fake TUI"; }));
  EXPECT_EQ(effect_text(p.launcher->launch_item(launch_item("open", tui.string(), "file", notes.string()))), "started");
  ASSERT_TRUE(eventually([&] { return read_text(ran) == notes.string() + "\n"; })) << read_text(ran);
  std::string text = read_text(log);
  // The program follows -e directly, with no shell between, and the document stays one argument in
  // spite of its space.
  EXPECT_NE(text.find("arg -e\narg " + tui.string() + "\narg " + notes.string() + "\n"), std::string::npos) << text;
  kill(std::atoi(text.substr(4).c_str()), SIGTERM);

  // Without a terminal to run in, nothing claims to have started.
  setenv("TERMINAL", "/no/such/terminal", 1);
  // A copy, since setenv may invalidate the pointer that getenv returned.
  std::string saved_path = std::getenv("PATH");
  // Narrowed to the test's own folder, so an emulator installed on the machine is not found as a
  // replacement.
  setenv("PATH", (g_root / "bin").c_str(), 1);
  auto effect = effect_text(p.launcher->launch_item(launch_item("open", tui.string(), std::nullopt, std::nullopt)));
  // PATH and TERMINAL are restored before the check, so a failure does not affect later tests.
  setenv("PATH", saved_path.c_str(), 1);
  setenv("TERMINAL", VELKIN_FAKE_TERMINAL, 1);
  EXPECT_EQ(effect, "error: no terminal emulator found");
  fs::remove(g_root / "data" / "applications" / "fake-tui.desktop");
}

}  // namespace
}  // namespace velkin
