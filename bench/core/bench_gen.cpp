// Writes a seeded, realistic velkin.db for the core benchmark: tasks in 30 projects over
// two years (or --years), repeat rules with their occurrences, time blocks, checklists, workspaces, and
// focus sessions of 5 to 120 minutes with their segments and the activity spans the
// tracker writes (1 Hz samples merged while the window stays the same).
//
// Usage: velkin_bench_gen --tasks N --out PATH [--seed S] [--now MS] [--years Y]
//                         [--sessions-per-day D] [--left-open P]
// Without --sessions-per-day the sessions grow with the tasks up to 6,000 (two years of a
// steady user); with it, D a day over the whole history (8 is a heavy user). --left-open
// is the share of tasks older than a month still open (0.15 unless told; 0.015 leaves about
// as many open as a person keeps).

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "db/db.h"
#include "lib/clock.h"

namespace {

using velkin::CivilDate;

// Builds the database in one pass of main over one seeded generator. Gen supplies each draw and
// id, and Insert wraps a prepared statement that is bound, run and reset for each row. Parents
// come first: projects and items, then rules, tasks and sessions, with their ids kept in vectors
// that later steps index into. Foreign keys are off during the load, so this order and those
// vectors are what keep the references valid. The inserts share one transaction, committed at the
// end.
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kMinuteMs = 60'000;

// std::exit does not unwind main, so a failure after BEGIN leaves the transaction uncommitted and
// its rows are lost.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "velkin_bench_gen: %s\n", what.c_str());
  std::exit(1);
}

class Gen {
 public:
  explicit Gen(uint64_t seed) : rng_(seed) {}
  // Both ends are included, and lo must not exceed hi. The distribution is made anew for each
  // call, so the state carried between draws is in rng_ alone.
  int64_t between(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  // The library takes a rate, not a mean, hence the inverse; mean must be above zero.
  double exponential(double mean) { return std::exponential_distribution<double>(1.0 / mean)(rng_); }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    // The last index is size - 1 because between includes its upper end. The vector must not be
    // empty, and the result refers into it.
    return v[static_cast<size_t>(between(0, static_cast<int64_t>(v.size()) - 1))];
  }
  // A ULID-shaped id: the instant, then random characters.
  std::string id(int64_t ms) {
    // The 32 symbols stand in ASCII order, so comparing ids as text compares their instants first.
    static const char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    std::string out(26, '0');
    uint64_t t = static_cast<uint64_t>(ms);
    // Writes five bits at a time from position 9 back to 0, leaving leading zeros. For ms = 33 the
    // low five bits give 1 at position 9, the next give 1 at position 8, and the prefix is
    // 0000000011.
    for (int i = 9; i >= 0; --i) {
      out[static_cast<size_t>(i)] = kAlphabet[t & 31];
      t >>= 5;
    }
    // Sixteen draws of five bits tell apart ids made for the same instant, such as a task and its
    // checklist steps. Nothing checks for duplicates here.
    for (size_t i = 10; i < 26; ++i) out[i] = kAlphabet[between(0, 31)];
    return out;
  }

 private:
  std::mt19937_64 rng_;
};

// Owns one prepared statement. The setters return the object so that a row is bound and run in one
// chain, and their index is the number after ? in the SQL. Each instance must be gone before the
// connection closes, which the inner scopes in main see to.
class Insert {
 public:
  Insert(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  }
  ~Insert() { sqlite3_finalize(st_); }
  Insert& text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the binding does not depend
    // on how long the caller's string lives. Many callers pass temporaries.
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Insert& opt_text(int i, const std::optional<std::string>& v) { return v ? text(i, *v) : null(i); }
  Insert& i64(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Insert& opt_i64(int i, std::optional<int64_t> v) { return v ? i64(i, *v) : null(i); }
  Insert& real(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  Insert& null(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
  }
  void run() {
    // An INSERT without RETURNING gives no rows, so success is SQLITE_DONE. Anything else, such as
    // a broken constraint, ends the program.
    if (sqlite3_step(st_) != SQLITE_DONE) die(sqlite3_errmsg(db_));
    sqlite3_reset(st_);
    // A reset keeps the bound values. Clearing them makes a parameter that the next row leaves
    // unbound NULL instead of a repeat of this row's value.
    sqlite3_clear_bindings(st_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) die(err ? err : "exec failed");
}

// The one conversion from an instant to the text of a date column, so a rule's, a task's and a
// block's dates are formed the same way.
std::string day_text(int64_t ms) { return velkin::format_day(velkin::local_date_of_ms(ms)); }

// The id serves as match_app of an item and as app_id of a span. The titles must not be empty,
// since pick draws from them.
struct App {
  std::string id, name;
  std::vector<std::string> titles;
};

// What the session step needs of a task: the id to refer to and the instant to search by.
struct TaskRef {
  std::string id;
  int64_t created_at;
};

}  // namespace

int main(int argc, char** argv) {
  int64_t tasks = 10'000;
  uint64_t seed = 12;
  int64_t now = 1767225600000;  // 2026-01-01T00:00Z
  int64_t years = 2;
  // Zero means not given. The count then comes from the tasks: 10,000 tasks make 3,000 sessions,
  // with a floor of 1,500 and a cap of 6,000. Given 8 over 730 days, it is 8 * 729 = 5,832.
  double per_day = 0;
  // Any negative value means not given and selects the default share in the task loop.
  double left_open = -1;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--tasks") tasks = std::atoll(argv[i + 1]);
    else if (k == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (k == "--now") now = std::atoll(argv[i + 1]);
    else if (k == "--out") out = argv[i + 1];
    else if (k == "--years") years = std::atoll(argv[i + 1]);
    else if (k == "--sessions-per-day") per_day = std::atof(argv[i + 1]);
    else if (k == "--left-open") left_open = std::atof(argv[i + 1]);
    else die("unknown option " + k);
  }
  // The number parsers give 0 for text that is no number, so a mistyped --tasks or --years is
  // stopped here, before the old file is removed.
  if (out.empty() || tasks < 100 || years < 1 || per_day < 0 || left_open > 1) die("usage: velkin_bench_gen --tasks N --out PATH [--seed S] [--now MS] [--years Y] [--sessions-per-day D] [--left-open P]");
  // The -wal and -shm files belong to the database being replaced, so they go with it. Removing a
  // file that does not exist is no error.
  std::filesystem::remove(out);
  std::filesystem::remove(out + "-wal");
  std::filesystem::remove(out + "-shm");
  {
    // The application's own code makes the schema, so the inserts below must match its columns.
    // The scope ends this connection before the plain handle opens the file.
    auto conn = velkin::open_and_migrate(out);
    if (!conn) die("schema: " + velkin::display_app_error(conn.error()));
  }

  sqlite3* db = nullptr;
  if (sqlite3_open(out.c_str(), &db) != SQLITE_OK) die("open failed");
  exec(db, "PRAGMA foreign_keys = OFF; PRAGMA synchronous = OFF; BEGIN");

  // All draws come from this one sequence, so adding, removing or moving a draw changes the values
  // after it, even for the same seed.
  Gen g(seed);
  // Adds a day for each full four years: 4 years give 1,461 days, 2 years 730.
  const int64_t span_days = 365 * years + (years == 2 ? 0 : years / 4);
  const int64_t from = now - span_days * kDayMs;
  // Sessions grow with the work, but two years only hold so many hours.
  const int64_t sessions = per_day > 0 ? static_cast<int64_t>(per_day * static_cast<double>(span_days - 1))
                                       : std::min<int64_t>(6000, std::max<int64_t>(1500, tasks * 3 / 10));

  // Projects.
  static const std::vector<std::string> kColors = {"blue", "green", "purple", "orange", "pink",
                                                   "teal", "red",   "yellow", "indigo"};
  std::vector<std::string> projects;
  {
    Insert ins(db, "INSERT INTO project (id,name,notes,color,status,created_at,updated_at,sort_order) "
                   "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)");
    // The task loop draws a project index from 0 to 29, so this count and that range must change
    // together. The last four projects are archived.
    for (int p = 0; p < 30; ++p) {
      int64_t at = from + g.between(0, 30 * kDayMs);
      std::string id = g.id(at);
      projects.push_back(id);
      // Every seventh name has letters outside ASCII, so its length in bytes differs from its
      // length in characters.
      ins.text(1, id).text(2, "Project " + std::to_string(p + 1) + (p % 7 == 0 ? " – Ünïcode" : ""))
          .opt_text(3, p % 3 == 0 ? std::optional<std::string>("Notes of project " + std::to_string(p)) : std::nullopt)
          .text(4, kColors[static_cast<size_t>(p) % kColors.size()]).text(5, p < 26 ? "active" : "archived")
          .i64(6, at).i64(7, at).real(8, 1024.0 * (p + 1)).run();
    }
  }

  // Items and the applications the tracker sees.
  std::vector<App> apps = {
      {"code", "Code", {"main.cpp - velkin", "README.md - velkin", "notes.md - docs"}},
      {"firefox", "Firefox", {"Issue tracker", "Docs – SQLite", "Search results"}},
      {"chromium", "Chromium", {"Mail", "Calendar"}},
      {"org.gnome.Terminal", "Terminal", {"build", "~"}},
      {"slack", "Slack", {"#team", "Direct message"}},
      {"libreoffice-writer", "Writer", {"Report.odt"}},
      {"evince", "Document Viewer", {"paper.pdf"}},
      {"org.gnome.Nautilus", "Files", {"Projects"}},
      {"gimp", "GIMP", {"mockup.xcf"}},
      {"thunderbird", "Thunderbird", {"Inbox"}},
      {"spotify", "Spotify", {"Spotify"}},
      {"zoom", "Zoom", {"Meeting"}},
  };
  std::vector<std::string> items;
  std::vector<std::string> item_app;
  {
    Insert ins(db, "INSERT INTO item (id,kind,app_path,target_kind,target,label,match_app,created_at,updated_at) "
                   "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
    for (int i = 0; i < 200; ++i) {
      int64_t at = from + g.between(0, 600 * kDayMs);
      std::string id = g.id(at);
      const App& a = apps[static_cast<size_t>(i) % apps.size()];
      items.push_back(id);
      item_app.push_back(a.id);
      // One item in ten is a command: its line goes in target, while app path, target kind and
      // match_app stay NULL. Item 12, by contrast, opens a url with the first application, since
      // 12 % 12 = 0 and 12 % 3 = 0.
      bool command = i % 10 == 9;
      ins.text(1, id).text(2, command ? "command" : "open")
          .opt_text(3, command ? std::nullopt : std::optional<std::string>("/usr/bin/" + a.id))
          .opt_text(4, command ? std::nullopt : std::optional<std::string>(i % 3 == 0 ? "url" : "folder"))
          .text(5, command ? "make -C build " + std::to_string(i)
                           : (i % 3 == 0 ? "https://example.com/page/" + std::to_string(i)
                                         : "/home/ana/work/folder-" + std::to_string(i)))
          .opt_text(6, i % 4 == 0 ? std::optional<std::string>("Item " + std::to_string(i)) : std::nullopt)
          .opt_text(7, command ? std::nullopt : std::optional<std::string>(a.id)).i64(8, at).i64(9, at).run();
    }
  }
  {
    Insert ins(db, "INSERT INTO project_item (id,project_id,item_id,sort_order,enabled,created_at,updated_at) "
                   "VALUES (?1,?2,?3,?4,?5,?6,?7)");
    for (size_t p = 0; p < projects.size(); ++p) {
      for (int k = 0; k < 2; ++k) {
        int64_t at = from + g.between(0, 60 * kDayMs);
        // Project 0 takes items 0 and 1, project 29 items 58 and 59, so no two projects share one.
        // The modulo keeps the index valid if the counts change.
        ins.text(1, g.id(at)).text(2, projects[p]).text(3, items[(p * 2 + static_cast<size_t>(k)) % items.size()])
            .real(4, 1024.0 * (k + 1)).i64(5, 1).i64(6, at).i64(7, at).run();
      }
    }
  }

  // Repeat rules; their occurrences are among the tasks below.
  struct RuleRef {
    std::string id;
    std::string project;
    std::string title;
  };
  std::vector<RuleRef> rules;
  {
    Insert ins(db, "INSERT INTO recurrence (id,freq,interval,weekdays,month_day,start_date,end_date,generated_through,"
                   "title,notes,project_id,planned_minutes,created_at,updated_at) "
                   "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)");
    Insert item(db, "INSERT INTO recurrence_item (id,recurrence_id,item_id,sort_order,enabled) VALUES (?1,?2,?3,?4,1)");
    Insert check(db, "INSERT INTO recurrence_checklist_item (id,recurrence_id,text,sort_order) VALUES (?1,?2,?3,?4)");
    for (int r = 0; r < 20; ++r) {
      int64_t at = from + g.between(0, 300 * kDayMs);
      std::string id = g.id(at);
      std::string project = g.pick(projects);
      std::string title = "Repeating " + std::to_string(r);
      rules.push_back({id, project, title});
      int kind = r % 3;
      // The kind decides which columns are filled: weekdays for weekly rules, month_day for
      // monthly ones. Rule 5 is monthly (5 % 3 = 2) with interval 2 and month day 6. The day stays
      // at 28 or below, so it exists in every month.
      ins.text(1, id).text(2, kind == 0 ? "daily" : kind == 1 ? "weekly" : "monthly").i64(3, 1 + r % 2)
          .opt_i64(4, kind == 1 ? std::optional<int64_t>(r % 2 ? 31 : 17) : std::nullopt)
          .opt_i64(5, kind == 2 ? std::optional<int64_t>(1 + r % 28) : std::nullopt).text(6, day_text(at)).null(7)
          .text(8, day_text(now)).text(9, title).null(10).text(11, project).i64(12, 30).i64(13, at).i64(14, at).run();
      item.text(1, g.id(at)).text(2, id).text(3, g.pick(items)).real(4, 1024.0).run();
      for (int k = 0; k < 3; ++k) check.text(1, g.id(at)).text(2, id).text(3, "Step " + std::to_string(k)).real(4, 1024.0 * (k + 1)).run();
    }
  }

  // Tasks, oldest first, with their checklists, workspaces and blocks.
  std::vector<TaskRef> all_tasks;
  all_tasks.reserve(static_cast<size_t>(tasks));
  {
    Insert ins(db, "INSERT INTO task (id,title,notes,status,sort_order,planned_minutes,next_step,completed_at,created_at,"
                   "updated_at,project_id,scheduled_date,day_order,review_left_date,recurrence_id,occurrence_date,"
                   "overdue_dismissed_for) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17)");
    Insert check(db, "INSERT INTO checklist_item (id,task_id,text,done,sort_order,created_at,updated_at) "
                     "VALUES (?1,?2,?3,?4,?5,?6,?7)");
    Insert link(db, "INSERT INTO task_item (id,task_id,item_id,sort_order,enabled,created_at,updated_at) "
                    "VALUES (?1,?2,?3,?4,?5,?6,?7)");
    Insert block(db, "INSERT INTO time_block (id,task_id,date,start_minute,end_minute,created_at,updated_at) "
                     "VALUES (?1,?2,?3,?4,?5,?6,?7)");
    // The extra last slot counts the tasks without a project, whose p is projects.size().
    std::vector<double> project_order(projects.size() + 1, 0.0);
    // The latest day, counted from the epoch, on which each rule got an occurrence; same index as
    // rules.
    std::vector<int64_t> rule_last_day(rules.size(), 0);
    static const std::vector<std::string> kVerbs = {"Write", "Review", "Fix", "Plan", "Call", "Draft", "Read", "Send"};
    static const std::vector<std::string> kThings = {"report", "budget", "release notes", "tests", "slides",
                                                     "invoice", "design", "meeting notes", "backlog", "café menu"};
    for (int64_t i = 0; i < tasks; ++i) {
      // Multiplying before dividing keeps the spacing exact: 10,000 tasks over 730 days lie
      // 6,307,200 ms, about 105 minutes, apart before the random part of up to an hour.
      int64_t created = from + (span_days * kDayMs) * i / tasks + g.between(0, 3'600'000);
      std::string id = g.id(created);
      size_t p = g.chance(0.1) ? projects.size() : static_cast<size_t>(g.between(0, 29));
      std::optional<std::string> project = p < projects.size() ? std::optional<std::string>(projects[p]) : std::nullopt;
      double age_days = static_cast<double>(now - created) / kDayMs;
      std::string status = "todo";
      std::optional<int64_t> completed;
      const double closed_old = left_open < 0 ? 0.85 : 1 - left_open;
      // Tasks of up to three days stay open, those of up to thirty are closed half of the time,
      // and older ones with closed_old: 0.85 by default, 0.985 for --left-open 0.015.
      if (age_days > 3 && g.chance(age_days > 30 ? closed_old : 0.5)) {
        status = g.chance(0.06) ? "archived" : "done";
        // Closing comes between a minute and 14 days after creation, and is held below now so that
        // nothing is completed in the future.
        completed = std::min(now - 1, created + g.between(kMinuteMs, 14 * kDayMs));
      }
      std::optional<std::string> day;
      double day_order = 0;
      if (g.chance(0.6)) {
        day = day_text(created + g.between(0, 5) * kDayMs);
        // Only eight values are possible, so tasks of one day can share a day_order.
        day_order = 1024.0 * static_cast<double>(g.between(1, 8));
      }
      std::optional<std::string> rule_id, occurrence;
      std::string title = g.pick(kVerbs) + " " + g.pick(kThings) + " #" + std::to_string(i);
      if (day && g.chance(0.08)) {
        size_t r = static_cast<size_t>(g.between(0, static_cast<int64_t>(rules.size()) - 1));
        int64_t d = (created / kDayMs);
        // A rule takes a task only on a later day than its last one, so it gets at most one for
        // each day number. After day 20,000, a second task of that day stays an ordinary one and
        // day 20,001 is accepted.
        if (d > rule_last_day[r]) {
          rule_last_day[r] = d;
          rule_id = rules[r].id;
          occurrence = day_text(d * kDayMs);
          // Day, title and project are replaced together so that the row agrees with its rule.
          day = occurrence;
          title = rules[r].title;
          project = rules[r].project;
          // The index must follow the new project, because the sort order below is counted by p.
          // The search finds it, as the rules drew their projects from this same vector.
          p = static_cast<size_t>(std::find(projects.begin(), projects.end(), *project) - projects.begin());
        }
      }
      project_order[p] += 1024.0;
      int64_t updated = completed ? *completed : created + g.between(0, kDayMs);
      ins.text(1, id).text(2, title)
          .opt_text(3, g.chance(0.3) ? std::optional<std::string>("Some notes about \"" + title + "\"\nsecond line")
                                     : std::nullopt)
          .text(4, status).real(5, project_order[p])
          .opt_i64(6, g.chance(0.5) ? std::optional<int64_t>(15 * g.between(1, 12)) : std::nullopt)
          .opt_text(7, g.chance(0.2) ? std::optional<std::string>("next: check the numbers") : std::nullopt)
          .opt_i64(8, completed).i64(9, created).i64(10, updated).opt_text(11, project).opt_text(12, day)
          .real(13, day_order).null(14).opt_text(15, rule_id).opt_text(16, occurrence).null(17).run();
      all_tasks.push_back({id, created});
      if (g.chance(0.3)) {
        int64_t n = g.between(2, 6);
        // Steps of a closed task are all done; in an open task each is done with a chance of 0.3.
        for (int64_t k = 0; k < n; ++k) {
          check.text(1, g.id(created)).text(2, id).text(3, "Checklist step " + std::to_string(k))
              .i64(4, status != "todo" || g.chance(0.3) ? 1 : 0).real(5, 1024.0 * static_cast<double>(k + 1))
              .i64(6, created).i64(7, created).run();
        }
      }
      if (g.chance(0.2)) {
        int64_t n = g.between(1, 3);
        size_t first = static_cast<size_t>(g.between(0, static_cast<int64_t>(items.size()) - 1));
        for (int64_t k = 0; k < n; ++k) {
          // Steps of 7 around the list give up to three different items: from 195 they are 195, 2
          // and 9.
          link.text(1, g.id(created)).text(2, id).text(3, items[(first + static_cast<size_t>(k) * 7) % items.size()])
              .real(4, 1024.0 * static_cast<double>(k + 1)).i64(5, g.chance(0.9) ? 1 : 0).i64(6, created)
              .i64(7, created).run();
        }
      }
      if (day && g.chance(0.25)) {
        // Blocks start from 07:00 (420) to 17:30 (1,050) and last 15 to 120 minutes, so the latest
        // ends at 19:30 and none crosses midnight.
        int64_t start = 15 * g.between(28, 70);
        block.text(1, g.id(created)).text(2, id).text(3, *day).i64(4, start).i64(5, start + 15 * g.between(1, 8))
            .i64(6, created).i64(7, created).run();
      }
    }
  }

  // Sessions, in time order, each on a task that existed then.
  int64_t made_sessions = sessions;
  {
    Insert ses(db, "INSERT INTO session (id,task_id,mode,target_minutes,started_at,ended_at,last_heartbeat,outcome,"
                   "handoff_note,created_at,updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    Insert seg(db, "INSERT INTO session_segment (id,session_id,started_at,ended_at,created_at,updated_at) "
                   "VALUES (?1,?2,?3,?4,?5,?6)");
    Insert span(db, "INSERT INTO activity_span (id,session_id,started_at,ended_at,app_id,app_name,window_title,is_idle,"
                    "item_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
    static const std::vector<std::string> kOutcomes = {"done", "paused", "paused", "abandoned", "recovered"};
    int64_t cursor = from + 8 * 3'600'000;
    const int64_t step = (now - from - kDayMs) / sessions;
    // A heavy day leaves shorter breaks, so the sessions keep pace with the calendar.
    const int64_t max_gap = per_day > 0 ? std::clamp<int64_t>(step / kMinuteMs / 2, 10, 240) : 240;
    for (int64_t s = 0; s < sessions; ++s) {
      // Each session aims at the first half of its own step, but waits for the cursor when the one
      // before ran late, so two never overlap.
      int64_t started = std::max(cursor, from + step * s + g.between(0, step / 2));
      // A session takes about two and a half hours at most, pauses included, so six hours of
      // margin end it before now. The count is corrected for the closing message.
      if (started > now - 6 * 3'600'000) {
        made_sessions = s;
        break;
      }
      int64_t minutes = g.between(5, 120);
      // A task made before the session, recent ones more often.
      size_t upto = static_cast<size_t>(std::upper_bound(all_tasks.begin(), all_tasks.end(), started,
                                                         [](int64_t t, const TaskRef& r) { return t < r.created_at; }) -
                                        all_tasks.begin());
      // If no task is old enough yet, the first one is used, which keeps the index range below
      // from being empty.
      if (upto == 0) upto = 1;
      // The draw is from the last 400 tasks up to that point: with upto = 1,000, indexes 600 to
      // 999.
      size_t lo = upto > 400 ? upto - 400 : 0;
      const TaskRef& task = all_tasks[static_cast<size_t>(g.between(static_cast<int64_t>(lo), static_cast<int64_t>(upto) - 1))];
      std::string sid = g.id(started);
      bool pomodoro = g.chance(0.4);
      // Segments with pauses between them.
      int64_t segments = g.between(1, 3);
      int64_t active_left = minutes * kMinuteMs;
      int64_t t = started;
      std::vector<std::pair<int64_t, int64_t>> segs;
      for (int64_t k = 0; k < segments; ++k) {
        // Each segment takes an even share of what is left, give or take a minute, and the last
        // takes the rest. Of 90 minutes in three, a first of 30.5 leaves 59.5, so the second is
        // near 29.75.
        int64_t len = k + 1 == segments ? active_left : active_left / (segments - k) + g.between(-60'000, 60'000);
        len = std::max<int64_t>(len, 60'000);
        segs.emplace_back(t, t + len);
        active_left -= len;
        // The pause moves the clock but is not taken from the active time.
        t += len + g.between(2, 15) * kMinuteMs;
        if (active_left <= 0) break;
      }
      // Taken from the last segment, since t already includes a pause after it.
      int64_t ended = segs.back().second;
      cursor = ended + g.between(10, max_gap) * kMinuteMs;
      ses.text(1, sid).text(2, task.id).text(3, pomodoro ? "pomodoro" : "open")
          .opt_i64(4, pomodoro ? std::optional<int64_t>(25) : std::nullopt).i64(5, started).i64(6, ended)
          .i64(7, ended).text(8, g.pick(kOutcomes))
          .opt_text(9, g.chance(0.3) ? std::optional<std::string>("Hand-off: continue with the tests") : std::nullopt)
          .i64(10, started).i64(11, ended).run();
      for (const auto& [a, b] : segs) seg.text(1, g.id(a)).text(2, sid).i64(3, a).i64(4, b).i64(5, a).i64(6, b).run();
      // Spans over the whole session, pauses included: the tracker samples while paused too.
      for (int64_t at = started; at < ended;) {
        // Lengths are whole seconds with a mean near 44. A draw of 12.9 gives 12 and one of 0.6 is
        // raised to 1, without which the loop would not advance.
        int64_t len = 1000 * std::max<int64_t>(1, static_cast<int64_t>(g.exponential(44.0)));
        // The last span is cut at the session's end; each next one starts where this one stops, so
        // there are no gaps.
        int64_t end = std::min(ended, at + len);
        // An idle span has no application, title or item.
        bool idle = g.chance(0.05);
        const App& a = g.pick(apps);
        std::optional<std::string> item;
        if (!idle && g.chance(0.3)) {
          size_t k = static_cast<size_t>(g.between(0, static_cast<int64_t>(items.size()) - 1));
          item = items[k];
        }
        span.text(1, g.id(at)).text(2, sid).i64(3, at).i64(4, end)
            .opt_text(5, idle ? std::nullopt : std::optional<std::string>(a.id))
            .opt_text(6, idle ? std::nullopt : std::optional<std::string>(a.name))
            .opt_text(7, !idle && g.chance(0.7) ? std::optional<std::string>(g.pick(a.titles)) : std::nullopt)
            .i64(8, idle ? 1 : 0).opt_text(9, item).run();
        at = end;
      }
    }
  }

  {
    Insert ins(db, "INSERT INTO setting (key,value,updated_at) VALUES (?1,?2,?3)");
    ins.text(1, "session.pomodoro_minutes").text(2, "25").i64(3, from).run();
    ins.text(1, "tracking.window_titles").text(2, "true").i64(3, from).run();
    // Values are JSON text, so a string carries its own quotes, while 25 and true stand bare.
    ins.text(1, "ui.theme").text(2, "\"dark\"").i64(3, from).run();
  }
  // The commit must come first, as a checkpoint cannot run inside a transaction. TRUNCATE moves
  // what the log holds into the database file and empties the log, so the .db can be copied alone.
  exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
  sqlite3_close(db);
  std::printf("%s: %lld tasks, %lld sessions over %lld years\n", out.c_str(), static_cast<long long>(tasks),
              static_cast<long long>(made_sessions), static_cast<long long>(years));
  return 0;
}
