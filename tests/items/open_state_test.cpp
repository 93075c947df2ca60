/*
 * Pins down how check_open turns an Item and an OpenContext into Open, NotOpen or Unknown. The
 * context is plain data (process names, ids of running items, and windows with their titles,
 * folders and detected targets), so the tests build it by hand and need no desktop. The item's
 * kind and target_kind choose the evidence that counts, and the path style decides the program
 * names and whether the case of a folder matters. Unknown stands for evidence that neither shows
 * the target nor rules it out.
 */
#include <gtest/gtest.h>

#include "items/open_state.h"
#include "window_detect/window_details.h"

namespace velkin {
namespace {

constexpr PathStyle W = PathStyle::Windows;

Item open_item(std::optional<std::string> match_app, std::optional<std::string> target_kind,
               std::optional<std::string> target) {
  Item i;
  i.id = "I";
  i.kind = "open";
  i.match_app = std::move(match_app);
  i.target_kind = std::move(target_kind);
  i.target = std::move(target);
  return i;
}

WindowInfo window(std::string app_id, std::string title = "", std::vector<std::string> folders = {},
                  std::optional<DetectedTarget> detected = std::nullopt) {
  WindowInfo w;
  w.app_id = std::move(app_id);
  w.title = std::move(title);
  w.folders = std::move(folders);
  w.detected = std::move(detected);
  return w;
}

DetectedTarget detected(std::string value, DetectedTarget::Kind kind, DetectedTarget::Confidence confidence) {
  DetectedTarget d;
  d.value = std::move(value);
  d.kind = kind;
  d.confidence = confidence;
  return d;
}

constexpr auto Folder = DetectedTarget::Kind::Folder;
constexpr auto Url = DetectedTarget::Kind::Url;
constexpr auto Exact = DetectedTarget::Confidence::Exact;
constexpr auto Guess = DetectedTarget::Confidence::Guess;

TEST(ProcessRunning, NamesFirstThenWindows) {
  OpenContext c;
  // notepad.exe is only in the process names and Code.exe only in a window, so either source alone
  // is enough, and case is ignored.
  c.process_names = {"notepad.exe"};
  c.windows = {window("Code.exe")};
  EXPECT_TRUE(is_process_running(c, "NOTEPAD.EXE"));
  EXPECT_TRUE(is_process_running(c, "code.exe"));
  EXPECT_FALSE(is_process_running(c, "chrome.exe"));
  EXPECT_TRUE(is_browser_exe("MSEdge.exe", W));
  EXPECT_FALSE(is_browser_exe("edge.exe", W));
}

TEST(CheckOpen, CommandItemsAreOpenOrUnknownNeverNotOpen) {
  Item cmd;
  cmd.id = "C";
  cmd.kind = "command";
  cmd.target = "npm run dev";
  OpenContext c;
  EXPECT_EQ(check_open(cmd, c, W), OpenState::Unknown);
  // A command item is looked up by its id in running_items, not by its command text.
  c.running_items = {"C"};
  EXPECT_EQ(check_open(cmd, c, W), OpenState::Open);
}

TEST(CheckOpen, ApplicationsAlone) {
  OpenContext running;
  running.process_names = {"notepad.exe"};  // no visible window
  OpenContext tracker;                      // the tracker's context: the front window only
  tracker.windows = {window("chrome.exe")};
  EXPECT_EQ(check_open(open_item("Notepad.exe", std::nullopt, std::nullopt), running, W), OpenState::Open);
  EXPECT_EQ(check_open(open_item("Notepad.exe", std::nullopt, std::nullopt), tracker, W), OpenState::NotOpen);
  // With neither an application nor a target there is nothing to find, and the answer is NotOpen,
  // not Unknown.
  EXPECT_EQ(check_open(open_item(std::nullopt, std::nullopt, std::nullopt), running, W), OpenState::NotOpen);
  // A target without a kind counts as the application alone.
  EXPECT_EQ(check_open(open_item("Notepad.exe", std::nullopt, "C:\\a.txt"), running, W), OpenState::Open);
}

TEST(CheckOpen, Files) {
  auto plan = open_item(std::nullopt, "file", "C:\\Notes\\Plan.TXT");
  OpenContext none;
  EXPECT_EQ(check_open(plan, none, W), OpenState::Unknown);
  OpenContext shown;
  // Only the last part of the path is looked for in the title, ignoring case: plan.txt here
  // matches C:\Notes\Plan.TXT. The title does not hold the folder, so the folder cannot be
  // compared.
  shown.windows = {window("notepad.exe", "plan.txt - Editor")};
  EXPECT_EQ(check_open(plan, shown, W), OpenState::Open);

  auto in_notepad = open_item("notepad.exe", "file", "C:\\Notes\\Plan.TXT");
  OpenContext other_app;
  other_app.windows = {window("wordpad.exe", "Plan.txt")};
  // Once the item names an application, a matching title in another program does not count. The
  // answer then depends on whether notepad.exe runs: if not, NotOpen; if it does but shows no
  // matching window, Unknown.
  EXPECT_EQ(check_open(in_notepad, other_app, W), OpenState::NotOpen);
  other_app.process_names = {"notepad.exe"};
  EXPECT_EQ(check_open(in_notepad, other_app, W), OpenState::Unknown);
  OpenContext case_mix;
  case_mix.windows = {window("NOTEPAD.EXE", "PLAN.TXT")};
  EXPECT_EQ(check_open(in_notepad, case_mix, W), OpenState::Open);
}

TEST(CheckOpen, Folders) {
  auto explorer_item = open_item(std::nullopt, "folder", "C:/Work/Proj/");
  OpenContext listed;
  listed.windows = {window("explorer.exe", "Proj", {"c:\\other", "c:\\work\\proj"})};
  EXPECT_EQ(check_open(explorer_item, listed, W), OpenState::Open);
  OpenContext elsewhere;
  elsewhere.windows = {window("explorer.exe", "Other", {"c:\\other"})};
  // A running file manager is not enough for Unknown: its windows list their folders, so a folder
  // absent from them is NotOpen.
  elsewhere.process_names = {"explorer.exe"};
  EXPECT_EQ(check_open(explorer_item, elsewhere, W), OpenState::NotOpen);

  auto code_item = open_item("Code.exe", "folder", "C:\\Work\\Proj");
  OpenContext exact;
  exact.windows = {window("code.exe", "x", {}, detected("c:/work/proj/", Folder, Exact))};
  EXPECT_EQ(check_open(code_item, exact, W), OpenState::Open);
  OpenContext guessed;
  // A guess matches by the last folder name alone, PROJ against Proj on another drive, and
  // therefore reaches no more than Unknown. The exact folder above gives Open, and a different
  // exact one below gives NotOpen.
  guessed.windows = {window("Code.exe", "proj", {}, detected("D:\\Elsewhere\\PROJ", Folder, Guess))};
  EXPECT_EQ(check_open(code_item, guessed, W), OpenState::Unknown);
  OpenContext other_folder;
  other_folder.windows = {window("Code.exe", "x", {}, detected("C:\\Work\\Other", Folder, Exact))};
  EXPECT_EQ(check_open(code_item, other_folder, W), OpenState::NotOpen);
  // A guess of another kind, or another program's window, says nothing.
  OpenContext url_guess;
  url_guess.windows = {window("Code.exe", "x", {}, detected("proj", Url, Guess)),
                       window("idea64.exe", "x", {}, detected("C:\\Work\\Proj", Folder, Exact))};
  EXPECT_EQ(check_open(code_item, url_guess, W), OpenState::NotOpen);

  auto editor_item = open_item("idea64.exe", "folder", "C:\\Work\\Proj");
  OpenContext editor_runs;
  // For idea64.exe a running process without a detected folder gives Unknown, while for Code.exe
  // the lack of a match was NotOpen.
  editor_runs.process_names = {"idea64.exe"};
  EXPECT_EQ(check_open(editor_item, editor_runs, W), OpenState::Unknown);
  EXPECT_EQ(check_open(editor_item, OpenContext{}, W), OpenState::NotOpen);
}

TEST(CheckOpen, WebAddresses) {
  auto any_browser = open_item(std::nullopt, "url", "https://www.a.b/docs/");
  OpenContext shown;
  shown.windows = {window("firefox.exe", "Docs", {}, detected("http://a.b/docs", Url, Guess))};
  EXPECT_EQ(check_open(any_browser, shown, W), OpenState::Open);
  OpenContext firefox_runs;
  // notepad.exe shows the very address but is no browser, so it does not count; firefox.exe runs
  // with another page, which gives Unknown.
  firefox_runs.windows = {window("firefox.exe", "Other", {}, detected("https://c.d", Url, Guess)),
                          window("notepad.exe", "", {}, detected("https://a.b/docs", Url, Guess))};
  EXPECT_EQ(check_open(any_browser, firefox_runs, W), OpenState::Unknown);
  OpenContext no_browser;
  no_browser.process_names = {"notepad.exe"};
  EXPECT_EQ(check_open(any_browser, no_browser, W), OpenState::NotOpen);

  auto in_edge = open_item("msedge.exe", "url", "https://a.b/Docs");
  OpenContext keyed;  // web-address keys ignore case and the scheme
  keyed.windows = {window("MSEDGE.EXE", "", {}, detected("http://WWW.A.B/docs/", Url, Guess))};
  EXPECT_EQ(check_open(in_edge, keyed, W), OpenState::Open);
  OpenContext other_page;
  other_page.windows = {window("msedge.exe", "", {}, detected("https://a.b/blog", Url, Guess))};
  EXPECT_EQ(check_open(in_edge, other_page, W), OpenState::Unknown);
  OpenContext chrome_only;
  // The right page in the wrong browser does not help, because the item names msedge.exe and that
  // is not running.
  chrome_only.windows = {window("chrome.exe", "", {}, detected("https://a.b/Docs", Url, Guess))};
  EXPECT_EQ(check_open(in_edge, chrome_only, W), OpenState::NotOpen);
}

TEST(CheckOpen, PosixFoldersCompareCaseSensitively) {
  auto item = open_item("idea", "folder", "/home/me/Proj");
  OpenContext c;
  // Proj and proj are different folders in this style, but a closing slash is still dropped, as
  // the second window shows.
  c.windows = {window("idea", "", {}, detected("/home/me/proj", Folder, Exact))};
  EXPECT_EQ(check_open(item, c, PathStyle::Posix), OpenState::Unknown);  // idea runs; no exact match
  c.windows = {window("idea", "", {}, detected("/home/me/Proj/", Folder, Exact))};
  EXPECT_EQ(check_open(item, c, PathStyle::Posix), OpenState::Open);
}

// The Linux names stand in for the Windows ones: the file managers, the editors and
// the browsers of this desktop.
TEST(CheckOpen, LinuxProgramNames) {
  constexpr PathStyle P = PathStyle::Posix;
  EXPECT_TRUE(is_browser_exe("firefox-esr", P));
  EXPECT_TRUE(is_browser_exe("Chromium", P));
  // The path style picks the browser names: firefox.exe is not one under Posix, nor is chrome
  // without .exe under Windows.
  EXPECT_FALSE(is_browser_exe("firefox.exe", P));
  EXPECT_FALSE(is_browser_exe("chrome", W));

  auto in_code = open_item("code", "folder", "/home/me/proj");
  OpenContext other;
  other.windows = {window("code", "", {}, detected("/home/me/other", Folder, Exact))};
  EXPECT_EQ(check_open(in_code, other, P), OpenState::NotOpen);  // the editor's folders are always read
  auto in_file_manager = open_item(std::nullopt, "folder", "/home/me/proj");
  OpenContext shown;
  shown.windows = {window("thunar", "proj", {"/home/me/proj"})};
  EXPECT_EQ(check_open(in_file_manager, shown, P), OpenState::Open);
  // The title matches but the window lists no folders. For a file manager only the list counts, so
  // this is NotOpen.
  shown.windows = {window("nautilus", "proj")};
  shown.process_names = {"nautilus"};
  EXPECT_EQ(check_open(in_file_manager, shown, P), OpenState::NotOpen);

  auto page = open_item(std::nullopt, "url", "https://a.b/docs");
  OpenContext browsing;
  browsing.windows = {window("chromium", "", {}, detected("http://www.a.b/docs/", Url, Guess))};
  EXPECT_EQ(check_open(page, browsing, P), OpenState::Open);
  OpenContext firefox_runs;
  firefox_runs.process_names = {"firefox-esr"};
  EXPECT_EQ(check_open(page, firefox_runs, P), OpenState::Unknown);
}

}  // namespace
}  // namespace velkin
