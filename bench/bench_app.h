#pragma once

// A started core on the headless host with a temporary data folder, for benchmarks.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "host/headless/headless_host.h"
#include "lib/app.h"
#include "lib/app_context.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"

namespace velkin {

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

}  // namespace velkin
