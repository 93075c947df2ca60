/*
 * Checks how the focus bar gets its place and size: first the pure functions for placement, height
 * and physical size, then the same rules through a started app on a headless desktop.
 * FocusBarLayout drives layout_focusbar and reads back what the window state recorded, while the
 * shared Shell holds the wanted position, the stored height and the layout times. FocusBarMirror
 * builds on it and sends session statuses through sync_shell, whose queued work the tests run with
 * pump. Time passes by moving the shell's start back, so the waits cost no real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "session/session.h"
#include "shell/shell.h"
#include "support/test_app.h"

namespace velkin::testing {
namespace {

// The ends of the int32_t range, where right and bottom edges no longer fit: kMax - 99 plus a
// width of 100 is kMax + 1, so placement has to compute edges in a wider type.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(FocusBarPlacement, NearestWorkAreaThenInsideIt) {
  const Rect left{0, 0, 1920, 1040};
  const Rect right{1920, 0, 1920, 1040};
  const PhysicalSize bar{320, 72};
  struct Case {
    const char* what;
    std::vector<Rect> areas;
    PhysicalSize outer;
    std::optional<FocusPosition> wanted;
    std::optional<FocusPosition> placed;
  };
  // The default corner keeps 16 pixels from the right and bottom edges of the first listed area:
  // 1920 - 320 - 16 = 1584 and 1040 - 72 - 16 = 952. A wanted position instead picks the area
  // nearest to it, the earlier one on a tie, and is then clamped so that the whole bar fits: x
  // 5000 becomes 3840 - 320 = 3520. Where the bar is larger than the area, the area's top left
  // corner wins.
  const Case cases[] = {
      {"default corner", {left}, bar, std::nullopt, FocusPosition{1584, 952}},
      {"default corner of the first area", {right, left}, bar, std::nullopt, FocusPosition{3504, 952}},
      {"inside the second area", {left, right}, bar, FocusPosition{2500, 300}, FocusPosition{2500, 300}},
      {"right of everything", {left, right}, bar, FocusPosition{5000, 300}, FocusPosition{3520, 300}},
      // The first area's nearest pixel is x 1919, one further than the second's 1920.
      {"below the seam", {left, right}, bar, FocusPosition{1920, 5000}, FocusPosition{1920, 968}},
      // 50 pixels from the last column of the one and from the first column of the other.
      {"equal distances: the first listed",
       {Rect{0, 0, 100, 100}, Rect{199, 0, 100, 100}},
       PhysicalSize{10, 10},
       FocusPosition{149, 50},
       FocusPosition{90, 50}},
      {"equal distances, other order",
       {Rect{199, 0, 100, 100}, Rect{0, 0, 100, 100}},
       PhysicalSize{10, 10},
       FocusPosition{149, 50},
       FocusPosition{199, 50}},
      {"above and left of a monitor left of the origin",
       {Rect{-1920, 0, 1920, 1080}, left},
       bar,
       FocusPosition{-3000, -50},
       FocusPosition{-1920, 0}},
      {"area narrower and lower than the bar",
       {Rect{100, 100, 200, 50}},
       bar,
       FocusPosition{150, 120},
       FocusPosition{100, 100}},
      {"default corner of a small area", {Rect{100, 100, 200, 50}}, bar, std::nullopt, FocusPosition{100, 100}},
      {"an empty area", {Rect{10, 20, 0, 0}}, bar, FocusPosition{500, 500}, FocusPosition{10, 20}},
      {"the far corners of the coordinate range",
       {Rect{kMin, kMin, 100, 100}, Rect{kMax - 99, kMax - 99, 100, 100}},
       PhysicalSize{10, 10},
       FocusPosition{kMax, kMax},
       FocusPosition{kMax - 9, kMax - 9}},
      {"far away, nearer the first",
       {Rect{kMin, kMin, 100, 100}, Rect{kMax - 99, kMax - 99, 100, 100}},
       PhysicalSize{10, 10},
       FocusPosition{-5, -5},
       FocusPosition{kMin + 90, kMin + 90}},
      {"no work area", {}, bar, FocusPosition{1, 2}, std::nullopt},
  };
  // The two far areas lie 2147483544 and 2147483553 pixels from -5, -5 on each axis, so the first
  // wins by only nine, a margin the distance arithmetic must keep.
  for (const auto& c : cases) {
    EXPECT_EQ(focusbar_placement(c.areas, c.outer, c.wanted), c.placed) << c.what;
  }
}

TEST(FocusBarSize, HeightsAndPhysicalSizes) {
  // Heights are rounded up to a whole logical pixel and held to 72 through 400: 130.01 gives 131,
  // while 400.5 would give 401 and is cut to 400.
  const std::pair<double, double> heights[] = {
      {71.2, 72.0}, {400.5, 400.0}, {130.01, 131.0}, {72.0, 72.0}, {-3, 72.0}, {1e300, 400.0}, {399.2, 400.0},
  };
  for (auto [in, out] : heights) EXPECT_EQ(clamp_focusbar_height(in), out) << in;
  struct Case {
    double height;
    double scale;
    PhysicalSize want;
  };
  // The width is a fixed 320 logical pixels, and both sides are multiplied by the scale and then
  // rounded: 73 x 1.5 = 109.5 gives 110. A product beyond 32 bits saturates at 4294967295 instead
  // of wrapping, and a scale of zero gives an empty size.
  const Case sizes[] = {
      {131, 1.5, {480, 197}},  // 196.5 rounds away from zero
      {72, 1.0, {320, 72}},   {72, 1.25, {400, 90}}, {73, 1.5, {480, 110}},
      {72, 2.0, {640, 144}},  {72, 0.0, {0, 0}},     {400, 1e12, {4294967295u, 4294967295u}},
  };
  for (const auto& c : sizes) {
    EXPECT_EQ(focusbar_physical_size(c.height, c.scale), c.want) << c.height << " at " << c.scale;
  }
}

// The focus bar of a started core on the headless desktop: one 1920 x 1040 work area.
class FocusBarLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = app.host().state().get<Shell>();
    bar().move_requests.clear();  // the start-up placement's
  }
  HeadlessWindowState& bar() { return app.host().window_state("focusbar"); }
  // The shell's motion clock runs from `started`: moving it back lets time pass.
  void advance(int64_t ms) { shell->started -= std::chrono::milliseconds(ms); }
  FocusBarMotion motion() { return *shell->motion.lock(); }
  void want(std::optional<FocusPosition> p) { shell->motion.lock()->position = p; }
  // Tells whether a layout ran by the count of raise requests, because a bar already in place and
  // of the right size gets no move or size request to look for. A skipped layout is a success that
  // leaves the count alone, so an error here fails the test.
  bool laid_out(bool force) {
    int before = bar().topmost_count;
    auto r = layout_focusbar(app.host(), force);
    EXPECT_TRUE(r) << display_app_error(r.error());
    return bar().topmost_count > before;
  }

  TestApp app;
  std::shared_ptr<Shell> shell;
};

TEST_F(FocusBarLayout, PlacesTheBarAtTheWantedPositionAndRaisesIt) {
  // The start-up placement stored the default corner as the wanted position, yet it does not count
  // as a layout: last_layout_at is still empty and the five-second wait has not begun.
  ASSERT_EQ(motion().position, (FocusPosition{1584, 952}));
  EXPECT_FALSE(motion().last_layout_at);
  bar().position = {4000, 4000};  // moved by someone else
  want(FocusPosition{100, 200});
  ASSERT_TRUE(laid_out(true));
  EXPECT_EQ(bar().position, (PhysicalPosition{100, 200}));
  EXPECT_TRUE(bar().size_requests.empty());
  EXPECT_EQ(bar().topmost_count, 1);
  EXPECT_EQ(motion().position, (FocusPosition{100, 200}));
  ASSERT_TRUE(motion().last_layout_at);
  EXPECT_NEAR(static_cast<double>(*motion().last_layout_at), static_cast<double>(shell->now()), 50);
  // A bar already in place only goes on top again.
  advance(6000);
  // The 6000 ms clear the five-second wait of an unforced layout. The move count staying at 1
  // shows that the position is compared before a move is asked for.
  ASSERT_TRUE(laid_out(false));
  EXPECT_EQ(bar().move_requests.size(), 1u);
  EXPECT_TRUE(bar().size_requests.empty());
  EXPECT_EQ(bar().topmost_count, 2);
  // A wanted position outside every work area is pulled in, and that becomes the wanted one.
  want(FocusPosition{-500, 5000});
  advance(6000);
  ASSERT_TRUE(laid_out(true));
  EXPECT_EQ(bar().position, (PhysicalPosition{0, 1040 - 72}));
  EXPECT_EQ(motion().position, (FocusPosition{0, 968}));
}

TEST_F(FocusBarLayout, SetsTheSizeOnlyWhenThePhysicalSizeDiffers) {
  struct Case {
    double height;  // as stored
    double scale;
    PhysicalSize inner;
    std::optional<LogicalSize> set;
  };
  // The stored height is clamped and rounded up, then turned into physical pixels and compared
  // with the inner size. 131 at 1.5 gives 480 x 197, so an inner 480 x 196 leads to one request
  // and an exact match to none. The request itself is in logical pixels: 72 at 2.0 asks for 320 x
  // 72 though 640 x 144 was compared.
  const Case cases[] = {
      {72, 1.0, {320, 72}, std::nullopt},
      {131, 1.5, {480, 197}, std::nullopt},
      {131, 1.5, {480, 196}, LogicalSize{320, 131}},
      {131, 1.5, {481, 197}, LogicalSize{320, 131}},
      {72, 2.0, {320, 72}, LogicalSize{320, 72}},
      {130.2, 1.0, {320, 130}, LogicalSize{320, 131}},
      {20, 1.0, {320, 20}, LogicalSize{320, 72}},
  };
  for (const auto& c : cases) {
    *shell->focusbar_height.lock() = c.height;
    bar().scale = c.scale;
    bar().inner_size = c.inner;
    bar().size_requests.clear();
    advance(6000);
    ASSERT_TRUE(laid_out(true));
    std::optional<LogicalSize> set;
    if (!bar().size_requests.empty()) set = bar().size_requests.back();
    EXPECT_EQ(bar().size_requests.size(), set ? 1u : 0u);
    EXPECT_EQ(set, c.set) << c.height << " at " << c.scale;
  }
}

TEST_F(FocusBarLayout, NothingMovesUnderTheUsersHandNorForASecondAfter) {
  // Even a forced layout gives way to a drag. Meeting one sets both suppression times to a second
  // from now and records no layout.
  bar().moving = true;
  bar().position = {10, 10};
  EXPECT_FALSE(laid_out(true));
  EXPECT_EQ(bar().position, (PhysicalPosition{10, 10}));
  auto m = motion();
  EXPECT_NEAR(static_cast<double>(m.layout_suppressed_until), static_cast<double>(shell->now() + 1000), 50);
  EXPECT_EQ(m.user_move_until, m.layout_suppressed_until);
  EXPECT_FALSE(m.last_layout_at);
  bar().moving = false;
  // 800 ms lie inside the 1000 ms pause, so forced and unforced layouts are both skipped. Another
  // 300 make 1100, and the bar returns to the wanted position.
  advance(800);
  EXPECT_FALSE(laid_out(true));
  EXPECT_FALSE(laid_out(false));
  advance(300);
  EXPECT_TRUE(laid_out(false));  // no layout since the drag: no 5 s wait
  EXPECT_EQ(bar().position, (PhysicalPosition{1584, 952}));
}

TEST_F(FocusBarLayout, UnforcedLayoutsRunAtMostOnceInFiveSeconds) {
  EXPECT_TRUE(laid_out(false));
  advance(4000);
  EXPECT_FALSE(laid_out(false));
  EXPECT_TRUE(laid_out(true));
  // A forced layout restarts the wait: 4800 ms after it an unforced one is still refused, though
  // 8800 ms have passed since the first. 300 more make 5100 and it runs.
  advance(4800);
  EXPECT_FALSE(laid_out(false));
  advance(300);
  EXPECT_TRUE(laid_out(false));
}

TEST_F(FocusBarLayout, AFailedLayoutLeavesItsStateForTheNextTry) {
  struct Case {
    std::optional<std::string> window_failure;
    std::optional<std::string> native_failure;
  };
  const Case cases[] = {{"the window is gone", std::nullopt}, {std::nullopt, "no such X11 window"}};
  for (const auto& c : cases) {
    want(FocusPosition{100, 200});
    shell->motion.lock()->last_layout_at.reset();
    bar().failure = c.window_failure;
    bar().native_failure = c.native_failure;
    advance(6000);
    auto r = layout_focusbar(app.host(), true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), AppError::internal(c.window_failure ? *c.window_failure : *c.native_failure));
    EXPECT_FALSE(motion().last_layout_at);
    EXPECT_EQ(motion().position, (FocusPosition{100, 200}));
    bar().failure.reset();
    bar().native_failure.reset();
    EXPECT_TRUE(laid_out(true));
    EXPECT_EQ(bar().position, (PhysicalPosition{100, 200}));
  }
  app.host().remove_window("focusbar");
  EXPECT_FALSE(layout_focusbar(app.host(), true));
  EXPECT_EQ(position_focusbar(app.host(), std::nullopt).error(), AppError::not_found("focus bar"));
}

TEST_F(FocusBarLayout, WithoutAMonitorTheBarStaysAndTheNextPlacementUsesTheCorner) {
  // No work area means no placement, so the bar is raised where it stands and the wanted position
  // is emptied. An empty position later means the default corner, which is why the bar does not go
  // back to 100, 200.
  app.host().set_monitors({});
  bar().position = {7, 7};
  want(FocusPosition{100, 200});
  EXPECT_TRUE(laid_out(true));
  EXPECT_EQ(bar().position, (PhysicalPosition{7, 7}));
  EXPECT_FALSE(motion().position);
  app.host().set_monitors({Monitor{"m", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}});
  advance(6000);
  EXPECT_TRUE(laid_out(true));
  EXPECT_EQ(bar().position, (PhysicalPosition{1584, 952}));
}

TEST_F(FocusBarLayout, TheOuterSizePlacesTheBar) {
  // A frame around the page makes the bar larger than its page on the desktop.
  bar().frame = 4;
  // The page's 320 x 72 plus 4 on each side. Placing by the page's size alone would give 1600, 968
  // and push the frame 8 pixels past both edges.
  bar().size = {328, 80};
  want(FocusPosition{5000, 5000});
  EXPECT_TRUE(laid_out(true));
  EXPECT_EQ(bar().position, (PhysicalPosition{1920 - 328, 1040 - 80}));
}

TEST_F(FocusBarLayout, ResizeStoresTheRoundedHeightAndLaysOutOnce) {
  const std::pair<double, double> cases[] = {{71.2, 72.0}, {400.5, 400.0}, {130.01, 131.0}};
  for (auto [asked, stored] : cases) {
    auto r = app.call("focusbar_resize", {{"height", asked}});
    ASSERT_TRUE(r.ok) << asked;
    EXPECT_TRUE(r.value.is_null());
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(*shell->focusbar_height.lock(), stored) << asked;
  }
  // The relayout it queued has run: the page's height is the bar's.
  EXPECT_EQ(bar().size_requests.back(), (LogicalSize{320, 131}));
  EXPECT_EQ(bar().inner_size, (PhysicalSize{320, 131}));
  EXPECT_FALSE(shell->relayout_pending.load());

  // JSON text carries no infinity: such a number is refused with the arguments.
  for (double h : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")}) {
    // Non-finite heights are refused before clamping, unlike a huge finite one such as 1e300,
    // which becomes 400. The stored 131 has to survive each refusal.
    EXPECT_EQ(focusbar_resize(app.host(), h).error(), AppError::invalid("invalid focus bar height"));
  }
  EXPECT_EQ(*shell->focusbar_height.lock(), 131.0);
  for (const char* args :
       {"{}", R"({"height":"90"})", R"({"height":null})", R"({"height":true})", R"({"height":1e999})"}) {
    EXPECT_TRUE(app.call_raw("focusbar_resize", args).refused()) << args;
  }
  EXPECT_EQ(*shell->focusbar_height.lock(), 131.0);
}

TEST_F(FocusBarLayout, ABurstOfResizesQueuesOneRelayoutWithTheLastHeight) {
  advance(6000);
  bar().size_requests.clear();
  // The first call sets relayout_pending and queues the work; while the flag is up the next two
  // only store their heights. The queued layout reads the height when it runs, so a single request
  // asks for 91, from 90.5, and none for 100 or 150.
  ASSERT_TRUE(focusbar_resize(app.host(), 100));
  ASSERT_TRUE(focusbar_resize(app.host(), 150));
  ASSERT_TRUE(focusbar_resize(app.host(), 90.5));
  EXPECT_TRUE(shell->relayout_pending.load());
  EXPECT_EQ(app.host().pump(), 1);
  EXPECT_EQ(bar().size_requests, (std::vector<LogicalSize>{{320, 91}}));
  EXPECT_FALSE(shell->relayout_pending.load());
  // Skipped or failed, the relayout clears the queue all the same and says why.
  bar().native_failure = "no such X11 window";
  ::testing::internal::CaptureStderr();
  request_focusbar_layout(app.host());
  app.host().pump();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "focus bar layout: no such X11 window\n");
  // Were the flag left set after a failure or a skip, later requests would find it up and queue
  // nothing, and the bar would stop following its page.
  EXPECT_FALSE(shell->relayout_pending.load());
  bar().native_failure.reset();
  bar().moving = true;
  request_focusbar_layout(app.host());
  app.host().pump();
  EXPECT_FALSE(shell->relayout_pending.load());
}

// The session mirror: the tray, and the bar shown, laid out or hidden.
class FocusBarMirror : public FocusBarLayout {
 protected:
  SessionStatus running(const std::string& title = "Write") {
    SessionStatus s;
    s.state = SessionState::Running;
    s.session_id = "S";
    s.task_title = title;
    s.elapsed_ms = 61000;
    return s;
  }
  void mirror(const SessionStatus& s) {
    sync_shell(app.host(), s);
    app.host().pump();
  }
  void tick(int64_t elapsed) { tick_shell(app.host(), shell->generation.load(), elapsed); }
};

TEST_F(FocusBarMirror, ASessionShowsTheBarAndLaysItOutAtOnce) {
  // Starts the five-second wait, so that the layout after mirror can only come from a forced one.
  ASSERT_TRUE(laid_out(false));  // a layout a moment ago
  bar().position = {0, 0};
  int shown = bar().show_count;
  mirror(running());
  EXPECT_TRUE(bar().visible);
  EXPECT_EQ(bar().show_count, shown + 1);
  EXPECT_EQ(bar().position, (PhysicalPosition{1584, 952}));  // within 5 s of that layout, forced
  EXPECT_EQ(bar().topmost_count, 2);
  // Already visible: not shown again, laid out again.
  SessionStatus paused = running();
  paused.state = SessionState::Paused;
  mirror(paused);
  EXPECT_EQ(bar().show_count, shown + 1);
  EXPECT_EQ(bar().topmost_count, 3);
  EXPECT_EQ(app.host().tray()->items()[1].text, "Resume");
  // The session ends: hidden, not laid out.
  mirror(SessionStatus{});
  EXPECT_FALSE(bar().visible);
  EXPECT_EQ(bar().topmost_count, 3);
}

TEST_F(FocusBarMirror, WhileTheUserDragsTheBarTheMirrorShowsItWithoutMovingIt) {
  bar().moving = true;
  bar().position = {300, 300};
  mirror(running());
  EXPECT_TRUE(bar().visible);
  EXPECT_EQ(bar().position, (PhysicalPosition{300, 300}));
  EXPECT_EQ(bar().topmost_count, 0);
}

TEST_F(FocusBarMirror, OnlyTheNewestRefreshIsApplied) {
  int shown = bar().show_count;
  // Both refreshes are queued before either runs. The first then finds a newer generation and
  // drops out, so the bar is not shown even briefly: show_count stays as it was.
  sync_shell(app.host(), running("First"));
  sync_shell(app.host(), SessionStatus{});
  app.host().pump();
  EXPECT_EQ(bar().show_count, shown);
  EXPECT_FALSE(bar().visible);
  EXPECT_EQ(app.host().tray()->items()[0].text, "No active session");
  sync_shell(app.host(), SessionStatus{});
  sync_shell(app.host(), running("Second"));
  app.host().pump();
  EXPECT_TRUE(bar().visible);
  EXPECT_EQ(app.host().tray()->items()[0].text, "Second \u00b7 1:01");
  // A refresh numbered before the newest does nothing when it runs late.
  uint64_t stale = shell->generation.load() - 1;
  apply_shell_state(app.host(), SessionStatus{}, stale);
  EXPECT_TRUE(bar().visible);
}

TEST_F(FocusBarMirror, TheTickLaysTheBarOutEveryFiveSecondsWhileASessionIsOpen) {
  mirror(running());
  int raised = bar().topmost_count;
  bar().position = {0, 0};
  tick(62000);
  EXPECT_EQ(bar().topmost_count, raised);
  advance(5100);
  tick(67000);
  EXPECT_EQ(bar().topmost_count, raised + 1);
  EXPECT_EQ(bar().position, (PhysicalPosition{1584, 952}));
  // A tick from before the newest refresh does nothing at all.
  uint64_t old = shell->generation.load();
  mirror(running("Other"));
  advance(5100);
  // The one extra raise comes from mirroring Other. Had the old tick been applied, the tray would
  // read 1:39 and the count would be raised + 3.
  tick_shell(app.host(), old, 99000);
  EXPECT_EQ(bar().topmost_count, raised + 2);
  EXPECT_EQ(app.host().tray()->items()[0].text, "Other \u00b7 1:01");
  // No session: the tick neither renders a time nor lays out.
  mirror(SessionStatus{});
  advance(5100);
  tick(1000);
  EXPECT_EQ(bar().topmost_count, raised + 2);
}

TEST_F(FocusBarMirror, AFailedLayoutIsReportedAsRecovery) {
  bar().native_failure = "no such X11 window";
  ::testing::internal::CaptureStderr();
  mirror(running());
  // A failed layout does not undo the showing of the bar, and the failing tick below still writes
  // its time, 70000 ms as 1:10.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "focus bar recovery: no such X11 window\n");
  EXPECT_TRUE(bar().visible);
  advance(5100);
  ::testing::internal::CaptureStderr();
  tick(70000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "focus bar recovery: no such X11 window\n");
  EXPECT_EQ(app.host().tray()->items()[0].text, "Write \u00b7 1:10");
}

TEST(FocusBarHandle, OnlyAHandleOfTheDesktopsOwnKind) {
  for (auto kind : {NativeHandle::Kind::None, NativeHandle::Kind::X11, NativeHandle::Kind::Win32}) {
    // The second argument holds back start-up, so that the handle kind is set before start makes
    // use of it. Each kind gets a fresh app.
    TestApp app(1709640000000, false);
    app.host().set_native_handle_kind(kind);
    ASSERT_FALSE(app.start());
    EXPECT_EQ(app.setup_error()->kind(), AppError::Kind::Internal);
  }
}

}  // namespace
}  // namespace velkin::testing
