#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "db/db.h"
#include "launcher/launches.h"
#include "lib/private_files.h"
#include "lib/utf8_path.h"
#include "platform/app_icons.h"
#include "session/session.h"
#include "session/ticker.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "tracker/tracker.h"
#include "tracker/tracker_loop.h"

namespace velkin {

namespace {

void diag(const char* prefix, const AppError& e) {
  std::fprintf(stderr, "%s: %s\n", prefix, display_app_error(e).c_str());
}

// The roaming data folder joined with the identifier, created for the user only when absent.
Result<std::filesystem::path> create_data_folder(Host& host, const std::string& identifier) {
  VK_ASSIGN(std::filesystem::path dir, host.app_data_dir(identifier));
  if (auto ec = create_private_folders(dir)) return AppError::internal(ec.message());
  return dir;
}

// Opened, configured and migrated; sessions a crash left open end at their last heartbeat.
// The database's journal files take the database file's mode: it is made the user's
// only before the database opens it.
Result<std::shared_ptr<Db>> open_database_in(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / "velkin.db";
  if (auto ec = make_private_file(file, true)) return AppError::internal(path_to_utf8(file) + ": " + ec.message());
  for (const char* journal : {"-wal", "-shm"}) {
    std::filesystem::path f = file;
    f += journal;
    if (auto ec = make_private_file(f, false)) return AppError::internal(path_to_utf8(f) + ": " + ec.message());
  }
  VK_ASSIGN(Connection conn, open_and_migrate(path_to_utf8(file)));
  auto db = std::make_shared<Db>(std::move(conn));
  {
    auto c = db->lock();
    VK_TRY(recover_open_sessions(*c));
  }
  return db;
}

// A failure is reported and start-up goes on.
void restore_launch_at_login(Db& db, LaunchAtLogin& login) {
  auto c = db.lock();
  auto restore = [&]() -> Status {
    VK_ASSIGN(bool wanted, get_setting_bool(*c, "app.launch_at_login"));
    VK_ASSIGN(bool enabled, login.is_enabled());
    if (wanted != enabled) VK_TRY(login.set_enabled(wanted));
    return {};
  };
  auto r = restore();
  if (!r) diag("launch at login", r.error());
}

// A failure is reported and start-up goes on.
void apply_theme(Host& host, Db& db) {
  auto c = db.lock();
  auto theme = read_theme_setting(*c);
  if (!theme) diag("theme", theme.error());
  else (void)host.set_theme(*theme);
}

// The shared state, in this order.
void register_shared_state(Host& host, const AppContext& context, const AppOptions& options,
                           std::shared_ptr<LaunchAtLogin> login, std::shared_ptr<Db> db,
                           std::shared_ptr<Clock> clock) {
  auto& reg = host.state();
  reg.manage<LaunchAtLogin>(std::move(login), "LaunchAtLogin");
  reg.manage<Db>(std::move(db), "Db");
  reg.manage<Clock>(std::move(clock), "Clock");
  reg.manage<Sessions>(std::make_shared<Sessions>(), "Sessions");
  reg.manage<Updates>(
      std::make_shared<Updates>(context, options.updater ? options.updater : UpdaterFactory(build_https_updater)),
      "Updates");
  reg.manage<Tracker>(std::make_shared<Tracker>(), "Tracker");
  reg.manage<Foreground>(options.platform.foreground, "Foreground");
  reg.manage<Idle>(options.platform.idle, "Idle");
  reg.manage<Launches>(std::make_shared<Launches>(), "Launches");
  reg.manage<Launcher>(options.platform.launcher, "Launcher");
  reg.manage<WindowLister>(options.platform.lister, "WindowLister");
  if (options.platform.apps) reg.manage<AppCatalog>(options.platform.apps, "AppCatalog");
  reg.manage<IconCache>(std::make_shared<IconCache>(), "IconCache");
}

// The tray, the shell worker and the focus bar's handle, registered together as the Shell.
// Until the Shell holds the worker, a failure joins it here.
Result<std::shared_ptr<Shell>> start_shell(Host& host) {
  VK_ASSIGN(std::shared_ptr<Tray> tray, build_tray(host));
  auto [messages, worker] = spawn_shell_worker(host);
  auto stop_worker = [&messages = messages, &worker = worker] {
    messages.reset();
    if (worker.joinable()) worker.join();
  };
  auto bar = focusbar_window(host);
  if (!bar) {
    stop_worker();
    return focusbar_not_found();
  }
  auto handle = create_focusbar_handle(host, *bar);
  if (!handle) {
    stop_worker();
    return std::move(handle).error();
  }
  auto shell = std::make_shared<Shell>(tray, messages, tray->item("current"), tray->item("toggle"), tray->item("stop"),
                                       *handle, std::move(worker));
  messages.reset();
  host.state().manage<Shell>(shell, "Shell");
  return shell;
}

// Where the user left it.
Status place_focusbar(Host& host, Db& db, Shell& shell) {
  std::optional<FocusPosition> saved;
  {
    auto c = db.lock();
    VK_ASSIGN(saved, read_focusbar_position(*c));
  }
  VK_ASSIGN(auto applied, position_focusbar(host, saved));
  shell.motion.lock()->position = applied;
  return {};
}

// How long the exit waits for its threads once the database is closed. One that is stuck
// (a read of another program's file that never ends) is left behind: nothing of it is
// kept, and the program must end regardless.
constexpr auto kWorkerWait = std::chrono::seconds(2);

// Joins the thread once it has left its loop (the receiver of its stop channel gone), or
// leaves it running past the deadline; true when it was joined.
template <class Sender>
bool end_thread(std::thread& thread, const Sender& stop, std::chrono::steady_clock::time_point deadline) {
  if (!thread.joinable()) return true;
  if (stop.wait_receiver_gone_until(deadline)) {
    thread.join();
    return true;
  }
  thread.detach();
  return false;
}

}  // namespace

std::string setup_failure_text(const AppError& e) {
  return "Failed to setup app: error encountered during setup hook: " + display_app_error(e);
}

AppRuntime::AppRuntime(AppContext context, AppOptions options)
    : context_(std::move(context)), options_(std::move(options)) {
  auto [tracker_tx, tracker_rx] = StopChannel::make();
  auto [ticker_tx, ticker_rx] = StopChannel::make();
  tracker_stop_ = std::move(tracker_tx);
  ticker_stop_ = std::move(ticker_tx);
  tracker_rx_ = std::move(tracker_rx);
  ticker_rx_ = std::move(ticker_rx);
}

AppRuntime::~AppRuntime() {
  // A runtime dropped without the exit event still must not leave a thread unjoined.
  tracker_stop_.reset();
  ticker_stop_.reset();
  if (ticker_thread_.joinable()) ticker_thread_.join();
  if (tracker_thread_.joinable()) tracker_thread_.join();
}

Status AppRuntime::setup_app(Host& host) {
  auto r = setup_steps(host);
  if (!r) (void)stop_shell_worker(host, std::chrono::steady_clock::now() + kWorkerWait);
  return r;
}

bool AppRuntime::stop_shell_worker(Host& host, std::chrono::steady_clock::time_point deadline) {
  auto shell = host.state().get<Shell>();
  if (!shell) return true;
  (void)shell->messages.send(shell_message::Stop{});
  std::optional<std::thread> worker;
  {
    auto w = shell->worker.lock();
    worker = std::move(*w);
    w->reset();
  }
  if (!worker) return true;
  return end_thread(*worker, shell->messages, deadline);
}

Status AppRuntime::setup_steps(Host& host) {
  VK_ASSIGN(std::filesystem::path dir, create_data_folder(host, context_.identifier));
  // One process per data folder: a second one would recover the first one's live session.
  VK_ASSIGN(data_lock_, FolderLock::acquire(dir));
  VK_ASSIGN(std::shared_ptr<Db> db, open_database_in(dir));
  std::shared_ptr<Clock> clock = options_.clock ? options_.clock : std::make_shared<SystemClock>();
  auto login = std::make_shared<LaunchAtLogin>(host);
  restore_launch_at_login(*db, *login);
  apply_theme(host, *db);
  register_shared_state(host, context_, options_, login, db, clock);
  VK_ASSIGN(std::shared_ptr<Shell> shell, start_shell(host));
  VK_TRY(place_focusbar(host, *db, *shell));

  // Last, the tracker, then the ticker.
  if (!options_.background_threads) return {};
  // Both sleep while no session is open; the session's opening rouses them.
  if (auto sessions = host.state().get<Sessions>()) {
    sessions->wake_on_open(tracker_rx_.waker());
    sessions->wake_on_open(ticker_rx_.waker());
  }
  tracker_thread_ = std::thread([&host, rx = std::move(tracker_rx_)]() mutable { tracker_loop(host, std::move(rx)); });
  ticker_thread_ = std::thread([&host, rx = std::move(ticker_rx_)]() mutable { ticker_loop(host, std::move(rx)); });
  return {};
}

void AppRuntime::on_run_event(Host& host, RunEvent event) {
  auto& reg = host.state();
  auto sessions = reg.get<Sessions>();
  auto db = reg.get<Db>();
  auto clock = reg.get<Clock>();
  if (sessions && db && clock) {
    auto s = sessions->lock();
    auto conn = db->lock();
    if (auto tracker = reg.get<Tracker>()) {
      auto t = tracker->lock();
      auto flushed = flush_activity(*t, *conn, *clock, true);
      if (!flushed) diag("exit activity flush", flushed.error());
      auto status = session_status(*s, *conn, clock->now_ms());
      if (status) {
        status->session_id.reset();
        set_tracker_context(*t, *status, *clock);
      }
      t.unlock();
    }
    if (*s) {
      int64_t now = clock->now_ms();
      auto hb = heartbeat_session(*conn, (*s)->record.id, now);
      if (hb) (*s)->record.last_heartbeat = now;
      else diag("exit heartbeat", hb.error());
    }
    conn.unlock();
    s.unlock();
  }
  if (event != RunEvent::Exit || exited_) return;
  exited_ = true;
  finish_exit(host);
}

void AppRuntime::finish_exit(Host& host) {
  (void)ticker_stop_.send(StopMessage{});
  (void)tracker_stop_.send(StopMessage{});
  const auto deadline = std::chrono::steady_clock::now() + kWorkerWait;
  auto& reg = host.state();
  // A focus-bar position the shell worker still holds is saved while the file is open.
  if (auto shell = reg.get<Shell>()) {
    auto [reply, answered] = StopChannel::make();
    if (shell->messages.send(shell_message::Flush{std::move(reply)})) (void)answered.recv_until(deadline);
  }
  if (auto db = reg.get<Db>()) db->close();
  // The ticker and tracker are joined too: an unjoined std::thread ends the process abnormally.
  bool shell_ended = stop_shell_worker(host, deadline);
  bool ticker_ended = end_thread(ticker_thread_, ticker_stop_, deadline);
  bool tracker_ended = end_thread(tracker_thread_, tracker_stop_, deadline);
  workers_ended_ = shell_ended && ticker_ended && tracker_ended;
}

}  // namespace velkin
