#include "stats/project_time.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/project_totals.h"

namespace velkin {

Result<std::map<std::optional<std::string>, int64_t>> count_project_time(Connection& conn, int64_t now) {
  // Each session comes with its task's project from a covering index, and the segments are
  // read in one pass and summed here, which costs far less than a search per segment.
  struct SessionEnd {
    std::optional<int64_t> ended_at;
    size_t project = 0;  // in `projects`
  };
  // The maps look up by views of texts kept in deques (whose elements never move), so a row
  // costs no copy of its ids beyond the first sight of each.
  std::vector<std::optional<std::string>> projects{std::nullopt};
  std::deque<std::string> texts;
  std::unordered_map<std::string_view, size_t> project_index;
  std::unordered_map<std::string_view, SessionEnd> sessions;
  VK_TRY(conn.each(
      "SELECT s.id, s.ended_at, t.project_id FROM session s INDEXED BY idx_q_session_task_of\n"
      "  CROSS JOIN task t INDEXED BY idx_q_task_of ON t.id = s.task_id",
      {}, [&](const Row& r) {
        SessionEnd e{r.opt_i64(1), 0};
        if (!r.is_null(2)) {
          std::string_view project_id = r.text_view(2);
          auto it = project_index.find(project_id);
          if (it == project_index.end()) {
            projects.emplace_back(std::string(project_id));
            it = project_index.emplace(texts.emplace_back(project_id), projects.size() - 1).first;
          }
          e.project = it->second;
        }
        std::string_view id = r.text_view(0);
        if (!sessions.count(id)) sessions.emplace(texts.emplace_back(id), e);
        return true;
      }));
  std::vector<int64_t> project_ms(projects.size(), 0);
  VK_TRY(conn.each("SELECT session_id, started_at, ended_at FROM session_segment", {}, [&](const Row& r) {
    auto it = sessions.find(r.text_view(0));
    if (it == sessions.end()) return true;
    const int64_t started = r.i64(1);
    const auto ended = r.opt_i64(2);
    const auto& s = it->second;
    // As TASK_STATS_SELECT ends a segment: at the earliest of its end (else its session's,
    // else now), its session's end (else now) and now, and never before it began.
    int64_t end = std::min({ended ? *ended : s.ended_at.value_or(now), s.ended_at.value_or(now), now});
    project_ms[s.project] += std::max<int64_t>(0, end - started);
    return true;
  }));
  std::map<std::optional<std::string>, int64_t> all;
  for (size_t i = 0; i < projects.size(); ++i) all[projects[i]] += project_ms[i];
  return all;
}


Result<std::optional<std::map<std::optional<std::string>, int64_t>>> kept_project_time(Connection& conn,
                                                                                        int64_t now) {
  using Totals = std::map<std::optional<std::string>, int64_t>;
  VK_ASSIGN(bool kept, project_totals_kept(conn));
  if (!kept) return std::optional<Totals>();
  Totals out;
  auto take = [&](const Row& r) {
    out[r.opt_text(0)] += r.i64(1);
    return true;
  };
  VK_TRY(conn.each("SELECT CASE WHEN typeof(project_key) = 'text' THEN project_key END, closed_ms"
                   " FROM q_project_totals WHERE closed_ms <> 0",
                   {}, take));
  // Now comes in where the kept sums could not take it: sessions that end later than now,
  // counted up to now and not to their end, and open ones. Both are found by their ends.
  const std::string end = "MIN(COALESCE(g.ended_at, s.ended_at), s.ended_at)";
  const std::string sessions =
      "  FROM session s CROSS JOIN task t ON t.id = s.task_id CROSS JOIN session_segment g ON g.session_id = s.id\n";
  VK_TRY(conn.each("SELECT t.project_id, SUM(MAX(0, MIN(" + end + ", ?1) - g.started_at) - " +
                       closed_segment_ms("g", "s") + ")\n" + sessions + "  WHERE s.ended_at > ?1 GROUP BY 1",
                   {now}, take));
  VK_TRY(conn.each("SELECT t.project_id, SUM(MAX(0, MIN(COALESCE(g.ended_at, ?1), ?1) - g.started_at))\n" + sessions +
                       "  WHERE s.ended_at IS NULL GROUP BY 1",
                   {now}, take));
  return std::optional<Totals>(std::move(out));
}

Status take_tasks_out_of_project(Connection& conn, const std::string& project_id,
                                 const std::function<Status()>& write) {
  // The project's totals are its tasks', which all become those of the tasks without a
  // project: moved in one step, not by the triggers once for each task.
  return write_without_total_triggers(conn, write, [&]() -> Status {
    // With the keys off the tasks keep their project id, and their totals stay under it.
    VK_ASSIGN(int64_t keys_on, conn.query_i64("PRAGMA foreign_keys"));
    if (!keys_on) return {};
    VK_TRY(conn.execute("INSERT INTO q_project_totals (project_key, closed_ms, open_tasks)"
                        " SELECT x'', closed_ms, open_tasks FROM q_project_totals WHERE project_key = ?1 AND true"
                        " ON CONFLICT(project_key) DO UPDATE SET closed_ms = closed_ms + excluded.closed_ms,"
                        " open_tasks = open_tasks + excluded.open_tasks",
                        {project_id}));
    VK_TRY(conn.execute("DELETE FROM q_project_totals WHERE project_key = ?1", {project_id}));
    return {};
  });
}

}  // namespace velkin
