/*
 * Sizes, places and raises the focus bar window. A height from the page is stored by
 * focusbar_resize, then one queued main-thread job runs layout_focusbar, which reads that height,
 * resizes the window if its pixels differ, lets position_focusbar move it and stores the corner it
 * answers. The motion record decides whether a layout may run at all. Its lock is let go before
 * the window is touched and taken again at the end to store the result.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "shell/shell.h"

namespace velkin {

namespace {

constexpr int64_t kQuietAfterMoveMs = 1000;

uint32_t physical_length(double logical, double scale) {
  double v = std::round(logical * scale);  // halves away from zero
  // Written as a negated test so that NaN, which compares false, also gives 0 and does not reach
  // the cast.
  if (!(v > 0)) return 0;
  // Casting a double beyond the uint32_t range is undefined, so such a value is held at the
  // maximum first.
  if (v >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

}  // namespace

// For example 100.2 gives 101, 12 gives 72 and 900 gives 400.
double clamp_focusbar_height(double height) {
  return std::clamp(std::ceil(height), kFocusBarMinHeight, kFocusBarMaxHeight);
}

// At scale 1.5 a height of 101 gives 480 by 152, since 151.5 rounds up.
PhysicalSize focusbar_physical_size(double height, double scale) {
  return PhysicalSize{physical_length(kFocusBarWidth, scale), physical_length(height, scale)};
}

Status layout_focusbar(Host& host, bool force) {
  auto shell = host.state().get<Shell>();
  if (!shell) return {};
  int64_t now = shell->now();
  VK_ASSIGN(bool moving, shell->focusbar_handle.focusbar_is_moving());
  std::optional<FocusPosition> wanted;
  {
    auto motion = shell->motion.lock();
    if (moving) {
      // Nothing is laid out under the user's hand, nor for a second after it lets go.
      motion->layout_suppressed_until = now + kQuietAfterMoveMs;
      motion->user_move_until = now + kQuietAfterMoveMs;
      // With no last layout the 5 s throttle does not apply, so the first tick after the quiet
      // second can place the bar.
      motion->last_layout_at.reset();
      return {};
    }
    // Comes before the test of force, so a forced layout waits for the quiet second too.
    if (now < motion->layout_suppressed_until) return {};
    if (!force && motion->last_layout_at && now - *motion->last_layout_at < kFocusBarRelayoutMs) return {};
    wanted = motion->position;
  }

  auto bar = focusbar_window(host);
  if (!bar) return focusbar_not_found();
  double height = *shell->focusbar_height.lock();
  auto inner = bar->inner_size();
  if (!inner) return window_error_to_app_error(inner.error());
  auto scale = bar->scale_factor();
  if (!scale) return window_error_to_app_error(scale.error());
  double h = clamp_focusbar_height(height);
  // Compared in physical pixels, set in logical ones: the shell rounds its own way.
  if (*inner != focusbar_physical_size(h, *scale)) {
    auto r = bar->set_size(LogicalSize{kFocusBarWidth, h});
    if (!r) return window_error_to_app_error(r.error());
  }
  // Placement comes after sizing because position_focusbar reads the window's outer size.
  VK_ASSIGN(auto applied, position_focusbar(host, wanted));
  VK_TRY(shell->focusbar_handle.focusbar_set_topmost());

  auto motion = shell->motion.lock();
  motion->position = applied;
  motion->last_layout_at = now;
  return {};
}

void request_focusbar_layout(Host& host) {
  auto shell = host.state().get<Shell>();
  if (!shell) return;
  // One queued relayout at a time; it reads the newest height when it runs.
  if (shell->relayout_pending.exchange(true)) return;
  host.post_main([&host] { focusbar_relayout_job(host); });
}

// The flag is cleared after a failed layout too; left set, it would stop later requests from being
// queued.
void focusbar_relayout_job(Host& host) {
  auto r = layout_focusbar(host, true);
  if (!r) std::fprintf(stderr, "focus bar layout: %s\n", display_app_error(r.error()).c_str());
  if (auto shell = host.state().get<Shell>()) shell->relayout_pending.store(false);
}

Status focusbar_resize(Host& host, double height) {
  if (!std::isfinite(height)) return AppError::invalid("invalid focus bar height");
  auto shell = host.state().get<Shell>();
  if (!shell) return AppError::internal("state not managed: Shell");
  *shell->focusbar_height.lock() = clamp_focusbar_height(height);
  request_focusbar_layout(host);
  return {};
}

}  // namespace velkin
