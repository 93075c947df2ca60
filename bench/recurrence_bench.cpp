// Occurrence generation runs on every task list, week board and review: a repeated request
// with everything generated already should cost little more than the list itself.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "db/db.h"
#include "host/headless/headless_host.h"
#include "lib/app.h"
#include "lib/app_context.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"

namespace velkin {
namespace {

struct RuleBenchApp {
  RuleBenchApp()
      : dir(std::filesystem::temp_directory_path() / ("velkin-bench-" + std::to_string(std::random_device{}()))),
        context(build_app_context()),
        host(context, dir),
        app(context, AppOptions{make_fake_platform(), std::make_shared<ManualClock>(1709640000000)}) {
    if (!app.setup_app(host).ok()) std::abort();
  }
  ~RuleBenchApp() {
    app.on_run_event(host, RunEvent::ExitRequested);
    app.on_run_event(host, RunEvent::Exit);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  AppContext context;
  HeadlessHost host;
  AppRuntime app;
};

void BM_TasksListWithRules(benchmark::State& state) {
  RuleBenchApp b;
  auto db = b.host.state().get<Db>();
  {
    auto conn = db->lock();
    for (int64_t i = 0; i < state.range(0); ++i) {
      auto r = conn->execute(
          "INSERT INTO recurrence (id, freq, interval, weekdays, start_date, generated_through, title, created_at,"
          " updated_at) VALUES (?1, 'weekly', 1, 31, '2024-03-04', '2024-03-04', ?1, 0, 0)",
          {"rule-" + std::to_string(i)});
      if (!r.ok()) std::abort();
    }
  }
  b.host.call("tasks_list", "{}");  // the first list makes today's occurrences
  for (auto _ : state) {
    auto a = b.host.call("tasks_list", "{}");
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_TasksListWithRules)->Arg(10)->Arg(100);

}  // namespace
}  // namespace velkin
