#pragma once

// The desktop host: GTK3 windows, each with a WebKitGTK view on the embedded page,
// the page bridge, an AppIndicator tray, native dialogs and the theme. Everything
// GTK is touched on the main thread only; other threads reach it through post_main.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/page_message.h"
#include "host/app_context.h"
#include "host/gtk/gtk_window.h"
#include "host/gtk/page_events.h"
#include "host/gtk/x11.h"
#include "host/host.h"
#include "lib/thread_pool.h"

namespace velkin::gtk {

class GtkTray;

struct GtkHostOptions {
  // Load the page from the development server on port 1420 (development builds only).
  bool dev_page = false;
  // The start-at-login service; none: the XDG autostart entry.
  std::unique_ptr<AutostartService> autostart;
  unsigned blocking_threads = 8;
  // Print "drawn LABEL UNIX_MICROSECONDS" on standard error when a page reports its
  // first frame (bench/desktop.sh measures the start with it).
  bool report_drawn = false;
  // While events reach the pages, their script heap is collected this often (0: only by the
  // engine's own rule), once the memory in use has grown by script_collection_growth_kib since
  // the least seen after the last collection (0: at every due time); see page_events/page_events.c.
  unsigned script_collection_seconds = 60;
  unsigned script_collection_growth_kib = 1024;
};

// What the page asks of the file and folder picker.
struct OpenDialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // plain endings, without the dot
};

struct OpenDialogRequest {
  bool directory = false;
  bool multiple = false;
  std::vector<OpenDialogFilter> filters;
  std::string title;  // empty: the toolkit's own
};

// The picker's arguments from the page; the refusal text when they do not fit.
std::optional<std::string> read_open_dialog_request(const Json& args, OpenDialogRequest& out);

class GtkHost final : public Host {
 public:
  // On the main thread, after gtk_init.
  GtkHost(const AppContext& context, GtkHostOptions options);
  ~GtkHost() override;

  // Creates the windows of the configuration in order, each with its view on the page.
  void create_windows();
  // Loads the page of every window that has not loaded it yet (main thread).
  void load_hidden_pages();
  // A page has drawn its first frame (main thread): the pages not loaded yet load now.
  void page_drawn(const std::string& label);
  // The web processes started from now on get the engine's own defaults, none of the
  // program's engine settings; says so once on standard error (main thread).
  void use_engine_defaults();
  // After a web process that drew with GL ended: the next ones paint on the CPU, also with
  // the engine's defaults; says so once on standard error (main thread).
  void paint_pages_on_cpu();
  // Page calls that arrive before this are held, then handled in order.
  void set_ready();
  // Ends pending dialogs and the blocking pool, waiting a bounded time for its jobs; after
  // the event loop has ended. False when a job did not end in time.
  bool shutdown();

  void set_window_event_handler(std::function<WindowEventResponse(const WindowEvent&)> handler);
  void set_run_event_handler(std::function<void(RunEvent)> handler);
  void set_quit_loop(std::function<void()> quit);
  // The code request_exit asked for; none while no exit was asked.
  std::optional<int> exit_code() const;

  const AppContext& context() const { return context_; }
  std::shared_ptr<GtkAppWindow> app_window(const std::string& label);
  std::shared_ptr<GtkAppWindow> window_by_handle(const NativeHandle& handle);
  std::vector<std::shared_ptr<GtkAppWindow>> app_windows();
  WebKitWebContext* web_context() const { return web_context_; }
  std::shared_ptr<GtkTray> tray() const { return tray_; }
  bool dev_page() const { return options_.dev_page; }
  // A style sheet added to every page (the font stacks, page_fonts.h); may be empty.
  const std::string& page_style() const { return page_style_; }
  // The address a window's page loads.
  std::string page_url(const WindowConfig& config) const;
  // Whether a page at this address may call the host.
  bool trusted_page(const std::string& uri) const;

  // One message from the page of the window `label`, whose view shows `page_uri`; a batch
  // is answered once all its calls have been, each taken as if it had come alone.
  // `reply` takes the answer (ok + value, or the refusal), on the main thread; `reply_text`,
  // when given, takes an answer the command wrote as JSON text instead.
  void handle_page_message(const std::string& label, const std::string& page_uri, const std::string& message,
                           std::function<void(bool ok, Json value)> reply,
                           std::function<void(bool ok, std::string text)> reply_text = nullptr);

  void deliver_window_event(const WindowEvent& event);

  // ---- Host ----
  std::shared_ptr<Window> window(const std::string& label) override;
  // Whether the events go to the web process through its library's socket (else by script).
  bool pages_take_events_directly() { return page_events_.connected(); }
  std::vector<Monitor> monitors() override;
  bool window_visible(const std::string& label) override;
  NativeHandle::Kind native_handle_kind() const override { return NativeHandle::Kind::X11; }
  Result<bool> native_window_moving(const NativeHandle& handle) override;
  Status native_window_set_topmost(const NativeHandle& handle) override;
  // Keeps the window above the others; restacks it only when it may not be on top.
  void raise_to_top(GtkAppWindow& window);
  Status emit(const std::string& event, const Json& payload) override;
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void post_main(std::function<void()> fn) override;
  bool on_main_thread() const override;
  Result<std::shared_ptr<Tray>> create_tray(TraySpec spec) override;
  std::optional<Icon> default_window_icon() override;
  void request_exit(int code) override;
  std::optional<std::string> save_dialog(const SaveDialogRequest& request) override;
  Status set_theme(Theme theme) override;
  AutostartService& autostart() override { return *options_.autostart; }
  Result<std::filesystem::path> app_data_dir(const std::string& identifier) override;
  void spawn_blocking(std::function<void()> job) override;

 private:
  struct PendingDialog {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<std::string> answer;

    void finish(std::optional<std::string> a) {
      {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        answer = std::move(a);
      }
      cv.notify_all();
    }

    std::optional<std::string> wait() {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return done; });
      return answer;
    }
  };
  void evaluate_event(GtkAppWindow& w, const std::string& event, const std::string& payload_json);
  void handle_one_message(const std::string& label, const std::string& message,
                          std::function<void(bool ok, Json value)> reply,
                          std::function<void(bool ok, std::string text)> reply_text);
  void run_call(const std::string& label, PageMessage message, std::function<void(bool, Json)> reply,
                std::function<void(bool, std::string)> reply_text);
  void run_shell_call(const std::string& label, const std::string& name, const Json& args,
                      std::function<void(bool, Json)> reply);
  // Answers the chosen paths, or null when the picker was cancelled.
  void show_open_dialog(const std::string& label, const OpenDialogRequest& request,
                        std::function<void(bool, Json)> reply);
  void show_save_dialog(const SaveDialogRequest& request, std::shared_ptr<PendingDialog> pending);
  std::vector<Monitor> read_monitors();
  // The library in the web process that takes the events, when the program has it.
  void load_page_events();
  static gboolean on_web_process_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self);
  void system_font_changed();

  AppContext context_;
  GtkHostOptions options_;
  std::thread::id main_thread_;
  WebKitWebContext* web_context_ = nullptr;
  PageEventSockets page_events_;
  WebKitSettings* settings_ = nullptr;
  std::string page_style_;
  gulong font_changed_ = 0;
  bool engine_defaults_ = false;
  bool pages_on_cpu_ = false;
  std::vector<std::shared_ptr<GtkAppWindow>> windows_;  // main thread only after creation
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<GtkAppWindow>> by_label_;
  std::vector<Monitor> monitor_cache_;
  // Main thread: the cache is read again on the next look from the main thread.
  bool monitors_stale_ = true;
  // Main thread: the stacking order changed since it was last read, and whether the window
  // raised then was on top of it.
  bool stacking_stale_ = true;
  uint64_t on_top_ = 0;
  std::unique_ptr<RootWatch> root_watch_;
  std::vector<std::shared_ptr<PendingDialog>> dialogs_;
  std::optional<int> exit_code_;
  bool exiting_ = false;
  bool shut_down_ = false;
  bool pool_ended_ = true;
  bool ready_ = false;
  std::vector<std::function<void()>> held_calls_;
  std::function<WindowEventResponse(const WindowEvent&)> window_events_;
  std::function<void(RunEvent)> run_events_;
  std::function<void()> quit_loop_;
  std::shared_ptr<GtkTray> tray_;
  std::unique_ptr<ThreadPool> pool_;
};

}  // namespace velkin::gtk
