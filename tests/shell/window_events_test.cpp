#include <gtest/gtest.h>

#include <chrono>

#include "shell/shell.h"
#include "support/test_app.h"

namespace velkin::testing {
namespace {

// Window events of a started core; the shell worker's channel is read by the test.
class FocusBarEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = app.host().state().get<Shell>();
    auto [tx, rx] = ShellChannel::make();
    shell->messages = std::move(tx);
    worker = std::move(rx);
    bar().move_requests.clear();  // the start-up placement's
  }
  HeadlessWindowState& bar() { return app.host().window_state("focusbar"); }
  void advance(int64_t ms) { shell->started -= std::chrono::milliseconds(ms); }
  FocusBarMotion motion() { return *shell->motion.lock(); }
  void moved(int32_t x, int32_t y, const std::string& label = "focusbar") {
    WindowEvent e{label, WindowEventKind::Moved};
    e.position = {x, y};
    EXPECT_FALSE(on_window_event(app.host(), e).prevent_close);
  }
  // The positions sent to the worker since the last look.
  std::vector<FocusPosition> sent() {
    std::vector<FocusPosition> out;
    std::optional<ShellMessage> m;
    while (worker.try_recv(&m) == ShellChannel::RecvStatus::Message) {
      if (auto* moved = std::get_if<shell_message::Moved>(&*m)) out.push_back({moved->x, moved->y});
    }
    return out;
  }
  bool laid_out(bool force) {
    int before = bar().topmost_count;
    EXPECT_TRUE(layout_focusbar(app.host(), force));
    return bar().topmost_count > before;
  }

  TestApp app;
  std::shared_ptr<Shell> shell;
  ShellChannel::Receiver worker;
};

TEST_F(FocusBarEvents, SizeAndScaleChangesOfTheBarQueueOneRelayout) {
  for (auto kind : {WindowEventKind::Resized, WindowEventKind::ScaleChanged}) {
    on_window_event(app.host(), WindowEvent{"main", kind});
    EXPECT_FALSE(shell->relayout_pending.load());
    EXPECT_EQ(app.host().pump(), 0);
    on_window_event(app.host(), WindowEvent{"focusbar", kind});
    on_window_event(app.host(), WindowEvent{"focusbar", kind});
    EXPECT_TRUE(shell->relayout_pending.load());
    int raised = bar().topmost_count;
    EXPECT_EQ(app.host().pump(), 1);
    EXPECT_EQ(bar().topmost_count, raised + 1);
    EXPECT_FALSE(shell->relayout_pending.load());
  }
  // Focus changes and events of other windows do nothing.
  for (auto kind : {WindowEventKind::Focused, WindowEventKind::Unfocused}) {
    on_window_event(app.host(), WindowEvent{"focusbar", kind});
  }
  moved(5, 5, "main");
  EXPECT_EQ(app.host().pump(), 0);
  EXPECT_EQ(motion().layout_suppressed_until, 0);
  EXPECT_TRUE(sent().empty());
}

TEST_F(FocusBarEvents, ADragSendsEveryMoveAndHoldsOffTheLayout) {
  bar().moving = true;
  for (int i = 0; i < 10; ++i) {
    moved(100 + i, 200 - i);
    bar().position = {100 + i, 200 - i};
    EXPECT_FALSE(laid_out(false));
    EXPECT_FALSE(laid_out(true));
  }
  auto positions = sent();
  ASSERT_EQ(positions.size(), 10u);
  EXPECT_EQ(positions.front(), (FocusPosition{100, 200}));
  EXPECT_EQ(positions.back(), (FocusPosition{109, 191}));
  EXPECT_EQ(motion().position, (FocusPosition{109, 191}));
  EXPECT_EQ(bar().move_requests.size(), 0u);
  // Let go: the moves that trail the drag are still the user's.
  bar().moving = false;
  advance(600);
  moved(110, 190);
  bar().position = {110, 190};
  EXPECT_EQ(sent(), (std::vector<FocusPosition>{{110, 190}}));
  EXPECT_EQ(motion().position, (FocusPosition{110, 190}));
  advance(900);
  EXPECT_FALSE(laid_out(true));
  advance(200);
  // Free again: laid out where the user left it, with no wait for the throttle.
  EXPECT_TRUE(laid_out(false));
  EXPECT_EQ(bar().position, (PhysicalPosition{110, 190}));
  EXPECT_TRUE(bar().move_requests.empty());
}

TEST_F(FocusBarEvents, TheProgramsOwnMoveIsNotSavedButDelaysTheNextLayout) {
  ASSERT_TRUE(laid_out(false));
  auto before = motion();
  advance(1500);
  moved(1584, 952);  // the layout's move, as the desktop reports it
  EXPECT_TRUE(sent().empty());
  auto m = motion();
  EXPECT_EQ(m.position, before.position);
  EXPECT_EQ(m.user_move_until, before.user_move_until);
  EXPECT_FALSE(m.last_layout_at);
  EXPECT_NEAR(static_cast<double>(m.layout_suppressed_until), static_cast<double>(shell->now() + 1000), 50);
  EXPECT_FALSE(laid_out(true));
  advance(1100);
  // Well within 5 s of the last layout, yet the unforced one runs.
  EXPECT_TRUE(laid_out(false));
}

TEST_F(FocusBarEvents, AMoveIsDroppedWhenTheDragCannotBeAsked) {
  bar().native_failure = "no such X11 window";
  auto before = motion();
  moved(10, 10);
  EXPECT_TRUE(sent().empty());
  auto m = motion();
  EXPECT_EQ(m.layout_suppressed_until, before.layout_suppressed_until);
  EXPECT_EQ(m.position, before.position);
}

TEST_F(FocusBarEvents, AMoveReachesTheWorkerWhichSavesIt) {
  // The real worker, through the Shell's own channel this time.
  TestApp other;
  auto s = other.host().state().get<Shell>();
  other.host().window_state("focusbar").moving = true;
  WindowEvent e{"focusbar", WindowEventKind::Moved};
  e.position = {-12, 340};
  on_window_event(other.host(), e);
  other.stop();
  auto conn = other.open_file();
  EXPECT_EQ(
      count_rows(
          conn,
          R"(SELECT COUNT(*) FROM setting WHERE key = 'window.focusbar_position' AND value = '{"x":-12,"y":340}')"),
      1);
}

TEST(WindowEvents, NothingHappensBeforeTheShellExists) {
  TestApp app(1709640000000, false);
  WindowEvent e{"focusbar", WindowEventKind::Moved};
  e.position = {1, 2};
  EXPECT_FALSE(on_window_event(app.host(), e).prevent_close);
  on_window_event(app.host(), WindowEvent{"focusbar", WindowEventKind::Resized});
  EXPECT_EQ(app.host().pump(), 0);
  // A close is refused all the same.
  EXPECT_TRUE(on_window_event(app.host(), WindowEvent{"focusbar", WindowEventKind::CloseRequested}).prevent_close);
}

}  // namespace
}  // namespace velkin::testing
