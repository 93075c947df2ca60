// velkin-call: drives the real core on the headless host from the shell.
//
//   velkin-call --data-dir DIR < script
//
// Lines: `call NAME [JSON]`, `clock MS`, `window LABEL`, `dialog PATH` | `dialog cancel`,
// `visible LABEL true|false`, and the scripted desktop: `windows JSON` (a list of
// {"app_id", "app_path", "app_name", "title", "folders", "detected": {"value", "kind",
// "confidence", "alternatives"}}), `processes JSON` (a list of lower-cased executable
// names) and `launch TARGET started|already_running|fail TEXT` (what launching an item
// with that target answers), `apps JSON` (a list of {"name", "path"} application
// entries) and `icon PATH` (that path has a one-pixel icon). A focus session by hand: `idle MS|none` (the time since the
// last input), `foreground JSON|none` (the foreground window: {"title", "handle", "pid",
// "window": a window as in `windows`, or null when it cannot be described}), `advance MS`
// (move the clock on; a running clock is frozen first), `track` (one pass of the activity
// tracker) and `tick` (one pass of the session ticker). The tracker and ticker threads do
// not run on their own here. Blank lines and lines starting with # are skipped.
// Output per call: `ok <json>`, `err <json>` or `refused <json string>`, then one
// `event <name> <json>` line per event emitted during the call, in order, including
// those of background work the call started (a session's workspace launch). `track` and
// `tick` print only their `event` lines.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/configuration.h"
#include "host/headless/headless_host.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"
#include "session/ticker.h"
#include "tracker/tracker_loop.h"

#include <set>
#include <stdexcept>

using namespace velkin;

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Splits off the first word.
std::pair<std::string, std::string> split_word(const std::string& s) {
  size_t sp = s.find_first_of(" \t");
  if (sp == std::string::npos) return {s, {}};
  return {s.substr(0, sp), trim(s.substr(sp + 1))};
}

int usage() {
  std::fprintf(stderr, "usage: velkin-call --data-dir DIR < script\n");
  return 2;
}

// A scripted line's JSON, read with the program's own limits; throws when it is not JSON.
Json read_json(const std::string& text) {
  std::string error;
  auto v = parse_json(text, &error);
  if (!v) throw std::invalid_argument(error);
  return std::move(*v);
}

// Throws on a window list that does not have the documented shape.
WindowInfo read_window(const Json& w) {
  if (!w.is_object()) throw std::invalid_argument("a window is a JSON object");
  WindowInfo info;
  info.app_id = w.value("app_id", "");
  info.app_path = w.value("app_path", "");
  info.app_name = w.value("app_name", "");
  info.title = w.value("title", "");
  if (w.contains("folders")) info.folders = w["folders"].get<std::vector<std::string>>();
  if (w.contains("detected") && !w["detected"].is_null()) {
    const auto& d = w["detected"];
    DetectedTarget t;
    t.value = d.at("value").get<std::string>();
    std::string kind = d.value("kind", "folder");
    t.kind = kind == "url" ? DetectedTarget::Kind::Url
             : kind == "file" ? DetectedTarget::Kind::File
                              : DetectedTarget::Kind::Folder;
    t.confidence = d.value("confidence", "guess") == "exact" ? DetectedTarget::Confidence::Exact
                                                             : DetectedTarget::Confidence::Guess;
    if (d.contains("alternatives")) t.alternatives = d["alternatives"].get<std::vector<std::string>>();
    info.detected = std::move(t);
  }
  return info;
}

std::vector<WindowInfo> read_windows(const std::string& text) {
  Json list = read_json(text);
  if (!list.is_array()) throw std::invalid_argument("windows needs a JSON list");
  std::vector<WindowInfo> out;
  for (const auto& w : list) out.push_back(read_window(w));
  return out;
}

void print_events(HeadlessHost& host) {
  for (const auto& e : host.take_events()) std::cout << "event " << e.name << " " << dump_json(e.payload) << "\n";
  std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
      data_dir = argv[++i];
    } else {
      return usage();
    }
  }
  if (data_dir.empty()) return usage();

  AppContext context = build_app_context();
  HeadlessHost host(context, data_dir);
  auto clock = std::make_shared<SwitchableClock>();
  PlatformServices platform = make_fake_platform();
  auto lister = std::static_pointer_cast<FakeWindowLister>(platform.lister);
  auto launcher = std::static_pointer_cast<FakeLauncher>(platform.launcher);
  auto apps = std::static_pointer_cast<FakeAppCatalog>(platform.apps);
  auto foreground = std::static_pointer_cast<FakeForeground>(platform.foreground);
  auto idle = std::static_pointer_cast<FakeIdle>(platform.idle);
  // The passes of the tracker and the ticker run only when a line asks for them.
  AppOptions options{platform, clock};
  options.background_threads = false;
  AppRuntime app(context, options);

  auto setup = app.setup_app(host);
  if (!setup) {
    std::fprintf(stderr, "%s\n", setup_failure_text(setup.error()).c_str());
    return 1;
  }
  host.pump();
  host.take_events();

  std::string window = "main";
  SampleCache sample_cache;
  TickerSchedule schedule;
  auto started = std::chrono::steady_clock::now();
  std::string line;
  int line_no = 0;
  int exit_code = 0;
  while (std::getline(std::cin, line)) {
    ++line_no;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto [word, rest] = split_word(t);
    if (word == "call") {
      auto [name, json] = split_word(rest);
      if (name.empty()) {
        std::fprintf(stderr, "velkin-call: line %d: call needs a command name\n", line_no);
        exit_code = 2;
        break;
      }
      host.take_events();
      auto answer = host.call_text(name, json.empty() ? "{}" : json, window);
      // What the call started in the background (a session's launch) is over before the next line.
      host.settle();
      // Only results are ever written as text; refusals and errors are values.
      if (answer.ok) std::cout << "ok " << answer.text << "\n";
      else if (answer.value.is_string()) std::cout << "refused " << answer.text << "\n";
      else std::cout << "err " << answer.text << "\n";
      print_events(host);
      if (auto code = host.exit_requested()) {
        std::cout << "exit " << *code << "\n";
        exit_code = *code;
        break;
      }
    } else if (word == "clock") {
      try {
        size_t used = 0;
        long long ms = std::stoll(rest, &used);
        if (used != rest.size()) throw std::invalid_argument(rest);
        clock->set_manual(ms);
      } catch (const std::exception&) {
        std::fprintf(stderr, "velkin-call: line %d: clock needs milliseconds\n", line_no);
        exit_code = 2;
        break;
      }
    } else if (word == "advance") {
      try {
        size_t used = 0;
        long long ms = std::stoll(rest, &used);
        if (used != rest.size()) throw std::invalid_argument(rest);
        clock->advance(ms);
      } catch (const std::exception&) {
        std::fprintf(stderr, "velkin-call: line %d: advance needs milliseconds\n", line_no);
        exit_code = 2;
        break;
      }
    } else if (word == "idle") {
      try {
        if (rest == "none") {
          idle->set(std::nullopt);
        } else {
          size_t used = 0;
          unsigned long ms = std::stoul(rest, &used);
          if (used != rest.size() || rest[0] == '-' || ms > UINT32_MAX) throw std::invalid_argument(rest);
          idle->set(static_cast<uint32_t>(ms));
        }
      } catch (const std::exception&) {
        std::fprintf(stderr, "velkin-call: line %d: idle needs milliseconds or none\n", line_no);
        exit_code = 2;
        break;
      }
    } else if (word == "foreground") {
      try {
        if (rest == "none") {
          foreground->set(std::nullopt, std::nullopt);
        } else {
          Json f = read_json(rest);
          if (!f.is_object()) throw std::invalid_argument("an object");
          ForegroundWindow w;
          w.title = f.value("title", "");
          w.handle = f.value("handle", uint64_t{0});
          w.pid = f.value("pid", uint32_t{0});
          std::optional<WindowInfo> info;
          if (f.contains("window") && !f["window"].is_null()) info = read_window(f["window"]);
          foreground->set(w, info);
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velkin-call: line %d: foreground needs a JSON object or none: %s\n", line_no, e.what());
        exit_code = 2;
        break;
      }
    } else if (word == "track" || word == "tick") {
      if (!rest.empty()) {
        std::fprintf(stderr, "velkin-call: line %d: %s takes nothing\n", line_no, word.c_str());
        exit_code = 2;
        break;
      }
      host.take_events();
      if (word == "track") tracker_step(host, sample_cache);
      else ticker_step(host, schedule, std::chrono::steady_clock::now() - started);
      host.pump();
      print_events(host);
    } else if (word == "window") {
      if (rest.empty()) {
        std::fprintf(stderr, "velkin-call: line %d: window needs a label\n", line_no);
        exit_code = 2;
        break;
      }
      window = rest;
    } else if (word == "dialog") {
      if (rest == "cancel") host.script_dialog(std::nullopt);
      else if (!rest.empty()) host.script_dialog(rest);
      else {
        std::fprintf(stderr, "velkin-call: line %d: dialog needs a path or cancel\n", line_no);
        exit_code = 2;
        break;
      }
    } else if (word == "windows" || word == "processes") {
      try {
        if (word == "windows") lister->set(read_windows(rest));
        else launcher->set_process_names(read_json(rest).get<std::set<std::string>>());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velkin-call: line %d: %s needs a JSON list: %s\n", line_no, word.c_str(), e.what());
        exit_code = 2;
        break;
      }
    } else if (word == "apps") {
      try {
        std::vector<AppEntry> entries;
        Json list = read_json(rest);
        if (!list.is_array()) throw std::invalid_argument("not a list");
        for (const auto& e : list) {
          AppEntry a;
          if (e.contains("name") && e["name"].is_string()) a.name = e["name"].get<std::string>();
          a.path = e.at("path").get<std::string>();
          entries.push_back(std::move(a));
        }
        apps->set_entries(std::move(entries));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velkin-call: line %d: apps needs a JSON list: %s\n", line_no, e.what());
        exit_code = 2;
        break;
      }
    } else if (word == "icon") {
      if (rest.empty()) {
        std::fprintf(stderr, "velkin-call: line %d: icon needs a path\n", line_no);
        exit_code = 2;
        break;
      }
      apps->set_icon(rest, IconImage{1, 1, {0, 128, 255, 255}});
    } else if (word == "launch") {
      auto [target, effect] = split_word(rest);
      auto [how, text] = split_word(effect);
      if (target.empty() || (how != "started" && how != "already_running" && (how != "fail" || text.empty()))) {
        std::fprintf(stderr, "velkin-call: line %d: launch needs a target and started, already_running or fail TEXT\n",
                     line_no);
        exit_code = 2;
        break;
      }
      if (how == "fail") launcher->set_effect_for_target(target, text);
      else launcher->set_effect_for_target(target, how == "started" ? LaunchEffect::Started : LaunchEffect::AlreadyRunning);
    } else if (word == "visible") {
      auto [label, value] = split_word(rest);
      if (label.empty() || (value != "true" && value != "false")) {
        std::fprintf(stderr, "velkin-call: line %d: visible needs a label and true or false\n", line_no);
        exit_code = 2;
        break;
      }
      host.set_window_visible(label, value == "true");
    } else {
      std::fprintf(stderr, "velkin-call: line %d: unknown line: %s\n", line_no, t.c_str());
      exit_code = 2;
      break;
    }
  }

  app.on_run_event(host, RunEvent::ExitRequested);
  app.on_run_event(host, RunEvent::Exit);
  host.pump();
  return exit_code;
}
