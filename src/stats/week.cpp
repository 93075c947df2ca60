#include "stats/week.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include "lib/case_map.h"
#include "lib/time_zone.h"
#include "projects/project.h"
#include "stats/project_time.h"

namespace velkin {

namespace {

constexpr const char* kWeekMessage = "Choose a Monday in YYYY-MM-DD format.";

// The earliest instant (seconds) that shows the local time `local` (seconds of a local
// clock since the epoch). Every offset a regime of the zone gives counts up to and
// including the instant of the change that ends it, so at a change forward both the
// last local time before and the first after it show the change-over instant itself.
// The zone's offsets by instant while one call computes its eight bounds, whose sweeps
// overlap by more than a day; off (empty and unused) otherwise, so a change of zone
// between calls is always seen.
thread_local std::unordered_map<int64_t, std::optional<int64_t>>* offset_memo = nullptr;

std::optional<int64_t> offset_at(int64_t seconds) {
  if (!offset_memo) return utc_offset_at(seconds);
  auto it = offset_memo->find(seconds);
  if (it != offset_memo->end()) return it->second;
  auto o = utc_offset_at(seconds);
  offset_memo->emplace(seconds, o);
  return o;
}

std::optional<int64_t> earliest_instant_of(int64_t local) {
  // No zone differs from UTC by more than a day, so every regime that could show this
  // local time is in force within a day of it.
  std::vector<int64_t> offsets;
  for (int64_t k = -26 * 3600; k <= 26 * 3600; k += 1800) {
    auto o = offset_at(local + k);
    if (o && std::find(offsets.begin(), offsets.end(), *o) == offsets.end()) offsets.push_back(*o);
  }
  std::optional<int64_t> best;
  for (int64_t o : offsets) {
    int64_t t = local - o;
    auto at = offset_at(t);
    auto before = offset_at(t - 1);
    if ((at && *at == o) || (before && *before == o)) {
      if (!best || t < *best) best = t;
    }
  }
  return best;
}

Status check_start_date(const std::string& text, CivilDate& out) {
  auto d = parse_ymd(text);
  if (!d || weekday_index(*d) != 0 || format_day(*d) != text) return AppError::invalid(kWeekMessage);
  out = *d;
  return {};
}

constexpr std::string_view kWeekSessions = "session s INDEXED BY idx_q_session_ended";

struct Piece {
  int64_t start = 0;
  int64_t end = 0;
};

}  // namespace

Result<std::pair<std::string, int64_t>> local_day_start(const CivilDate& start, int n) {
  CivilDate date = add_days(start, n);
  int year = static_cast<int>(date.year());
  if (!date.ok() || year < -9999 || year > 9999) return AppError::invalid(kWeekMessage);
  std::string text = format_day(date);
  int64_t midnight = days_from_epoch(date) * 86400;
  // Minute by minute up to the next midnight: the first local time of the day that exists.
  for (int m = 0; m <= 1440; ++m) {
    if (auto t = earliest_instant_of(midnight + int64_t{m} * 60)) return std::make_pair(text, *t * 1000);
  }
  return AppError::invalid(kWeekMessage);
}

Result<std::map<std::optional<std::string>, int64_t>> actual_ms_by_project(
    Connection& conn, int64_t now, const std::vector<std::optional<std::string>>& project_ids) {
  // TASK_STATS_SELECT's actual_ms summed over all of each project's tasks, of every status: from the sums the
  // connection keeps, else counted from the rows.
  VK_ASSIGN(auto kept, kept_project_time(conn, now));
  std::map<std::optional<std::string>, int64_t> all;
  if (kept) {
    all = std::move(*kept);
  } else {
    VK_ASSIGN(all, count_project_time(conn, now, false));
  }
  std::map<std::optional<std::string>, int64_t> out;
  for (const auto& project_id : project_ids) {
    auto it = all.find(project_id);
    out[project_id] = it == all.end() ? 0 : it->second;
  }
  return out;
}

namespace {

// The week's eight day bounds: the dates of its seven days and the instants each begins,
// the eighth the start of the next week.
struct WeekBounds {
  std::vector<std::string> dates;
  std::vector<int64_t> bound;
};

Result<WeekBounds> week_bounds(const CivilDate& start) {
  WeekBounds out;
  std::unordered_map<int64_t, std::optional<int64_t>> memo;
  offset_memo = &memo;
  for (int n = 0; n <= 7; ++n) {
    auto b = local_day_start(start, n);
    if (!b) {
      offset_memo = nullptr;
      return b.error();
    }
    out.dates.push_back(std::move(b->first));
    out.bound.push_back(b->second);
  }
  offset_memo = nullptr;
  return out;
}

// The sessions that overlap the week: started before its end, and ended after its start or
// still open when now is past it (COALESCE(ended_at, now) > start, in a form an index of the
// ends answers). An ended one ends before `ends_before` (WeekSearch).
struct WeekSearch {
  int64_t now = 0;
  int64_t start = 0;
  int64_t end = 0;
  SqlValue ends_before;
};

// Every ended session that overlaps the week ends before the week's end plus the longest
// session there is, so the search by the ends reads the week's sessions, not all that ended
// since: a week years ago costs what this week does.
Result<SqlValue> week_ends_before(Connection& conn, int64_t week_end) {
  std::optional<int64_t> longest;
  bool bounded = true;
  VK_TRY(conn.each("SELECT MAX(ended_at - started_at) FROM session", {}, [&](const Row& r) {
    if (r.type(0) == Row::Type::Integer) longest = r.i64(0);
    else if (!r.is_null(0)) bounded = false;  // past the range of integers
    return true;
  }));
  const double infinity = std::numeric_limits<double>::infinity();
  if (!bounded) return SqlValue(infinity);
  // With none ended, the week's end: no ended session is there to find.
  int64_t before = 0;
  if (__builtin_add_overflow(week_end, longest.value_or(0), &before)) return SqlValue(*longest > 0 ? infinity : -infinity);
  return SqlValue(before);
}

// Tasks with a session in the week, of any status; their actual time is of all time.
Result<std::vector<TaskStats>> week_task_rows(Connection& conn, const WeekSearch& w) {
  std::string task_sql(TASK_STATS_SELECT);
  task_sql +=
      " WHERE t.id IN (\n"
      "  SELECT s.task_id FROM session s INDEXED BY idx_q_session_ended\n"
      "  WHERE s.started_at < ?3 AND ((s.ended_at > ?2 AND s.ended_at < ?4) OR (s.ended_at IS NULL AND ?1 > ?2)))\n"
      "  ORDER BY t.title COLLATE NOCASE, t.id";
  return collect_task_stats(conn, task_sql, {w.now, w.start, w.end, w.ends_before});
}

using PiecesByTask = std::unordered_map<std::string, std::vector<Piece>>;

// Segment pieces cut to the week and to now, by task.
Result<PiecesByTask> week_segment_pieces(Connection& conn, const WeekSearch& w) {
  PiecesByTask pieces;
  VK_TRY(conn.each(
      "SELECT s.task_id, MAX(g.started_at, ?1),\n"
      "  MIN(COALESCE(g.ended_at, s.ended_at, ?3), COALESCE(s.ended_at, ?3), ?2, ?3)\n"
      "  FROM session s INDEXED BY idx_q_session_ended CROSS JOIN session_segment g ON g.session_id = s.id\n"
      "  JOIN task t ON t.id = s.task_id\n"
      "  WHERE s.started_at < ?2 AND ((s.ended_at > ?1 AND s.ended_at < ?4) OR (s.ended_at IS NULL AND ?3 > ?1))\n"
      "  AND g.started_at < MIN(?2, ?3)\n"
      "  AND MIN(COALESCE(g.ended_at, s.ended_at, ?3), COALESCE(s.ended_at, ?3), ?3) > MAX(g.started_at, ?1)",
      {w.start, w.end, w.now, w.ends_before}, [&](const Row& r) {
        std::string task_id = r.text(0);
        Piece p{r.i64(1), r.i64(2)};
        if (!r.error()) pieces[task_id].push_back(p);
        return true;
      }));
  return pieces;
}

// A day's activity spans by task.
using DaySpans = std::unordered_map<std::string, std::vector<ActivitySpan>>;

// Each session's spans are read once and cut to the days in memory; each session goes into
// `sessions` with its share on task. Answers the seven days' spans.
Result<std::vector<DaySpans>> spans_by_day(Connection& conn, std::vector<SessionRow> session_rows,
                                           const std::vector<int64_t>& bound, int64_t now, TimelineReads& reads,
                                           std::vector<WeekSession>& sessions) {
  std::vector<DaySpans> buckets(7);
  std::vector<std::vector<ActivitySpan>> session_spans;
  session_spans.reserve(session_rows.size());
  std::vector<std::string> item_ids;
  for (const auto& row : session_rows) {
    VK_ASSIGN(auto spans, clip_activity_spans(conn, row.id, now, SpanFields::Timeline));
    for (const auto& s : spans) {
      if (s.item_id) item_ids.push_back(*s.item_id);
    }
    session_spans.push_back(std::move(spans));
  }
  VK_TRY(read_item_names(conn, item_ids, reads));
  for (size_t i = 0; i < session_rows.size(); ++i) {
    auto& row = session_rows[i];
    auto& spans = session_spans[i];
    for (int n = 0; n < 7; ++n) {
      for (const auto& s : spans) {
        int64_t from = std::max(s.started_at, bound[n]);
        int64_t to = std::min({bound[n + 1], s.ended_at, now});
        if (from >= to) continue;
        ActivitySpan piece = s;
        piece.started_at = from;
        piece.ended_at = to;
        buckets[n][row.task_id].push_back(std::move(piece));
      }
    }
    VK_ASSIGN(auto summary, build_timeline(conn, row.task_id, std::move(spans), reads));
    sessions.push_back(WeekSession{std::move(row), summary.on_task_pct});
  }
  return buckets;
}

// The seven days, each with the time of every task that was active in it, and each task's
// time over the week.
Status build_days(Connection& conn, const WeekBounds& week, const std::vector<TaskStats>& task_rows,
                  const PiecesByTask& pieces, std::vector<DaySpans>& buckets, TimelineReads& reads, StatsWeek& out) {
  std::unordered_map<std::string, int64_t> week_ms;
  const auto& bound = week.bound;
  for (int n = 0; n < 7; ++n) {
    StatsDay day;
    day.date = week.dates[n];
    std::map<std::optional<std::string>, int64_t> by_project;  // none first, then ids by bytes
    for (const auto& task : task_rows) {
      int64_t active = 0;
      if (auto it = pieces.find(task.id); it != pieces.end()) {
        for (const auto& p : it->second) {
          int64_t d = std::min(p.end, bound[n + 1]) - std::max(p.start, bound[n]);
          if (d > 0) active += d;
        }
      }
      if (active == 0) continue;
      std::vector<ActivitySpan> spans;
      if (auto it = buckets[n].find(task.id); it != buckets[n].end()) spans = std::move(it->second);
      VK_ASSIGN(auto activity, build_timeline(conn, task.id, std::move(spans), reads));
      day.tasks.push_back(DayTaskStats{task.id, active, std::move(activity)});
      by_project[task.project_id] += active;
      day.total_ms += active;
      week_ms[task.id] += active;
    }
    for (auto& [project_id, ms] : by_project) day.projects.push_back(DayProjectStats{project_id, ms});
    out.days.push_back(std::move(day));
  }
  for (const auto& task : task_rows) out.tasks.push_back(WeekTaskStats{task, week_ms[task.id]});
  return {};
}

// One entry per project of the week's tasks, in the order they first appear, with its
// time this week and of all time.
Status list_week_projects(Connection& conn, int64_t now, StatsWeek& out) {
  VK_ASSIGN(auto projects, project_names(conn));
  std::vector<std::optional<std::string>> week_projects;
  for (const auto& wt : out.tasks) {
    if (std::find(week_projects.begin(), week_projects.end(), wt.task.project_id) == week_projects.end()) {
      week_projects.push_back(wt.task.project_id);
    }
  }
  VK_ASSIGN(auto project_actual, actual_ms_by_project(conn, now, week_projects));
  for (const auto& wt : out.tasks) {
    const auto& pid = wt.task.project_id;
    bool listed = std::any_of(out.projects.begin(), out.projects.end(),
                              [&](const WeekProjectStats& p) { return p.id == pid; });
    if (listed) continue;
    WeekProjectStats entry;
    entry.id = pid;
    entry.name = "No project";
    entry.color = "no-project";
    if (pid) {
      if (auto it = projects.find(*pid); it != projects.end()) {
        entry.name = it->second.first;
        entry.color = it->second.second;
      }
    }
    for (const auto& other : out.tasks) {
      if (other.task.project_id == pid) entry.week_ms += other.week_ms;
    }
    if (auto it = project_actual.find(pid); it != project_actual.end()) entry.actual_ms = it->second;
    out.projects.push_back(std::move(entry));
  }
  return {};
}

// Projects by name without case (full Unicode lower case), then by id; no project last.
void sort_week_projects(std::vector<WeekProjectStats>& projects) {
  std::vector<std::pair<std::string, WeekProjectStats>> keyed;
  for (auto& p : projects) keyed.emplace_back(p.id ? unicode_lower(p.name) : std::string(), std::move(p));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.id.has_value() != b.second.id.has_value()) return a.second.id.has_value();
    if (!a.second.id) return false;
    if (a.first != b.first) return a.first < b.first;
    return *a.second.id < *b.second.id;
  });
  projects.clear();
  for (auto& [key, p] : keyed) projects.push_back(std::move(p));
}

}  // namespace

Result<StatsWeek> week_stats(Connection& conn, const Clock& clock, const std::string& start_date) {
  CivilDate start{};
  VK_TRY(check_start_date(start_date, start));

  // The zone as the process has it now.
  refresh_time_zone();
  VK_ASSIGN(WeekBounds week, week_bounds(start));
  const int64_t now = clock.now_ms();
  // The projects' time of all time, kept from now on by the connection.
  VK_TRY(keep_project_time(conn));
  // One read of the file for every statement below, not a lock taken and let go per
  // statement; nothing is written, so it ends rolled back.
  std::optional<Transaction> snapshot;
  if (!conn.in_transaction()) {
    VK_ASSIGN(auto tx, Transaction::begin(conn));
    snapshot.emplace(std::move(tx));
  }

  WeekSearch search{now, week.bound[0], week.bound[7], {}};
  VK_ASSIGN(search.ends_before, week_ends_before(conn, search.end));
  VK_ASSIGN(auto task_rows, week_task_rows(conn, search));
  VK_ASSIGN(auto pieces, week_segment_pieces(conn, search));
  VK_ASSIGN(auto session_rows,
            read_session_rows(conn,
                              "s.started_at < ?3 AND ((s.ended_at > ?1 AND s.ended_at < ?4)"
                              " OR (s.ended_at IS NULL AND ?2 > ?1))",
                              {search.start, now, search.end, search.ends_before}, now, kWeekSessions));

  StatsWeek out;
  out.start_date = start_date;
  TimelineReads reads;
  VK_ASSIGN(auto buckets, spans_by_day(conn, std::move(session_rows), week.bound, now, reads, out.sessions));
  VK_TRY(build_days(conn, week, task_rows, pieces, buckets, reads, out));
  VK_TRY(list_week_projects(conn, now, out));
  sort_week_projects(out.projects);
  return out;
}

Json stats_week_json(const StatsWeek& w) {
  Json o = Json::object();
  o["start_date"] = w.start_date;
  Json days = Json::array();
  for (const auto& d : w.days) {
    Json day = Json::object();
    day["date"] = d.date;
    day["total_ms"] = d.total_ms;
    Json tasks = Json::array();
    for (const auto& t : d.tasks) {
      Json j = Json::object();
      j["task_id"] = t.task_id;
      j["active_ms"] = t.active_ms;
      j["activity"] = activity_summary_json(t.activity);
      tasks.push_back(std::move(j));
    }
    day["tasks"] = std::move(tasks);
    Json projects = Json::array();
    for (const auto& p : d.projects) {
      Json j = Json::object();
      j["project_id"] = json_opt(p.project_id);
      j["active_ms"] = p.active_ms;
      projects.push_back(std::move(j));
    }
    day["projects"] = std::move(projects);
    days.push_back(std::move(day));
  }
  o["days"] = std::move(days);
  Json tasks = Json::array();
  for (const auto& t : w.tasks) {
    Json j = task_stats_json(t.task);
    j["week_ms"] = t.week_ms;
    tasks.push_back(std::move(j));
  }
  o["tasks"] = std::move(tasks);
  Json projects = Json::array();
  for (const auto& p : w.projects) {
    Json j = Json::object();
    j["id"] = json_opt(p.id);
    j["name"] = p.name;
    j["color"] = p.color;
    j["week_ms"] = p.week_ms;
    j["actual_ms"] = p.actual_ms;
    projects.push_back(std::move(j));
  }
  o["projects"] = std::move(projects);
  Json sessions = Json::array();
  for (const auto& s : w.sessions) {
    Json j = Json::object();
    j["session"] = session_row_json(s.session);
    j["on_task_pct"] = json_opt(s.on_task_pct);
    sessions.push_back(std::move(j));
  }
  o["sessions"] = std::move(sessions);
  return o;
}

std::string stats_week_json_text(const StatsWeek& w) {
  // Member for member as stats_week_json.
  JsonText out;
  out.reserve(4096);
  out.raw("{\"start_date\":");
  out.string(w.start_date);
  out.raw(",\"days\":");
  out.array(w.days, [&](const StatsDay& d) {
    out.raw("{\"date\":");
    out.string(d.date);
    out.raw(",\"total_ms\":");
    out.integer(d.total_ms);
    out.raw(",\"tasks\":");
    out.array(d.tasks, [&](const DayTaskStats& t) {
      out.raw("{\"task_id\":");
      out.string(t.task_id);
      out.raw(",\"active_ms\":");
      out.integer(t.active_ms);
      out.raw(",\"activity\":{");
      write_activity_summary_members(out, t.activity);
      out.raw("}}");
    });
    out.raw(",\"projects\":");
    out.array(d.projects, [&](const DayProjectStats& p) {
      out.raw("{\"project_id\":");
      out.string_or_null(p.project_id);
      out.raw(",\"active_ms\":");
      out.integer(p.active_ms);
      out.put('}');
    });
    out.put('}');
  });
  out.raw(",\"tasks\":");
  out.array(w.tasks, [&](const WeekTaskStats& t) {
    out.raw("{\"id\":");
    out.string(t.task.id);
    out.raw(",\"title\":");
    out.string(t.task.title);
    out.raw(",\"project_id\":");
    out.string_or_null(t.task.project_id);
    out.raw(",\"planned_minutes\":");
    out.integer_or_null(t.task.planned_minutes);
    out.raw(",\"actual_ms\":");
    out.integer(t.task.actual_ms);
    out.raw(",\"week_ms\":");
    out.integer(t.week_ms);
    out.put('}');
  });
  out.raw(",\"projects\":");
  out.array(w.projects, [&](const WeekProjectStats& p) {
    out.raw("{\"id\":");
    out.string_or_null(p.id);
    out.raw(",\"name\":");
    out.string(p.name);
    out.raw(",\"color\":");
    out.string(p.color);
    out.raw(",\"week_ms\":");
    out.integer(p.week_ms);
    out.raw(",\"actual_ms\":");
    out.integer(p.actual_ms);
    out.put('}');
  });
  out.raw(",\"sessions\":");
  out.array(w.sessions, [&](const WeekSession& s) {
    out.raw("{\"session\":");
    write_session_row_json(out, s.session);
    out.raw(",\"on_task_pct\":");
    out.number_or_null(s.on_task_pct);
    out.put('}');
  });
  out.put('}');
  return out.take();
}

}  // namespace velkin
