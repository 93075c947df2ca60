// The item, list and deletion commands against a large velkin.db (made by velkin_bench_gen),
// each beside its reference in the same run:
//  - the first open of a copy without the open-time indexes, and their share of that copy;
//  - the commands that read an item's use count (their figure should not grow with the data);
//  - tasks_list and tasks_list_completed beside one sqlite3 statement that gives the same rows;
//  - project_delete of the largest project, then data_delete_all, each once.
//
//   velkin_lists_bench --data-dir DIR [--calls N] [--now MS] [--only LABEL]   (LABEL: those whose
//                                                                    label has it)
//
// DIR holds velkin.db; the run changes it (sessions, the deletions), so give it a copy.

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bench_util.h"
#include "lib/json.h"
#include "tasks/task_lists.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;
using bench::monday_of;
using bench::ms_since;
using bench::percentile;
using bench::shell_ms;
using bench::Steady;

// A value of the file, read on a connection of its own.
std::string read_one(const fs::path& db, const std::string& sql) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string v;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    if (t) v = reinterpret_cast<const char*>(t);
  }
  sqlite3_finalize(st);
  sqlite3_close(h);
  return v;
}

void exec_on(const fs::path& db, const std::string& sql) {
  sqlite3* h = nullptr;
  sqlite3_open(db.c_str(), &h);
  char* err = nullptr;
  if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), err ? err : "failed");
    std::exit(1);
  }
  sqlite3_close(h);
}

struct Core : BenchApp {
  Core(const fs::path& dir, int64_t now) : BenchApp(dir, now) {
    host.pump();
    host.take_events();
  }
  std::string call(const std::string& name, const std::string& args, double* ms = nullptr) {
    auto t = Steady::now();
    auto a = host.call_text(name, args);
    if (ms) *ms = ms_since(t);
    if (!a.ok) {
      std::fprintf(stderr, "%s %s failed: %s\n", name.c_str(), args.c_str(), a.text.c_str());
      std::exit(1);
    }
    host.pump();
    host.take_events();
    return a.text;
  }
};

void print_header() {
  std::printf("%-44s %10s %10s %12s  %s\n", "command", "p50 ms", "p99 ms", "sqlite3 ms", "");
  std::fflush(stdout);  // before the shell's children are forked with a copy of the buffer
}

void print_row(const std::string& label, double p50, double p99, double shell, const std::string& note) {
  char s[32] = "-";
  if (shell >= 0) std::snprintf(s, sizeof s, "%.2f", shell);
  std::printf("%-44s %10.2f %10.2f %12s  %s\n", label.c_str(), p50, p99, s, note.c_str());
  std::fflush(stdout);
}

// The first open of a copy of the file without the open-time indexes, which makes them, and
// their share of that copy: vacuumed first, so that no free pages (of indexes an earlier build
// made) count as file.
void run_open(const fs::path& dir, int64_t now) {
  const fs::path db = dir / "velkin.db";
  fs::path bare = dir / "bare";
  fs::remove_all(bare);
  fs::create_directories(bare);
  fs::copy_file(db, bare / "velkin.db");
  const fs::path bare_db = bare / "velkin.db";
  std::string drops;
  {
    sqlite3* h = nullptr;
    sqlite3_open(bare_db.c_str(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'index' AND (name LIKE 'idx_q_%' OR name LIKE 'idx_o_%')",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      drops += "DROP INDEX \"" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "\";";
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
  }
  exec_on(bare_db, drops + "VACUUM;");
  auto t = Steady::now();
  double first = 0;
  {
    Core core(bare, now);
    first = ms_since(t);
  }  // checkpoints at exit
  t = Steady::now();
  double again = 0;
  {
    Core core(bare, now);
    again = ms_since(t);
  }
  double file = std::stod(read_one(bare_db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
  double idx = std::stod(read_one(
      bare_db, "SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE name LIKE 'idx_q_%' OR name LIKE 'idx_o_%'"));
  double task = std::stod(read_one(bare_db, "SELECT SUM(pgsize) FROM dbstat WHERE name = 'task'"));
  std::printf("open-time indexes: %.1f MB of %.1f MB, %.1f %% of the file (goal under 15 %%); the task table %.1f MB\n",
              idx / 1e6, file / 1e6, 100.0 * idx / file, task / 1e6);
  std::string each = read_one(bare_db,
                              "SELECT group_concat(name || ' ' || printf('%.1f', mb), ', ') FROM (SELECT name,"
                              " SUM(pgsize) / 1e6 AS mb FROM dbstat WHERE name LIKE 'idx_q_%' OR name LIKE 'idx_o_%'"
                              " GROUP BY name ORDER BY mb DESC)");
  std::printf("  %s (MB)\n", each.c_str());
  std::printf("%-44s %10.0f ms (goal under 300 ms at 100k); the next open %.0f ms\n",
              "first open without the open-time indexes", first, again);
  fs::remove_all(bare);
  std::fflush(stdout);
}

const char* kTaskCols =
    "t.id, t.title, t.notes, t.status, t.sort_order, t.planned_minutes, t.next_step, t.completed_at, t.created_at,"
    " t.updated_at, t.project_id, t.scheduled_date, t.day_order, t.review_left_date, t.recurrence_id,"
    " t.occurrence_date, t.overdue_dismissed_for";

int run_table(const fs::path& dir, int calls, int64_t now, const std::string& only) {
  auto wanted = [&](const std::string& label) { return only.empty() || label.find(only) != std::string::npos; };
  const fs::path db = dir / "velkin.db";
  // A task with a workspace of its own and its project's: the most linked of the recent ones.
  const std::string task = read_one(db,
                                    "SELECT l.task_id FROM task_item l JOIN task t ON t.id = l.task_id"
                                    " WHERE t.status = 'todo' AND t.project_id IS NOT NULL"
                                    " GROUP BY l.task_id ORDER BY COUNT(*) DESC, l.task_id DESC LIMIT 1");
  // One of its entries as the page sends it back.
  const std::string entry = read_one(db,
                                     "SELECT json_object('item_id', i.id, 'kind', i.kind, 'app_path', i.app_path,"
                                     " 'target_kind', i.target_kind, 'target', i.target, 'label', i.label) FROM"
                                     " task_item l JOIN item i ON i.id = l.item_id WHERE l.task_id = '" + task +
                                     "' ORDER BY l.sort_order LIMIT 1");
  const std::string largest = read_one(db,
                                       "SELECT project_id FROM task WHERE project_id IS NOT NULL GROUP BY project_id"
                                       " ORDER BY COUNT(*) DESC LIMIT 1");
  const std::string items = read_one(db, "SELECT COUNT(*) FROM item");
  const std::string links = read_one(db, "SELECT (SELECT COUNT(*) FROM task_item) + (SELECT COUNT(*) FROM recurrence_item)");
  if (task.empty()) {
    std::fprintf(stderr, "no task with a workspace\n");
    return 1;
  }

  Core core(dir, now);
  auto measure = [&](const std::string& label, const std::string& name, const std::string& args,
                     const std::string& sql, const std::string& note, const std::string& after = "",
                     const std::string& after_args = "{}") {
    if (!wanted(label)) return;
    core.call(name, args);  // warm
    if (!after.empty()) core.call(after, after_args);
    std::vector<double> t;
    for (int i = 0; i < calls; ++i) {
      double ms = 0;
      core.call(name, args, &ms);
      t.push_back(ms);
      if (!after.empty()) core.call(after, after_args);
    }
    double shell = sql.empty() ? -1 : shell_ms(db, sql, std::max(5, calls / 4));
    print_row(label, percentile(t, 0.5), percentile(t, 0.99), shell, note);
  };

  print_header();
  const std::string q = "\"" + task + "\"";
  measure("item_library", "item_library", "{}", "", items + " items, " + links + " links");
  measure("workspace_get", "workspace_get", "{\"taskId\":" + q + "}", "", "");
  measure("items_status", "items_status", "{\"taskIds\":[" + q + "],\"projectIds\":[]}", "", "");
  measure("workspace_save (one entry)", "workspace_save",
          "{\"taskId\":" + q + ",\"entries\":[" + entry + "]}", "", "");
  measure("session_start (task with a workspace)", "session_start", "{\"taskId\":" + q + ",\"mode\":\"open\"}", "",
          "stopped after each call, untimed", "session_stop", "{\"outcome\":\"abandoned\"}");

  // One statement with the list's rows: the task, its blocks on its day, its checklist counts
  // and its rule's columns.
  const std::string open_sql =
      std::string("SELECT ") + kTaskCols +
      ", (SELECT COALESCE(SUM(b.end_minute - b.start_minute), 0) FROM time_block b WHERE b.task_id = t.id"
      " AND b.date = t.scheduled_date), (SELECT COALESCE(SUM(c.done != 0), 0) FROM checklist_item c WHERE"
      " c.task_id = t.id), (SELECT COUNT(*) FROM checklist_item c WHERE c.task_id = t.id), r.freq, r.interval,"
      " r.weekdays, r.month_day, r.start_date, r.end_date FROM task t LEFT JOIN recurrence r ON r.id = t.recurrence_id"
      " WHERE t.status = 'todo' ORDER BY t.sort_order, t.id;";
  const std::string open_count = read_one(db, "SELECT COUNT(*) FROM task WHERE status = 'todo'");
  measure("tasks_list", "tasks_list", "{}", open_sql, open_count + " open tasks; goal under 8 ms, 1.2x sqlite3");

  const std::string upper = std::to_string(now + 1);
  const std::string completed_sql = std::string("SELECT ") + kTaskCols +
                                    " FROM task t INDEXED BY idx_q_task_completed_at WHERE t.status IN ('done','archived') AND t.completed_at >= " +
                                    std::to_string(now + 1 - kCompletedWindowMs) + " AND t.completed_at < " + upper +
                                    " ORDER BY t.completed_at DESC, t.id DESC;";
  const std::string done_count = read_one(db, "SELECT COUNT(*) FROM task WHERE status IN ('done','archived') AND "
                                              "completed_at >= " + std::to_string(now + 1 - kCompletedWindowMs) +
                                              " AND completed_at < " + upper);
  measure("tasks_list_completed (first page)", "tasks_list_completed", "{}", completed_sql,
          done_count + " tasks; goal under 5 ms at 100k");

  if (!wanted("project_delete data_delete_all")) return 0;
  const std::string in_project = read_one(db, "SELECT COUNT(*) FROM task WHERE project_id = '" + largest + "'");
  // As after a look at the statistics and the project list: the connection keeps the
  // projects' all-time sums and open-task counts, which the deletion must keep right.
  const std::string week = "{\"startDate\":\"" + monday_of(now, 0) + "\"}";
  core.call("stats_week", week);
  core.call("projects_list", "{}");
  double ms = 0;
  core.call("project_delete", "{\"id\":\"" + largest + "\"}", &ms);
  print_row("project_delete (largest project, once)", ms, ms, -1,
            in_project + " tasks; goal under 1000 ms at 100k, statistics and projects shown before");
  core.call("stats_week", week, &ms);
  print_row("stats_week (after it)", ms, ms, -1, "");
  const std::string all_tasks = read_one(db, "SELECT COUNT(*) FROM task");
  core.call("data_delete_all", "{}", &ms);
  print_row("data_delete_all (once)", ms, ms, -1, all_tasks + " tasks; goal under 1000 ms at 100k");
  return 0;
}

}  // namespace
}  // namespace velkin

int main(int argc, char** argv) {
  int64_t now = 1767225600000;
  int calls = 100;
  std::string dir, only;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--data-dir") dir = argv[i + 1];
    else if (a == "--calls") calls = std::atoi(argv[i + 1]);
    else if (a == "--now") now = std::atoll(argv[i + 1]);
    else if (a == "--only") only = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: velkin_lists_bench --data-dir DIR [--calls N] [--now MS] [--only LABEL]\n");
      return 2;
    }
  }
  if (dir.empty()) return 2;
  if (only.empty() || std::string("first open").find(only) != std::string::npos) velkin::run_open(dir, now);
  return velkin::run_table(dir, std::max(calls, 10), now, only);
}
