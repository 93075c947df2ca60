#include "shell/shell.h"

namespace velkin {

namespace {

constexpr int64_t kQuietAfterMoveMs = 1000;

void on_focusbar_moved(Host& host, PhysicalPosition to) {
  auto shell = host.state().get<Shell>();
  if (!shell) return;
  int64_t now = shell->now();
  auto moving = shell->focusbar_handle.focusbar_is_moving();
  if (!moving) return;
  bool by_user = false;
  {
    auto motion = shell->motion.lock();
    // Every move, the layout's own included, holds off the next layout for a second.
    motion->layout_suppressed_until = now + kQuietAfterMoveMs;
    motion->last_layout_at.reset();
    // The moves that trail a drag still count as the user's.
    by_user = *moving || now < motion->user_move_until;
    if (by_user) {
      motion->position = FocusPosition{to.x, to.y};
      motion->user_move_until = now + kQuietAfterMoveMs;
    }
  }
  if (by_user) (void)shell->messages.send(shell_message::Moved{to.x, to.y});
}

}  // namespace

WindowEventResponse on_window_event(Host& host, const WindowEvent& event) {
  WindowEventResponse response;
  switch (event.kind) {
    case WindowEventKind::CloseRequested:
      // Closing never ends the program; the main window only hides. Quit is in the tray.
      response.prevent_close = true;
      if (event.label == "main") {
        if (auto w = host.window("main")) (void)w->hide();
      }
      break;
    case WindowEventKind::Resized:
    case WindowEventKind::ScaleChanged:
      if (event.label == "focusbar") request_focusbar_layout(host);
      break;
    case WindowEventKind::Moved:
      if (event.label == "focusbar") on_focusbar_moved(host, event.position);
      break;
    default:
      break;
  }
  return response;
}

}  // namespace velkin
