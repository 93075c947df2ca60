// The page's start in the real window (the GTK host and WebKitGTK, the core behind them on
// the scripted platform), on a copy of a large data folder and, as the reference in the
// same run, on a folder of one task:
//
//   velkin_page_start_bench BIG_FOLDER SMALL_FOLDER [RUNS [EDITS_FOLDER]]
//
// With EDITS_FOLDER (2,000 open tasks, bench/page/make_folder.py --edits), each run also
// starts on it and times, as the browser bench does, the first load and ten quick-adds on the
// No-project page until every answer is in.
// For each start it prints when, after the program began, the page showed the empty board,
// the cards and the daily review (big folder; its review is due), and the PSS and the
// anonymous memory of the program's processes (itself and WebKit's) with the review open,
// after "Later" (the board), after each of six visits (VISITS) to the Completed view (timed)
// and back, and after every other view, each 3 s after the page went quiet (12 s for the
// review and the board after it, once the start's long answers are let go). Then, after the
// program's own collection of the pages' script heap, the board and each of as many visits
// again: what the page keeps, without what the engine's collector has not taken yet (it
// collects once its heap has grown by a quarter, and the program only a while after events
// reach the pages). The program's engine environment is set as the program sets it. Run it under a display:
// bench/page/start.sh. With VELKIN_BENCH_TRACE=1 it also prints when each of the start's
// calls was sent and answered, and the web process's PSS by kind of mapping at each reading.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/configuration.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/page_events.h"
#include "host/gtk/startup_env.h"
#include "host_gtk/page_script.h"
#include "platform/fake/fake_platform.h"
#include "shell/shell.h"

namespace fs = std::filesystem;
using namespace velkin;
using velkin::gtk_test::page_script;
using velkin::gtk_test::pump_for;
using velkin::gtk_test::pump_until;

namespace {

// When each sign of the start first showed, in epoch ms.
const char* kMarks = R"js(
  window.__marks = {};
  new MutationObserver(() => {
    const m = window.__marks;
    const note = (name, selector) => {
      if (m[name] === undefined && document.querySelector(selector)) m[name] = performance.timeOrigin + performance.now();
    };
    note("board", ".week-board .board-day");
    note("cards", ".board-day .task-card");
    note("review", ".review-dialog .review-row");
  }).observe(document, { childList: true, subtree: true });
  // The calls to the host: how many wait for their answer, the commands sent (those in a
  // batch too), and, on the edits' folder, when the page first had its cards and every
  // answer ("quiet", looked for every millisecond as the browser bench does). With
  // VELKIN_BENCH_TRACE also when each was sent and answered.
  window.__marks.origin = performance.timeOrigin;
  window.__pending = 0;
  window.__sent = [];
  {
    const trace = TRACE_ON, quiet = QUIET_ON;
    const m = window.__marks;
    const channel = window.webkit.messageHandlers.velkin;
    const post = channel.postMessage.bind(channel);
    const poll = quiet && setInterval(() => {
      if (window.__pending !== 0 || !document.querySelector(".board-day .task-card")) return;
      m.quiet = performance.timeOrigin + performance.now();
      clearInterval(poll);
    }, 1);
    if (trace) window.__trace = [];
    channel.postMessage = (text) => {
      for (const c of text.matchAll(/"invoke":"([a-z_]+)"/g)) window.__sent.push(c[1]);
      let call = null;
      if (trace) {
        const body = JSON.parse(text);
        call = { name: body.invoke ?? body.shell ?? `${body.batch.length} calls together`, sent: Date.now() };
        window.__trace.push(call);
      }
      window.__pending++;
      return post(text).then(
        (reply) => {
          window.__pending--;
          if (call) {
            call.answered = Date.now();
            call.chars = reply.length;
          }
          return reply;
        },
        (e) => {
          window.__pending--;
          throw e;
        },
      );
    };
  }
)js";

double epoch_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The page's answer to a script, null when it gave none.
Json run_js(WebKitWebView* view, const std::string& body) {
  return page_script(view, body, nullptr, 30000);
}

// This process and every process below it (WebKit's web and network processes).
std::set<int> our_tree() {
  std::map<int, int> parent;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::set<int> ours{getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent) {
      if (ours.count(ppid) && ours.insert(pid).second) grew = true;
    }
  }
  return ours;
}

// The memory of our processes in MB: PSS, and the anonymous memory among it, which is
// the program's own whatever else runs on the machine (a library's pages count for less in
// PSS while other programs map them too).
struct Memory {
  double pss = -1, anon = -1;
};

// Each figure is printed from both kinds of memory.
constexpr std::pair<const char*, double Memory::*> kMemoryKinds[] = {{"PSS", &Memory::pss},
                                                                    {"anonymous", &Memory::anon}};

Memory tree_memory() {
  Memory m{0, 0};
  for (int pid : our_tree()) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.rfind("Pss:", 0) == 0) m.pss += std::atof(line.c_str() + 4) / 1024;
      if (line.rfind("Anonymous:", 0) == 0) m.anon += std::atof(line.c_str() + 10) / 1024;
    }
  }
  return m;
}

// The web process's PSS in MB by kind of mapping: the system allocator's heap, anonymous
// mappings (the allocator's large blocks among them), files, the rest.
std::string web_mappings() {
  std::string out;
  for (int pid : our_tree()) {
    fs::path proc = "/proc/" + std::to_string(pid);
    std::ifstream comm(proc / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("WebKitWebProc", 0) != 0) continue;
    std::ifstream smaps(proc / "smaps");
    std::string line, kind;
    std::map<std::string, double> mb;
    while (std::getline(smaps, line)) {
      if (line.rfind("Pss:", 0) == 0) {
        mb[kind] += std::atof(line.c_str() + 4) / 1024;
        continue;
      }
      // A mapping's first line: range, permissions, offset, device, inode, then its name.
      std::istringstream f(line);
      std::string range, perms, offset, dev, inode, path;
      if (!(f >> range >> perms >> offset >> dev >> inode) || range.find('-') == std::string::npos) continue;
      std::getline(f, path);
      path.erase(0, std::min(path.size(), path.find_first_not_of(' ')));
      kind = path.empty() ? "anonymous" : path == "[heap]" ? "heap" : path[0] == '/' ? "files" : "other";
    }
    char text[160];
    std::snprintf(text, sizeof text, "web process %d: heap %.1f, anonymous %.1f, files %.1f, other %.1f", pid, mb["heap"],
                  mb["anonymous"], mb["files"], mb["other"]);
    out += text;
  }
  return out;
}

// Visits to the Completed view (VISITS, 6 unless set), each from the board and back.
const int kVisits = std::getenv("VISITS") ? std::max(2, std::atoi(std::getenv("VISITS"))) : 6;

struct Start {
  double board = -1, cards = -1, review = -1;           // ms after the program began
  double load = -1;                                      // ms from the page's load to its cards and every answer
  std::vector<double> edits;                             // ms from each quick-add to every answer
  double completed = -1;                                 // ms to draw the Completed view, the slowest visit
  Memory review_open, after_later, after_views;
  std::vector<Memory> after_visit;                       // back on the board after each visit
  // After the program's collection: the board after every view, and after each visit again.
  Memory kept_board;
  std::vector<Memory> kept_visit;
};

// The program collects the pages' script heap a while after events reach them (60 s) once its
// memory has grown; here after 1 s, whatever it grew, armed by an event that no view listens to.
constexpr unsigned kCollectionSeconds = 1;

// Clicks a navigation button and answers the ms until `shown` is in the page, laid out.
double switch_ms(WebKitWebView* view, const std::string& button, const std::string& shown) {
  Json ms = run_js(view, "const t0 = performance.now();"
                         "document.querySelector('nav button[aria-label=\"" + button + "\"]').click();"
                         "while (!document.querySelector('" + shown + "')) await new Promise((r) => setTimeout(r, 0));"
                         "void document.body.offsetHeight;"
                         "return performance.now() - t0;");
  return ms.is_number() ? ms.get<double>() : -1;
}

// Quick-adds on the No-project page of the edits' folder, each timed until every answer the
// change asked for is in (the lists, each open task's workspace, then the board and the
// projects), as the browser bench times them.
constexpr int kEdits = 10;

double edit_ms(WebKitWebView* view, const std::string& title) {
  Json ms = run_js(view, "const input = document.querySelector('.project-tasks form.quick-add input');"
                         "while (window.__pending !== 0) await new Promise((r) => setTimeout(r, 1));"
                         "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '" +
                             title + "');"
                         "input.dispatchEvent(new Event('input', { bubbles: true }));"
                         "await new Promise((r) => setTimeout(r, 0));"
                         "const from = window.__sent.length;"
                         "const t0 = performance.now();"
                         "input.form.requestSubmit();"
                         "for (;;) {"
                         "  await new Promise((r) => setTimeout(r, 1));"
                         "  const sent = window.__sent.slice(from);"
                         "  const listed = sent.indexOf('tasks_list');"
                         "  if (listed >= 0 && sent.indexOf('board_week', listed) > 0 && window.__pending === 0)"
                         "    return performance.now() - t0;"
                         "}");
  return ms.is_number() ? ms.get<double>() : -1;
}

// The calls' times and the web process's mappings printed as the bench goes.
const bool trace = std::getenv("VELKIN_BENCH_TRACE") != nullptr;

// One start of the program on a fresh copy of the folder.
// The big folder (its review due), the one-task folder, the edits' folder (2,000 open tasks).
enum class Kind { Big, Small, Edits };

Start run_once(const fs::path& folder, Kind kind) {
  const bool with_review = kind == Kind::Big;
  fs::path home = fs::temp_directory_path() / ("velkin-page-start-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::path data = home / "data" / "com.velkin.desktop";
  fs::create_directories(data);
  fs::create_directories(home / "config");
  for (const char* f : {"velkin.db", "velkin.db-wal"}) {
    if (fs::exists(folder / f)) fs::copy_file(folder / f, data / f);
  }
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);

  Start s;
  double began = epoch_ms();
  {
    AppContext context = build_app_context();
    gtk::GtkHostOptions options;
    options.script_collection_seconds = kCollectionSeconds;
    options.script_collection_growth_kib = 0;
    gtk::GtkHost host(context, std::move(options));
    AppRuntime runtime(context, AppOptions{make_fake_platform(), nullptr});
    host.set_window_event_handler([&host](const WindowEvent& e) { return on_window_event(host, e); });
    host.set_run_event_handler([&](RunEvent e) { runtime.on_run_event(host, e); });
    host.set_quit_loop([] {});
    host.create_windows();
    WebKitWebView* view = host.app_window("main")->web_view();
    std::string marks_text = kMarks;
    marks_text.replace(marks_text.find("TRACE_ON"), 8, trace ? "true" : "false");
    marks_text.replace(marks_text.find("QUIET_ON"), 8, kind == Kind::Edits ? "true" : "false");
    WebKitUserScript* marks = webkit_user_script_new(marks_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), marks);
    webkit_user_script_unref(marks);
    if (!runtime.setup_app(host)) {
      std::fprintf(stderr, "the program did not start on %s\n", folder.c_str());
      std::exit(1);
    }
    host.set_ready();
    const std::string wanted = with_review ? "review" : kind == Kind::Edits ? "quiet" : "cards";
    Json m;
    pump_until(
        [&] {
          pump_for(20);
          m = run_js(view, "return window.__marks ?? {};");
          return m.is_object() && m.contains(wanted);
        },
        120000);
    auto at = [&](const char* k) { return m.is_object() && m.contains(k) ? m[k].get<double>() - began : -1.0; };
    s.board = at("board");
    s.cards = at("cards");
    s.review = at("review");
    if (m.is_object() && m.contains("quiet")) s.load = m["quiet"].get<double>() - m["origin"].get<double>();
    std::printf("start on %s: empty board at %.0f ms, cards at %.0f ms, review at %.0f ms\n", folder.filename().c_str(),
                s.board, s.cards, s.review);
    std::fflush(stdout);
    if (trace) {
      for (const auto& call : run_js(view, "return window.__trace ?? [];")) {
        auto ms = [&](const char* k) { return call.contains(k) ? call[k].get<double>() - began : -1.0; };
        std::printf("    %-26s sent at %5.0f ms, answered at %5.0f ms, %9.0f chars\n",
                    call["name"].get<std::string>().c_str(), ms("sent"), ms("answered"),
                    call.contains("chars") ? call["chars"].get<double>() : -1.0);
      }
    }
    // The engine collects on its own timers; three seconds give it the chance.
    auto settled = [&](int ms = 3000) {
      pump_for(ms);
      Memory v = tree_memory();
      if (trace) std::printf("    PSS %.1f MB, anonymous %.1f MB; %s\n", v.pss, v.anon, web_mappings().c_str());
      return v;
    };
    auto kept = [&] {
      pump_for(3000);
      (void)host.emit("bench://collect", Json::object());
      return settled(static_cast<int>(kCollectionSeconds) * 1000 + 1500);
    };
    if (kind == Kind::Edits) {
      run_js(view, "document.querySelector('nav button[aria-label=\"No project\"]').click();"
                   "while (!document.querySelector('.project-tasks .task-card')) await new Promise((r) => setTimeout(r, 1));");
      for (int i = 0; i < kEdits; ++i) s.edits.push_back(edit_ms(view, "Quick " + std::to_string(i + 1)));
      std::printf("  first load, every answer in, at %.0f ms; quick-adds, every answer in:", s.load);
      for (double e : s.edits) std::printf(" %.0f", e);
      std::printf(" ms\n");
      std::fflush(stdout);
    }
    if (with_review) {
      // With the review open, at rest as the board below: the start's long answers (the
      // completed list may come after the review) let go first.
      s.review_open = settled(12000);
      run_js(view, "[...document.querySelectorAll('.review-dialog button')].find((b) => b.textContent === 'Later')?.click();");
      pump_until([&] { return run_js(view, "return document.querySelector('.review-dialog') === null;") == Json(true); }, 10000);
      // The board at rest: the answers of the reload after Later (the completed list alone is
      // tens of MB) held on the host's side until the engine lets them go, some seconds on.
      s.after_later = settled(12000);
      const std::string board = ".week-board .board-day";
      // To the Completed view and back to the board; the ms the view took to draw.
      auto visit = [&] {
        double ms = switch_ms(view, "Completed", ".completed .completed-row");
        switch_ms(view, "Home", board);
        return ms;
      };
      for (int i = 0; i < kVisits; ++i) {
        s.completed = std::max(s.completed, visit());
        s.after_visit.push_back(settled());
      }
      for (const char* v : {"Stats", "Settings", "No project"}) {
        run_js(view, std::string("document.querySelector('nav button[aria-label=\"") + v + "\"]').click();");
        pump_for(1000);
      }
      switch_ms(view, "Home", board);
      s.after_views = settled();
      s.kept_board = kept();
      for (int i = 0; i < kVisits; ++i) {
        visit();
        s.kept_visit.push_back(kept());
      }
      for (auto [kind, f] : kMemoryKinds) {
        std::printf("  %s: review open %.0f MB, the board %.0f MB, back on the board after each visit to Completed", kind,
                    s.review_open.*f, s.after_later.*f);
        for (const Memory& v : s.after_visit) std::printf(" %.0f", v.*f);
        std::printf(" MB, after every view %.0f MB; after the collection the board %.0f MB, after each visit", s.after_views.*f,
                    s.kept_board.*f);
        for (const Memory& v : s.kept_visit) std::printf(" %.0f", v.*f);
        std::printf(" MB\n");
      }
      std::fflush(stdout);
    }
    // Calls still in flight end before the program does.
    pump_for(2000);
    runtime.on_run_event(host, RunEvent::Exit);
    host.shutdown();
  }
  pump_for(500);
  fs::remove_all(home);
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velkin_page_start_bench BIG_FOLDER SMALL_FOLDER [RUNS [EDITS_FOLDER]]\n");
    return 2;
  }
  // What run() sets before GTK starts: the engine's allocator, collector and renderer.
  gtk::set_engine_environment();
  gdk_set_allowed_backends("x11");
  gtk::StartupEnvironment startup_env;
  gtk_init(&argc, &argv);
  int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  // Found beside the program as the program finds it; a copy of the bench elsewhere runs without it.
  if (gtk::page_events_directory(fs::canonical("/proc/self/exe").parent_path().string()).empty()) {
    std::printf("no page-events library beside this program: events reach the page by script and the "
                         "program's collection of the script heap never runs\n");
  }
  std::vector<Start> big, small, edits;
  for (int i = 0; i < runs; ++i) {
    big.push_back(run_once(argv[1], Kind::Big));
    small.push_back(run_once(argv[2], Kind::Small));
    if (argc > 4) edits.push_back(run_once(argv[4], Kind::Edits));
  }
  auto med = [](const std::vector<Start>& v, double Start::*f) {
    std::vector<double> x;
    for (const auto& s : v) x.push_back(s.*f);
    return median(x);
  };
  double cards_after = 0;
  {
    std::vector<double> x;
    for (const auto& s : big) x.push_back(s.cards - s.board);
    cards_after = median(x);
  }
  auto verdict = [](double v, double goal) { return v >= 0 && v < goal ? "meets" : "MISSES"; };
  auto below = [](double v, double goal) { return v < goal ? "meets" : "MISSES"; };
  std::printf("\none task:  empty board at %.0f ms, cards at %.0f ms   reference\n", med(small, &Start::board),
              med(small, &Start::cards));
  std::printf("big folder: empty board at %.0f ms, cards at %.0f ms\n", med(big, &Start::board), med(big, &Start::cards));
  std::printf("  cards after the empty board %.0f ms   goal < 200 ms: %s\n", cards_after, verdict(cards_after, 200));
  double review = med(big, &Start::review);
  std::printf("  review shown at %.0f ms   goal < 1000 ms: %s\n", review, verdict(review, 1000));
  double completed = med(big, &Start::completed);
  std::printf("  Completed view drawn in %.0f ms (the slowest of %d visits)   goal < 150 ms: %s\n", completed, kVisits,
              verdict(completed, 150));
  // The same figures from PSS and from the anonymous memory alone.
  for (auto [kind, f] : kMemoryKinds) {
    auto mem = [&](Memory Start::*m) {
      std::vector<double> x;
      for (const auto& s : big) x.push_back(s.*m.*f);
      return median(x);
    };
    // Each visit's figure: the median over the starts of the memory back on the board after it.
    auto each_visit = [&](std::vector<Memory> Start::*readings) {
      std::vector<double> visits;
      for (int i = 0; i < kVisits; ++i) {
        std::vector<double> x;
        for (const auto& s : big) x.push_back(i < static_cast<int>((s.*readings).size()) ? (s.*readings)[i].*f : -1);
        visits.push_back(median(x));
      }
      return visits;
    };
    // Memory moves by a MB or two between two readings of the same page.
    auto visit_goals = [&](const std::vector<double>& visits, double board) {
      std::printf("       back on the board after each visit to Completed:");
      for (double v : visits) std::printf(" %.0f (%+.0f)", v, v - board);
      std::printf(" MB\n");
      double first = visits.front() - board;
      double later = *std::max_element(visits.begin() + 1, visits.end()) - visits.front();
      std::printf("       after the first visit %+.0f MB   goal within 20 MB of the board: %s\n", first,
                  below(first, 20));
      std::printf("       later visits add at most %+.0f MB over the first   goal nothing (under 3 MB): %s\n", later,
                  below(later, 3));
    };
    double board = mem(&Start::after_later);
    double review_open = mem(&Start::review_open);
    std::printf("  %s: review open %.0f MB, the board after Later %.0f MB   reference\n", kind, review_open, board);
    std::printf("       closing the review gave back %.0f MB\n", review_open - board);
    visit_goals(each_visit(&Start::after_visit), board);
    std::printf("       after every other view and back to Home %.0f MB\n", mem(&Start::after_views));
    double kept_board = mem(&Start::kept_board);
    std::printf("     after the program's collection of the script heap: the board %.0f MB   reference\n", kept_board);
    visit_goals(each_visit(&Start::kept_visit), kept_board);
  }
  if (!edits.empty()) {
    // As the browser bench: the goal holds for the slowest.
    auto line = [&](const char* what, std::vector<double> v, double goal) {
      std::sort(v.begin(), v.end());
      double worst = v.empty() ? -1 : v.back();
      std::printf("  %-44s median %4.0f ms  max %4.0f ms  (n=%zu)   goal < %.0f ms: %s\n", what, median(v), worst, v.size(),
                  goal, verdict(worst, goal));
    };
    std::vector<double> loads, adds;
    for (const auto& s : edits) {
      loads.push_back(s.load);
      adds.insert(adds.end(), s.edits.begin(), s.edits.end());
    }
    std::printf("2,000 open tasks (%s):\n", fs::path(argv[4]).filename().c_str());
    line("first load, every answer in (from the page's load)", loads, 400);
    line("quick-add, every answer in", adds, 150);
  }
  std::printf("\n");
  return 0;
}
