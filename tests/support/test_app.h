#pragma once

// A started core on the headless host with a temporary data folder and a manual clock.

#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "db/db.h"
#include "host/app_context.h"
#include "host/headless/headless_host.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace velkin::testing {

struct CallResult {
  bool handled = false;
  bool ok = false;
  Json value;
  std::vector<RecordedEvent> events;

  bool refused() const { return !ok && value.is_string(); }
  bool failed() const { return !ok && value.is_object(); }
  std::string error_code() const { return failed() ? value.value("code", "") : ""; }
  std::string message() const { return failed() ? value.value("message", "") : ""; }
  std::vector<std::string> event_names() const;
};

class TestApp {
 public:
  // Starts at 2024-03-05 12:00 UTC unless told otherwise.
  explicit TestApp(int64_t start_ms = 1709640000000, bool start = true);
  explicit TestApp(const std::filesystem::path& data_dir, int64_t start_ms = 1709640000000, bool start = true);
  // With the tracker and ticker threads running; by default tests run their steps by hand.
  void run_background_threads(bool on) { background_threads_ = on; }
  ~TestApp();

  // Runs setup; false when start-up failed (error in setup_error()).
  bool start();
  const std::optional<AppError>& setup_error() const { return setup_error_; }

  CallResult call(const std::string& name, const Json& args = Json::object(), const std::string& window = "main");
  CallResult call_raw(const std::string& name, const std::string& args_json, const std::string& window = "main");

  // Before start(): the embedded configuration and the updater the core is built with.
  AppContext& context() { return context_; }
  void set_updater(UpdaterFactory factory) { updater_ = std::move(factory); }
  // Waits for the background work calls started (a session's launch) and runs what it
  // posted to the main thread; its events stay recorded in host().
  void settle() { host_->settle(); }

  HeadlessHost& host() { return *host_; }
  ManualClock& clock() { return *clock_; }
  PlatformServices& platform() { return platform_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path db_path() const { return data_dir_ / "velkin.db"; }
  // A direct connection to the shared Db, for setting up rows and checking results.
  Db& db();
  // A connection of its own to the database file: after stop() the shared Db is closed.
  Connection open_file();
  void stop();

 private:
  std::unique_ptr<TempDir> owned_dir_;
  std::filesystem::path data_dir_;
  AppContext context_;
  std::shared_ptr<ManualClock> clock_;
  PlatformServices platform_;
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<AppRuntime> app_;
  UpdaterFactory updater_;
  std::optional<AppError> setup_error_;
  bool stopped_ = false;
  bool background_threads_ = false;
};

// Puts an open session into Sessions as a started one holds it (its row must exist),
// with the tracker following it.
void hold_session(TestApp& app, const std::string& session_id, const std::string& task_id, int64_t started_at,
                  int64_t last_heartbeat);

// Runs a statement on a connection and fails the test on error.
void exec_sql(Connection& conn, const std::string& sql);
int64_t count_rows(Connection& conn, const std::string& sql);

}  // namespace velkin::testing
