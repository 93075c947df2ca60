// Costs of the paths every page call takes: argument parsing, dispatch, a settings read.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "host/headless/headless_host.h"
#include "lib/app.h"
#include "lib/app_context.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"

namespace velkin {
namespace {

struct BenchApp {
  BenchApp()
      : dir(std::filesystem::temp_directory_path() / ("velkin-bench-" + std::to_string(std::random_device{}()))),
        context(build_app_context()),
        host(context, dir),
        app(context, AppOptions{make_fake_platform(), std::make_shared<ManualClock>(1709640000000)}) {
    if (!app.setup_app(host).ok()) std::abort();
  }
  ~BenchApp() {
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

void BM_SettingsGet(benchmark::State& state) {
  BenchApp b;
  for (auto _ : state) {
    auto a = b.host.call("settings_get", "{}");
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_SettingsGet);

void BM_ParseArgs(benchmark::State& state) {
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
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_ParseDay);

}  // namespace
}  // namespace velkin
