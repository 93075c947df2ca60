#include "host/gtk/gtk_window.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "host/gtk/file_drop.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/page_assets.h"
#include "host/gtk/page_bridge.h"
#include "host/gtk/startup_env.h"
#include "host/gtk/x11.h"

namespace velkin::gtk {

namespace {

GdkPixbuf* pixbuf_from_png(const std::vector<uint8_t>& png) {
  if (png.empty()) return nullptr;
  GInputStream* in = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  GdkPixbuf* pb = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  return pb;
}

}  // namespace

GtkAppWindow::GtkAppWindow(GtkHost& host, WindowConfig config) : host_(host), config_(std::move(config)) {}

GtkAppWindow::~GtkAppWindow() {
  if (drag_watch_) g_source_remove(drag_watch_);
  if (reload_timer_) g_source_remove(reload_timer_);
  if (window_) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
  if (view_) g_object_unref(view_);
  if (ucm_) g_object_unref(ucm_);
}

namespace {

std::shared_ptr<GtkAppWindow> lookup(gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  return ref->host->app_window(ref->label);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  WindowEvent e;
  e.label = ref->label;
  e.kind = WindowEventKind::CloseRequested;
  ref->host->deliver_window_event(e);
  // The window is never destroyed by a close: the handler hid it, or it stays.
  return TRUE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto w = lookup(data);
  if (!w || !w->configure_changed(*event)) return FALSE;
  w->refresh_snapshot();
  auto change = w->take_geometry_change();
  auto* ref = static_cast<WindowRef*>(data);
  if (change.moved) {
    WindowEvent e;
    e.label = ref->label;
    e.kind = WindowEventKind::Moved;
    e.position = *change.moved;
    // X11 does not say who moved a window. A place the program did not ask for is the
    // window manager's doing for the user (a drag with a modifier, its window menu),
    // and the shell keeps such a move as it keeps a drag from the page.
    w->set_moved_by_others(!w->requested_here(*change.moved));
    ref->host->deliver_window_event(e);
    w->set_moved_by_others(false);
  }
  if (change.resized) {
    WindowEvent e;
    e.label = ref->label;
    e.kind = WindowEventKind::Resized;
    e.size = *change.resized;
    ref->host->deliver_window_event(e);
  }
  return FALSE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
  if (auto w = lookup(data)) w->refresh_snapshot();
  return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  WindowEvent e;
  e.label = ref->label;
  e.kind = event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused;
  e.focused = event->in != 0;
  ref->host->deliver_window_event(e);
  return FALSE;
}

void on_visibility(GtkWidget*, gpointer data) {
  if (auto w = lookup(data)) w->refresh_snapshot();
}

void on_scale(GObject*, GParamSpec*, gpointer data) {
  auto w = lookup(data);
  if (!w) return;
  w->refresh_snapshot();
  auto* ref = static_cast<WindowRef*>(data);
  WindowEvent e;
  e.label = ref->label;
  e.kind = WindowEventKind::ScaleChanged;
  ref->host->deliver_window_event(e);
}

// Navigation stays on the page's own origin; new windows are never opened.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* ref = static_cast<WindowRef*>(data);
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && ref->host->trusted_page(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (auto w = lookup(data)) w->page_process_ended(static_cast<int>(reason));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (auto w = lookup(data)) w->page_committed();
}

constexpr gint64 kMinute = 60 * G_USEC_PER_SEC;

void forget_before(std::deque<gint64>& times, gint64 since) {
  while (!times.empty() && times.front() <= since) times.pop_front();
}

void on_page_drawn(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  ref->host->page_drawn(ref->label);
}

// A press puts the page's tooltip away until the pointer reaches another title, as
// browsers do. Otherwise the press's first motion shows it again, and WebKit, which
// answers the title it last found under the pointer, keeps it drawn over whatever the
// click opened there until the pointer moves. WebKit turns tooltips back on itself when
// the title under the pointer changes.
gboolean on_press(GtkWidget* view, GdkEventButton*, gpointer) {
  gtk_widget_set_has_tooltip(view, FALSE);
  return FALSE;
}

void free_ref(gpointer data, GClosure*) { delete static_cast<WindowRef*>(data); }

template <class F>
void connect(gpointer instance, const char* signal, F handler, GtkHost* host, const std::string& label) {
  g_signal_connect_data(instance, signal, G_CALLBACK(handler), new WindowRef{host, label}, free_ref, GConnectFlags(0));
}

// The addresses the host's scripts and style sheets apply to, as a list for WebKit.
class PagePatterns {
 public:
  explicit PagePatterns(const GtkHost& host) : own_(std::string(kPageOrigin) + "/*") {
    list_[0] = own_.c_str();
#ifdef VELKIN_DEV_PAGE
    // Match patterns name no port; the bridge itself still takes only port 1420.
    if (host.dev_page()) list_[1] = dev_.c_str();
#else
    (void)host;
#endif
  }
  const gchar* const* list() const { return list_; }

 private:
  std::string own_;
  std::string dev_ = "http://localhost/*";
  const gchar* list_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace

void GtkAppWindow::set_page_style(const std::string& css) {
  if (!ucm_) return;
  webkit_user_content_manager_remove_all_style_sheets(ucm_);
  if (css.empty()) return;
  PagePatterns allow(host_);
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_AUTHOR, allow.list(), nullptr);
  webkit_user_content_manager_add_style_sheet(ucm_, sheet);
  webkit_user_style_sheet_unref(sheet);
}

void GtkAppWindow::build(WebKitWebView* related, WebKitWebContext* context, WebKitSettings* settings) {
  GtkHost* host = &host_;
  const std::string& label = config_.label;

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref(window_);
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_default_size(window_, static_cast<gint>(config_.width), static_cast<gint>(config_.height));
  gtk_window_set_resizable(window_, config_.resizable);
  if (!config_.resizable) {
    gtk_widget_set_size_request(GTK_WIDGET(window_), static_cast<gint>(config_.width),
                                static_cast<gint>(config_.height));
  }
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_keep_above(window_, config_.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, config_.skip_taskbar);
  if (GdkPixbuf* icon = pixbuf_from_png(host_.context().default_window_icon.png)) {
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }

  // The page learns its window from the host before any of its scripts run; a
  // message never names its window.
  ucm_ = webkit_user_content_manager_new();
  Json globals = Json::object();
  globals["label"] = label;
  globals["platform"] = "linux";
  globals["version"] = host_.context().version;
  std::string source = "Object.defineProperty(window,\"__VELKIN__\",{value:Object.freeze(" + dump_json(globals) +
                       "),writable:false,configurable:false});";
  PagePatterns allow(host_);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.list(), nullptr);
  webkit_user_content_manager_add_script(ucm_, script);
  webkit_user_script_unref(script);
  set_page_style(host_.page_style());
  connect(ucm_, (std::string("script-message-with-reply-received::") + kPageHandlerName).c_str(), on_page_message, host,
          label);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, kPageHandlerName, nullptr);
  // Each page tells when it has drawn its first frame.
  connect(ucm_, "script-message-received::drawn", on_page_drawn, host, label);
  webkit_user_content_manager_register_script_message_handler(ucm_, "drawn");

  // A related view shares the first one's web process; each keeps its own content
  // manager, so each message arrives at the handler of its own window.
  if (related) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings,
                                         "user-content-manager", ucm_, nullptr));
  } else {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                         "user-content-manager", ucm_, nullptr));
  }
  g_object_ref_sink(view_);
  connect(view_, "decide-policy", on_decide_policy, host, label);
  connect(view_, "create", on_create, host, label);
  connect(view_, "web-process-terminated", on_web_process_terminated, host, label);
  connect(view_, "load-changed", on_load_changed, host, label);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_press), nullptr);
  if (config_.drag_drop) {
    watch_file_drops(view_, [host, label](const Json& payload) { (void)host->emit_to(label, kFileDropEvent, payload); });
  } else {
    gtk_drag_dest_unset(GTK_WIDGET(view_));
  }
  // A shown window's page is asked for before its window is realised and mapped: the web
  // process starts on it meanwhile.
  if (config_.visible) load_page();
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  connect(window_, "delete-event", on_delete, host, label);
  connect(window_, "configure-event", on_configure, host, label);
  connect(window_, "window-state-event", on_state, host, label);
  connect(window_, "focus-in-event", on_focus, host, label);
  connect(window_, "focus-out-event", on_focus, host, label);
  connect(window_, "show", on_visibility, host, label);
  connect(window_, "hide", on_visibility, host, label);
  connect(window_, "map", on_visibility, host, label);
  connect(window_, "unmap", on_visibility, host, label);
  connect(window_, "notify::scale-factor", on_scale, host, label);

  if (config_.maximized) gtk_window_maximize(window_);
  // Realised now, so a hidden window has its native window (the focus bar needs it).
  gtk_widget_realize(GTK_WIDGET(window_));
  if (config_.visible) gtk_window_present(window_);
  refresh_snapshot();
  (void)take_geometry_change();
}

void GtkAppWindow::load_page() {
  if (page_requested_) return;
  page_requested_ = true;
  webkit_web_view_load_uri(view_, host_.page_url(config_).c_str());
}

void GtkAppWindow::refresh_snapshot() {
  WindowSnapshot s;
  s.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  s.maximized = gtk_window_is_maximized(window_);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  s.scale = scale;
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gw) {
    s.minimized = (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    s.position = PhysicalPosition{frame.x * scale, frame.y * scale};
    s.size = PhysicalSize{static_cast<uint32_t>(frame.width * scale), static_cast<uint32_t>(frame.height * scale)};
    s.inner = PhysicalSize{static_cast<uint32_t>(gdk_window_get_width(gw) * scale),
                           static_cast<uint32_t>(gdk_window_get_height(gw) * scale)};
    s.xid = x11_window_id(gw);
  }
  std::lock_guard lock(mutex_);
  snapshot_ = s;
}

WindowSnapshot GtkAppWindow::snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

GtkAppWindow::GeometryChange GtkAppWindow::take_geometry_change() {
  // Against what the events last told, not the snapshot: any operation refreshes that,
  // and a change it saw first would otherwise never be told.
  WindowSnapshot s = snapshot();
  GeometryChange change;
  if (!reported_position_ || *reported_position_ != s.position) change.moved = s.position;
  if (!reported_size_ || *reported_size_ != s.size) change.resized = s.size;
  bool first = !reported_position_;
  reported_position_ = s.position;
  reported_size_ = s.size;
  if (first) return {};
  return change;
}

bool GtkAppWindow::configure_changed(const GdkEventConfigure& event) {
  GdkRectangle now{event.x, event.y, event.width, event.height};
  if (configured_ && configured_->x == now.x && configured_->y == now.y && configured_->width == now.width &&
      configured_->height == now.height) {
    return false;
  }
  configured_ = now;
  return true;
}

bool GtkAppWindow::user_moving() const { return user_moving_.load() || moved_by_others_.load(); }

// Before the program has placed the window, where it appears is the window manager's
// placement, not a move.
bool GtkAppWindow::requested_here(PhysicalPosition p) const { return !requested_position_ || *requested_position_ == p; }

namespace {

bool primary_button_down(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return false;
  GdkModifierType mask = GdkModifierType(0);
  gdk_device_get_state(pointer, gdk_screen_get_root_window(gtk_widget_get_screen(widget)), nullptr, &mask);
  return (mask & GDK_BUTTON1_MASK) != 0;
}

}  // namespace

void GtkAppWindow::begin_user_move() {
  GtkWidget* widget = GTK_WIDGET(window_);
  // A press already let go is a click: a move started now would stick to the pointer.
  if (!primary_button_down(widget)) return;
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  // X11 cannot be asked whether the window manager is moving a window: the drag lasts
  // while the button that started it stays down, watched from here.
  user_moving_ = true;
  if (drag_watch_ == 0) {
    std::weak_ptr<GtkAppWindow> self = host_.app_window(config_.label);
    auto* held = new std::weak_ptr<GtkAppWindow>(self);
    drag_watch_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
          auto w = static_cast<std::weak_ptr<GtkAppWindow>*>(data)->lock();
          if (!w || !w->gtk_window()) return G_SOURCE_REMOVE;
          if (primary_button_down(GTK_WIDGET(w->gtk_window()))) return G_SOURCE_CONTINUE;
          w->user_moving_ = false;
          w->drag_watch_ = 0;
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::weak_ptr<GtkAppWindow>*>(data); });
  }
  gtk_window_begin_move_drag(window_, 1, x, y, gtk_get_current_event_time());
}

void GtkAppWindow::page_process_ended(int reason) {
  gint64 now = g_get_monotonic_time();
  const bool committed = std::exchange(committed_, false);
  // Ended by the host itself, to start again with other engine settings: not an end of its own.
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    forget_before(process_ends_, now - kMinute);
    process_ends_.push_back(now);
    // One that had a page committed and drew with GL: the next paint on the CPU (asked before
    // the engine's defaults, which may draw with GL again). Before the commit the next one
    // draws its page with GL as well; painted on the CPU it stayed blank.
    if (committed) host_.paint_pages_on_cpu();
    // One that ends again at once ends for what the engine was set to (a GL library it cannot
    // start, say): reloading it as it was would only end it again.
    if (process_ends_.size() >= 2) host_.use_engine_defaults();
  }
  forget_before(reloads_, now - kMinute);
  gint64 wait = reloads_.size() < kReloadsPerMinute ? 0 : reloads_.front() + kMinute - now;
  std::fprintf(stderr, "web view %s: the page's process ended (%d); reloading%s\n", config_.label.c_str(), reason,
               wait > 0 ? (" in " + std::to_string((wait + G_USEC_PER_SEC - 1) / G_USEC_PER_SEC) + " s").c_str() : "");
  if (wait <= 0) {
    reload_page();
    return;
  }
  if (reload_timer_) return;  // a reload already waits
  std::weak_ptr<GtkAppWindow> self = host_.app_window(config_.label);
  reload_timer_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(wait / 1000),
      [](gpointer data) -> gboolean {
        if (auto w = static_cast<std::weak_ptr<GtkAppWindow>*>(data)->lock()) {
          w->reload_timer_ = 0;
          w->reload_page();
        }
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<GtkAppWindow>(self), [](gpointer data) { delete static_cast<std::weak_ptr<GtkAppWindow>*>(data); });
}

void GtkAppWindow::reload_page() {
  // The page is loaded anew, not reloaded: a view reloaded after its process ended starts a
  // process of its own, so the views no longer shared one, and a process that ended before the
  // view's first page was committed left nothing to reload (the view stayed blank). Loaded,
  // a view starts again in the process of the view it is related to, as at the start. One
  // whose page was not asked for yet loads it when it is.
  if (!page_requested_) return;
  reloads_.push_back(g_get_monotonic_time());
  reloaded_ = true;
  webkit_web_view_load_uri(view_, host_.page_url(config_).c_str());
}

void GtkAppWindow::page_drawn() {
  if (!std::exchange(reloaded_, false) || !gtk_gl_wanted()) return;
  // Where GTK draws with GL, a view whose web process ended as the window first drew often
  // showed nothing of the next process's page, although that page drew; taken out of its
  // window and put back, the view makes its native window anew and shows it.
  GtkWidget* view = GTK_WIDGET(view_);
  bool focused = gtk_window_get_focus(window_) == view;
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(window_), view);
  gtk_container_add(GTK_CONTAINER(window_), view);
  g_object_unref(view);
  if (focused) gtk_widget_grab_focus(view);
}

void GtkAppWindow::raise_above(bool restack) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  // Asked again only when the window manager has dropped it (GDK follows its state from
  // the window's properties): each request makes it write the state anew.
  if (!gw || !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_ABOVE)) gtk_window_set_keep_above(window_, TRUE);
  // A restack request only: the window manager raises it without giving it the focus.
  if (restack && gw && gtk_widget_get_mapped(GTK_WIDGET(window_))) gdk_window_raise(gw);
}

Status GtkAppWindow::on_main(std::function<void()> fn) {
  if (host_.on_main_thread()) {
    if (!window_) return AppError::internal("window is gone");
    fn();
    refresh_snapshot();
    return {};
  }
  // Never wait for the main thread: a caller may hold locks the main thread needs.
  std::weak_ptr<GtkAppWindow> self = host_.app_window(config_.label);
  host_.post_main([self, fn = std::move(fn)] {
    auto w = self.lock();
    if (!w || !w->gtk_window()) return;
    fn();
    w->refresh_snapshot();
  });
  return {};
}

Status GtkAppWindow::show() {
  return on_main([this] {
    GtkWidget* widget = GTK_WIDGET(window_);
    if (!gtk_widget_get_visible(widget) && hidden_maximized_) {
      // The window manager forgot the hidden window's state: asked for at its maximised size
      // and maximised before it maps, the page is never laid out at the default size on the way.
      gtk_window_resize(window_, hidden_size_.width, hidden_size_.height);
      gtk_window_maximize(window_);
    }
    load_page();
    gtk_widget_show(widget);
  });
}

Status GtkAppWindow::hide() {
  return on_main([this] {
    GtkWidget* widget = GTK_WIDGET(window_);
    if (gtk_widget_get_visible(widget)) {
      hidden_maximized_ = gtk_window_is_maximized(window_);
      gtk_window_get_size(window_, &hidden_size_.width, &hidden_size_.height);
    }
    gtk_widget_hide(widget);
  });
}

Status GtkAppWindow::unminimize() {
  return on_main([this] { gtk_window_deiconify(window_); });
}

Status GtkAppWindow::set_focus() {
  return on_main([this] {
    // A timestamp of the X server's own clock, so the window manager lets us take focus.
    gtk_window_present_with_time(window_, x11_server_time(gtk_widget_get_window(GTK_WIDGET(window_))));
  });
}

Result<bool> GtkAppWindow::is_visible() const { return snapshot().visible; }
Result<bool> GtkAppWindow::is_minimized() const { return snapshot().minimized; }
Result<bool> GtkAppWindow::is_maximized() const { return snapshot().maximized; }
Result<PhysicalPosition> GtkAppWindow::outer_position() const { return snapshot().position; }
Result<PhysicalSize> GtkAppWindow::outer_size() const { return snapshot().size; }
Result<PhysicalSize> GtkAppWindow::inner_size() const { return snapshot().inner; }
Result<double> GtkAppWindow::scale_factor() const { return snapshot().scale; }

Status GtkAppWindow::set_position(PhysicalPosition p) {
  return on_main([this, p] {
    int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
    requested_position_ = PhysicalPosition{p.x / scale * scale, p.y / scale * scale};
    gtk_window_move(window_, p.x / scale, p.y / scale);
  });
}

Status GtkAppWindow::set_size(LogicalSize s) {
  if (!std::isfinite(s.width) || !std::isfinite(s.height)) return AppError::internal("invalid window size");
  return on_main([this, s] {
    // GTK sizes in whole logical pixels; it scales them to the device itself.
    gint w = static_cast<gint>(std::clamp(std::lround(s.width), 1L, 65535L));
    gint h = static_cast<gint>(std::clamp(std::lround(s.height), 1L, 65535L));
    if (!gtk_window_get_resizable(window_)) gtk_widget_set_size_request(GTK_WIDGET(window_), w, h);
    gtk_window_resize(window_, w, h);
  });
}

Status GtkAppWindow::set_always_on_top(bool on) {
  return on_main([this, on] { gtk_window_set_keep_above(window_, on); });
}

Result<NativeHandle> GtkAppWindow::native_handle() const {
  auto s = snapshot();
  if (s.xid == 0) return AppError::internal("the window has no X11 window");
  return NativeHandle{NativeHandle::Kind::X11, s.xid};
}

}  // namespace velkin::gtk
