#include "host/gtk/gtk_host.h"

#include <gio/gunixfdlist.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string_view>

#include "host/gtk/main_loop.h"
#include "host/gtk/page_assets.h"
#include "host/gtk/page_bridge.h"
#include "host/gtk/page_fonts.h"
#include "host/gtk/startup_env.h"
#include "host/gtk/theme.h"
#include "host/gtk/tray.h"
#include "host/gtk/x11.h"
#include "platform/linux/xdg.h"

namespace velkin::gtk {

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

void post_to_main_loop(std::function<void()> fn, gint priority) {
  auto* boxed = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  g_source_set_callback(source, run_posted, boxed, free_posted);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

namespace {

// GTK draws a tooltip in an X window of its own over the page, and that window would take the
// pointer: a click where a tooltip is drawn would reach nothing, and the page would not see the
// pointer leave the element. With no input shape, the pointer goes through it to the page. GTK
// gives the window its full shape again as it maps it, so the empty one goes on once it is mapped.
gboolean take_no_pointer(GtkWidget* window, GdkEvent*, gpointer) {
  cairo_region_t* none = cairo_region_create();
  gtk_widget_input_shape_combine_region(window, none);
  cairo_region_destroy(none);
  return FALSE;
}

gboolean let_tooltips_pass_the_pointer(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
  if (GTK_IS_WINDOW(widget) && gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_TOOLTIP) {
    g_signal_connect_after(widget, "map-event", G_CALLBACK(take_no_pointer), nullptr);
  }
  return TRUE;  // for every tooltip window, also those made later
}

// The program's engine settings, or with `on` false the engine's own defaults. The page is
// painted by the web process on the CPU, without GL compositing: with software GL every
// animated frame cost a full composite on a dozen threads, and the GL start-up slowed the
// first paint. Nothing on the page draws 3D, canvas or video, so no drawing is handed to GL
// either (a few MB of the web process each). With `on_cpu` the pages are painted on the CPU
// in any case.
void set_engine_settings(WebKitSettings* settings, bool on, bool on_cpu) {
  WebKitSettings* defaults = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, (on && !gtk_gl_wanted()) || on_cpu
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                                 : webkit_settings_get_hardware_acceleration_policy(defaults));
  webkit_settings_set_enable_webgl(settings, on ? FALSE : webkit_settings_get_enable_webgl(defaults));
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* f = webkit_feature_list_get(features, i);
    std::string_view id = webkit_feature_get_identifier(f);
    if (id == "CanvasUsesAcceleratedDrawing" || id == "AcceleratedDrawing") {
      webkit_settings_set_feature_enabled(settings, f, on ? FALSE : webkit_settings_get_feature_enabled(defaults, f));
    }
  }
  webkit_feature_list_unref(features);
  g_object_unref(defaults);
}

void watch_tooltip_windows() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, let_tooltips_pass_the_pointer, nullptr,
                             nullptr);
}

}  // namespace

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
  watch_tooltip_windows();

  // Nothing of the page is kept on disk: no cache, no storage between runs.
  web_context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(web_context_, std::string(kPageScheme).c_str(), on_scheme_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPageScheme).c_str());
  load_page_events();

  settings_ = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_enable_developer_extras(settings_, options_.dev_page);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings_, options_.dev_page);
  engine_defaults_ = engine_defaults_wanted();
  if (!engine_defaults_) set_engine_settings(settings_, true, false);
  page_style_ = page_font_style(font_family_installed, system_font_family());
  // The pages follow a change of the desktop's font while the program runs, as system-ui does.
  font_changed_ = g_signal_connect_swapped(gtk_settings_get_default(), "notify::gtk-font-name",
                                           G_CALLBACK(+[](GtkHost* host) { host->system_font_changed(); }), this);
}

void GtkHost::load_page_events() {
  auto program = self_executable();
  if (!program) return;
  std::string dir = page_events_directory(std::filesystem::path(*program).parent_path().string());
  if (dir.empty()) return;
  // Only the program's own pages get the events (the library checks each page's address).
  std::string origin(kPageOrigin);
  std::vector<const char*> origins{origin.c_str()};
#ifdef VELKIN_DEV_PAGE
  if (options_.dev_page) origins.push_back(kDevOrigin);
#endif
  origins.push_back(nullptr);
  webkit_web_context_set_web_extensions_directory(web_context_, dir.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      web_context_, g_variant_new("(^asuu)", origins.data(), options_.script_collection_seconds,
                                  options_.script_collection_growth_kib));
  g_signal_connect(web_context_, "user-message-received", G_CALLBACK(on_web_process_message), this);
}

gboolean GtkHost::on_web_process_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  if (std::string_view(webkit_user_message_get_name(message)) != "velkin:events") return FALSE;
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds || g_unix_fd_list_get_length(fds) != 1) return TRUE;
  int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd >= 0) static_cast<GtkHost*>(self)->page_events_.add(fd);
  return TRUE;
}

void GtkHost::system_font_changed() {
  std::string style = page_font_style(font_family_installed, system_font_family());
  if (style == page_style_) return;
  page_style_ = std::move(style);
  for (auto& w : windows_) w->set_page_style(page_style_);
}

GtkHost::~GtkHost() {
  root_watch_.reset();
  if (font_changed_) g_signal_handler_disconnect(gtk_settings_get_default(), font_changed_);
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
  bool shown = false;
  for (const auto& config : context_.windows) {
    auto w = std::make_shared<GtkAppWindow>(*this, config);
    {
      std::lock_guard lock(mutex_);
      by_label_[config.label] = w;
    }
    windows_.push_back(w);
    w->build(first, web_context_, settings_);
    if (!first) first = w->web_view();
    // A shown window loads its page as it is built; the hidden ones once a shown one has
    // drawn its first frame, so the web process they share is not busy with a page nobody
    // sees while it draws (a hidden window shown earlier loads its page then).
    shown = shown || config.visible;
  }
  if (!shown) load_hidden_pages();
  // The work areas and the stacking order are read again only once they may have changed:
  // reading them costs round trips to the X server, and the focus bar's layout asks every
  // few seconds.
  root_watch_ = std::make_unique<RootWatch>([this] { monitors_stale_ = true; }, [this] { stacking_stale_ = true; });
  (void)monitors();
}

void GtkHost::load_hidden_pages() {
  for (auto& w : windows_) w->load_page();
}

void GtkHost::page_drawn(const std::string& label) {
  if (options_.report_drawn) {
    std::fprintf(stderr, "drawn %s %lld\n", label.c_str(), static_cast<long long>(g_get_real_time()));
  }
  if (auto w = app_window(label)) w->page_drawn();
  load_hidden_pages();
}

void GtkHost::use_engine_defaults() {
  if (engine_defaults_) return;
  engine_defaults_ = true;
  clear_engine_environment();
  set_engine_settings(settings_, false, pages_on_cpu_);
  std::fprintf(stderr,
               "velkin: the page's process ended twice within a minute; its views start again with the engine's own "
               "settings (%s=1 starts them so from the first)\n",
               kEngineDefaultsVariable);
  // The views whose web process still runs start again too (a reload would keep the process).
  for (auto& w : windows_) {
    if (webkit_web_view_get_uri(w->web_view())) webkit_web_view_terminate_web_process(w->web_view());
  }
}

void GtkHost::paint_pages_on_cpu() {
  // Where GTK draws the windows with GL the views stay composited with GL: painted on the
  // CPU they showed nothing at all, while composited anew the next process's page showed.
  if (pages_on_cpu_ || gtk_draws_every_window_with_gl() ||
      webkit_settings_get_hardware_acceleration_policy(settings_) == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) {
    return;
  }
  // Mesa's software GL has crashed in the web process's compositing threads at start on a
  // busy machine, and a view composited with GL when its process ended stayed blank in the
  // next one although its page loaded and drew. Painted on the CPU, the next one shows it.
  pages_on_cpu_ = true;
  set_engine_settings(settings_, !engine_defaults_, true);
  std::fprintf(stderr, "velkin: the page's process ended while it drew with GL; its views are drawn on the CPU from now on\n");
}

void GtkHost::set_ready() {
  ready_ = true;
  auto held = std::move(held_calls_);
  held_calls_.clear();
  for (auto& run : held) run();
}

bool GtkHost::shutdown() {
  std::vector<std::shared_ptr<PendingDialog>> dialogs;
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return pool_ended_;
    shut_down_ = true;
    dialogs = dialogs_;
  }
  for (auto& d : dialogs) d->finish(std::nullopt);
  // A job stuck in a read that never ends is left behind after a while.
  bool ended = !pool_ || pool_->shutdown_for(std::chrono::seconds(2));
  std::lock_guard lock(mutex_);
  pool_ended_ = ended;
  return ended;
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
    raise_to_top(*w);
    return {};
  }
  std::weak_ptr<GtkAppWindow> weak = w;
  post_main([this, weak] {
    if (auto win = weak.lock(); win && win->gtk_window()) raise_to_top(*win);
  });
  return {};
}

void GtkHost::raise_to_top(GtkAppWindow& window) {
  // A restack has the window manager send the window configure events, on each of which the
  // engine asks the X server twice where the window is: four round trips every few seconds.
  // So the window is restacked only when the window manager's order changed since it was
  // last seen on top (its own restack changes it too, once), or when the window manager
  // keeps no order to read.
  uint64_t xid = window.snapshot().xid;
  if (stacking_stale_) {
    stacking_stale_ = false;
    on_top_ = x11_top_of_stack();
  }
  window.raise_above(xid == 0 || on_top_ != xid);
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
  if (on_main_thread() && monitors_stale_) {
    auto m = read_monitors();
    monitors_stale_ = false;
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

void GtkHost::post_main(std::function<void()> fn) { post_to_main_loop(std::move(fn), G_PRIORITY_DEFAULT); }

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
