#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/configuration.h"
#include "host/host.h"
#include "lib/channel.h"
#include "lib/clock.h"
#include "lib/folder_lock.h"
#include "platform/platform.h"
#include "shell/updater.h"

namespace velkin {

// What start-up needs beyond the host: the platform services and, for tests and the
// harness, a clock of their own.
struct AppOptions {
  PlatformServices platform;
  std::shared_ptr<Clock> clock;  // none: a SystemClock
  UpdaterFactory updater;        // none: the HTTPS updater
  // The tracker and ticker threads; tests and the harness run their steps by hand instead.
  bool background_threads = true;
};

// Start-up and exit. Owns the stop channels and the background threads, which are
// told to stop and joined at exit.
class AppRuntime {
 public:
  AppRuntime(AppContext context, AppOptions options);
  ~AppRuntime();
  AppRuntime(const AppRuntime&) = delete;

  const AppContext& context() const { return context_; }

  // The setup step; runs once on the main thread before any page call is handled.
  Status setup_app(Host& host);
  // The exit request and the exit.
  void on_run_event(Host& host, RunEvent event);
  // After the exit: whether the tracker, the ticker and the shell worker all ended in
  // time (one stuck is left running, and the process should end without tearing down).
  bool workers_ended() const { return workers_ended_; }

 private:
  Status setup_steps(Host& host);
  // Sends the shell worker Stop and waits for it until the deadline (exit, and a start-up
  // that fails after starting it); true when it ended.
  bool stop_shell_worker(Host& host, std::chrono::steady_clock::time_point deadline);
  // The exit's last steps: the threads told to stop, the database closed, the threads
  // waited for until a deadline.
  void finish_exit(Host& host);

  AppContext context_;
  AppOptions options_;
  // Held from start-up until the runtime is dropped at the very end.
  FolderLock data_lock_;
  StopChannel::Sender tracker_stop_;
  StopChannel::Sender ticker_stop_;
  StopChannel::Receiver tracker_rx_;
  StopChannel::Receiver ticker_rx_;
  std::thread tracker_thread_;
  std::thread ticker_thread_;
  bool exited_ = false;
  bool workers_ended_ = true;
};

// The text start-up writes when setup fails.
std::string setup_failure_text(const AppError& e);

}  // namespace velkin
