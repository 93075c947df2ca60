// The core against a large velkin.db: each command called many times in one process on
// a pinned clock, with p50 and p99, beside the same SQL run by the sqlite3 shell on the
// same file; and the export beside `sqlite3 -json` of every table, with peak memory.
//
//   velkin_core_bench --data-dir DIR [--calls N] [--now MS] [--only LABEL] [--summary FILE]
//       the table of commands (or those whose label has LABEL); FILE gets each row's label,
//       p50, p99 and answer bytes, tab-separated
//       (--export-runs N: the export's best of N, 3 unless told)
//   velkin_core_bench --export-once DIR OUT [--now MS]   one export (for peak memory)
//   velkin_core_bench --growth NAME=FILE NAME=FILE...    each command's time and answer
//       size from one summary to the next

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bench_util.h"
#include "lib/clock.h"
#include "lib/json.h"
#include "session/ticker.h"
#include "platform/fake/fake_platform.h"
#include "tasks/task_lists.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::monday_of;
using bench::ms_since;
using bench::percentile;
using bench::run_child;
using bench::shell_ms;
using bench::Steady;

// CPU time of the calling thread: the commands of the table run on it, and it counts little
// of what other work on a shared machine takes from the wall clock.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Core : BenchApp {
  Core(const fs::path& dir, int64_t now) : BenchApp(dir, now) {
    host.pump();
    host.take_events();
  }
  // The answer as the page gets it: the call and its JSON text.
  Json call(const std::string& name, const std::string& args, double* ms = nullptr, double* cpu = nullptr,
            size_t* bytes = nullptr) {
    auto t = Steady::now();
    double c = thread_cpu_ms();
    auto a = host.call_text(name, args);
    if (ms) *ms = ms_since(t);
    if (cpu) *cpu = thread_cpu_ms() - c;
    if (!a.ok) {
      std::fprintf(stderr, "%s %s failed: %s\n", name.c_str(), args.c_str(), a.text.c_str());
      std::exit(1);
    }
    host.take_events();
    if (bytes) *bytes = a.text.size();
    // Read back outside the timing, for the callers that look into the answer.
    return ms ? Json() : *parse_json(a.text, nullptr);
  }
};

// The pages the core's connection read from the file since the last look: those SQLite's
// page cache did not hold.
int pages_read(Core& core) {
  int current = 0, highest = 0;
  auto conn = core.db().lock();
  sqlite3_db_status(conn->raw(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
  return current;
}

// This process's own peak resident memory (its address space's high-water mark).
double own_peak_mb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      in >> kb;
      return kb / 1024.0;
    }
    std::getline(in, key);
  }
  return 0;
}

std::string quote(int64_t v) { return std::to_string(v); }


int64_t local_start_ms(const std::string& day) { return days_from_epoch(*parse_ymd(day)) * 86'400'000; }

struct Row {
  std::string label;
  double p50 = 0, p99 = 0;
  double cpu50 = -1;
  double shell = -1;
  size_t bytes = 0;
  double pages = -1;  // read from the file, past SQLite's page cache, p50 of the calls
  std::string note;
};

void set_note(std::vector<Row>& rows, const std::string& label, const std::string& note) {
  for (auto& r : rows) {
    if (r.label == label) r.note = note;
  }
}

void print_rows(const std::vector<Row>& rows) {
  std::printf("%-34s %10s %10s %10s %12s %12s %10s  %s\n", "command", "p50 ms", "p99 ms", "cpu p50", "sqlite3 ms",
              "answer B", "pages", "");
  for (const auto& r : rows) {
    char shell[32] = "-", cpu[32] = "-", pages[32] = "-";
    if (r.shell >= 0) std::snprintf(shell, sizeof shell, "%.2f", r.shell);
    if (r.cpu50 >= 0) std::snprintf(cpu, sizeof cpu, "%.2f", r.cpu50);
    if (r.pages >= 0) std::snprintf(pages, sizeof pages, "%.0f", r.pages);
    std::printf("%-34s %10.2f %10.2f %10s %12s %12zu %10s  %s\n", r.label.c_str(), r.p50, r.p99, cpu, shell, r.bytes,
                pages, r.note.c_str());
  }
  std::fflush(stdout);
}

int export_once(const fs::path& dir, const fs::path& out, int64_t now) {
  Core core(dir, now);
  core.host.script_dialog(out.string());
  double ms = 0;
  core.call("data_export", "{}", &ms);
  std::printf("%.1f %.1f\n", ms, own_peak_mb());
  return 0;
}

// The export in a process of its own, for its peak memory, beside sqlite3 -json. Run
// before anything else: a child counts the memory its parent had when it was forked.
void run_export(const fs::path& dir, int64_t now, int runs) {
  const fs::path db = dir / "velkin.db";
  const fs::path out = dir / "export.json";
  std::string self = fs::read_symlink("/proc/self/exe").string();
  ChildRun best{1e18, 0};
  double best_inner = 1e18;
  double own_peak = 0;
  for (int k = 0; k < runs; ++k) {
    fs::path timing = dir / "export-time.txt";
    ChildRun r = run_child({self, "--export-once", dir.string(), out.string(), "--now", std::to_string(now)},
                           timing.string());
    std::ifstream in(timing);
    double inner = 0, peak = 0;
    in >> inner >> peak;
    best_inner = std::min(best_inner, inner);
    own_peak = std::max(own_peak, peak);
    if (r.ms < best.ms) best.ms = r.ms;
    best.peak_mb = std::max(best.peak_mb, r.peak_mb);
  }
  std::vector<std::string> tables;
  {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(h);
  }
  std::vector<std::string> argv = {"sqlite3", "-json", db.string()};
  for (const auto& t : tables) argv.push_back("SELECT * FROM \"" + t + "\" ORDER BY 1;");
  ChildRun shell{1e18, 0};
  for (int k = 0; k < runs; ++k) {
    ChildRun r = run_child(argv, (dir / "sqlite3.json").string());
    shell.ms = std::min(shell.ms, r.ms);
    shell.peak_mb = std::max(shell.peak_mb, r.peak_mb);
  }
  std::printf("%-34s %10.0f ms (the call alone %.0f ms), peak %.1f MB (its own %.1f MB), %.1f MB written\n",
              "data_export", best.ms, best_inner, best.peak_mb, own_peak, static_cast<double>(fs::file_size(out)) / 1e6);
  std::printf("%-34s %10.0f ms, peak %.1f MB, %.1f MB written\n", "sqlite3 -json (every table)", shell.ms,
              shell.peak_mb, static_cast<double>(fs::file_size(dir / "sqlite3.json")) / 1e6);
  fs::remove(dir / "sqlite3.json");
  fs::remove(dir / "export-time.txt");
  fs::remove(out);
  std::fflush(stdout);
}

void write_summary(const std::vector<Row>& rows, const fs::path& file) {
  std::ofstream out(file);
  for (const auto& r : rows) out << r.label << '\t' << r.p50 << '\t' << r.p99 << '\t' << r.bytes << '\n';
}

// Each command's p50 and answer size from one summary to the next, side by side: a command
// that grows faster than its answer reads more than it answers.
int print_growth(const std::vector<std::pair<std::string, fs::path>>& runs) {
  struct Figure {
    double p50 = 0;
    double bytes = 0;
  };
  std::vector<std::string> labels;
  std::vector<std::vector<std::pair<std::string, Figure>>> figures;
  for (const auto& [name, file] : runs) {
    std::ifstream in(file);
    std::vector<std::pair<std::string, Figure>> these;
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      size_t at = 0;
      for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) f.push_back(line.substr(at, tab - at));
      f.push_back(line.substr(at));
      if (f.size() < 4) continue;
      these.push_back({f[0], Figure{std::atof(f[1].c_str()), std::atof(f[3].c_str())}});
      if (std::find(labels.begin(), labels.end(), f[0]) == labels.end()) labels.push_back(f[0]);
    }
    figures.push_back(std::move(these));
  }
  auto find = [&](size_t run, const std::string& label) -> const Figure* {
    for (const auto& [l, f] : figures[run]) {
      if (l == label) return &f;
    }
    return nullptr;
  };
  std::printf("%-34s", "growth (p50 time x, answer x)");
  for (size_t k = 1; k < runs.size(); ++k) {
    std::string head = runs[k].first + " / " + runs[k - 1].first;
    std::printf(" %24s", head.c_str());
  }
  std::printf("\n");
  for (const auto& label : labels) {
    std::printf("%-34s", label.c_str());
    for (size_t k = 1; k < runs.size(); ++k) {
      const Figure* a = find(k - 1, label);
      const Figure* b = find(k, label);
      char cell[64] = "-";
      if (a && b && a->p50 > 0) {
        char answer[24] = "-";
        if (a->bytes > 0) std::snprintf(answer, sizeof answer, "%.2f", b->bytes / a->bytes);
        std::snprintf(cell, sizeof cell, "%.2f, %s", b->p50 / a->p50, answer);
      }
      std::printf(" %24s", cell);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
  return 0;
}

int run_table(const fs::path& dir, int calls, int64_t now, const std::string& only, const fs::path& summary) {
  const fs::path db = dir / "velkin.db";
  std::vector<Row> rows;
  // The program makes the statistics' sums a while after start, on its pool, at the ticker's
  // pass when the update check is due: the page's first statistics come after that.
  std::optional<Row> after_start;
  if (only.empty() || std::string("stats_week (first").find(only) != std::string::npos) {
    Core core(dir, now);
    TickerSchedule schedule;
    auto t = Steady::now();
    ticker_step(core.host, schedule, schedule.update_due);
    core.host.settle();
    const double made_ms = ms_since(t);
    double ms = 0;
    size_t bytes = 0;
    core.call("stats_week", "{\"startDate\":\"" + monday_of(now, 0) + "\"}", &ms, nullptr, &bytes);
    after_start = Row{"stats_week (first after start)", ms, ms};
    after_start->bytes = bytes;
    char note[96];
    std::snprintf(note, sizeof note, "after the sums, made on the pool in %.0f ms", made_ms);
    after_start->note = note;
  }
  {
    Core core(dir, now);
    // SQL as the commands run it, the parameters written in.
    const std::string this_week = monday_of(now, 0);
    const std::string year_ago = monday_of(now - 364LL * 86'400'000, 0);

    // `before` runs ahead of every call, outside its time.
    auto measure = [&](const std::string& label, const std::string& name, const std::string& args,
                       const std::string& sql, const std::function<void()>& before = {}) {
      if (!only.empty() && label.find(only) == std::string::npos) return;
      if (before) before();
      core.call(name, args);  // warm
      std::vector<double> t, cpu, pages;
      size_t bytes = 0;
      for (int i = 0; i < calls; ++i) {
        double ms = 0, c = 0;
        if (before) before();
        (void)pages_read(core);
        core.call(name, args, &ms, &c, &bytes);
        pages.push_back(static_cast<double>(pages_read(core)));
        t.push_back(ms);
        cpu.push_back(c);
      }
      Row r{label, percentile(t, 0.5), percentile(t, 0.99)};
      r.cpu50 = percentile(cpu, 0.5);
      r.pages = percentile(pages, 0.5);
      r.bytes = bytes;
      if (!sql.empty()) r.shell = shell_ms(db, sql, std::max(5, calls / 4));
      rows.push_back(r);
    };

    // The longest session, which bounds the ends of a week's sessions from above, and the
    // first session's start.
    int64_t longest = 0, first_start = now;
    {
      sqlite3* h = nullptr;
      sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(h, "SELECT COALESCE(MAX(ended_at - started_at), 0), COALESCE(MIN(started_at), 0) FROM session",
                         -1, &st, nullptr);
      if (sqlite3_step(st) == SQLITE_ROW) {
        longest = sqlite3_column_int64(st, 0);
        first_start = sqlite3_column_int64(st, 1);
      }
      sqlite3_finalize(st);
      sqlite3_close(h);
    }
    // A week of the history's first month: two or ten years ago, as much as a year ago.
    const std::string first_month = monday_of(first_start, 3);
    auto week_sql = [&](const std::string& monday) {
      std::string s = quote(local_start_ms(monday)), e = quote(local_start_ms(monday) + 7 * 86'400'000);
      std::string n = quote(now);
      // The sessions that overlap the week, by the index of their ends.
      const std::string week = "s.started_at < " + e + " AND ((s.ended_at > " + s + " AND s.ended_at < " +
                               quote(local_start_ms(monday) + 7 * 86'400'000 + longest) +
                               ") OR (s.ended_at IS NULL AND " + n + " > " + s + "))";
      const std::string sessions = "session s INDEXED BY idx_q_session_ended";
      return
          // task rows
          "SELECT t.id, t.title, t.planned_minutes, COALESCE((SELECT SUM(MAX(0, MIN(COALESCE(g.ended_at, s.ended_at, " +
          n + "), COALESCE(s.ended_at, " + n + "), " + n +
          ") - g.started_at)) FROM session s JOIN session_segment g ON g.session_id = s.id WHERE s.task_id = t.id), 0),"
          " t.project_id FROM task t WHERE t.id IN (SELECT s.task_id FROM " + sessions + " WHERE " + week +
          ") ORDER BY t.title COLLATE NOCASE, t.id;\n"
          // segment pieces
          "SELECT s.task_id, MAX(g.started_at, " + s + "), MIN(COALESCE(g.ended_at, s.ended_at, " + n +
          "), COALESCE(s.ended_at, " + n + "), " + e + ", " + n + ") FROM " + sessions +
          " CROSS JOIN session_segment g ON g.session_id = s.id JOIN task t ON t.id = s.task_id WHERE " + week +
          " AND g.started_at < MIN(" + e + ", " + n + ") AND MIN(COALESCE(g.ended_at, s.ended_at, " + n +
          "), COALESCE(s.ended_at, " + n + "), " + n + ") > MAX(g.started_at, " + s + ");\n"
          // the sessions, then their segments (active time summed in memory)
          "SELECT s.id, s.task_id, t.title, s.mode, s.target_minutes, s.started_at, s.ended_at, s.outcome,"
          " s.handoff_note FROM " + sessions + " JOIN task t INDEXED BY idx_q_task_of ON t.id = s.task_id"
          " WHERE " + week + ";\n"
          "SELECT g.session_id, g.started_at, g.ended_at FROM session_segment g WHERE g.session_id IN (SELECT s.id"
          " FROM " + sessions + " WHERE " + week + ");\n"
          // the spans of those sessions, cut to their segments
          "SELECT a.id, a.session_id, MAX(a.started_at, g.started_at), MIN(a.ended_at, COALESCE(g.ended_at, " + n +
          ")), a.app_id, a.app_name, a.window_title, a.is_idle, a.item_id FROM " + sessions +
          " CROSS JOIN activity_span a ON a.session_id = s.id CROSS JOIN session_segment g ON g.session_id = a.session_id"
          " WHERE " + week + " AND a.started_at < COALESCE(g.ended_at, " + n + ") AND a.ended_at > g.started_at"
          " ORDER BY a.session_id, a.started_at, g.started_at;\n"
          // projects, and what their all-time totals (kept by the connection) lack at now:
          // sessions that end later than now, and open ones
          "SELECT id, name, color FROM project;\n"
          "SELECT t.project_id, SUM(MAX(0, MIN(MIN(COALESCE(g.ended_at, s.ended_at), s.ended_at), " + n +
          ") - g.started_at) - MAX(0, MIN(COALESCE(g.ended_at, s.ended_at), s.ended_at) - g.started_at))"
          " FROM session s CROSS JOIN task t ON t.id = s.task_id CROSS JOIN session_segment g ON g.session_id = s.id"
          " WHERE s.ended_at > " + n + " GROUP BY 1;\n"
          "SELECT t.project_id, SUM(MAX(0, MIN(COALESCE(g.ended_at, " + n + "), " + n + ") - g.started_at))"
          " FROM session s CROSS JOIN task t ON t.id = s.task_id CROSS JOIN session_segment g ON g.session_id = s.id"
          " WHERE s.ended_at IS NULL GROUP BY 1;";
    };
    if (only.empty() || std::string("stats_week (first").find(only) != std::string::npos) {
      // The first on a connection also makes the projects' sums of all time.
      double first_ms = 0;
      size_t bytes = 0;
      core.call("stats_week", "{\"startDate\":\"" + this_week + "\"}", &first_ms, nullptr, &bytes);
      Row first_row{"stats_week (first, makes the sums)", first_ms, first_ms};
      first_row.bytes = bytes;
      // The shell's reference, each run a process of its own as the call is the first on its
      // connection: the week's statements and one more for every project's time of all time.
      first_row.shell = shell_ms(
          db,
          week_sql(this_week) +
              "\nSELECT t.project_id, SUM(MAX(0, MIN(COALESCE(g.ended_at, s.ended_at), s.ended_at) - g.started_at))"
              " FROM session s INDEXED BY idx_q_session_task_of CROSS JOIN task t INDEXED BY idx_q_task_of"
              " ON t.id = s.task_id CROSS JOIN session_segment g ON g.session_id = s.id"
              " WHERE s.ended_at IS NOT NULL GROUP BY 1;",
          1);
      rows.push_back(first_row);
    }
    if (after_start) rows.push_back(*after_start);
    measure("stats_week (this week)", "stats_week", "{\"startDate\":\"" + this_week + "\"}", week_sql(this_week));
    // A write the sums follow (the newest segment ends a millisecond later) before each call.
    measure("stats_week (after a write)", "stats_week", "{\"startDate\":\"" + this_week + "\"}", "", [&] {
      BenchApp::run(*core.db().lock(),
                    "UPDATE session_segment SET ended_at = ended_at + 1 WHERE id = (SELECT id FROM session_segment"
                    " WHERE ended_at IS NOT NULL ORDER BY started_at DESC LIMIT 1)");
    });
    measure("stats_week (a year ago)", "stats_week", "{\"startDate\":\"" + year_ago + "\"}", week_sql(year_ago));
    measure("stats_week (the first month)", "stats_week", "{\"startDate\":\"" + first_month + "\"}",
            week_sql(first_month));
    set_note(rows, "stats_week (the first month)", "the week of " + first_month);

    // The shell counts every open task again; the connection keeps the counts, made at the
    // first list and followed through its writes.
    const std::string projects_sql =
        "SELECT p.id, p.name, p.notes, p.color, p.status, p.created_at, p.updated_at, p.sort_order,"
        " (SELECT COUNT(*) FROM task t WHERE t.project_id=p.id AND t.status='todo') FROM project p"
        " ORDER BY p.sort_order, p.id;";
    if (only.empty() || std::string("projects_list (first").find(only) != std::string::npos) {
      double first_ms = 0;
      size_t bytes = 0;
      core.call("projects_list", "{}", &first_ms, nullptr, &bytes);
      Row first_row{"projects_list (first, counts made)", first_ms, first_ms};
      first_row.bytes = bytes;
      first_row.shell = shell_ms(db, projects_sql, 1);
      rows.push_back(first_row);
    }
    measure("projects_list", "projects_list", "{}", projects_sql);
    {
      // An open task with a project, closed and opened again by turns before each call.
      std::string task_id;
      sqlite3* h = nullptr;
      sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(h, "SELECT id FROM task WHERE status = 'todo' AND project_id IS NOT NULL LIMIT 1", -1, &st,
                         nullptr);
      if (sqlite3_step(st) == SQLITE_ROW) task_id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
      sqlite3_close(h);
      if (!task_id.empty()) {
        int writes = 0;
        auto toggle = [&] {
          ++writes;
          BenchApp::run(*core.db().lock(),
                        "UPDATE task SET status = CASE status WHEN 'todo' THEN 'done' ELSE 'todo' END WHERE id = ?1",
                        {task_id});
        };
        measure("projects_list (after a write)", "projects_list", "{}", "", toggle);
        if (writes % 2 != 0) toggle();  // open again, as it was
      }
    }

    const std::string task_cols =
        "id,title,notes,status,sort_order,planned_minutes,next_step,completed_at,created_at,updated_at,project_id,"
        "scheduled_date,day_order,review_left_date,recurrence_id,occurrence_date,overdue_dismissed_for";
    auto completed_sql = [&](int64_t upper) {
      return "SELECT " + task_cols +
             " FROM task INDEXED BY idx_q_task_completed_at WHERE status IN ('done','archived') AND completed_at >= " +
             quote(upper - kCompletedWindowMs) + " AND completed_at < " + quote(upper) +
             " ORDER BY completed_at DESC, id DESC;";
    };
    Json first = core.call("tasks_list_completed", "{}");
    int64_t before = now + 1;
    if (first.is_array() && !first.empty()) before = first.back()["completed_at"].get<int64_t>();
    measure("tasks_list_completed (first page)", "tasks_list_completed", "{}", completed_sql(now + 1));
    measure("tasks_list_completed (second page)", "tasks_list_completed",
            "{\"before\":" + quote(before) + "}", completed_sql(before));
    set_note(rows, "tasks_list_completed (second page)", std::to_string(first.size()) + " tasks on the first page");

    Json all = core.call("sessions_list", "{}");
    // The sessions with their tasks' titles, then every segment once (summed and sorted in memory).
    measure("sessions_list {}", "sessions_list", "{}",
            "SELECT s.id, s.task_id, t.title, s.mode, s.target_minutes, s.started_at, s.ended_at, s.outcome,"
            " s.handoff_note FROM session s JOIN task t INDEXED BY idx_q_task_of ON t.id = s.task_id;\n"
            "SELECT g.session_id, g.started_at, g.ended_at FROM session_segment g;");
    set_note(rows, "sessions_list {}", std::to_string(all.size()) + " sessions");

    // One task's history, as the editor shows it: the task with the most sessions.
    if (all.is_array() && !all.empty()) {
      std::map<std::string, int> per_task;
      for (const auto& s : all) ++per_task[s["task_id"].get<std::string>()];
      auto busiest = std::max_element(per_task.begin(), per_task.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
      measure("sessions_list (one task)", "sessions_list", "{\"taskId\":\"" + busiest->first + "\"}", "");
      set_note(rows, "sessions_list (one task)", std::to_string(busiest->second) + " sessions");
      measure("stats_task", "stats_task", "{\"taskId\":\"" + busiest->first + "\"}", "");
      measure("session_detail (newest)", "session_detail",
              "{\"sessionId\":\"" + all.front()["id"].get<std::string>() + "\"}", "");
    }

    measure("tasks_list", "tasks_list", "{}", "");
    measure("board_week (this week)", "board_week", "{\"startDate\":\"" + this_week + "\"}", "");
    const std::string yesterday = format_day(add_days(local_date_of_ms(now), -1));
    measure("time_blocks_day (yesterday)", "time_blocks_day", "{\"date\":\"" + yesterday + "\"}", "");
    // The first call of a day: the day it was last shown is cleared before each.
    core.host.set_window_visible("main", true);
    measure("review_pending (first of the day)", "review_pending", "{}", "", [&] {
      BenchApp::run(*core.db().lock(), "DELETE FROM setting WHERE key = 'review.last_shown_date'");
    });

    if (only.empty() || std::string("board_week far").find(only) != std::string::npos) {
      // A century ahead: the first call makes that week's occurrences, the rest find them.
      const std::string far = monday_of(now, 5218);  // about a hundred years
      auto count = [&](const char* sql) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(h);
        return v;
      };
      // The log of the writes before is folded into the file first, so that this one call
      // does not pay for theirs (at SQLite's 1,000 pages, wherever that falls); that cost is
      // shown beside it.
      auto t = Steady::now();
      BenchApp::run(*core.db().lock(), "PRAGMA wal_checkpoint(TRUNCATE)");
      const double checkpoint_ms = ms_since(t);
      const int64_t rules = count("SELECT COUNT(*) FROM recurrence");
      int64_t tasks_before = count("SELECT COUNT(*) FROM task");
      double first_ms = 0;
      size_t first_bytes = 0;
      core.call("board_week", "{\"startDate\":\"" + far + "\"}", &first_ms, nullptr, &first_bytes);
      int64_t made = count("SELECT COUNT(*) FROM task") - tasks_before;
      Row far_row{"board_week (" + far + ", first)", first_ms, first_ms};
      far_row.bytes = first_bytes;
      far_row.note = std::to_string(made) + " tasks made, " + std::to_string(rules) + " rules (at most " +
                     std::to_string(7 * rules) + "), after a checkpoint of the earlier writes: " +
                     std::to_string(static_cast<int>(checkpoint_ms)) + " ms";
      rows.push_back(far_row);
      measure("board_week (" + far + ")", "board_week", "{\"startDate\":\"" + far + "\"}", "");
    }
  }
  print_rows(rows);
  if (!summary.empty()) write_summary(rows, summary);
  return 0;
}

}  // namespace
}  // namespace velkin

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int64_t now = 1767225600000;
  int calls = 200;
  int export_runs = 3;
  std::string dir, out, only, summary;
  std::vector<std::pair<std::string, fs::path>> growth;
  bool once = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data-dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--calls" && i + 1 < argc) calls = std::atoi(argv[++i]);
    else if (a == "--now" && i + 1 < argc) now = std::atoll(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--summary" && i + 1 < argc) summary = argv[++i];
    else if (a == "--export-runs" && i + 1 < argc) export_runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--growth") {
      for (++i; i < argc; ++i) {
        std::string run = argv[i];
        size_t eq = run.find('=');
        if (eq == std::string::npos) return 2;
        growth.emplace_back(run.substr(0, eq), run.substr(eq + 1));
      }
    }
    else if (a == "--export-once" && i + 2 < argc) {
      once = true;
      dir = argv[++i];
      out = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: velkin_core_bench --data-dir DIR [--calls N] [--now MS] [--only LABEL] [--summary FILE]"
                   " [--export-runs N]\n"
                   "       velkin_core_bench --growth NAME=FILE...\n");
      return 2;
    }
  }
  if (!growth.empty()) return velkin::print_growth(growth);
  if (dir.empty()) return 2;
  if (once) return velkin::export_once(dir, out, now);
  if (only.empty()) velkin::run_export(dir, now, export_runs);
  return velkin::run_table(dir, std::max(calls, 10), now, only, summary);
}
