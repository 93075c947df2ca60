/*
 * Plays the desktop from maps, queues and preset failures. Window objects carry just a label and
 * look their state up in the host under its mutex on every call. Work for the main thread goes
 * through post_main into one queue that pump empties, and deliver, settle and save_dialog are
 * built on that queue. Posted closures, the event sink and the tray's menu handler run with no
 * host or tray lock held, so they can call back in.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "commands/dispatch.h"

namespace velkin {

namespace {

AppError shell_error(const std::string& text) { return AppError::internal(text); }

}  // namespace

// ---- windows ----

#define VK_WINDOW_STATE(var)                                              \
  std::lock_guard lock(host_.mutex_);                                     \
  auto it = host_.windows_.find(label_);                                  \
  if (it == host_.windows_.end()) return shell_error("window not found"); \
  if (it->second.failure) return shell_error(*it->second.failure);        \
  auto& var = it->second

Status HeadlessWindow::show() {
  // The macro expands in the method's own scope, so the host lock it takes is held until the
  // method returns. It returns early with an error when the label has no state or a failure is
  // set, and otherwise binds w to the live state.
  VK_WINDOW_STATE(w);
  w.visible = true;
  ++w.show_count;
  return {};
}
Status HeadlessWindow::hide() {
  VK_WINDOW_STATE(w);
  w.visible = false;
  w.focused = false;
  return {};
}
Status HeadlessWindow::unminimize() {
  VK_WINDOW_STATE(w);
  w.minimized = false;
  return {};
}
Status HeadlessWindow::set_focus() {
  VK_WINDOW_STATE(w);
  // Focus is cleared everywhere first, so at most one window has it after this call.
  for (auto& [label, other] : host_.windows_) other.focused = false;
  w.focused = true;
  return {};
}
Result<bool> HeadlessWindow::is_visible() const {
  VK_WINDOW_STATE(w);
  return w.visible;
}
Result<bool> HeadlessWindow::is_minimized() const {
  VK_WINDOW_STATE(w);
  return w.minimized;
}
Result<bool> HeadlessWindow::is_maximized() const {
  VK_WINDOW_STATE(w);
  return w.maximized;
}
Result<PhysicalPosition> HeadlessWindow::outer_position() const {
  VK_WINDOW_STATE(w);
  return w.position;
}
Result<PhysicalSize> HeadlessWindow::outer_size() const {
  VK_WINDOW_STATE(w);
  return w.size;
}
Result<PhysicalSize> HeadlessWindow::inner_size() const {
  VK_WINDOW_STATE(w);
  return w.inner_size;
}
Status HeadlessWindow::set_position(PhysicalPosition p) {
  VK_WINDOW_STATE(w);
  w.position = p;
  // Each request is also logged in order, so repeated moves to the same place can still be told
  // apart.
  w.move_requests.push_back(p);
  return {};
}
Status HeadlessWindow::set_size(LogicalSize s) {
  VK_WINDOW_STATE(w);
  // As a desktop does it: whole physical pixels at the window's scale, the frame around them.
  auto px = [&](double v) { return static_cast<uint32_t>(std::max(0.0, std::round(v * w.scale))); };
  // At scale 1.5 a width of 300.5 gives 450.75, rounded to 451; with a frame of 8 the outer width
  // is 451 + 16 = 467. Negative sizes become 0 before the cast to unsigned.
  w.inner_size = PhysicalSize{px(s.width), px(s.height)};
  w.size = PhysicalSize{w.inner_size.width + 2 * w.frame, w.inner_size.height + 2 * w.frame};
  w.size_requests.push_back(s);
  return {};
}
Result<double> HeadlessWindow::scale_factor() const {
  VK_WINDOW_STATE(w);
  return w.scale;
}
Status HeadlessWindow::set_always_on_top(bool on) {
  VK_WINDOW_STATE(w);
  w.always_on_top = on;
  return {};
}
// This does not look the window up, so a removed or failing window still yields a handle. The
// value is the hash of the label, which by_handle computes again to find the window.
Result<NativeHandle> HeadlessWindow::native_handle() const {
  std::lock_guard lock(host_.mutex_);
  return NativeHandle{host_.handle_kind_, std::hash<std::string>{}(label_)};
}

namespace {

// The pointer leads into the map itself, so the caller must hold the host's mutex for as long as
// it uses it.
HeadlessWindowState* by_handle(std::map<std::string, HeadlessWindowState>& windows, const NativeHandle& handle) {
  if (handle.kind != NativeHandle::Kind::Headless) return nullptr;
  for (auto& [label, w] : windows) {
    if (std::hash<std::string>{}(label) == handle.value) return &w;
  }
  return nullptr;
}

}  // namespace

Result<bool> HeadlessHost::native_window_moving(const NativeHandle& handle) {
  std::lock_guard lock(mutex_);
  auto* w = by_handle(windows_, handle);
  if (!w) return shell_error("no window has that handle");
  // native_failure is separate from failure: a window whose ordinary operations fail can still
  // answer here, and the other way round.
  if (w->native_failure) return shell_error(*w->native_failure);
  return w->moving;
}

Status HeadlessHost::native_window_set_topmost(const NativeHandle& handle) {
  std::lock_guard lock(mutex_);
  auto* w = by_handle(windows_, handle);
  if (!w) return shell_error("no window has that handle");
  if (w->native_failure) return shell_error(*w->native_failure);
  // Only the raise is counted; always_on_top stays as it was.
  ++w->topmost_count;
  return {};
}

#undef VK_WINDOW_STATE

// ---- start at login ----

Result<bool> HeadlessAutostart::is_enabled() {
  std::lock_guard lock(mutex_);
  if (read_error_) return AppError::internal(*read_error_);
  return enabled_;
}

Status HeadlessAutostart::set_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  // Counted before the outcome is known, so failed writes are in write_count too.
  ++writes_;
  // Scripted outcomes come before write_error_: a scripted success goes through even while
  // fail_writes is in force. A failed write returns before enabled_ changes.
  if (!scripted_.empty()) {
    auto outcome = scripted_.front();
    scripted_.pop_front();
    if (outcome) return AppError::internal(*outcome);
  } else if (write_error_) {
    return AppError::internal(*write_error_);
  }
  enabled_ = enabled;
  return {};
}

// Changes the state directly, as if from outside: no write is counted and no preset failure
// applies.
void HeadlessAutostart::set_state(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}
bool HeadlessAutostart::state() {
  std::lock_guard lock(mutex_);
  return enabled_;
}
void HeadlessAutostart::fail_reads(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  read_error_ = std::move(error);
}
void HeadlessAutostart::fail_writes(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  write_error_ = std::move(error);
}
void HeadlessAutostart::script_writes(std::vector<std::optional<std::string>> outcomes) {
  std::lock_guard lock(mutex_);
  // Replaces what is left of an earlier script; an empty list drops it.
  scripted_.assign(outcomes.begin(), outcomes.end());
}
int HeadlessAutostart::write_count() {
  std::lock_guard lock(mutex_);
  return writes_;
}

// ---- tray ----

Status HeadlessTrayItem::set_text(const std::string& text) {
  std::lock_guard lock(mutex_);
  spec_.text = text;
  return {};
}
Status HeadlessTrayItem::set_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  spec_.enabled = enabled;
  return {};
}
TrayItemSpec HeadlessTrayItem::snapshot() {
  std::lock_guard lock(mutex_);
  return spec_;
}

HeadlessTray::HeadlessTray(TraySpec spec) : spec_(std::move(spec)) {
  // Each item gets its own copy of its spec. Later changes of text or enabled land in that copy,
  // not in spec_.items, so items() has to collect snapshots.
  for (const auto& i : spec_.items) items_.push_back(std::make_shared<HeadlessTrayItem>(i));
}
std::shared_ptr<TrayItem> HeadlessTray::item(const std::string& id) {
  std::lock_guard lock(mutex_);
  for (auto& i : items_) {
    if (i->id() == id) return i;
  }
  return nullptr;
}
Status HeadlessTray::set_tooltip(const std::string& text) {
  std::lock_guard lock(mutex_);
  spec_.tooltip = text;
  return {};
}
std::vector<TrayItemSpec> HeadlessTray::items() {
  std::lock_guard lock(mutex_);
  std::vector<TrayItemSpec> out;
  // The tray's lock is held while each item's lock is taken. Items know nothing of the tray, so
  // the two are never taken in the opposite order here.
  for (auto& i : items_) out.push_back(i->snapshot());
  return out;
}
std::string HeadlessTray::tooltip() {
  std::lock_guard lock(mutex_);
  return spec_.tooltip;
}
// The handler is copied out and called after the lock is released, because it may use the tray
// again and the mutex is not recursive. The id is passed on as given, without checking that such
// an item exists or is enabled.
void HeadlessTray::click(const std::string& id) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = spec_.on_menu;
  }
  if (handler) handler(id);
}

// ---- host ----

HeadlessHost::HeadlessHost(const AppContext& context, std::filesystem::path data_dir)
    : main_thread_(std::this_thread::get_id()), data_dir_(std::move(data_dir)) {
  monitors_.push_back(Monitor{"headless-0", Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 1.0});
  for (const auto& w : context.windows) {
    HeadlessWindowState st;
    st.visible = w.visible;
    st.maximized = w.maximized;
    st.always_on_top = w.always_on_top;
    // A maximized window takes 1920 by 1040, the second rectangle of the monitor above, whatever
    // size was configured. The frame starts at 0, so the inner and outer sizes are equal.
    st.size = w.maximized ? PhysicalSize{1920, 1040} : PhysicalSize{w.width, w.height};
    st.inner_size = st.size;
    windows_[w.label] = st;
    // Kept apart from the state because callers share ownership of these objects. One held after
    // remove_window finds no state and answers "window not found".
    window_objects_[w.label] = std::make_shared<HeadlessWindow>(*this, w.label);
  }
  if (!context.default_window_icon.png.empty()) icon_ = context.default_window_icon;
}

// The pool is shut down while all members still exist, since its jobs may use the host's mutex and
// queue.
HeadlessHost::~HeadlessHost() { pool_.shutdown(); }

std::shared_ptr<Window> HeadlessHost::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = window_objects_.find(label);
  return it == window_objects_.end() ? nullptr : it->second;
}

std::vector<Monitor> HeadlessHost::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

// An unknown label counts as not visible rather than as an error, and a preset failure plays no
// part.
bool HeadlessHost::window_visible(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it != windows_.end() && it->second.visible;
}

Status HeadlessHost::emit(const std::string& event, const Json& payload) {
  // A refused name is neither recorded nor handed to the sink.
  if (!valid_event_name(event)) return shell_error("invalid event name");
  RecordedEvent e{std::nullopt, event, payload};
  std::function<void(const RecordedEvent&)> sink;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    sink = event_sink_;
  }
  // Called on the emitting thread and outside the lock, so the sink may read events() or emit
  // again.
  if (sink) sink(e);
  return {};
}

// The label is recorded as given; it need not belong to an existing window.
Status HeadlessHost::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (!valid_event_name(event)) return shell_error("invalid event name");
  RecordedEvent e{label, event, payload};
  std::function<void(const RecordedEvent&)> sink;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    sink = event_sink_;
  }
  if (sink) sink(e);
  return {};
}

void HeadlessHost::set_event_sink(std::function<void(const RecordedEvent&)> sink) {
  std::lock_guard lock(mutex_);
  event_sink_ = std::move(sink);
}

int HeadlessHost::wait_and_pump(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    // Returns at once when something is already queued. The lock ends with this block because pump
    // takes the same mutex; after a timeout with nothing queued, pump answers 0.
    cv_.wait_for(lock, timeout, [&] { return !main_queue_.empty(); });
  }
  return pump();
}

void HeadlessHost::post_main(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    main_queue_.push_back(std::move(fn));
  }
  cv_.notify_all();
}

bool HeadlessHost::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

Result<std::shared_ptr<Tray>> HeadlessHost::create_tray(TraySpec spec) {
  std::lock_guard lock(mutex_);
  if (tray_error_) return shell_error(*tray_error_);
  // A new tray replaces the one remembered here, while a caller's pointer keeps the old one alive.
  // A preset error leaves the remembered tray in place.
  tray_ = std::make_shared<HeadlessTray>(std::move(spec));
  return std::static_pointer_cast<Tray>(tray_);
}

std::optional<Icon> HeadlessHost::default_window_icon() {
  std::lock_guard lock(mutex_);
  return icon_;
}

void HeadlessHost::request_exit(int code) {
  std::lock_guard lock(mutex_);
  // The first code wins: request_exit(1) followed by request_exit(0) leaves 1. It is only
  // recorded, and nothing stops.
  if (!exit_code_) exit_code_ = code;
}

std::optional<std::string> HeadlessHost::save_dialog(const SaveDialogRequest& request) {
  // The dialog belongs to the main thread; a worker waits for its answer there.
  auto answer = [this, request]() {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is looked up, so requests with no scripted answer are logged too;
    // those get none.
    dialog_requests_.push_back(request);
    if (dialog_answers_.empty()) return std::optional<std::string>();
    auto a = dialog_answers_.front();
    dialog_answers_.pop_front();
    return a;
  };
  // On the main thread the answer is taken directly, since waiting for a queued closure would
  // block the very thread that has to run it.
  if (on_main_thread()) return answer();
  // The promise is shared because std::function needs a copyable closure and a promise can only be
  // moved.
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = promise->get_future();
  post_main([promise, answer] { promise->set_value(answer()); });
  // The worker blocks here until the main thread pumps, so that thread must not wait for the
  // worker without pumping.
  return future.get();
}

Status HeadlessHost::set_theme(Theme theme) {
  std::lock_guard lock(mutex_);
  theme_ = theme;
  return {};
}

// The identifier is ignored; the answer is the folder given to the constructor.
Result<std::filesystem::path> HeadlessHost::app_data_dir(const std::string&) {
  std::lock_guard lock(mutex_);
  if (data_dir_error_) return shell_error(*data_dir_error_);
  return data_dir_;
}

void HeadlessHost::spawn_blocking(std::function<void()> job) { pool_.submit(std::move(job)); }

void HeadlessHost::settle() {
  for (;;) {
    pump();
    // Pool jobs may post to this thread, so it keeps pumping while it waits.
    if (!pool_.wait_idle_for(std::chrono::milliseconds(2))) continue;
    std::lock_guard lock(mutex_);
    // A job may have posted after the pump above and before the pool went idle. Only an empty
    // queue seen after the pool was idle ends the loop; otherwise another round runs the closure,
    // which may start new jobs.
    if (main_queue_.empty()) return;
  }
}

// Closures run one at a time with the lock released, so they may post more, and those run in the
// same call: three queued closures of which one posts another give 4. A closure that keeps posting
// itself would keep this from returning.
int HeadlessHost::pump() {
  int ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      if (main_queue_.empty()) return ran;
      fn = std::move(main_queue_.front());
      main_queue_.pop_front();
    }
    fn();
    ++ran;
  }
}

// Runs one command and pumps until its reply arrives. The reply may come from another thread, so
// it goes into a slot with its own mutex, shared with the reply closures so that it lives as long
// as they do.
HeadlessHost::Answer HeadlessHost::deliver(const std::string& name, const std::string& args_json,
                                           const std::string& window_label) {
  struct Slot {
    std::mutex m;
    bool done = false;
    bool ok = false;
    Json value;
    std::string text;
  };
  auto slot = std::make_shared<Slot>();
  Call c;
  c.name = name;
  c.args_json = args_json;
  c.window_label = window_label;
  c.reply = [this, slot](bool ok, Json value) {
    {
      std::lock_guard lock(slot->m);
      slot->ok = ok;
      slot->value = std::move(value);
      slot->done = true;
    }
    // Wake the main thread, which may be waiting in this call.
    post_main([] {});
  };
  c.reply_text = [this, slot](bool ok, std::string text) {
    {
      std::lock_guard lock(slot->m);
      slot->ok = ok;
      slot->text = std::move(text);
      slot->done = true;
    }
    post_main([] {});
  };
  Answer a;
  // An unknown command gets no reply, so this returns at once instead of waiting.
  if (!dispatch_command(*this, c)) {
    a.handled = false;
    a.ok = false;
    a.value = unknown_command_text(name);
    return a;
  }
  a.handled = true;
  for (;;) {
    pump();
    {
      std::lock_guard lock(slot->m);
      if (slot->done) {
        a.ok = slot->ok;
        a.value = std::move(slot->value);
        a.text = std::move(slot->text);
        break;
      }
    }
    // No wake-up is lost between the check above and this wait. A reply marks the slot done first
    // and then posts an empty closure, so the queue is no longer empty and the wait ends.
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !main_queue_.empty(); });
  }
  // Runs what is still queued, such as the reply's empty closure, before the answer is handed
  // back.
  pump();
  return a;
}

HeadlessHost::Answer HeadlessHost::call(const std::string& name, const std::string& args_json,
                                        const std::string& window_label) {
  Answer a = deliver(name, args_json, window_label);
  // A command that replied with text left value unset, so it is derived from the text here; the
  // text is kept as well.
  if (!a.text.empty()) a.value = value_of_reply_text(a.ok, a.text);
  return a;
}

HeadlessHost::Answer HeadlessHost::call_text(const std::string& name, const std::string& args_json,
                                             const std::string& window_label) {
  Answer a = deliver(name, args_json, window_label);
  // Empty text means the command replied with a value, or was unknown and value holds the error;
  // either is written out as JSON.
  if (a.text.empty()) a.text = dump_json(a.value);
  return a;
}

std::vector<RecordedEvent> HeadlessHost::take_events() {
  std::lock_guard lock(mutex_);
  auto out = std::move(events_);
  // A moved-from vector has no promised content, so it is cleared to start the next recording
  // empty.
  events_.clear();
  return out;
}

std::vector<RecordedEvent> HeadlessHost::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

// Answers are used up first in, first out, one per dialog; none stands for a dialog that gives no
// path.
void HeadlessHost::script_dialog(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  dialog_answers_.push_back(std::move(answer));
}

std::vector<SaveDialogRequest> HeadlessHost::dialog_requests() {
  std::lock_guard lock(mutex_);
  return dialog_requests_;
}

// An unknown label gets a default state, though window() still finds no object for it. The lock
// ends on return, so a caller sharing the state with other threads takes state_mutex() after this
// call, not before, as this call locks it too. The reference holds until the label is removed.
HeadlessWindowState& HeadlessHost::window_state(const std::string& label) {
  std::lock_guard lock(mutex_);
  return windows_[label];
}

void HeadlessHost::set_window_visible(const std::string& label, bool visible) {
  std::lock_guard lock(mutex_);
  // Writes the flag directly, so show_count does not change, and an unknown label gets a state.
  windows_[label].visible = visible;
}

void HeadlessHost::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void HeadlessHost::remove_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
  window_objects_.erase(label);
}

// Changes the kind that windows put into their handles. by_handle accepts only Headless ones, so
// with another kind the native calls answer that no window has the handle.
void HeadlessHost::set_native_handle_kind(NativeHandle::Kind kind) {
  std::lock_guard lock(mutex_);
  handle_kind_ = kind;
}

std::optional<Theme> HeadlessHost::theme() {
  std::lock_guard lock(mutex_);
  return theme_;
}

std::optional<int> HeadlessHost::exit_requested() {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

std::shared_ptr<HeadlessTray> HeadlessHost::tray() {
  std::lock_guard lock(mutex_);
  return tray_;
}

// The error stays in force for every later create_tray until none is set.
void HeadlessHost::fail_tray(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  tray_error_ = std::move(error);
}

void HeadlessHost::set_data_dir_error(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  data_dir_error_ = std::move(error);
}

}  // namespace velkin
