#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "db/connection.h"
#include "host/host.h"
#include "lib/channel.h"
#include "lib/locks.h"
#include "lib/result.h"
#include "shell/updater.h"

namespace velkin {

struct SessionStatus;

// The focus bar's outer top-left corner, physical pixels.
struct FocusPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const FocusPosition&) const = default;
};

struct FocusBarMotion {
  std::optional<int64_t> last_layout_at;
  int64_t layout_suppressed_until = 0;
  int64_t user_move_until = 0;
  std::optional<FocusPosition> position;
};

using ReplySender = Channel<StopMessage>::Sender;

namespace shell_message {
struct Flush { ReplySender reply; };
struct Moved { int32_t x; int32_t y; };
struct Discard { ReplySender reply; };
struct Stop {};
}  // namespace shell_message

using ShellMessage = std::variant<shell_message::Flush, shell_message::Moved, shell_message::Discard, shell_message::Stop>;
using ShellChannel = Channel<ShellMessage>;

// The focus-bar window's native handle, of this platform's kind, and what the shell
// asks of that native window.
class FocusBarHandle {
 public:
  FocusBarHandle(Host& host, NativeHandle native) : host_(&host), native_(native) {}
  const NativeHandle& native() const { return native_; }
  // Whether the user is dragging or sizing the bar right now.
  Result<bool> focusbar_is_moving() const;
  // The top of the keep-above band, without activating, moving or sizing the bar.
  Status focusbar_set_topmost() const;

 private:
  Host* host_;
  NativeHandle native_;
};

// The desktop shell's one shared record.
struct Shell {
  Shell(std::shared_ptr<Tray> tray, ShellChannel::Sender messages, std::shared_ptr<TrayItem> current,
        std::shared_ptr<TrayItem> toggle, std::shared_ptr<TrayItem> stop, FocusBarHandle handle, std::thread worker);

  std::shared_ptr<Tray> tray;
  ShellChannel::Sender messages;
  std::chrono::steady_clock::time_point started;
  std::shared_ptr<TrayItem> current_item;
  std::shared_ptr<TrayItem> toggle_item;
  std::shared_ptr<TrayItem> stop_item;
  FocusBarHandle focusbar_handle;
  Guarded<std::optional<std::string>> label_title;
  Guarded<std::optional<std::string>> pending_handoff;
  std::atomic<uint64_t> generation{0};
  Guarded<double> focusbar_height;
  Guarded<FocusBarMotion> motion;
  Guarded<std::optional<std::string>> pending_quit;
  Guarded<std::optional<std::thread>> worker;
  std::atomic<bool> relayout_pending{false};

  // Whole milliseconds since `started`: the motion clock.
  int64_t now() const;
};

// Whether the program starts at login, through the host's registration.
class LaunchAtLogin {
 public:
  explicit LaunchAtLogin(Host& host) : host_(host) {}
  Result<bool> is_enabled();
  Status set_enabled(bool enabled);

 private:
  Host& host_;
};

struct UpdatesState {
  std::optional<HeldUpdate> ready;
  bool installing = false;
};

// A downloaded update held ready, behind the first lock of the system order. It also
// carries, unchanging, what the updater is built from.
class Updates {
 public:
  Updates(AppContext context, UpdaterFactory factory)
      : context(std::move(context)), factory(std::move(factory)), state_(LockRank::Updates, "Updates") {}
  using Lock = Guarded<UpdatesState>::Guard;
  Lock lock() { return state_.lock(); }

  const AppContext context;
  const UpdaterFactory factory;

 private:
  Guarded<UpdatesState> state_;
};

AppError window_error_to_app_error(const AppError& shell_error);

// The shell worker: saves the focus-bar position 500 ms after the last move.
std::pair<ShellChannel::Sender, std::thread> spawn_shell_worker(Host& host);
void focusbar_position_writer(Host& host, ShellChannel::Receiver rx);
void save_focusbar_position(Host& host, int32_t x, int32_t y);

Result<std::optional<FocusPosition>> read_focusbar_position(Connection& conn);
std::shared_ptr<Window> focusbar_window(Host& host);
AppError focusbar_not_found();
Result<FocusBarHandle> create_focusbar_handle(Host& host, Window& window);

// The focus bar's width and height limits, logical pixels.
inline constexpr double kFocusBarWidth = 320.0;
inline constexpr double kFocusBarMinHeight = 72.0;
inline constexpr double kFocusBarMaxHeight = 400.0;
// A layout the tick asks for runs at most this often (ms).
inline constexpr int64_t kFocusBarRelayoutMs = 5000;

// A height the page asked for, rounded up and held within the limits.
double clamp_focusbar_height(double height);
// The bar's size in physical pixels at that scale, for a height already clamped.
PhysicalSize focusbar_physical_size(double height, double scale);
// Where the bar of that outer size goes: the wanted corner held inside the work area
// nearest to it (the first on a tie), or without one 16 pixels in from the bottom right
// of the first. None without a work area.
std::optional<FocusPosition> focusbar_placement(const std::vector<Rect>& work_areas, PhysicalSize outer,
                                                std::optional<FocusPosition> wanted);
// Moves the bar to its placement on the shell's monitors; answers where it went.
Result<std::optional<FocusPosition>> position_focusbar(Host& host, std::optional<FocusPosition> wanted);
// Sizes, places and raises the bar, unless the user is dragging it or moved it less than
// a second ago; unforced, also not within 5 s of the previous layout.
Status layout_focusbar(Host& host, bool force);
// Queues one forced layout on the main thread unless one is queued already.
void request_focusbar_layout(Host& host);
void focusbar_relayout_job(Host& host);
// The page's content height: stored, then a relayout.
Status focusbar_resize(Host& host, double height);

// The tray menu, in menu order.
std::vector<TrayItemSpec> tray_menu_items();
Result<std::shared_ptr<Tray>> build_tray(Host& host);

void on_second_instance(Host& host);
WindowEventResponse on_window_event(Host& host, const WindowEvent& event);
void on_tray_menu_event(Host& host, const std::string& item_id);

// Mirrors a session change into the tray and the focus bar (posted to the main thread).
void sync_shell(Host& host, const SessionStatus& status);
// The refresh sync_shell posts; dropped when a newer one was numbered since.
void apply_shell_state(Host& host, const SessionStatus& status, uint64_t generation);
// "session://state" with the status, to every page and then the back end's listeners.
Status emit_session_state(Host& host, const SessionStatus& status);
Status emit_session_snapshot(Host& host, SessionStatus status);

// The tray label: "title · m:ss" with a title, "No active session" without.
std::string shell_label_text(const std::optional<std::string>& title, int64_t elapsed_ms);
void render_shell_label(Shell& shell, const std::optional<std::string>& title, int64_t elapsed_ms);
// The ticker's once-a-second refresh, on the main thread; dropped when a newer
// sync_shell has run since the ticker read `generation`.
void tick_shell(Host& host, uint64_t generation, int64_t elapsed_ms);

// Whether the embedded updater configuration is real (a key and HTTPS endpoints).
bool updater_configured(Host& host);

}  // namespace velkin
