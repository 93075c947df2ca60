// Occurrence generation runs on every task list, week board and review: a repeated request
// with everything generated already should cost little more than the list itself.

#include <benchmark/benchmark.h>

#include "db/db.h"
#include "bench_app.h"

namespace velkin {
namespace {

void BM_TasksListWithRules(benchmark::State& state) {
  BenchApp b;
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
