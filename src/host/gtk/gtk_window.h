#pragma once

// One top-level window of the desktop host with its WebKitGTK view on the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "host/app_context.h"
#include "host/host.h"

namespace velkin::gtk {

class GtkHost;

// What other threads may ask of a window without waiting for the main thread.
struct WindowSnapshot {
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  PhysicalPosition position;  // outer, with the window manager's frame
  PhysicalSize size;
  PhysicalSize inner;
  double scale = 1.0;
  uint64_t xid = 0;
};

// The window a signal handler is connected for: found again by label, so a handler
// never outlives what it points to.
struct WindowRef {
  GtkHost* host;
  std::string label;
};

class GtkAppWindow final : public Window {
 public:
  GtkAppWindow(GtkHost& host, WindowConfig config);
  ~GtkAppWindow() override;

  std::string label() const override { return config_.label; }
  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status set_focus() override;
  Result<bool> is_visible() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<PhysicalPosition> outer_position() const override;
  Result<PhysicalSize> outer_size() const override;
  Result<PhysicalSize> inner_size() const override;
  Status set_position(PhysicalPosition p) override;
  Status set_size(LogicalSize s) override;
  Result<double> scale_factor() const override;
  Status set_always_on_top(bool on) override;
  Result<NativeHandle> native_handle() const override;

  // Main thread only.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  const WindowConfig& config() const { return config_; }
  void build(WebKitWebView* related, WebKitWebContext* context, WebKitSettings* settings);
  // Once: later calls do nothing.
  void load_page();
  // Replaces the style sheet the host adds to the page (none when empty); applies to a page
  // already shown too.
  void set_page_style(const std::string& css);
  void refresh_snapshot();
  WindowSnapshot snapshot() const;
  // The move and the resize the window events have not told yet (none the first time).
  struct GeometryChange {
    std::optional<PhysicalPosition> moved;
    std::optional<PhysicalSize> resized;
  };
  GeometryChange take_geometry_change();
  // Main thread: whether a configure event tells a place or size other than the last one
  // did. The window manager tells one for a restack too, and the snapshot's frame costs
  // round trips to the X server.
  bool configure_changed(const GdkEventConfigure& event);
  // A drag of the window started from its page; it lasts while the primary button is down.
  void begin_user_move();
  // Any thread: a drag from the page, or a move the program did not ask for (the
  // window manager's, at the user's hand) while its event is being told.
  bool user_moving() const;
  // Main thread: whether a new outer position is one the program asked for.
  bool requested_here(PhysicalPosition p) const;
  void set_moved_by_others(bool on) { moved_by_others_ = on; }
  // Keep-above and, with restack, on top of that band, without taking the focus.
  void raise_above(bool restack);
  // The view's web process ended (main thread): the page is loaded again, at most
  // kReloadsPerMinute times a minute; a second end within a minute turns the program's engine
  // settings off first.
  void page_process_ended(int reason);
  void page_committed() { committed_ = true; }
  // The view's page posted its first frame (main thread): after a reload, the view is put
  // into its window anew.
  void page_drawn();
  static constexpr size_t kReloadsPerMinute = 3;

 private:
  // Runs fn now on the main thread, or posts it there and answers success.
  Status on_main(std::function<void()> fn);

  GtkHost& host_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* ucm_ = nullptr;
  mutable std::mutex mutex_;
  WindowSnapshot snapshot_;
  std::optional<PhysicalPosition> reported_position_;  // main thread only
  std::optional<PhysicalSize> reported_size_;
  std::optional<GdkRectangle> configured_;  // main thread only
  std::atomic<bool> user_moving_{false};
  std::atomic<bool> moved_by_others_{false};
  // Where the program last put the window, on the toolkit's grid (main thread only).
  std::optional<PhysicalPosition> requested_position_;
  guint drag_watch_ = 0;
  void reload_page();
  // When the web process last ended and the page was last reloaded, monotonic µs (main thread).
  std::deque<gint64> process_ends_;
  bool committed_ = false;  // a page committed in the view's present web process
  std::deque<gint64> reloads_;
  guint reload_timer_ = 0;
  bool reloaded_ = false;  // the page was loaded again after an end and has not drawn since
  // What the window was when last hidden (main thread only).
  bool hidden_maximized_ = false;
  bool page_requested_ = false;
  struct {
    gint width = 0, height = 0;
  } hidden_size_;
};

}  // namespace velkin::gtk
