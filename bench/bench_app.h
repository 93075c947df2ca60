#pragma once

// A started core on the headless host with a temporary data folder and a frozen clock,
// for benchmarks. The tracker and ticker threads stay off: benchmarks run their steps.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/app.h"
#include "app/configuration.h"
#include "db/db.h"
#include "host/headless/headless_host.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"

namespace velkin {

struct BenchApp {
  explicit BenchApp(int64_t start_ms = 1709640000000)
      : dir(std::filesystem::temp_directory_path() / ("velkin-bench-" + std::to_string(std::random_device{}()))),
        context(build_app_context()),
        host(context, dir),
        clock(std::make_shared<ManualClock>(start_ms)),
        platform(make_fake_platform()),
        app(context, options(platform, clock)) {
    if (!app.setup_app(host).ok()) std::abort();
  }
  ~BenchApp() {
    app.on_run_event(host, RunEvent::ExitRequested);
    app.on_run_event(host, RunEvent::Exit);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Db& db() { return *host.state().get<Db>(); }
  static void run(Connection& c, const std::string& sql, const SqlParams& p = {}) {
    if (!c.execute(sql, p).ok()) std::abort();
  }

  std::filesystem::path dir;
  AppContext context;
  HeadlessHost host;
  std::shared_ptr<ManualClock> clock;
  PlatformServices platform;
  AppRuntime app;

 private:
  static AppOptions options(PlatformServices p, std::shared_ptr<Clock> c) {
    AppOptions o{std::move(p), std::move(c)};
    o.background_threads = false;
    return o;
  }
};

}  // namespace velkin
