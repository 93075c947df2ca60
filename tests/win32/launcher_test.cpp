#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "items/workspace.h"
#include "lib/utf8_path.h"
#include "lib/win32_text.h"
#include "platform/item_launcher.h"
#include "platform/win32/processes.h"
#include "support/launch_items.h"
#include "support/temp_dir.h"
#include "win32/win32_support.h"

namespace fs = std::filesystem;

namespace velkin {
namespace {

using testing::probe_arguments;
using testing::probe_program;
using testing::launch_item;

std::string text(const std::variant<LaunchEffect, std::string>& r) {
  if (const auto* s = std::get_if<std::string>(&r)) return *s;
  return std::get<LaunchEffect>(r) == LaunchEffect::Started ? "Started" : "AlreadyRunning";
}

// The probe's copy in a folder of its own, so its argument record is this test's.
struct ProbeCopy {
  testing::TempDir dir;
  fs::path program;
  explicit ProbeCopy(const char* name = "probe app.exe") : program(dir.path() / name) {
    fs::copy_file(probe_program(), program);
  }
  std::string utf8() const { return path_to_utf8(program); }
};

TEST(Win32Launcher, TheTargetArrivesAsOneArgumentUnchanged) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  const char* targets[] = {
      "C:\\My Files\\notes",     "C:\\My Files\\", "say \"hi\"", "https://example.com/?a=1&b=2", "",
      "caf\xC3\xA9 \xE4\xB8\xAD"};
  for (const char* target : targets) {
    ProbeCopy probe;
    auto r = launcher.launch_item(launch_item("open", probe.utf8(), "url", std::string(target), "i"));
    ASSERT_EQ(text(r), "Started") << target;
    auto args = probe_arguments(probe.program);
    ASSERT_TRUE(args) << target;
    EXPECT_EQ(*args, std::vector<std::string>{target}) << target;
  }
  // No target: no argument at all.
  ProbeCopy bare;
  ASSERT_EQ(text(launcher.launch_item(launch_item("open", bare.utf8(), std::nullopt, std::nullopt, "i"))), "Started");
  auto args = probe_arguments(bare.program);
  ASSERT_TRUE(args);
  EXPECT_TRUE(args->empty());
}

TEST(Win32Launcher, ProgramsAreFoundWhereTheRulesSay) {
  // A bare name: the running executable's folder comes first, ".exe" added.
  auto found = win32::find_program("velkin_probe_app");
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, probe_program()));
  auto cmd = win32::find_program("cmd");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->filename().wstring().size(), 7u);
  EXPECT_FALSE(win32::find_program("no-such-program-anywhere"));
  // A name with a folder and no ".exe": tried with ".exe" first, then as given.
  ProbeCopy probe("tool.exe");
  auto without = path_to_utf8(probe.dir.path() / "tool");
  EXPECT_EQ(win32::find_program(without), probe.program);
  EXPECT_EQ(win32::find_program(path_to_utf8(probe.dir.path() / "other")), probe.dir.path() / "other");
  EXPECT_EQ(win32::program_command_line("C:\\a b\\x.exe", std::string("C:\\My Files\\")),
            L"\"C:\\a b\\x.exe\" \"C:\\My Files\\\\\"");
}

TEST(Win32Launcher, OpenFailures) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  testing::TempDir dir;
  const std::string folder = path_to_utf8(dir.path());
  std::ofstream(dir.path() / "plan.txt") << "x";
  const std::string file = path_to_utf8(dir.path() / "plan.txt");
  struct Case {
    WorkspaceItem item;
    std::string result;
  } cases[] = {
      {launch_item("open", std::nullopt, std::nullopt, std::nullopt, "a"), "nothing to open"},
      {launch_item("open", std::string("C:\\no\\such\\app.exe"), std::nullopt, std::nullopt, "b"), "app not found"},
      {launch_item("open", std::string("no-such-program-anywhere"), std::nullopt, std::nullopt, "c"), "app not found"},
      {launch_item("open", std::string("C:\\x.exe"), std::string("file"), folder, "d"), "file not found: " + folder},
      {launch_item("open", std::nullopt, std::string("folder"), file, "e"), "folder not found: " + file},
      {launch_item("launch", std::nullopt, std::nullopt, std::nullopt, "f"), "unknown item kind 'launch'"},
      {launch_item("command", std::nullopt, std::nullopt, std::nullopt, "g"), "no command"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(launcher.launch_item(c.item)), c.result) << c.item.id;
}

TEST(Win32Launcher, TheSystemHandlerAnswers) {
  win32::WinProcessControl processes;
  auto r = processes.open_with_system("C:\\no\\such\\document.velkin-test");
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  const std::string message = std::get<std::string>(r);
  EXPECT_TRUE(message == "file not found" || message == "path not found" ||
              message == "no program is associated with this item")
      << message;
}

TEST(Win32Launcher, BatchFilesRunInTheInterpreterWithPlainArgumentsOnly) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  ProbeCopy probe;
  const fs::path batch = probe.dir.path() / "run it.bat";
  std::ofstream(batch) << "@\"" << probe.utf8() << "\" %1\r\n";
  auto r =
      launcher.launch_item(launch_item("open", path_to_utf8(batch), std::string("url"), std::string("plain"), "b"));
  ASSERT_EQ(text(r), "Started");
  auto args = probe_arguments(probe.program);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, std::vector<std::string>{"plain"});
  for (const char* risky : {"a&calc", "%PATH%", "x|y", "\"q\""}) {
    EXPECT_EQ(text(launcher.launch_item(
                  launch_item("open", path_to_utf8(batch), std::string("url"), std::string(risky), "b"))),
              "this target cannot be passed to a batch file safely")
        << risky;
  }
}

// An environment variable of this process, and so of the programs it starts, for the
// length of a scope.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    if (DWORD n = GetEnvironmentVariableW(name, nullptr, 0)) {
      before_.emplace(n, L'\0');
      before_->resize(GetEnvironmentVariableW(name, before_->data(), n));
    }
    SetEnvironmentVariableW(name, value);
  }
  ~EnvironmentVariable() { SetEnvironmentVariableW(name_.c_str(), before_ ? before_->c_str() : nullptr); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> before_;
};

// The interpreter's delayed expansion on by default, as a user can set it, for the
// length of a scope. (Wine's interpreter reads no such default; Windows' does.)
class DelayedExpansionOn {
 public:
  DelayedExpansionOn() {
    const DWORD on = 1;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr) ==
        ERROR_SUCCESS) {
      RegSetValueExW(key_, L"DelayedExpansion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    }
  }
  ~DelayedExpansionOn() {
    if (!key_) return;
    RegDeleteValueW(key_, L"DelayedExpansion");
    RegCloseKey(key_);
  }
  DelayedExpansionOn(const DelayedExpansionOn&) = delete;
  DelayedExpansionOn& operator=(const DelayedExpansionOn&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Command Processor";
  HKEY key_ = nullptr;
};

TEST(Win32Launcher, ABatchFilePathReachesTheInterpreterUnexpanded) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  EnvironmentVariable name(L"VKNAME", L"elsewhere");
  DelayedExpansionOn delayed;
  testing::TempDir dir;
  // A batch file in the folder named, and a decoy in the folder the interpreter would
  // make of that name; each starts a probe of its own.
  struct Batch {
    std::string path;
    ProbeCopy probe;
  };
  auto batch_in = [&](const std::string& folder) {
    auto b = std::make_unique<Batch>();
    const fs::path here = dir.path() / path_from_utf8(folder);
    fs::create_directory(here);
    std::ofstream(here / "run.bat") << "@\"" << b->probe.utf8() << "\" ran\r\n";
    b->path = path_to_utf8(here / "run.bat");
    return b;
  };
  auto open = [&](const Batch& b) {
    return text(launcher.launch_item(launch_item("open", b.path, std::nullopt, std::nullopt, "b")));
  };
  const auto percent = batch_in("pct%VKNAME%dir");
  const auto percent_decoy = batch_in("pctelsewheredir");
  const auto bang = batch_in("bang!VKNAME!dir");
  const auto bang_decoy = batch_in("bangelsewheredir");

  // Inside quotes % still expands: the path is refused and nothing runs.
  EXPECT_EQ(open(*percent), "this batch file's path cannot be passed to the command interpreter safely");
  // With delayed expansion off, ! is an ordinary character of the path.
  ASSERT_EQ(open(*bang), "Started");
  EXPECT_TRUE(probe_arguments(bang->probe.program)) << "the batch file at its own path did not run";
  EXPECT_FALSE(fs::exists(fs::path(bang_decoy->probe.program).concat(".args")));
  EXPECT_FALSE(fs::exists(fs::path(percent_decoy->probe.program).concat(".args")));
  EXPECT_FALSE(fs::exists(fs::path(percent->probe.program).concat(".args")));
}

TEST(Win32Launcher, ACommandLineLongerThanWindowsTakesIsRefused) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  ProbeCopy probe;
  // 32,767 UTF-16 units with the terminating NUL. The filler is counted in UTF-16
  // units, not in its UTF-8 bytes.
  const size_t head = utf8_to_wide("\"" + probe.utf8() + "\" ").size();
  std::string longest;
  for (size_t i = head; i < 32766; ++i) longest += "\xC3\xA9";
  ASSERT_EQ(win32::program_command_line(probe.utf8(), longest).size(), 32766u);
  auto open = [&](const std::string& target) {
    return text(launcher.launch_item(launch_item("open", probe.utf8(), std::string("url"), target, "o")));
  };
  ASSERT_EQ(open(longest), "Started");
  auto args = probe_arguments(probe.program);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, std::vector<std::string>{longest});

  EXPECT_EQ(open(longest + "x"), "the command line is too long: 32768 characters, Windows takes at most 32767");
  const std::string forty(40000, 'x');
  EXPECT_EQ(open(forty), "the command line is too long: " + std::to_string(head + 40001) +
                             " characters, Windows takes at most 32767");
  // A command item's line is the interpreter's.
  const std::string command_result =
      text(launcher.launch_item(launch_item("command", std::nullopt, std::nullopt, forty, "c")));
  EXPECT_EQ(command_result.rfind("the command line is too long: ", 0), 0u) << command_result;
  EXPECT_TRUE(launcher.running_items().empty());
}

TEST(Win32Launcher, ABatchFileCommandLongerThanTheInterpreterTakesIsRefused) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  // The batch file does not repeat its argument, so its own lines stay short.
  ProbeCopy probe;
  const fs::path batch = probe.dir.path() / "run.bat";
  std::ofstream(batch) << "@\"" << probe.utf8() << "\" ran\r\n";
  const std::string path = path_to_utf8(batch);
  // What the interpreter runs: the path in quotes, a blank and the argument.
  const size_t head = utf8_to_wide(path).size() + 3;
  auto open = [&](size_t length) {
    const std::string target(length - head, 'x');
    return text(launcher.launch_item(launch_item("open", path, std::string("url"), target, "b")));
  };
  ASSERT_EQ(open(8191), "Started");
  EXPECT_TRUE(probe_arguments(probe.program));
  for (size_t length : {8192, 9000, 40000}) {
    EXPECT_EQ(open(length), "the command line is too long: " + std::to_string(length) +
                                " characters, the command interpreter takes at most 8191");
  }
}

// The current folder for the length of a scope.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(before_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path before_;
};

TEST(Win32Launcher, ABareBatchFileNameRunsTheCopyThatWasFound) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  ProbeCopy probe;
  // The copy beside the running program is the one found; a copy of the same name in
  // the current folder must not run instead.
  const std::string name = "velkin_found_batch.bat";
  const fs::path beside = testing::test_binary_folder() / name;
  struct Remove {
    fs::path file;
    ~Remove() { fs::remove(file); }
  } remove_beside{beside};
  std::ofstream(beside) << "@\"" << probe.utf8() << "\" beside %1\r\n";
  std::ofstream(probe.dir.path() / name) << "@\"" << probe.utf8() << "\" planted %1\r\n";
  CurrentFolder here(probe.dir.path());
  auto found = win32::find_program(name);
  ASSERT_TRUE(found);
  EXPECT_TRUE(fs::equivalent(*found, beside));
  auto r = launcher.launch_item(launch_item("open", name, std::string("url"), std::string("x"), "b"));
  ASSERT_EQ(text(r), "Started");
  auto args = probe_arguments(probe.program);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{"beside", "x"}));
}

TEST(Win32Launcher, CommandsRunInAConsoleOnce) {
  ItemLauncher launcher(std::make_shared<win32::WinProcessControl>(), PathStyle::Windows);
  ProbeCopy probe("probe.exe");
  // Quotes and an ampersand reach the interpreter as written.
  const std::string command = probe.utf8() + " \"x&y\" \"a b\"";
  const auto cmd_item = launch_item("command", std::nullopt, std::nullopt, command, "cmd-1");
  ASSERT_EQ(text(launcher.launch_item(cmd_item)), "Started");
  auto args = probe_arguments(probe.program);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{"x&y", "a b"}));

  EXPECT_EQ(text(launcher.launch_item(cmd_item)), "AlreadyRunning");
  auto running = launcher.running_items();
  EXPECT_EQ(running, std::set<std::string>{"cmd-1"});

  // The console's own process leads back to the item; another program does not.
  win32::WinProcessControl processes;
  uint32_t cmd_pid = 0;
  for (const auto& p : processes.snapshot()) {
    if (_stricmp(p.name.c_str(), "cmd.exe") == 0 && p.parent == GetCurrentProcessId()) cmd_pid = p.pid;
  }
  ASSERT_NE(cmd_pid, 0u);
  EXPECT_EQ(launcher.items_for_console(cmd_pid), std::set<std::string>{"cmd-1"});
  EXPECT_TRUE(launcher.items_for_console(GetCurrentProcessId()).empty());
  EXPECT_TRUE(launcher.running_process_names().count("velkin_win32_tests.exe"));
  EXPECT_TRUE(launcher.running_process_names().count("cmd.exe"));

  // Once the console is closed the item starts again.
  testing::end_process(cmd_pid);
  EXPECT_TRUE(launcher.running_items().empty());
  EXPECT_TRUE(launcher.items_for_console(cmd_pid).empty());
  fs::remove(fs::path(probe.program).concat(".args"));
  ASSERT_EQ(text(launcher.launch_item(cmd_item)), "Started");
  ASSERT_TRUE(probe_arguments(probe.program));
  for (const auto& p : processes.snapshot()) {
    if (_stricmp(p.name.c_str(), "cmd.exe") == 0 && p.parent == GetCurrentProcessId()) testing::end_process(p.pid);
  }
  EXPECT_TRUE(launcher.running_items().empty());
}

}  // namespace
}  // namespace velkin
