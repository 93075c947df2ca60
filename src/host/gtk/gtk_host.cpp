#include "host/gtk/gtk_host.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>

#include "commands/dispatch.h"
#include "host/gtk/file_drop.h"
#include "host/gtk/page_assets.h"
#include "host/gtk/theme.h"
#include "host/gtk/tray.h"
#include "host/gtk/x11.h"
#include "platform/linux/xdg.h"

namespace velkin::gtk {

namespace {

#ifdef VELKIN_DEV_PAGE
// The development server; a release build has no trace of it.
constexpr const char* kDevOrigin = "http://localhost:1420";
#endif
constexpr const char* kHandlerName = "velkin";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Runs a closure handed over from another thread; the GSource owns it.
gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  try {
    (*fn)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "main thread task: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "main thread task: unknown failure\n");
  }
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

GdkPixbuf* pixbuf_from_png(const std::vector<uint8_t>& png) {
  if (png.empty()) return nullptr;
  GInputStream* in = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  GdkPixbuf* pb = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  return pb;
}

// ---- the page's scheme ----

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  PageResponse r = respond_to_page_request(method ? method : "GET", uri ? uri : "");
  if (r.status == 500) {
    // A stored stream that does not decode: the request fails as an I/O error.
    std::string text(r.body.begin(), r.body.end());
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, text.c_str());
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  auto* body = new std::vector<uint8_t>(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), r.status == 200 ? "OK" : nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- replies to the page ----

// One pending answer to a page's call: WebKit's reply object and the message's own
// JS context. Answered exactly once on the main thread; dropped unanswered, it
// answers with a refusal so the page's promise settles.
struct PageReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool answered = false;

  static void answer_now(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const Json& value) {
    Json envelope = Json::object();
    envelope["ok"] = ok;
    envelope[ok ? "value" : "error"] = value;
    // Sent as JSON text: a structured value crossing to the web process loses the
    // order of object members, and the page reads the text itself.
    std::string text = dump_json(envelope);
    JSCValue* v = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  }

  void answer(bool ok, const Json& value) {
    if (answered) return;
    answered = true;
    answer_now(reply, context, ok, value);
  }

  ~PageReply() {
    WebKitScriptMessageReply* r = reply;
    JSCContext* c = context;
    bool done = answered;
    auto finish = [r, c, done] {
      if (!done) answer_now(r, c, false, Json("the call ended without an answer"));
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    };
    // WebKit objects are released on the main thread only.
    auto* fn = new std::function<void()>(finish);
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, fn, free_posted);
  }
};

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);

}  // namespace

// ---- windows ----

GtkAppWindow::GtkAppWindow(GtkHost& host, WindowConfig config) : host_(host), config_(std::move(config)) {}

GtkAppWindow::~GtkAppWindow() {
  if (drag_watch_) g_source_remove(drag_watch_);
  if (window_) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
  if (view_) g_object_unref(view_);
  if (ucm_) g_object_unref(ucm_);
}

namespace {

struct WindowRef {
  GtkHost* host;
  std::string label;
};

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

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto w = lookup(data);
  if (!w) return FALSE;
  w->refresh_snapshot();
  auto change = w->take_geometry_change();
  auto* ref = static_cast<WindowRef*>(data);
  if (change.moved) {
    WindowEvent e;
    e.label = ref->label;
    e.kind = WindowEventKind::Moved;
    e.position = *change.moved;
    ref->host->deliver_window_event(e);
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

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  std::fprintf(stderr, "web view %s: the page's process ended (%d); reloading\n", ref->label.c_str(),
               static_cast<int>(reason));
  webkit_web_view_reload(view);
}

void free_ref(gpointer data, GClosure*) { delete static_cast<WindowRef*>(data); }

template <class F>
void connect(gpointer instance, const char* signal, F handler, GtkHost* host, const std::string& label) {
  g_signal_connect_data(instance, signal, G_CALLBACK(handler), new WindowRef{host, label}, free_ref, GConnectFlags(0));
}

}  // namespace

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
  std::string own = std::string(kPageOrigin) + "/*";
#ifdef VELKIN_DEV_PAGE
  // Match patterns name no port; the bridge itself still takes only port 1420.
  std::string dev = "http://localhost/*";
  const gchar* allow[] = {own.c_str(), host_.dev_page() ? dev.c_str() : nullptr, nullptr};
#else
  const gchar* allow[] = {own.c_str(), nullptr};
#endif
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(ucm_, script);
  webkit_user_script_unref(script);
  connect(ucm_, (std::string("script-message-with-reply-received::") + kHandlerName).c_str(), on_page_message, host,
          label);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, kHandlerName, nullptr);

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
  if (config_.drag_drop) {
    watch_file_drops(view_, [host, label](const Json& payload) { (void)host->emit_to(label, kFileDropEvent, payload); });
  } else {
    gtk_drag_dest_unset(GTK_WIDGET(view_));
  }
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

void GtkAppWindow::load_page() { webkit_web_view_load_uri(view_, host_.page_url(config_).c_str()); }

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

bool GtkAppWindow::user_moving() const { return user_moving_.load(); }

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

void GtkAppWindow::raise_above() {
  gtk_window_set_keep_above(window_, TRUE);
  // A restack request only: the window manager raises it without giving it the focus.
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gw && gtk_widget_get_mapped(GTK_WIDGET(window_))) gdk_window_raise(gw);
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
  return on_main([this] { gtk_widget_show(GTK_WIDGET(window_)); });
}

Status GtkAppWindow::hide() {
  return on_main([this] { gtk_widget_hide(GTK_WIDGET(window_)); });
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

// ---- the page bridge ----

namespace {

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  auto w = ref->host->app_window(ref->label);
  auto pending = std::make_shared<PageReply>();
  pending->reply = webkit_script_message_reply_ref(reply);
  pending->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  std::string message;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = text ? text : "";
    g_free(text);
  }
  const char* uri = w && w->web_view() ? webkit_web_view_get_uri(w->web_view()) : nullptr;
  ref->host->handle_page_message(ref->label, uri ? uri : "", message,
                                 [pending](bool ok, Json v) { pending->answer(ok, v); });
  return TRUE;
}

}  // namespace

struct ShellCommand {
  const char* name;
  std::vector<std::string> windows;
};

// The shell's own services the pages may call, and from which windows.
const std::vector<ShellCommand>& shell_commands() {
  static const std::vector<ShellCommand> kCommands = {
      {"start_dragging", {"focusbar"}},
      {"dialog_open", {"main"}},
  };
  return kCommands;
}

bool GtkHost::trusted_page(const std::string& uri) const {
  if (starts_with(uri, std::string(kPageOrigin) + "/")) return true;
#ifdef VELKIN_DEV_PAGE
  return options_.dev_page && starts_with(uri, std::string(kDevOrigin) + "/");
#else
  return false;
#endif
}

void GtkHost::handle_page_message(const std::string& label, const std::string& page_uri, const std::string& message,
                                  std::function<void(bool ok, Json value)> reply) {
  if (!trusted_page(page_uri)) {
    reply(false, Json("calls are accepted only from the program's own page"));
    return;
  }
  Json m = Json::parse(message, nullptr, false);
  if (m.is_discarded() || !m.is_object()) {
    reply(false, Json("invalid message: expected a JSON object"));
    return;
  }
  auto run = [this, label, m = std::move(m), reply = std::move(reply)]() mutable {
    if (m.contains("invoke") && m["invoke"].is_string()) {
      run_call(label, std::move(m), std::move(reply));
    } else if (m.contains("shell") && m["shell"].is_string()) {
      Json args = m.contains("args") ? m["args"] : Json::object();
      run_shell_call(label, m["shell"].get<std::string>(), args, std::move(reply));
    } else {
      reply(false, Json("invalid message: no command named"));
    }
  };
  if (!ready_) {
    held_calls_.push_back(std::move(run));
    return;
  }
  run();
}

void GtkHost::run_call(const std::string& label, Json message, std::function<void(bool, Json)> reply) {
  Call call;
  call.name = message["invoke"].get<std::string>();
  call.window_label = label;
  if (message.contains("args")) call.args_json = dump_json(message["args"]);
  // Answers may come from any thread; the page is answered on the main thread.
  auto shared = std::make_shared<std::function<void(bool, Json)>>(std::move(reply));
  call.reply = [this, shared](bool ok, Json value) {
    if (on_main_thread()) {
      (*shared)(ok, std::move(value));
      return;
    }
    post_main([shared, ok, value = std::move(value)]() mutable { (*shared)(ok, std::move(value)); });
  };
  if (!dispatch_command(*this, call)) (*shared)(false, Json(unknown_command_text(call.name)));
}

void GtkHost::run_shell_call(const std::string& label, const std::string& name, const Json& args,
                             std::function<void(bool, Json)> reply) {
  const ShellCommand* command = nullptr;
  for (const auto& c : shell_commands()) {
    if (name == c.name) command = &c;
  }
  if (!command) {
    reply(false, Json("shell command " + name + " not found"));
    return;
  }
  if (std::find(command->windows.begin(), command->windows.end(), label) == command->windows.end()) {
    reply(false, Json(name + " not allowed on window " + label));
    return;
  }
  if (name == "start_dragging") {
    auto w = app_window(label);
    if (!w || !w->gtk_window()) {
      reply(false, Json("window not found"));
      return;
    }
    w->begin_user_move();
    reply(true, nullptr);
  } else if (name == "dialog_open") {
    OpenDialogRequest request;
    if (auto refusal = read_open_dialog_request(args, request)) {
      reply(false, Json(*refusal));
      return;
    }
    show_open_dialog(label, request, std::move(reply));
  }
}

// ---- host ----

GtkHost::GtkHost(const AppContext& context, GtkHostOptions options)
    : context_(context), options_(std::move(options)), main_thread_(std::this_thread::get_id()) {
#ifndef VELKIN_DEV_PAGE
  options_.dev_page = false;
#endif
  if (!options_.autostart) {
    options_.autostart = std::make_unique<XdgAutostart>("velkin", context_.product_name, context_.description, "",
                                                        context_.identifier);
  }
  pool_ = std::make_unique<ThreadPool>(std::max(1u, options_.blocking_threads));

  // Nothing of the page is kept on disk: no cache, no storage between runs.
  web_context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(web_context_, std::string(kPageScheme).c_str(), on_scheme_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPageScheme).c_str());

  settings_ = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_enable_developer_extras(settings_, options_.dev_page);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings_, options_.dev_page);
}

GtkHost::~GtkHost() {
  shutdown();
  tray_.reset();
  {
    std::lock_guard lock(mutex_);
    by_label_.clear();
  }
  windows_.clear();
  if (settings_) g_object_unref(settings_);
  if (web_context_) g_object_unref(web_context_);
}

void GtkHost::create_windows() {
  WebKitWebView* first = nullptr;
  for (const auto& config : context_.windows) {
    auto w = std::make_shared<GtkAppWindow>(*this, config);
    {
      std::lock_guard lock(mutex_);
      by_label_[config.label] = w;
    }
    windows_.push_back(w);
    w->build(first, web_context_, settings_);
    if (!first) first = w->web_view();
  }
  for (auto& w : windows_) w->load_page();
  auto m = read_monitors();
  std::lock_guard lock(mutex_);
  monitor_cache_ = std::move(m);
}

void GtkHost::set_ready() {
  ready_ = true;
  auto held = std::move(held_calls_);
  held_calls_.clear();
  for (auto& run : held) run();
}

void GtkHost::shutdown() {
  std::vector<std::shared_ptr<PendingDialog>> dialogs;
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    shut_down_ = true;
    dialogs = dialogs_;
  }
  for (auto& d : dialogs) d->finish(std::nullopt);
  if (pool_) pool_->shutdown();
}

void GtkHost::set_window_event_handler(std::function<WindowEventResponse(const WindowEvent&)> handler) {
  window_events_ = std::move(handler);
}

void GtkHost::set_run_event_handler(std::function<void(RunEvent)> handler) { run_events_ = std::move(handler); }

void GtkHost::set_quit_loop(std::function<void()> quit) { quit_loop_ = std::move(quit); }

std::optional<int> GtkHost::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

std::shared_ptr<GtkAppWindow> GtkHost::app_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = by_label_.find(label);
  return it == by_label_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<GtkAppWindow>> GtkHost::app_windows() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<GtkAppWindow>> out;
  for (const auto& c : context_.windows) {
    auto it = by_label_.find(c.label);
    if (it != by_label_.end()) out.push_back(it->second);
  }
  return out;
}

std::string GtkHost::page_url(const WindowConfig& config) const {
#ifdef VELKIN_DEV_PAGE
  if (options_.dev_page) return std::string(kDevOrigin) + "/" + config.url;
#endif
  return std::string(kPageOrigin) + "/" + config.url;
}

void GtkHost::deliver_window_event(const WindowEvent& event) {
  if (!window_events_) return;
  (void)window_events_(event);
}

std::shared_ptr<Window> GtkHost::window(const std::string& label) { return app_window(label); }

std::shared_ptr<GtkAppWindow> GtkHost::window_by_handle(const NativeHandle& handle) {
  if (handle.kind != NativeHandle::Kind::X11 || handle.value == 0) return nullptr;
  for (auto& w : app_windows()) {
    if (w->snapshot().xid == handle.value) return w;
  }
  return nullptr;
}

Result<bool> GtkHost::native_window_moving(const NativeHandle& handle) {
  auto w = window_by_handle(handle);
  if (!w) return AppError::internal("no window of this program has that X11 handle");
  return w->user_moving();
}

Status GtkHost::native_window_set_topmost(const NativeHandle& handle) {
  auto w = window_by_handle(handle);
  if (!w) return AppError::internal("no window of this program has that X11 handle");
  if (on_main_thread()) {
    w->raise_above();
    return {};
  }
  std::weak_ptr<GtkAppWindow> weak = w;
  post_main([weak] {
    if (auto win = weak.lock(); win && win->gtk_window()) win->raise_above();
  });
  return {};
}

std::vector<Monitor> GtkHost::read_monitors() {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  int n = gdk_display_get_n_monitors(display);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    int scale = gdk_monitor_get_scale_factor(m);
    GdkRectangle geo, work;
    gdk_monitor_get_geometry(m, &geo);
    gdk_monitor_get_workarea(m, &work);
    Monitor mon;
    const char* model = gdk_monitor_get_model(m);
    mon.name = model ? model : "monitor-" + std::to_string(i);
    mon.area = Rect{geo.x * scale, geo.y * scale, static_cast<uint32_t>(geo.width * scale),
                    static_cast<uint32_t>(geo.height * scale)};
    mon.work_area = Rect{work.x * scale, work.y * scale, static_cast<uint32_t>(work.width * scale),
                         static_cast<uint32_t>(work.height * scale)};
    mon.scale = scale;
    if (m == primary) out.insert(out.begin(), mon);
    else out.push_back(mon);
  }
  return out;
}

std::vector<Monitor> GtkHost::monitors() {
  if (on_main_thread()) {
    auto m = read_monitors();
    std::lock_guard lock(mutex_);
    monitor_cache_ = m;
    return m;
  }
  std::lock_guard lock(mutex_);
  return monitor_cache_;
}

bool GtkHost::window_visible(const std::string& label) {
  auto w = app_window(label);
  return w && w->snapshot().visible;
}

namespace {

// The event as a script: its name and its payload's JSON text passed as string
// literals, never spliced into the script raw.
std::string event_script(const std::string& event, const Json& payload) {
  return "window.__velkinEvent&&window.__velkinEvent(" + dump_json(Json(event)) + "," +
         dump_json(Json(dump_json(payload))) + ");";
}

}  // namespace

void GtkHost::evaluate_event(GtkAppWindow& w, const std::string& script) {
  WebKitWebView* view = w.web_view();
  if (!view) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !trusted_page(uri)) return;
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

Status GtkHost::emit(const std::string& event, const Json& payload) {
  if (!valid_event_name(event)) return AppError::internal("invalid event name");
  std::string script = event_script(event, payload);
  auto deliver = [this, script] {
    for (auto& w : app_windows()) evaluate_event(*w, script);
  };
  if (on_main_thread()) deliver();
  else post_main(deliver);
  return {};
}

Status GtkHost::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (!valid_event_name(event)) return AppError::internal("invalid event name");
  std::string script = event_script(event, payload);
  auto deliver = [this, label, script] {
    if (auto w = app_window(label)) evaluate_event(*w, script);
  };
  if (on_main_thread()) deliver();
  else post_main(deliver);
  return {};
}

void GtkHost::post_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, boxed, free_posted);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

bool GtkHost::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

Result<std::shared_ptr<Tray>> GtkHost::create_tray(TraySpec spec) {
  if (!on_main_thread()) return AppError::internal("the tray is built on the main thread");
  auto tray = GtkTray::create(*this, std::move(spec));
  if (!tray) return std::move(tray).error();
  tray_ = *tray;
  return std::static_pointer_cast<Tray>(tray_);
}

std::optional<Icon> GtkHost::default_window_icon() {
  if (context_.default_window_icon.png.empty()) return std::nullopt;
  return context_.default_window_icon;
}

void GtkHost::request_exit(int code) {
  // Always later on the main thread: the caller may hold locks the exit request takes.
  post_main([this, code] {
    {
      std::lock_guard lock(mutex_);
      if (exiting_) return;
      exiting_ = true;
      exit_code_ = code;
    }
    if (run_events_) run_events_(RunEvent::ExitRequested);
    if (quit_loop_) quit_loop_();
  });
}

// ---- the save dialog ----


namespace {

GtkFileChooserNative* make_save_dialog(GtkHost& host, const SaveDialogRequest& request) {
  GtkWindow* parent = nullptr;
  if (auto w = host.app_window(request.parent)) parent = w->gtk_window();
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  if (!request.extensions.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& ext : request.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  return dialog;
}

std::optional<std::string> chosen_path(GtkFileChooserNative* dialog, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (!name) return std::nullopt;
  std::string path = name;
  g_free(name);
  return path;
}

}  // namespace

void GtkHost::show_save_dialog(const SaveDialogRequest& request, std::shared_ptr<PendingDialog> pending) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) {
      pending->finish(std::nullopt);
      return;
    }
  }
  GtkFileChooserNative* dialog = make_save_dialog(*this, request);
  struct Waiting {
    std::shared_ptr<PendingDialog> pending;
  };
  auto* waiting = new Waiting{std::move(pending)};
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        auto* w = static_cast<Waiting*>(data);
        w->pending->finish(chosen_path(GTK_FILE_CHOOSER_NATIVE(d), response));
        g_object_unref(d);
      }),
      waiting, [](gpointer data, GClosure*) { delete static_cast<Waiting*>(data); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::optional<std::string> GtkHost::save_dialog(const SaveDialogRequest& request) {
  auto pending = std::make_shared<PendingDialog>();
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return std::nullopt;
    dialogs_.push_back(pending);
  }
  std::optional<std::string> answer;
  if (on_main_thread()) {
    GtkFileChooserNative* dialog = make_save_dialog(*this, request);
    gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
    answer = chosen_path(dialog, response);
    g_object_unref(dialog);
  } else {
    // The dialog lives on the main thread; this worker waits for its answer.
    post_main([this, request, pending] { show_save_dialog(request, pending); });
    answer = pending->wait();
  }
  std::lock_guard lock(mutex_);
  std::erase(dialogs_, pending);
  return answer;
}

// ---- the file and folder picker ----

std::optional<std::string> read_open_dialog_request(const Json& args, OpenDialogRequest& r) {
  r = OpenDialogRequest{};
  if (!args.is_object()) return "invalid args for dialog_open: expected an object";
  auto flag = [&](const char* key, bool& out) -> bool {
    if (!args.contains(key)) return true;
    if (!args[key].is_boolean()) return false;
    out = args[key].get<bool>();
    return true;
  };
  if (!flag("directory", r.directory) || !flag("multiple", r.multiple)) {
    return "invalid args for dialog_open: directory and multiple are booleans";
  }
  if (args.contains("filters")) {
    const Json& filters = args["filters"];
    if (!filters.is_array()) return "invalid args for dialog_open: filters is a list";
    for (const auto& f : filters) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
          !f["extensions"].is_array()) {
        return "invalid args for dialog_open: a filter has a name and extensions";
      }
      OpenDialogFilter filter{f["name"].get<std::string>(), {}};
      for (const auto& e : f["extensions"]) {
        // Only plain endings: a pattern of the picker is built from each.
        if (!e.is_string() || e.get<std::string>().empty() ||
            e.get<std::string>().find_first_of("*?[]/\\") != std::string::npos) {
          return "invalid args for dialog_open: an extension is a plain file ending";
        }
        filter.extensions.push_back(e.get<std::string>());
      }
      r.filters.push_back(std::move(filter));
    }
  }
  return std::nullopt;
}

void GtkHost::show_open_dialog(const std::string& label, const OpenDialogRequest& request,
                               std::function<void(bool, Json)> reply) {
  GtkWindow* parent = nullptr;
  if (auto w = app_window(label)) parent = w->gtk_window();
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      nullptr, parent, request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* waiting = new std::function<void(bool, Json)>(std::move(reply));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        auto& answer = *static_cast<std::function<void(bool, Json)>*>(data);
        Json paths = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
          paths = Json::array();
          GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
          for (GSList* l = names; l; l = l->next) {
            paths.push_back(static_cast<const char*>(l->data));
            g_free(l->data);
          }
          g_slist_free(names);
        }
        answer(true, std::move(paths));
        g_object_unref(d);
      }),
      waiting, [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool, Json)>*>(data); },
      GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

Status GtkHost::set_theme(Theme theme) {
  if (on_main_thread()) {
    apply_theme(theme);
  } else {
    post_main([theme] { apply_theme(theme); });
  }
  return {};
}

Result<std::filesystem::path> GtkHost::app_data_dir(const std::string& identifier) {
  VK_ASSIGN(auto base, xdg_data_home());
  return base / identifier;
}

void GtkHost::spawn_blocking(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
  }
  pool_->submit(std::move(job));
}

}  // namespace velkin::gtk
