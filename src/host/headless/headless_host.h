#pragma once

// An in-memory host: windows, tray, events, dialogs and start at login held in
// memory, and a main-thread queue that the owner pumps.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "host/app_context.h"
#include "host/host.h"
#include "lib/thread_pool.h"

namespace velkin {

struct RecordedEvent {
  std::optional<std::string> target;  // none: every page
  std::string name;
  Json payload;
};

struct HeadlessWindowState {
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool always_on_top = false;
  PhysicalPosition position;
  PhysicalSize size;        // outer
  PhysicalSize inner_size;  // inside a frame `frame` pixels wide on each side
  uint32_t frame = 0;
  double scale = 1.0;
  int show_count = 0;
  std::vector<LogicalSize> size_requests;
  std::vector<PhysicalPosition> move_requests;
  // The native window: a drag or sizing in progress, and the topmost raises it got.
  bool moving = false;
  int topmost_count = 0;
  // A failing window: every operation on it answers this text.
  std::optional<std::string> failure;
  std::optional<std::string> native_failure;
};

class HeadlessHost;

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessHost& host, std::string label) : host_(host), label_(std::move(label)) {}
  std::string label() const override { return label_; }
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

 private:
  HeadlessHost& host_;
  std::string label_;
};

class HeadlessAutostart final : public AutostartService {
 public:
  Result<bool> is_enabled() override;
  Status set_enabled(bool enabled) override;
  // Test controls.
  void set_state(bool enabled);
  bool state();
  void fail_reads(std::optional<std::string> error);
  void fail_writes(std::optional<std::string> error);
  // Outcomes of the next writes in order (none: success); later writes follow fail_writes.
  void script_writes(std::vector<std::optional<std::string>> outcomes);
  int write_count();

 private:
  std::mutex mutex_;
  bool enabled_ = false;
  std::optional<std::string> read_error_;
  std::optional<std::string> write_error_;
  std::deque<std::optional<std::string>> scripted_;
  int writes_ = 0;
};

class HeadlessTrayItem final : public TrayItem {
 public:
  HeadlessTrayItem(TrayItemSpec spec) : spec_(std::move(spec)) {}
  std::string id() const override { return spec_.id; }
  Status set_text(const std::string& text) override;
  Status set_enabled(bool enabled) override;
  TrayItemSpec snapshot();

 private:
  std::mutex mutex_;
  TrayItemSpec spec_;
};

class HeadlessTray final : public Tray {
 public:
  explicit HeadlessTray(TraySpec spec);
  std::shared_ptr<TrayItem> item(const std::string& id) override;
  Status set_tooltip(const std::string& text) override;
  std::vector<TrayItemSpec> items();
  std::string tooltip();
  void click(const std::string& id);

 private:
  std::mutex mutex_;
  TraySpec spec_;
  std::vector<std::shared_ptr<HeadlessTrayItem>> items_;
};

class HeadlessHost final : public Host {
 public:
  HeadlessHost(const AppContext& context, std::filesystem::path data_dir);
  ~HeadlessHost() override;

  std::shared_ptr<Window> window(const std::string& label) override;
  std::vector<Monitor> monitors() override;
  bool window_visible(const std::string& label) override;
  NativeHandle::Kind native_handle_kind() const override { return NativeHandle::Kind::Headless; }
  Result<bool> native_window_moving(const NativeHandle& handle) override;
  Status native_window_set_topmost(const NativeHandle& handle) override;
  Status emit(const std::string& event, const Json& payload) override;
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void post_main(std::function<void()> fn) override;
  bool on_main_thread() const override;
  Result<std::shared_ptr<Tray>> create_tray(TraySpec spec) override;
  std::optional<Icon> default_window_icon() override;
  void request_exit(int code) override;
  std::optional<std::string> save_dialog(const SaveDialogRequest& request) override;
  Status set_theme(Theme theme) override;
  AutostartService& autostart() override { return autostart_; }
  Result<std::filesystem::path> app_data_dir(const std::string& identifier) override;
  void spawn_blocking(std::function<void()> job) override;

  // ---- Test and harness controls ----
  // Runs the closures posted to the main thread; answers how many ran.
  int pump();
  // Waits up to `timeout` for a posted closure, then runs what is queued.
  int wait_and_pump(std::chrono::milliseconds timeout);
  // Runs the main-thread queue until the blocking pool has nothing left to do and no
  // closure waits: the background work a call started is then over.
  void settle();
  // Also hands every emitted event to `sink` (any thread), besides recording it.
  void set_event_sink(std::function<void(const RecordedEvent&)> sink);
  // Delivers a call as a page would and waits (pumping) for its answer.
  struct Answer {
    bool handled = false;  // false: unknown command
    bool ok = false;
    Json value;
    // The compact JSON text, when the command wrote its answer as text (call) or always
    // (call_text).
    std::string text;
  };
  Answer call(const std::string& name, const std::string& args_json, const std::string& window_label = "main");
  // The answer as text, as a page receives it; value only when the command answered a value.
  Answer call_text(const std::string& name, const std::string& args_json, const std::string& window_label = "main");
  std::vector<RecordedEvent> take_events();
  std::vector<RecordedEvent> events();
  void script_dialog(std::optional<std::string> answer);
  std::vector<SaveDialogRequest> dialog_requests();
  HeadlessWindowState& window_state(const std::string& label);
  void set_window_visible(const std::string& label, bool visible);
  void set_monitors(std::vector<Monitor> monitors);
  void remove_window(const std::string& label);
  void set_native_handle_kind(NativeHandle::Kind kind);
  std::optional<Theme> theme();
  std::optional<int> exit_requested();
  std::shared_ptr<HeadlessTray> tray();
  void fail_tray(std::optional<std::string> error);
  void set_data_dir_error(std::optional<std::string> error);
  HeadlessAutostart& autostart_fake() { return autostart_; }

  std::mutex& state_mutex() { return mutex_; }

 private:
  friend class HeadlessWindow;
  Answer deliver(const std::string& name, const std::string& args_json, const std::string& window_label);
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::thread::id main_thread_;
  std::map<std::string, HeadlessWindowState> windows_;
  std::map<std::string, std::shared_ptr<HeadlessWindow>> window_objects_;
  std::vector<Monitor> monitors_;
  std::vector<RecordedEvent> events_;
  std::function<void(const RecordedEvent&)> event_sink_;
  std::deque<std::function<void()>> main_queue_;
  std::deque<std::optional<std::string>> dialog_answers_;
  std::vector<SaveDialogRequest> dialog_requests_;
  std::optional<Theme> theme_;
  std::optional<int> exit_code_;
  std::shared_ptr<HeadlessTray> tray_;
  std::optional<std::string> tray_error_;
  std::optional<std::string> data_dir_error_;
  NativeHandle::Kind handle_kind_ = NativeHandle::Kind::Headless;
  std::optional<Icon> icon_;
  std::filesystem::path data_dir_;
  HeadlessAutostart autostart_;
  ThreadPool pool_{4};
};

}  // namespace velkin
