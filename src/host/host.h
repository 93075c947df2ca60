#pragma once

// The application-shell layer: windows and the event loop, events to the pages, the
// tray, dialogs, start at login and the shared-state registry. The core sees the
// desktop only through this interface; host/gtk is the real one, host/headless the
// in-memory one for tests and the velkin-call harness.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/registry.h"
#include "lib/result.h"
#include "lib/theme.h"

namespace velkin {

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// Logical pixels: physical pixels divided by the window's scale factor.
struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Rect&) const = default;
};

struct Monitor {
  std::string name;
  Rect area;       // the whole monitor, physical pixels
  Rect work_area;  // without panels and docks
  double scale = 1.0;
};

// A window's native handle; the focus bar needs one of its own platform's kind.
struct NativeHandle {
  enum class Kind { None, X11, Win32, Headless } kind = Kind::None;
  uint64_t value = 0;
};

// A top-level window created from the embedded configuration. Errors are the shell's
// own texts as Internal.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  // The outer rectangle includes the window manager's frame; the inner one is the page's.
  virtual Result<PhysicalPosition> outer_position() const = 0;
  virtual Result<PhysicalSize> outer_size() const = 0;
  virtual Result<PhysicalSize> inner_size() const = 0;
  virtual Status set_position(PhysicalPosition p) = 0;
  // The inner size, in logical pixels.
  virtual Status set_size(LogicalSize s) = 0;
  virtual Result<double> scale_factor() const = 0;
  virtual Status set_always_on_top(bool on) = 0;
  virtual Result<NativeHandle> native_handle() const = 0;
};

struct TrayItemSpec {
  std::string id;
  std::string text;
  bool enabled = true;
};

class TrayItem {
 public:
  virtual ~TrayItem() = default;
  virtual std::string id() const = 0;
  virtual Status set_text(const std::string& text) = 0;
  virtual Status set_enabled(bool enabled) = 0;
};

struct Icon {
  std::vector<uint8_t> png;  // the PNG file's bytes
};

struct TraySpec {
  std::string id;
  Icon icon;
  std::string tooltip;
  std::vector<TrayItemSpec> items;
  // Called on the main thread with the chosen item's id.
  std::function<void(const std::string& item_id)> on_menu;
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual std::shared_ptr<TrayItem> item(const std::string& id) = 0;
  virtual Status set_tooltip(const std::string& text) = 0;
};

struct SaveDialogRequest {
  std::string parent;  // window label
  std::string filter_name;
  std::vector<std::string> extensions;
  std::string default_name;
};

// The operating system's start-at-login registration of this program.
class AutostartService {
 public:
  virtual ~AutostartService() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Status set_enabled(bool enabled) = 0;
};

enum class RunEvent { ExitRequested, Exit };

enum class WindowEventKind { CloseRequested, Moved, Resized, Focused, Unfocused, ScaleChanged };

struct WindowEvent {
  std::string label;
  WindowEventKind kind = WindowEventKind::CloseRequested;
  PhysicalPosition position;  // Moved
  PhysicalSize size;          // Resized
  bool focused = false;       // Focused / Unfocused
};

// What a window-event handler tells the shell.
struct WindowEventResponse {
  bool prevent_close = false;
};

// One call from a page: the command's name, its arguments as JSON text, the calling
// window as the host knows it (never taken from the message), and where the answer goes.
struct Call {
  std::string name;
  std::string args_json;
  std::string window_label;
  // ok: the result JSON; failure: the AppError object or the shell's plain-text refusal.
  std::function<void(bool ok, Json value)> reply;
  // Optional: a reply the command wrote as compact JSON text comes here as it stands
  // (otherwise it is read back into a value for `reply`).
  std::function<void(bool ok, std::string text)> reply_text;
};

class Host {
 public:
  virtual ~Host() = default;

  // Windows by label ("main", "focusbar"); null when there is no such window.
  virtual std::shared_ptr<Window> window(const std::string& label) = 0;
  // Monitors known to the shell, the primary first; empty when none is known.
  virtual std::vector<Monitor> monitors() = 0;
  // Whether the window with that label is visible (the calling-window check of the review).
  virtual bool window_visible(const std::string& label) = 0;

  // Native windows by the handle their Window answered. The kind of handle this shell's
  // windows have; whether the user is moving or sizing the window right now; raising it
  // to the top of the keep-above band without activating, moving or sizing it. A handle
  // of another kind, or of no window of this shell, is an error.
  virtual NativeHandle::Kind native_handle_kind() const = 0;
  virtual Result<bool> native_window_moving(const NativeHandle& handle) = 0;
  virtual Status native_window_set_topmost(const NativeHandle& handle) = 0;

  // Events to every page, or to the page of one window. Any thread.
  virtual Status emit(const std::string& event, const Json& payload) = 0;
  virtual Status emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;

  // Runs fn on the main thread later; never blocks, so callers may hold locks.
  virtual void post_main(std::function<void()> fn) = 0;
  virtual bool on_main_thread() const = 0;

  virtual Result<std::shared_ptr<Tray>> create_tray(TraySpec spec) = 0;
  virtual std::optional<Icon> default_window_icon() = 0;

  // Asks the event loop to end with that exit code (the exit request, then the exit).
  virtual void request_exit(int code) = 0;

  // Shows the save dialog on the main thread and waits for the answer; none when
  // cancelled. Called from a worker thread, never from the main thread.
  virtual std::optional<std::string> save_dialog(const SaveDialogRequest& request) = 0;

  // Light, dark or follow the system, for every window.
  virtual Status set_theme(Theme theme) = 0;

  virtual AutostartService& autostart() = 0;

  // The per-user application-data folder joined with the identifier.
  virtual Result<std::filesystem::path> app_data_dir(const std::string& identifier) = 0;

  // Runs blocking work of asynchronous commands off the main thread.
  virtual void spawn_blocking(std::function<void()> job) = 0;

  StateRegistry& state() { return registry_; }

 private:
  StateRegistry registry_;
};

bool valid_event_name(const std::string& name);

// A call's answer as the page reads it: {"ok":true,"value":V} or {"ok":false,"error":V},
// V being the value's compact JSON text.
std::string page_reply_text(bool ok, std::string_view value_text);

// The two ways a call of the page is answered: with a value, or with its JSON text.
struct PageCallReply {
  std::function<void(bool ok, Json value)> reply;
  std::function<void(bool ok, std::string text)> reply_text;
};

// The answers of a batch of `count` calls: element i answers call i. Once every call has
// answered, `done` gets the JSON array of their reply envelopes, in the calls' order, on
// the thread of the last answer. A call whose answers are dropped unanswered counts as
// refused, as a lone call would be; a second answer of a call is ignored.
std::vector<PageCallReply> page_batch_replies(size_t count, std::function<void(std::string list_text)> done);

}  // namespace velkin
