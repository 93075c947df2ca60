// The desktop's end-of-program signals run the exit path from the main loop, so a
// session open at logout keeps its time and activity.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "db/db.h"
#include "host/gtk/exit_signals.h"
#include "host_gtk/desktop.h"

using namespace velkin;
using namespace velkin::gtk_test;

namespace {

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(ExitSignals, EachEndsTheProgramThroughItsExitPath) {
  if (!g_have_display) GTEST_SKIP() << "no display";
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Desktop d;
    gtk::ExitSignals signals(d.host());
    auto db = d.host().state().get<Db>();
    {
      auto conn = db->lock();
      velkin::testing::exec_sql(*conn, "INSERT INTO task (id, title, created_at, updated_at) VALUES ('T', 'Write', 1, 1)");
    }
    Json started =
        page_call(d.view("main"), {{"invoke", "session_start"}, {"args", {{"taskId", "T"}, {"mode", "open"}}}});
    ASSERT_EQ(started["ok"], true) << started.dump();
    std::string id = started["value"]["session_id"];
    const int64_t started_at = started["value"]["started_at"];
    // Some time of the session passes before the desktop ends the program.
    ASSERT_TRUE(pump_until([&] { return now_ms() > started_at + 20; }));
    const int64_t before = now_ms();

    ASSERT_EQ(::kill(::getpid(), sig), 0);
    ASSERT_TRUE(pump_until([&] { return d.quit_calls == 1; }));
    EXPECT_EQ(d.run_events, std::vector<RunEvent>{RunEvent::ExitRequested});
    EXPECT_EQ(d.host().exit_code(), 0);

    // The open session got its final heartbeat; it stays open for the next start to end there.
    auto conn = db->lock();
    auto row = conn->query_optional<std::pair<int64_t, bool>>(
        "SELECT last_heartbeat, ended_at IS NULL FROM session WHERE id = ?1", {id},
        [](const Row& r) { return std::make_pair(r.i64(0), r.i64(1) != 0); });
    ASSERT_TRUE(row.ok() && row->has_value());
    EXPECT_GE((*row)->first, before);
    EXPECT_TRUE((*row)->second);
  }
}

}  // namespace
