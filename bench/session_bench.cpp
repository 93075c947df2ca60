// Costs of the focus-session paths that run every second or on the statistics view:
// a tracker pass on an unchanged window, a flush, a timeline, a week of statistics.

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "bench_app.h"
#include "lib/ulid.h"
#include "session/session.h"
#include "stats/timeline.h"
#include "stats/week.h"
#include "tracker/tracker.h"
#include "tracker/tracker_loop.h"

namespace velkin {
namespace {

constexpr int64_t kMonday = 1709510400000;  // 2024-03-04 00:00 UTC

struct SessionBenchApp : BenchApp {
  SessionBenchApp() : BenchApp(kMonday + 3 * 86400000) {
    auto conn = db().lock();
    run(*conn, "INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1)");
  }

  // `sessions` sessions over the week, each with one segment and `spans` spans.
  void fill_week(int sessions, int spans) {
    auto conn = db().lock();
    for (int s = 0; s < sessions; ++s) {
      std::string id = "S" + std::to_string(s);
      int64_t start = kMonday + int64_t{s} * 3 * 3600000;
      int64_t end = start + 3600000;
      run(*conn,
          "INSERT INTO session (id, task_id, mode, started_at, ended_at, last_heartbeat, outcome, created_at,"
          " updated_at) VALUES (?1, 'T', 'open', ?2, ?3, ?3, 'done', ?2, ?3)",
          {id, start, end});
      run(*conn,
          "INSERT INTO session_segment (id, session_id, started_at, ended_at, created_at, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?3, ?4)",
          {id + "g", id, start, end});
      for (int k = 0; k < spans; ++k) {
        int64_t a = start + int64_t{k} * 3600000 / spans;
        run(*conn,
            "INSERT INTO activity_span (id, session_id, started_at, ended_at, app_id, app_name, is_idle)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6)",
            {id + "a" + std::to_string(k), id, a, a + 3600000 / spans, "app" + std::to_string(k % 7), k % 5 == 0});
      }
    }
  }

};

// The common second: a session open, the user in one window; the description is cached.
void BM_TrackerPassUnchangedWindow(benchmark::State& state) {
  SessionBenchApp b;
  {
    auto conn = b.db().lock();
    BenchApp::run(*conn,
                  "INSERT INTO session (id, task_id, mode, started_at, last_heartbeat, created_at, updated_at)"
                  " VALUES ('S', 'T', 'open', 0, 0, 0, 0)");
  }
  SessionStatus st;
  st.session_id = "S";
  st.task_id = "T";
  set_tracker_context(*b.host.state().get<Tracker>()->lock(), st, *b.clock);
  WindowInfo info;
  info.app_id = "code";
  info.app_name = "Code";
  static_cast<FakeForeground&>(*b.platform.foreground).set(ForegroundWindow{"report.md", 1, 42}, info);
  static_cast<FakeIdle&>(*b.platform.idle).set(1000);
  SampleCache cache;
  for (auto _ : state) {
    b.clock->advance(1000);
    tracker_step(b.host, cache);
  }
}
BENCHMARK(BM_TrackerPassUnchangedWindow);

// One flush writes every span in one transaction.
void BM_FlushSpans(benchmark::State& state) {
  SessionBenchApp b;
  b.fill_week(1, 0);
  TrackerState t;
  for (auto _ : state) {
    state.PauseTiming();
    t.pending_spans.clear();
    for (int i = 0; i < state.range(0); ++i) {
      t.pending_spans.push_back(ActivitySpan{new_ulid(kMonday), "S0", kMonday + i, kMonday + i + 1, "code", "Code",
                                             std::nullopt, false, std::nullopt});
    }
    state.ResumeTiming();
    auto conn = b.db().lock();
    if (!flush_activity(t, *conn, *b.clock, false).ok()) std::abort();
  }
}
BENCHMARK(BM_FlushSpans)->Arg(1)->Arg(60);

void BM_BuildTimeline(benchmark::State& state) {
  SessionBenchApp b;
  std::vector<ActivitySpan> spans;
  for (int i = 0; i < state.range(0); ++i) {
    spans.push_back(ActivitySpan{"x", "S", i * 1000, i * 1000 + 900, "app" + std::to_string(i % 13), "App",
                                 std::nullopt, i % 9 == 0, std::nullopt});
  }
  for (auto _ : state) {
    auto conn = b.db().lock();
    auto s = build_timeline(*conn, "T", spans);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_BuildTimeline)->Arg(100)->Arg(3600);

// A busy week: seven sessions a day, a span a minute.
void BM_StatsWeek(benchmark::State& state) {
  SessionBenchApp b;
  b.fill_week(static_cast<int>(state.range(0)), 60);
  for (auto _ : state) {
    auto conn = b.db().lock();
    auto w = week_stats(*conn, *b.clock, "2024-03-04");
    if (!w.ok()) std::abort();
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_StatsWeek)->Arg(7)->Arg(49);

}  // namespace
}  // namespace velkin
