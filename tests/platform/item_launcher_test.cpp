/*
 * Checks how workspace items are started, how running commands are remembered and how a terminal
 * is traced back to the item that opened it, along with two pure Windows rules. ItemLauncher works
 * here against FakeProcesses, which starts nothing: it records each request, gives the answers a
 * test has set and keeps a table of console states by pid. A test changes that table or the
 * process list between calls, and the launcher sees the change the next time it asks. Pids are
 * handed out in order from 100, so the tests can name them in advance.
 */
#include "platform/item_launcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "items/workspace.h"
#include "support/launch_items.h"
#include "support/test_app.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;
using testing::effect_text;
using testing::launch_item;
using testing::TempDir;

// Processes as a table the test edits; records what was started.
struct FakeProcesses : ProcessControl {
  // A console holds no state of its own. It looks itself up in the owner's table on each wait, so
  // the table must outlive it, and a pid without a row answers Failed.
  struct Console : StartedProcess {
    FakeProcesses* owner;
    uint32_t id;
    uint32_t pid() const override { return id; }
    std::string program_name() const override { return "fake-term"; }
    ProcessWait wait_now() override {
      auto it = owner->state.find(id);
      return it == owner->state.end() ? ProcessWait::Failed : it->second;
    }
  };

  std::vector<std::string> started;
  // Empty means that the start succeeds. A value set here stays in force for later starts until
  // the test changes it.
  std::optional<StartFailure> program_failure;
  std::optional<std::string> console_failure;
  std::variant<LaunchEffect, std::string> system_answer = LaunchEffect::Started;
  std::map<uint32_t, ProcessWait> state;
  std::vector<ProcessEntry> processes;
  // The first console gets 100 and the next 101; the tests below rely on these numbers.
  uint32_t next_pid = 100;
  int snapshots = 0;

  std::optional<StartFailure> start_program(const std::string& program,
                                            const std::optional<std::string>& argument) override {
    // Recorded before the answer is given, so a start that fails is in the list too.
    started.push_back("program " + program + (argument ? " [" + *argument + "]" : ""));
    return program_failure;
  }
  std::variant<std::unique_ptr<StartedProcess>, std::string> start_console(const std::string& command) override {
    started.push_back("console " + command);
    // A failed console returns before a pid is taken or a row is written, so it leaves no trace
    // but the recorded request.
    if (console_failure) return *console_failure;
    auto c = std::make_unique<Console>();
    c->owner = this;
    c->id = next_pid++;
    state[c->id] = ProcessWait::Running;
    return std::unique_ptr<StartedProcess>(std::move(c));
  }
  std::variant<LaunchEffect, std::string> open_with_system(const std::string& target) override {
    started.push_back("system " + target);
    return system_answer;
  }
  std::vector<ProcessEntry> snapshot() override {
    ++snapshots;
    return processes;
  }
};

TEST(ItemLauncherTest, OpenItems) {
  TempDir d;
  std::string file = (d.path() / "notes.txt").string();
  // The unnamed stream is closed at the end of this statement, so the file is on disk before any
  // case runs.
  std::ofstream(file) << "x";
  std::string folder = d.path().string();
  auto processes = std::make_shared<FakeProcesses>();
  ItemLauncher launcher(processes);

  // An empty result stands for an error text that contains a temporary path and so can't be
  // written in the table. The loop fills it in from the item's target.
  struct Case {
    WorkspaceItem item;
    const char* result;
    const char* started;  // "" when nothing was started
  } cases[] = {
      {launch_item("open", std::nullopt, std::nullopt, std::nullopt), "error: nothing to open", ""},
      {launch_item("open", "/usr/bin/gimp", std::nullopt, std::nullopt), "started", "program /usr/bin/gimp"},
      {launch_item("open", std::nullopt, "url", "https://a.b"), "started", "system https://a.b"},
      {launch_item("open", "/usr/bin/firefox", "url", "https://a.b"), "started",
       "program /usr/bin/firefox [https://a.b]"},
      {launch_item("open", std::nullopt, "file", file), "started", ""},
      {launch_item("open", "/usr/bin/gedit", "file", folder), "", ""},
      {launch_item("open", std::nullopt, "folder", file), "", ""},
      {launch_item("open", "/usr/bin/code", "folder", folder), "started", ""},
      {launch_item("open", std::nullopt, "other", "/nowhere"), "started", "system /nowhere"},
      {launch_item("launch", std::nullopt, std::nullopt, "x"), "error: unknown item kind 'launch'", ""},
      {launch_item("Open", std::nullopt, std::nullopt, "x"), "error: unknown item kind 'Open'", ""},
      {launch_item("command", std::nullopt, std::nullopt, std::nullopt), "error: no command", ""},
  };
  for (auto& c : cases) {
    processes->started.clear();
    std::string expected = c.result;
    // Existing is not enough: a folder given as a file, or a file given as a folder, is reported
    // as not found, and the application named with it is not started.
    if (expected.empty() && c.item.target_kind == "file") expected = "error: file not found: " + *c.item.target;
    if (expected.empty() && c.item.target_kind == "folder") expected = "error: folder not found: " + *c.item.target;
    EXPECT_EQ(effect_text(launcher.launch_item(c.item)), expected) << c.item.kind << " " << c.item.target.value_or("");
    // A start named in the table must be the only one made. Without a name, a case that ends in an
    // error must have started nothing.
    if (*c.started) {
      ASSERT_EQ(processes->started.size(), 1u);
      EXPECT_EQ(processes->started[0], c.started);
    } else if (expected.rfind("error", 0) == 0) {
      EXPECT_TRUE(processes->started.empty());
    }
  }

  // The flag marks a program that doesn't exist, and then the system's text gives way to a fixed
  // one. With false, as in the next case, the system's text is passed on.
  processes->program_failure = StartFailure{true, "No such file or directory (os error 2)"};
  EXPECT_EQ(effect_text(launcher.launch_item(launch_item("open", "gimp", std::nullopt, std::nullopt))),
            "error: app not found");
  processes->program_failure = StartFailure{false, "Permission denied (os error 13)"};
  EXPECT_EQ(effect_text(launcher.launch_item(launch_item("open", "gimp", std::nullopt, std::nullopt))),
            "error: Permission denied (os error 13)");
  // program_failure is still set here but has no effect, because a url without an application goes
  // to open_with_system.
  processes->system_answer = std::string("no program is associated with this item");
  EXPECT_EQ(effect_text(launcher.launch_item(launch_item("open", std::nullopt, "url", "https://a.b"))),
            "error: no program is associated with this item");
}

TEST(ItemLauncherTest, CommandsRunOnceWhileTheirConsoleIsOpen) {
  auto processes = std::make_shared<FakeProcesses>();
  ItemLauncher launcher(processes);
  // The last argument is the id under which the running console is remembered. The quotes and the
  // && must reach the console unchanged.
  auto dev = launch_item("command", std::nullopt, std::nullopt, "npm run \"dev\" && echo done", "DEV");
  EXPECT_EQ(effect_text(launcher.launch_item(dev)), "started");
  EXPECT_EQ(processes->started, (std::vector<std::string>{"console npm run \"dev\" && echo done"}));
  EXPECT_EQ(effect_text(launcher.launch_item(dev)), "already running");
  EXPECT_EQ(launcher.running_items(), (std::set<std::string>{"DEV"}));
  // Nothing tells the launcher that a console has closed; it finds out by asking again. Once the
  // item is forgotten, the next launch gets a new console, pid 101.
  processes->state[100] = ProcessWait::Ended;  // the console was closed
  EXPECT_TRUE(launcher.running_items().empty());
  EXPECT_EQ(effect_text(launcher.launch_item(dev)), "started");
  processes->state[101] = ProcessWait::Failed;  // a failed wait forgets it too
  EXPECT_TRUE(launcher.running_items().empty());

  processes->console_failure = "no terminal emulator found";
  EXPECT_EQ(effect_text(launcher.launch_item(dev)), "error: no terminal emulator found");
  // A console that never opened must not be remembered, or the item would answer \"already
  // running\" from then on.
  EXPECT_TRUE(launcher.running_items().empty());
}

TEST(ItemLauncherTest, ConsolesLeadBackToTheirItems) {
  auto processes = std::make_shared<FakeProcesses>();
  ItemLauncher launcher(processes, PathStyle::Posix);
  EXPECT_TRUE(launcher.items_for_console(100).empty());
  EXPECT_EQ(processes->snapshots, 0);  // nothing started: no snapshot

  (void)launcher.launch_item(launch_item("command", std::nullopt, std::nullopt, "make", "MAKE"));  // pid 100
  // Each row is pid, parent pid and program name. From 102 the way up is 101, then 100, the
  // console started for MAKE. 103 has the same ancestors, but gimp is not a terminal. 200 leads
  // only to 1, and 300 and 301 are each other's parents, so the walk has to stop by itself.
  processes->processes = {{1, 0, "systemd"},  {100, 1, "fake-term"}, {101, 100, "sh"},    {102, 101, "xterm"},
                          {103, 101, "gimp"}, {200, 1, "xterm"},     {300, 301, "xterm"}, {301, 300, "xterm"}};
  EXPECT_EQ(launcher.items_for_console(100), (std::set<std::string>{"MAKE"}));  // the started console itself
  EXPECT_EQ(launcher.items_for_console(102), (std::set<std::string>{"MAKE"}));  // a terminal inside it
  EXPECT_TRUE(launcher.items_for_console(103).empty());                         // an application below it
  EXPECT_TRUE(launcher.items_for_console(200).empty());                         // another terminal
  EXPECT_TRUE(launcher.items_for_console(300).empty());                         // a cycle of parents ends
  EXPECT_TRUE(launcher.items_for_console(999).empty());

  // The names come from the whole process list, not just from consoles: gimp is neither a console
  // nor a terminal and is still there.
  auto names = launcher.running_process_names();
  EXPECT_TRUE(names.count("xterm") && names.count("gimp") && names.count("fake-term"));
}

TEST(WindowsLaunchRules, ArgumentQuoting) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"C:\\My Files\\a.txt", "\"C:\\My Files\\a.txt\""},
      {"C:\\My Files\\", "\"C:\\My Files\\\\\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "a\\\\\\\"b"},
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.in), c.out) << c.in;
}

TEST(WindowsLaunchRules, ShellExecuteAnswers) {
  // Values above 32 mean success, so 32 and 33 test both sides of the limit. Failures without a
  // text of their own, such as 1 and 26, show their number.
  struct Case {
    uintptr_t value;
    const char* text;
  } cases[] = {{33, "started"},
               {42, "started"},
               {32, "error: could not open (error 32)"},
               {0, "error: out of memory or resources"},
               {2, "error: file not found"},
               {3, "error: path not found"},
               {5, "error: access denied"},
               {31, "error: no program is associated with this item"},
               {1, "error: could not open (error 1)"},
               {26, "error: could not open (error 26)"}};
  for (const auto& c : cases) EXPECT_EQ(effect_text(shell_execute_result(c.value)), c.text) << c.value;
}

}  // namespace
}  // namespace velkin
