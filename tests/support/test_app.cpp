/*
 * Runs the real application core on a headless host for tests. Construction builds the context,
 * clock, platform and host, and start() then creates the runtime and sets it up on that host.
 * Calls go through the host as JSON text, and each result carries the events recorded during it.
 * stop() sends the exit events once, from a test or from the destructor.
 */
#include "support/test_app.h"

#include "session/session.h"
#include "tracker/tracker.h"

#include <gtest/gtest.h>


namespace velkin::testing {

std::vector<std::string> CallResult::event_names() const {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name);
  return out;
}

// owned_dir_ is declared first, so the folder exists before its path is copied and is removed only
// after the app and host are gone.
TestApp::TestApp(int64_t start_ms, bool start_now)
    : owned_dir_(std::make_unique<TempDir>()),
      data_dir_(owned_dir_->path()),
      context_(build_app_context()),
      clock_(std::make_shared<ManualClock>(start_ms)),
      platform_(make_fake_platform()) {
  host_ = std::make_unique<HeadlessHost>(context_, data_dir_);
  if (start_now) start();
}

// Owns no folder: the data stays after destruction, so a second TestApp can open it.
TestApp::TestApp(const std::filesystem::path& data_dir, int64_t start_ms, bool start_now)
    : data_dir_(data_dir),
      context_(build_app_context()),
      clock_(std::make_shared<ManualClock>(start_ms)),
      platform_(make_fake_platform()) {
  host_ = std::make_unique<HeadlessHost>(context_, data_dir_);
  if (start_now) start();
}

TestApp::~TestApp() { stop(); }

// Reads updater_ and background_threads_ here, so a test that sets them must construct with
// start_now false.
bool TestApp::start() {
  AppOptions options{platform_, clock_};
  options.updater = updater_;
  options.background_threads = background_threads_;
  app_ = std::make_unique<AppRuntime>(context_, options);
  auto r = app_->setup_app(*host_);
  if (!r) {
    setup_error_ = r.error();
    return false;
  }
  host_->pump();
  host_->take_events();
  return true;
}

void TestApp::stop() {
  if (stopped_ || !app_) return;
  stopped_ = true;
  app_->on_run_event(*host_, RunEvent::ExitRequested);
  app_->on_run_event(*host_, RunEvent::Exit);
  host_->pump();
}

CallResult TestApp::call(const std::string& name, const Json& args, const std::string& window) {
  return call_raw(name, dump_json(args), window);
}

CallResult TestApp::call_raw(const std::string& name, const std::string& args_json, const std::string& window) {
  // Drops events left by earlier work, so r.events starts with this call.
  host_->take_events();
  auto a = host_->call(name, args_json, window);
  CallResult r;
  r.handled = a.handled;
  r.ok = a.ok;
  r.value = std::move(a.value);
  r.events = host_->take_events();
  return r;
}

Connection TestApp::open_file() {
  auto c = Connection::open(db_path().string());
  if (!c) throw std::runtime_error("the database file does not open");
  return std::move(*c);
}

Db& TestApp::db() {
  auto db = host_->state().get<Db>();
  if (!db) throw std::runtime_error("the app has no database (start-up failed?)");
  return *db;
}

void hold_session(TestApp& app, const std::string& session_id, const std::string& task_id, int64_t started_at,
                  int64_t last_heartbeat) {
  auto& reg = app.host().state();
  {
    // This lock ends with the block, so the Sessions and Tracker locks are not held together.
    auto s = reg.get<Sessions>()->lock();
    ActiveSession a;
    a.record.id = session_id;
    a.record.task_id = task_id;
    a.record.mode = "open";
    a.record.started_at = started_at;
    a.record.last_heartbeat = last_heartbeat;
    *s = a;
  }
  auto t = reg.get<Tracker>()->lock();
  t->context = TrackerContext{session_id, task_id};
}

void exec_sql(Connection& conn, const std::string& sql) {
  auto e = conn.exec_raw(sql);
  // ASSERT leaves only this helper; the calling test runs on, marked as failed.
  ASSERT_FALSE(e.has_value()) << sql << ": " << (e ? e->message : "");
}

int64_t count_rows(Connection& conn, const std::string& sql) {
  auto r = conn.query_i64(sql);
  EXPECT_TRUE(r.ok()) << sql;
  // -1 stands for a failed query, a value no COUNT gives.
  return r.ok() ? *r : -1;
}

}  // namespace velkin::testing
