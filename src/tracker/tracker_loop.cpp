#include "tracker/tracker_loop.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "db/db.h"
#include "host/host.h"
#include "items/open_state.h"
#include "items/workspace.h"
#include "lib/background_thread.h"
#include "lib/case_map.h"
#include "lib/clock.h"
#include "lib/ulid.h"
#include "session/session.h"
#include "session/ticker.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace velkin {

namespace {

constexpr int64_t kContinuousGapMs = 3000;
constexpr int64_t kFlushAfterMs = 14999;
constexpr uint64_t kMinuteMs = 60000;

void diag(const AppError& e) { std::fprintf(stderr, "activity tracker: %s\n", display_app_error(e).c_str()); }

AppError wrong_type(std::string_view key, const std::string& why) {
  return AppError::internal("setting '" + std::string(key) + "' has wrong type: " + why);
}

// Present and true; a missing value counts as false.
Result<bool> window_titles_setting(Connection& conn) {
  constexpr std::string_view kKey = "tracking.window_titles";
  VK_ASSIGN(Json v, get_setting(conn, kKey));
  if (v.is_null()) return false;
  if (!v.is_boolean()) return wrong_type(kKey, json_type_mismatch(v, "a boolean"));
  return v.get<bool>();
}

// The minutes times 60000, saturating; 5 minutes when the setting has no value.
Result<uint64_t> idle_threshold_setting(Connection& conn) {
  constexpr std::string_view kKey = "tracking.idle_minutes";
  VK_ASSIGN(Json v, get_setting(conn, kKey));
  uint64_t minutes = 5;
  if (v.is_number_unsigned()) {
    minutes = v.get<uint64_t>();
  } else if (v.is_number_integer() && v.get<int64_t>() >= 0) {
    minutes = static_cast<uint64_t>(v.get<int64_t>());
  } else if (v.is_number_integer()) {
    return wrong_type(kKey, "invalid value: integer `" + dump_json(v) + "`, expected u64");
  } else if (!v.is_null()) {
    return wrong_type(kKey, json_type_mismatch(v, "u64"));
  }
  if (minutes > std::numeric_limits<uint64_t>::max() / kMinuteMs) return std::numeric_limits<uint64_t>::max();
  return minutes * kMinuteMs;
}

bool same_window(const std::optional<ForegroundWindow>& a, const std::optional<ForegroundWindow>& b) {
  if (!a || !b) return !a && !b;
  return a->pid == b->pid && a->handle == b->handle && a->title == b->title;
}

ActivitySample describe_sample(const TrackerPlan& plan, const ForegroundWindow& fg, Foreground& foreground,
                               Launcher& launcher) {
  bool detect_urls = false;
  bool detect_folders = false;
  bool any_command = false;
  for (const auto& e : plan.entries) {
    if (e.kind == "open" && e.target_kind == "url") detect_urls = true;
    if (e.kind == "open" && e.target_kind == "folder") detect_folders = true;
    if (e.kind == "command") any_command = true;
  }
  auto info = foreground.describe_foreground(fg, detect_folders, detect_urls);
  if (!info) return {};

  OpenContext context;
  // Only this window: its folder list stays out, so a folder matches only through the
  // window's own detected target, and without process names an app alone never matches.
  WindowInfo window = *info;
  window.folders.clear();
  context.windows.push_back(std::move(window));
  if (any_command) context.running_items = launcher.items_for_console(fg.pid);

  ActivitySample sample;
  sample.app_id = ascii_lower(info->app_id);
  sample.app_name = info->app_name;
  if (plan.window_titles) sample.window_title = fg.title;
  for (const auto& e : plan.entries) {
    if (check_open(e, context) == OpenState::Open) {
      sample.item_id = e.id;
      break;
    }
  }
  return sample;
}

int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t d = 0;
  if (__builtin_sub_overflow(a, b, &d)) {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return d;
}

// Takes Db, then Tracker, for the plan only; `following` tells whether there is a context.
Result<std::optional<TrackerPlan>> plan_under_locks(Db& db, Tracker& tracker, bool& following) {
  auto conn = db.lock();
  auto t = tracker.lock();
  following = t->context.has_value();
  return plan_tracker_tick(*conn, *t);
}

// Takes Tracker; the caller holds Sessions and Db. A context changed meanwhile: the sample
// belongs to no current span.
Status record_observation(Connection& conn, Tracker& tracker, const Clock& clock, const TrackerPlan& plan,
                          const Observation& obs) {
  auto t = tracker.lock();
  if (!t->context || t->context->session_id != plan.session_id) return {};
  int64_t record_time = clock.now_ms();
  record_sample(*t, plan.session_id, obs.sample, record_time);
  if (saturating_sub(record_time, t->last_flush_at) > kFlushAfterMs) VK_TRY(flush_activity(*t, conn, clock, false));
  return {};
}

// Whether this observation starts the idle stretch of the running session, which is then
// marked; the idle prompt comes once per stretch. The caller holds Sessions and Db.
Result<bool> starts_idle_stretch(std::optional<ActiveSession>& session, Connection& conn, const TrackerPlan& plan,
                                 const Observation& obs) {
  if (!session || session->record.id != plan.session_id || session->paused || session->launching || !obs.idle_ms) {
    return false;
  }
  ActiveSession& a = *session;
  if (*obs.idle_ms < plan.idle_threshold_ms) {
    a.idle_answered = false;
    return false;
  }
  if (a.idle_started_at || a.idle_answered) return false;
  VK_ASSIGN(auto segment_start, open_segment_start(conn, a.record.id));
  if (!segment_start || obs.now < *segment_start) return false;
  int64_t idle_for = static_cast<int64_t>(
      std::min<uint64_t>(*obs.idle_ms, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
  a.idle_started_at = std::max(*segment_start, saturating_sub(obs.now, idle_for));
  return true;
}

// Takes Db, then Tracker; the caller holds Sessions. The status to announce when this tick
// starts an idle stretch. A failed status keeps the mark, so the same stretch is not
// prompted twice; the next state event carries it.
Result<std::optional<SessionStatus>> record_tick(std::optional<ActiveSession>& session, Db& db, Tracker& tracker,
                                                 const Clock& clock, const TrackerPlan& plan,
                                                 const Observation& obs) {
  auto conn = db.lock();
  VK_TRY(record_observation(*conn, tracker, clock, plan, obs));
  VK_ASSIGN(bool prompt, starts_idle_stretch(session, *conn, plan, obs));
  if (!prompt) return std::optional<SessionStatus>();
  VK_ASSIGN(auto status, session_status(session, *conn, clock.now_ms()));
  return std::optional<SessionStatus>(std::move(status));
}

}  // namespace

Result<std::optional<TrackerPlan>> plan_tracker_tick(Connection& conn, const TrackerState& t) {
  if (!t.context) return std::optional<TrackerPlan>();
  auto entries = enabled_workspace_entries(conn, t.context->task_id);
  if (!entries) {
    // The task went away with its session; the context follows shortly.
    if (entries.error().kind() == AppError::Kind::NotFound) return std::optional<TrackerPlan>();
    return entries.error();
  }
  TrackerPlan plan;
  plan.session_id = t.context->session_id;
  plan.task_id = t.context->task_id;
  plan.entries.reserve(entries->size());
  for (const auto& e : *entries) plan.entries.push_back(static_cast<const Item&>(e));
  VK_ASSIGN(plan.window_titles, window_titles_setting(conn));
  VK_ASSIGN(plan.idle_threshold_ms, idle_threshold_setting(conn));
  return std::optional<TrackerPlan>(std::move(plan));
}

Observation observe_desktop(const TrackerPlan& plan, const Clock& clock, Idle& idle, Foreground& foreground,
                            Launcher& launcher, SampleCache& cache) {
  Observation obs;
  obs.now = clock.now_ms();
  if (auto ms = idle.idle_ms()) obs.idle_ms = *ms;
  if (!obs.idle_ms) return obs;
  if (*obs.idle_ms >= plan.idle_threshold_ms) {
    obs.sample.is_idle = true;
    return obs;
  }
  auto fg = foreground.foreground_window();
  if (cache.plan && *cache.plan == plan && same_window(cache.window, fg)) {
    obs.sample = cache.sample;
    return obs;
  }
  if (fg) obs.sample = describe_sample(plan, *fg, foreground, launcher);
  // A window that could not be described is remembered too, so it is not asked again.
  cache.plan = plan;
  cache.window = fg;
  cache.sample = obs.sample;
  return obs;
}

void record_sample(TrackerState& t, const std::string& session_id, const ActivitySample& sample, int64_t record_time) {
  bool continued = false;
  if (t.open_span) {
    ActivitySpan& open = *t.open_span;
    bool gap = t.last_sample_at &&
               (record_time < *t.last_sample_at || record_time - *t.last_sample_at > kContinuousGapMs);
    open.ended_at = gap ? *t.last_sample_at : record_time;
    // The name is not compared: a span keeps the name it opened with.
    continued = !gap && sample.app_id == open.app_id && sample.item_id == open.item_id &&
                sample.window_title == open.window_title && sample.is_idle == open.is_idle;
    if (!continued) {
      t.pending_spans.push_back(std::move(open));
      t.open_span.reset();
    }
  }
  if (!continued) {
    ActivitySpan span;
    span.id = new_ulid(record_time);
    span.session_id = session_id;
    span.started_at = record_time;
    span.ended_at = record_time;
    span.app_id = sample.app_id;
    span.app_name = sample.app_name;
    span.window_title = sample.window_title;
    span.is_idle = sample.is_idle;
    span.item_id = sample.item_id;
    t.open_span = std::move(span);
  }
  t.last_sample_at = record_time;
}

bool tracker_step(Host& host, SampleCache& cache) {
  auto& reg = host.state();
  auto sessions = reg.get<Sessions>();
  auto db = reg.get<Db>();
  auto clock = reg.get<Clock>();
  auto tracker = reg.get<Tracker>();
  auto idle = reg.get<Idle>();
  auto foreground = reg.get<Foreground>();
  auto launcher = reg.get<Launcher>();
  if (!sessions || !db || !clock || !tracker || !idle || !foreground || !launcher) return false;

  // Diagnostics are written with no lock held.
  bool following = false;
  auto plan = plan_under_locks(*db, *tracker, following);
  if (!plan) {
    diag(plan.error());
    return following;
  }
  // No context: no platform call at all.
  if (!*plan) return following;

  // With no lock held: describing a browser window can take a while.
  Observation obs = observe_desktop(**plan, *clock, *idle, *foreground, *launcher, cache);

  std::optional<AppError> failure;
  {
    auto s = sessions->lock();
    auto prompt = record_tick(*s, *db, *tracker, *clock, **plan, obs);
    if (prompt && *prompt) {
      // Still under Sessions, so no newer state overtakes this one on its way out.
      sync_shell(host, **prompt);
      (void)emit_session_snapshot(host, **prompt);
      (void)emit_session_prompt(host, "idle");
    }
    if (!prompt) failure = prompt.error();
  }
  if (failure) diag(*failure);
  return true;
}

std::chrono::steady_clock::time_point next_tracker_deadline(std::chrono::steady_clock::time_point deadline,
                                                            std::chrono::steady_clock::time_point now) {
  deadline += std::chrono::seconds(1);
  return deadline < now ? now + std::chrono::seconds(1) : deadline;
}

void tracker_loop(Host& host, StopChannel::Receiver stop) {
  using steady = std::chrono::steady_clock;
  // Its samples are taken on its own clock: a few ms late under load changes none of them.
  mark_background_thread();
  SampleCache cache;
  auto deadline = steady::now() + std::chrono::seconds(1);
  bool following = true;  // the first tick a second after start
  uint64_t seen = stop.wakes();
  for (;;) {
    // A stop, or every sender gone, ends the thread without another tick. With no session
    // only its opening (a wake) ends the wait; the first tick comes a second after it.
    if (!following) {
      auto st = stop.recv_until_woken(std::nullopt, seen);
      if (st != StopChannel::RecvStatus::Woken) return;
      following = true;
      deadline = steady::now() + std::chrono::seconds(1);
    }
    if (stop.recv_until(deadline) != StopChannel::RecvStatus::Timeout) return;
    // Read before the tick looks for a context, so an opening after that look still wakes.
    seen = stop.wakes();
    try {
      following = tracker_step(host, cache);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "activity tracker: %s\n", e.what());
      following = true;
    }
    deadline = next_tracker_deadline(deadline, steady::now());
  }
}

}  // namespace velkin
