// Costs of the paths every page call takes: argument parsing, dispatch, a settings read.

#include <benchmark/benchmark.h>

#include "bench_app.h"

namespace velkin {
namespace {

// Each benchmark here builds its input before the loop, so only the repeated call is timed; this
// one goes through the host by command name, so its figure includes dispatch as well as the read.
void BM_SettingsGet(benchmark::State& state) {
  BenchApp b;
  for (auto _ : state) {
    auto a = b.host.call("settings_get", "{}");
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_SettingsGet);

void BM_ParseArgs(benchmark::State& state) {
  // The two adjacent raw literals join into one JSON object, with no newline between them.
  const std::string text =
      R"({"input":{"title":"Write the quarterly report","notes":"see the shared folder","project_id":null,)"
      R"("scheduled_date":"2024-03-05","planned_minutes":90,"next_step":"outline"}})";
  for (auto _ : state) {
    auto t = parse_json_tracked(text, nullptr);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_ParseArgs);

void BM_ParseDay(benchmark::State& state) {
  for (auto _ : state) {
    auto d = parse_day("2024-03-05");
    // The result is otherwise unused, so without this the compiler could drop the parsing being
    // measured.
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_ParseDay);

}  // namespace
}  // namespace velkin
