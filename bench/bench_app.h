#pragma once

// A started core for the benchmarks.

#include <cstdio>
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

// A started core on the headless host with a frozen clock. The tracker and ticker threads
// stay off: benchmarks run their steps.
struct BenchApp {
  // On a temporary data folder, removed again at the end.
  explicit BenchApp(int64_t start_ms = 1709640000000)
      : BenchApp(std::filesystem::temp_directory_path() / ("velkin-bench-" + std::to_string(std::random_device{}())),
                 start_ms) {
    owns_dir = true;
  }
  // On the given data folder, which stays.
  BenchApp(std::filesystem::path data_dir, int64_t start_ms)
      : dir(std::move(data_dir)),
        context(build_app_context()),
        host(context, dir),
        clock(std::make_shared<ManualClock>(start_ms)),
        platform(make_fake_platform()),
        app(context, options(platform, clock)) {
    auto setup = app.setup_app(host);
    if (!setup) {
      std::fprintf(stderr, "setup failed: %s\n", setup_failure_text(setup.error()).c_str());
      std::exit(1);
    }
  }
  ~BenchApp() {
    app.on_run_event(host, RunEvent::ExitRequested);
    app.on_run_event(host, RunEvent::Exit);
    std::error_code ec;
    if (owns_dir) std::filesystem::remove_all(dir, ec);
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
  bool owns_dir = false;
};

}  // namespace velkin
