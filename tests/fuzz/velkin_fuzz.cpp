// velkin_fuzz: the real core on the headless host, as velkin-call runs it, fed sequences of
// calls made from the fuzzer's bytes: command names, arguments built from the commands'
// own keys and records (ids taken from earlier answers, day texts, edge numbers) or raw
// argument text, clock moves, a scripted desktop, and passes of the tracker and the ticker.
// Every answer must be ok, an error object {"code", "message"} or one of the shell's
// refusal texts; anything else, a crash or a sanitizer report is a finding.
//
// Built and run by script/fuzz, with clang's libFuzzer, ASan and UBSan.

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/configuration.h"
#include "commands/dispatch.h"
#include "commands/page_message.h"
#include "host/headless/headless_host.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"
#include "session/ticker.h"
#include "tracker/tracker_loop.h"

namespace fs = std::filesystem;
using namespace velkin;

namespace {

// Tells Generator::value what to build. OptText mixes in nulls, while OptInteger and OptRecord
// share the branch of their plain kinds, so a null there comes from the occasional any() and
// absence from args() leaving the key out.
enum class Kind { Text, OptText, Integer, OptInteger, Number, Boolean, TextList, Value, Choice, Record, OptRecord };

// A Choice needs at least one entry in choices: value() draws an index up to size() - 1, which
// would wrap around for an empty list.
struct Param {
  const char* key;
  Kind kind;
  std::vector<const char*> choices = {};  // choice texts, or a record's fields
};

struct Command {
  const char* name;
  std::vector<Param> params;
};

// These lists hold names alone. Generator::field derives the value from the name, by suffix or
// exact match, and a name it has no rule for gets text.
const std::vector<const char*> kTaskFields = {"title", "project_id", "scheduled_date", "notes", "planned_minutes",
                                              "next_step"};
const std::vector<const char*> kProjectFields = {"name", "notes", "color", "status"};
const std::vector<const char*> kRuleFields = {"freq", "interval", "weekdays", "month_day", "start_date", "end_date"};
const std::vector<const char*> kChecklistFields = {"id", "text", "done"};
const std::vector<const char*> kReviewFields = {"task_id", "action"};
const std::vector<const char*> kUndoFields = {"previous_date", "previous_order", "previous_review_date",
                                              "expected_date", "expected_order", "expected_blocks", "blocks"};
const std::vector<const char*> kEntryFields = {"item_id", "kind", "app_path", "target_kind", "target", "label",
                                               "enabled"};

// The commands' argument keys, as their handlers read them.
const std::vector<Command>& commands() {
  // Built once, on the first call. run() picks a command by index over this table's size, so
  // adding, removing or moving an entry changes which calls a stored fuzzer input stands for.
  static const std::vector<Command> kCommands = {
      {"settings_get", {}},
      {"settings_set", {{"key", Kind::Text}, {"value", Kind::Value}}},
      {"data_export", {}},
      {"data_delete_all", {}},
      {"tasks_list", {}},
      {"tasks_list_completed", {{"before", Kind::OptInteger}}},
      {"task_create", {{"input", Kind::Record, kTaskFields}}},
      {"task_update", {{"id", Kind::Text}, {"patch", Kind::Record, kTaskFields}}},
      {"task_complete", {{"id", Kind::Text}}},
      {"task_uncomplete", {{"id", Kind::Text}}},
      {"tasks_dismiss_overdue", {{"ids", Kind::TextList}}},
      {"task_delete", {{"id", Kind::Text}}},
      {"task_reorder", {{"id", Kind::Text}, {"beforeId", Kind::OptText}, {"afterId", Kind::OptText}}},
      {"task_move_project",
       {{"id", Kind::Text}, {"projectId", Kind::OptText}, {"beforeId", Kind::OptText}, {"afterId", Kind::OptText}}},
      {"task_checklist", {{"taskId", Kind::Text}}},
      {"task_checklist_save", {{"taskId", Kind::Text}, {"items", Kind::Record, kChecklistFields}}},
      {"checklist_item_set_done", {{"id", Kind::Text}, {"done", Kind::Boolean}}},
      {"projects_list", {}},
      {"project_create", {{"name", Kind::Text}}},
      {"project_update", {{"id", Kind::Text}, {"patch", Kind::Record, kProjectFields}}},
      {"project_reorder", {{"id", Kind::Text}, {"beforeId", Kind::OptText}, {"afterId", Kind::OptText}}},
      {"project_delete", {{"id", Kind::Text}}},
      {"board_week", {{"startDate", Kind::Text}}},
      {"task_schedule",
       {{"id", Kind::Text}, {"date", Kind::OptText}, {"beforeId", Kind::OptText}, {"afterId", Kind::OptText}}},
      {"time_blocks_day", {{"date", Kind::Text}}},
      {"time_block_create",
       {{"taskId", Kind::Text}, {"date", Kind::Text}, {"startMinute", Kind::Integer}, {"endMinute", Kind::Integer}}},
      {"time_block_update", {{"id", Kind::Text}, {"startMinute", Kind::Integer}, {"endMinute", Kind::Integer}}},
      {"time_block_delete", {{"id", Kind::Text}}},
      {"time_blocks_restore", {{"taskId", Kind::Text}, {"date", Kind::OptText}, {"blocks", Kind::Record, kUndoFields}}},
      {"review_pending", {}},
      {"review_apply", {{"choices", Kind::Record, kReviewFields}}},
      {"recurrence_get", {{"taskId", Kind::Text}}},
      {"recurrence_set", {{"taskId", Kind::Text}, {"rule", Kind::OptRecord, kRuleFields}}},
      {"recurrence_update_template", {{"taskId", Kind::Text}}},
      {"session_current", {}},
      {"session_start",
       {{"taskId", Kind::Text}, {"mode", Kind::Choice, {"open", "pomodoro"}}, {"targetMinutes", Kind::OptInteger}}},
      {"session_pause", {}},
      {"session_resume", {}},
      {"session_keep_going", {}},
      {"session_idle_response",
       {{"sessionId", Kind::Text}, {"idleStartedAt", Kind::Integer}, {"action", Kind::Choice, {"keep", "pause_from_idle"}}}},
      {"session_stop", {{"outcome", Kind::Choice, {"done", "paused", "abandoned"}}, {"handoffNote", Kind::OptText}}},
      {"sessions_list", {{"taskId", Kind::OptText}}},
      {"session_detail", {{"sessionId", Kind::Text}}},
      {"stats_week", {{"startDate", Kind::Text}}},
      {"stats_task", {{"taskId", Kind::Text}}},
      {"workspace_get", {{"taskId", Kind::Text}}},
      {"workspace_save", {{"taskId", Kind::Text}, {"entries", Kind::Record, kEntryFields}}},
      {"project_workspace_get", {{"projectId", Kind::Text}}},
      {"project_workspace_save", {{"projectId", Kind::Text}, {"entries", Kind::Record, kEntryFields}}},
      {"workspace_open", {{"taskId", Kind::Text}}},
      {"project_workspace_open", {{"projectId", Kind::Text}}},
      {"launch_pending", {}},
      {"launch_resolve", {{"launchId", Kind::Text}, {"openItemIds", Kind::TextList}}},
      {"item_library", {}},
      {"item_delete", {{"itemId", Kind::Text}}},
      {"items_status", {{"taskIds", Kind::TextList}, {"projectIds", Kind::TextList}}},
      {"open_windows_list", {}},
      {"installed_apps", {}},
      {"app_icon", {{"path", Kind::Text}}},
      {"app_open", {}},
      {"app_quit_pending", {}},
      {"app_quit_dismiss", {{"sessionId", Kind::Text}}},
      {"app_stop_and_quit", {{"sessionId", Kind::Text}}},
      {"session_request_stop", {}},
      {"session_handoff_pending", {}},
      {"session_handoff_dismiss", {{"sessionId", Kind::Text}}},
      {"focusbar_resize", {{"height", Kind::Number}}},
      {"update_status", {}},
      {"update_install", {}},
  };
  return kCommands;
}

constexpr int64_t kStartMs = 1709640000000;  // Tuesday 2024-03-05, 12:00 UTC

// Aborting is what makes libFuzzer save the current input as a failure. The arguments and the
// answer are cut to 2000 bytes each to keep the report readable.
[[noreturn]] void finding(const std::string& what, const std::string& name, const std::string& args,
                          const Json& answer) {
  std::fprintf(stderr, "velkin_fuzz: %s\n  call %s %s\n  answer %s\n", what.c_str(), name.c_str(),
               args.substr(0, 2000).c_str(), dump_json(answer).substr(0, 2000).c_str());
  std::abort();
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The answer is one the command may give: a result, an error object or a refusal text.
void check_answer(const std::string& name, const std::string& args, const HeadlessHost::Answer& a) {
  // A success is accepted whatever its value; the checks below concern failures.
  if (a.ok) return;
  if (a.value.is_string()) {
    const std::string& text = a.value.get_ref<const std::string&>();
    if (!a.handled) {
      // The name may be random bytes, so an unhandled call is legitimate, but its text must match
      // exactly what the dispatcher's own function gives for that name.
      if (text != unknown_command_text(name)) finding("unknown command answered otherwise", name, args, a.value);
      return;
    }
    // Two refusal forms exist: one names the bad argument between backticks, the other rejects the
    // arguments as a whole. The argument's name isn't known here, so the first form is matched by
    // its beginning and by the part that follows the name.
    if (starts_with(text, "invalid args `" ) && text.find("` for command `" + name + "`: ") != std::string::npos) return;
    if (starts_with(text, "invalid args for command `" + name + "`: ")) return;
    finding("a refusal of no specified form", name, args, a.value);
  }
  // The order of these tests matters: the value is const, and indexing a const object by a key it
  // lacks is not allowed, so contains() has to run first. The size test rejects objects with extra
  // members.
  if (!a.value.is_object() || a.value.size() != 2 || !a.value.contains("code") || !a.value.contains("message") ||
      !a.value["code"].is_string() || !a.value["message"].is_string()) {
    finding("a failure that is no error object", name, args, a.value);
  }
  const std::string code = a.value["code"].get<std::string>();
  if (code != "not_found" && code != "invalid" && code != "internal") finding("an unknown error code", name, args, a.value);
  // An exception that crossed a handler: the program's own fault, never an answer.
  if (starts_with(a.value["message"].get<std::string>(), "task panicked")) finding("a handler threw", name, args, a.value);
}

// Wider than the ULID alphabet, which leaves out I, L, O and U. A false match does little harm, as
// it just becomes one more text to try as an id.
bool ulid_like(const std::string& s) {
  if (s.size() != 26) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// Ids in an answer, for later calls to name.
void collect_ids(const Json& v, std::vector<std::string>& ids, int depth = 0) {
  // Bounds the work on large answers. The limit is tested on entry, so a list holding 200 ids can
  // still take one more and then stops at 201.
  if (depth > 8 || ids.size() > 200) return;
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // Duplicates are skipped so that an id repeated in many answers isn't drawn more often than
    // the rest.
    if (ulid_like(s) && std::find(ids.begin(), ids.end(), s) == ids.end()) ids.push_back(s);
  } else if (v.is_array() || v.is_object()) {
    // Iterating an object visits its values, so an id used as a key is not collected.
    for (const auto& e : v) collect_ids(e, ids, depth + 1);
  }
}

// Turns fuzzer bytes into arguments. Its choices all come from in_, so the same input gives the
// same calls. The members are references: the ids list grows while run() works through its steps,
// later calls see the new entries, and the provider, list and clock must outlive the generator.
// Once the bytes run out, the provider returns the lowest number of a range, false or an empty
// string, which steers switches to case 0 and ends loops.
class Generator {
 public:
  Generator(FuzzedDataProvider& in, const std::vector<std::string>& ids, const ManualClock& clock)
      : in_(in), ids_(ids), clock_(clock) {}

  std::string id() {
    // Seven draws in eight name a record the program has returned, so that calls get past the
    // lookup. The empty test must come first, since size() - 1 would wrap around for an empty
    // list.
    if (!ids_.empty() && in_.ConsumeIntegralInRange<int>(0, 7) != 0) {
      return ids_[in_.ConsumeIntegralInRange<size_t>(0, ids_.size() - 1)];
    }
    return in_.ConsumeRandomLengthString(30);
  }

  std::string day() {
    // Cases 0 and 1 sit at the ends of the calendar range and case 2 is free text. The other five
    // of eight fall to the default, a day within 40 of the clock's date, where the records made by
    // the run lie.
    switch (in_.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: return "0000-01-01";
      case 1: return in_.PickValueInArray({"9999-12-27", "9999-12-31", "9999-12-20", "-0001-12-31"});
      case 2: return in_.ConsumeRandomLengthString(12);
      default: {
        CivilDate today = local_date_of_ms(clock_.now_ms());
        CivilDate d = add_days(today, in_.ConsumeIntegralInRange<int64_t>(-40, 40));
        // Mondays are what the week commands take.
        if (in_.ConsumeBool()) d = add_days(d, -weekday_index(d));
        return format_day(d);
      }
    }
  }

  Json integer() {
    switch (in_.ConsumeIntegralInRange<int>(0, 5)) {
      // Values next to limits: 15 is the time block grid, 1440 the end of a day in minutes and
      // 1441 the first minute past it.
      case 0: return in_.PickValueInArray<int64_t>({0, -1, 1, 15, 1440, 1441, INT64_MAX, INT64_MIN});
      // Unsigned on purpose: half of this range lies above INT64_MAX, a valid JSON number that
      // does not fit a signed 64-bit field.
      case 1: return Json(in_.ConsumeIntegral<uint64_t>());
      case 2: return Json(in_.ConsumeIntegral<int64_t>());
      // Within an hour either side of the clock, in milliseconds, which gives plausible timestamps
      // to arguments such as idleStartedAt.
      case 3: return clock_.now_ms() + in_.ConsumeIntegralInRange<int64_t>(-3600000, 3600000);
      // Quarter hours from 0 to 96 * 15 = 1440, so two draws often form an acceptable time block;
      // a draw of 36 gives 540, nine o'clock.
      default: return in_.ConsumeIntegralInRange<int64_t>(0, 96) * 15;
    }
  }

  Json number() {
    if (in_.ConsumeBool()) return integer();
    // Includes negative zero, values near the limits of a double and a fraction just above 2048.
    // NaN and infinity are left out because JSON can't express them.
    return in_.PickValueInArray<double>({0.0, -0.0, 0.5, 96.0, 1e308, -1e308, 2048.0000001, 1e-300});
  }

  Json text() {
    switch (in_.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: return id();
      case 1: return day();
      case 2:
        // Words that various commands take as keys, choices or states, mixed together so that one
        // often lands where another belongs.
        return in_.PickValueInArray({"", " ", "x", "task", "project", "calendar", "dark", "open", "command", "url",
                                     "file", "folder", "daily", "weekly", "monthly", "todo", "done", "archived",
                                     "red", "blue", "today", "leave", "unschedule"});
      case 3:
        return in_.PickValueInArray({"https://example.com/a", "javascript://%0Aalert(1)", "data:text/html,x",
                                     "/tmp", "/bin/sh", "/usr/bin/env", "example.com", "C:\\Projects", "echo hi"});
      // Three of the seven draws end here. The bytes need not be valid UTF-8, so writing the
      // arguments as JSON has to cope with that.
      default: return in_.ConsumeRandomLengthString(40);
    }
  }

  // A value of any shape, nested a little.
  Json any(int depth = 0) {
    // Past depth 3 the range shrinks to the scalar cases, so containers can occur at depths 0 to 3
    // and depth 4 holds plain values. This bounds the recursion even for inputs with many bytes.
    switch (in_.ConsumeIntegralInRange<int>(0, depth > 3 ? 4 : 6)) {
      case 0: return nullptr;
      case 1: return in_.ConsumeBool();
      case 2: return integer();
      case 3: return number();
      case 4: return text();
      case 5: {
        Json a = Json::array();
        int n = in_.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < n; ++i) a.push_back(any(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        int n = in_.ConsumeIntegralInRange<int>(0, 4);
        // A key drawn twice overwrites the earlier value, so the object may end up with fewer than
        // n members.
        for (int i = 0; i < n; ++i) o[in_.ConsumeRandomLengthString(8)] = any(depth + 1);
        return o;
      }
    }
  }

  // A record field's value, by what its name says it holds.
  Json field(const std::string& name) {
    // One field in ten ignores its name and takes a value of arbitrary shape, to reach the type
    // checks inside records.
    if (in_.ConsumeIntegralInRange<int>(0, 9) == 0) return any();
    // The rules below are tried from top to bottom and the first match wins, so a new exact name
    // must stand before a suffix rule that would also catch it.
    auto ends = [&](const char* s) { return name.size() >= std::strlen(s) && name.ends_with(s); };
    if (name == "id" || ends("_id")) return in_.ConsumeIntegralInRange<int>(0, 4) == 0 ? Json(nullptr) : Json(id());
    if (ends("date")) return in_.ConsumeIntegralInRange<int>(0, 4) == 0 ? Json(nullptr) : Json(day());
    if (ends("minute") || ends("minutes") || name == "interval" || name == "month_day" || ends("_at")) return integer();
    if (ends("order")) return number();
    if (name == "done" || name == "enabled") return in_.ConsumeBool();
    if (name == "weekdays") {
      Json a = Json::array();
      int n = in_.ConsumeIntegralInRange<int>(0, 7);
      // -1 to 7 reaches one step past each end of a week counted from 0 to 6, and repeated days
      // can occur.
      for (int i = 0; i < n; ++i) a.push_back(in_.ConsumeIntegralInRange<int>(-1, 7));
      return a;
    }
    if (name == "blocks" || name == "expected_blocks") {
      Json a = Json::array();
      int n = in_.ConsumeIntegralInRange<int>(0, 2);
      for (int i = 0; i < n; ++i) {
        // Calls back into record() and so into field(), but none of these names is a block list
        // itself, so the nesting stops after one level.
        a.push_back(record({"id", "task_id", "date", "start_minute", "end_minute", "created_at", "updated_at"}));
      }
      return a;
    }
    if (name == "freq") return in_.PickValueInArray({"daily", "weekly", "monthly", "yearly"});
    // "Open" differs from a listed kind just in its case, which tests whether such words are
    // compared exactly.
    if (name == "kind") return in_.PickValueInArray({"open", "command", "Open"});
    if (name == "target_kind") return in_.PickValueInArray({"url", "file", "folder", "app"});
    if (name == "action") return in_.PickValueInArray({"today", "leave", "unschedule", "later"});
    if (name == "status") return in_.PickValueInArray({"active", "archived", "todo", "done"});
    return text();
  }

  Json record(const std::vector<const char*>& fields) {
    Json o = Json::object();
    for (const char* f : fields) {
      // A field is left out about one time in four, giving the partial patches in which an absent
      // member and a null one may mean different things.
      if (in_.ConsumeIntegralInRange<int>(0, 3) != 0) o[f] = field(f);
    }
    return o;
  }

  Json value(const Param& p) {
    // One argument in sixteen ignores its declared kind, which exercises the refusals that
    // check_answer expects for badly typed arguments.
    if (in_.ConsumeIntegralInRange<int>(0, 15) == 0) return any();
    switch (p.kind) {
      case Kind::Text: return text_for(p.key);
      case Kind::OptText: return in_.ConsumeIntegralInRange<int>(0, 3) == 0 ? Json(nullptr) : text_for(p.key);
      case Kind::Integer:
      case Kind::OptInteger: return integer();
      case Kind::Number: return number();
      case Kind::Boolean: return in_.ConsumeBool();
      case Kind::TextList: {
        Json a = Json::array();
        int n = in_.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < n; ++i) a.push_back(id());
        return a;
      }
      case Kind::Value: return in_.ConsumeBool() ? any() : setting_value();
      case Kind::Choice:
        // One draw in eight is other text, so the rejection of an unlisted choice is reached too.
        if (in_.ConsumeIntegralInRange<int>(0, 7) == 0) return text();
        return p.choices[in_.ConsumeIntegralInRange<size_t>(0, p.choices.size() - 1)];
      case Kind::Record:
      case Kind::OptRecord: {
        // These three keys take a list of records; the remaining record arguments, such as input,
        // patch and rule, get a single object.
        bool list = std::string(p.key) == "items" || std::string(p.key) == "choices" || std::string(p.key) == "entries";
        if (!list) return record(p.choices);
        Json a = Json::array();
        int n = in_.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < n; ++i) a.push_back(record(p.choices));
        return a;
      }
    }
    // Reached by no listed kind. The switch has no default, so the compiler can warn when a new
    // Kind is added without a case.
    return nullptr;
  }

  Json args(const Command& c) {
    Json o = Json::object();
    for (const auto& p : c.params) {
      // Leaves out one argument in sixteen, to test how a command answers when a key is missing.
      if (in_.ConsumeIntegralInRange<int>(0, 15) != 0) o[p.key] = value(p);
    }
    // Now and then adds a key of up to eight random bytes. If it equals a real key, it replaces
    // that argument's value.
    if (in_.ConsumeIntegralInRange<int>(0, 15) == 0) o[in_.ConsumeRandomLengthString(8)] = any();
    return o;
  }

 private:
  Json text_for(const std::string& key) {
    // Setting names are drawn from a list because random text would hardly ever hit one.
    // "UI.theme" varies the case of an entry that is also there in lower case.
    if (key == "key") {
      return in_.PickValueInArray({"stats.group_by", "review.last_shown_date", "ui.sidebar_collapsed",
                                   "ui.right_panel_collapsed", "ui.right_panel_tab", "ui.theme",
                                   "tracking.window_titles", "tracking.idle_minutes", "session.pomodoro_minutes",
                                   "window.focusbar_position", "app.launch_at_login", "UI.theme"});
    }
    if (key == "startDate" || key == "date") return day();
    if (key == "path") return in_.PickValueInArray({"/usr/bin/env", "/bin/sh", "", "relative"});
    if (key == "name") return text();
    if (key == "handoffNote") return text();
    // The remaining text arguments are mostly ids, so five in six get one from id() and the sixth
    // gets arbitrary text.
    return in_.ConsumeIntegralInRange<int>(0, 5) == 0 ? text() : Json(id());
  }

  // Chosen without looking at the setting's key, so values whose type doesn't suit the key are
  // common and the validation of settings is reached often.
  Json setting_value() {
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: return Json{{"x", integer()}, {"y", integer()}};
      case 1: return in_.PickValueInArray({"dark", "light", "system", "task", "project", "tasks", "calendar"});
      case 2: return integer();
      default: return in_.ConsumeBool();
    }
  }

  FuzzedDataProvider& in_;
  const std::vector<std::string>& ids_;
  const ManualClock& clock_;
};

// An update that is always offered and never arrives.
class OfflineUpdater final : public UpdaterService {
 public:
  explicit OfflineUpdater(bool offer) : offer_(offer) {}
  Result<std::optional<UpdateInfo>> check() override {
    // A success holding an empty optional means that there is no update, which is a different
    // answer from a failed check.
    if (!offer_) return std::optional<UpdateInfo>();
    return std::optional<UpdateInfo>(UpdateInfo{"9.9.9", "https://updates.invalid/p", "c2ln", Json::object()});
  }
  // The download fails, so an install attempt ends here without touching the network or the
  // machine. The two steps after it fail as well, should they be called directly.
  Result<std::vector<uint8_t>> download(const UpdateInfo&) override { return AppError::internal("offline"); }
  Status verify(const UpdateInfo&, const std::vector<uint8_t>&) override { return AppError::internal("unsigned"); }
  Status install(const UpdateInfo&, const std::vector<uint8_t>&) override { return AppError::internal("no installer"); }

 private:
  bool offer_;
};

fs::path scratch_root() {
  std::error_code ec;
  // /dev/shm is memory-backed on Linux, which matters because each run copies and removes a
  // database. The error_code overload turns a missing directory into false, where the other form
  // could throw.
  fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  // The process id keeps fuzzers running side by side out of each other's folders.
  return base / ("velkin-fuzz-" + std::to_string(getpid()));
}

// A migrated database made once, copied into each run's fresh data folder.
const fs::path& template_database() {
  // The static initialiser runs once per process, at the first call, so the migrations are paid
  // for once and each run copies the finished file.
  static const fs::path path = [] {
    fs::path dir = scratch_root() / "template";
    fs::remove_all(dir);
    fs::create_directories(dir);
    AppContext context = build_app_context();
    HeadlessHost host(context, dir);
    AppOptions options{make_fake_platform(), std::make_shared<ManualClock>(kStartMs)};
    // Without background threads the work happens on this thread as it is pumped or stepped, which
    // keeps runs repeatable.
    options.background_threads = false;
    AppRuntime app(context, options);
    if (!app.setup_app(host)) std::abort();
    host.pump();
    // The same shutdown order as at the end of run(). Just velkin.db is copied later, not its WAL,
    // so the database must be closed and its contents written back first; app and host are
    // destroyed when the lambda returns.
    app.on_run_event(host, RunEvent::ExitRequested);
    app.on_run_event(host, RunEvent::Exit);
    host.pump();
    return dir / "velkin.db";
  }();
  return path;
}

void run(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static uint64_t runs = 0;
  // A new number for each run gives it a folder of its own. remove_all clears what an earlier
  // process with the same id may have left there.
  fs::path dir = scratch_root() / ("run-" + std::to_string(runs++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // libFuzzer's timer signal can interrupt the copy; it is only tried again.
  std::error_code copied;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // overwrite_existing is needed for the retry, as an interrupted attempt can leave a partial
    // file behind. The error code is set anew on each attempt, so after the loop it describes the
    // last one.
    fs::copy_file(template_database(), dir / "velkin.db", fs::copy_options::overwrite_existing, copied);
    if (!copied) break;
  }
  if (copied) std::abort();

  AppContext context = build_app_context();
  HeadlessHost host(context, dir);
  // Starts anywhere within 24 hours of kStartMs, so that some runs begin close to midnight and
  // cross into the next day.
  auto clock = std::make_shared<ManualClock>(kStartMs + in.ConsumeIntegralInRange<int64_t>(0, 86400000));
  PlatformServices platform = make_fake_platform();
  // These casts are unchecked and hold because make_fake_platform supplies the fakes. The pointers
  // share ownership with the services given to the app, so what a step scripts here is what the
  // app sees.
  auto lister = std::static_pointer_cast<FakeWindowLister>(platform.lister);
  auto launcher = std::static_pointer_cast<FakeLauncher>(platform.launcher);
  auto foreground = std::static_pointer_cast<FakeForeground>(platform.foreground);
  auto idle = std::static_pointer_cast<FakeIdle>(platform.idle);
  AppOptions options{platform, clock};
  options.background_threads = false;
  const bool offer = in.ConsumeBool();
  // The factory captures offer by value, since the app may call it after this statement. The
  // result then stays the same for the whole run.
  options.updater = [offer](const AppContext&, std::function<void()>) -> Result<std::unique_ptr<UpdaterService>> {
    return std::unique_ptr<UpdaterService>(new OfflineUpdater(offer));
  };
  {
    // The inner block destroys the app before the folder is removed, while host and context, which
    // it refers to, are declared outside and live longer.
    AppRuntime app(context, options);
    if (!app.setup_app(host)) std::abort();
    host.pump();
    // Discards the events of the start, so that later steps deal with their own.
    host.take_events();

    std::vector<std::string> ids;
    Generator gen(in, ids, *clock);
    SampleCache cache;
    TickerSchedule schedule;
    // Elapsed time for the ticker, kept apart from the wall clock because that one can be set
    // back.
    std::chrono::nanoseconds since_start{0};
    std::string window = "main";
    // At most 48 steps, and fewer when the input runs out, since an empty provider would merely
    // repeat case 0.
    for (int step = 0; step < 48 && in.remaining_bytes() > 0; ++step) {
      // 0 to 5 change the surroundings or run a background pass. The six values from 6 to 11 fall
      // to the default, so about half the steps are calls.
      switch (in.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: tracker_step(host, cache); break;
        case 1: {
          auto ms = in.ConsumeIntegralInRange<int64_t>(0, 3600000);
          since_start += std::chrono::milliseconds(ms);
          clock->advance(ms);
          // The clock moves first and the ticker runs after it, so the pass sees the new time.
          ticker_step(host, schedule, since_start);
          break;
        }
        case 2: {
          auto ms = in.PickValueInArray<int64_t>({1000, 15000, 30000, 60000, 300000, 86400000, -60000});
          // A step of -60000 sets the wall clock back a minute but adds max(-60000, 0) = 0 here,
          // because elapsed time can't shrink. No ticker pass follows, so the next one meets the
          // whole jump at once.
          since_start += std::chrono::milliseconds(std::max<int64_t>(ms, 0));
          clock->advance(ms);
          break;
        }
        case 3:
          if (in.ConsumeBool()) idle->set(std::nullopt);
          else idle->set(in.ConsumeIntegral<uint32_t>());
          if (in.ConsumeBool()) {
            foreground->set(std::nullopt, std::nullopt);
          } else {
            WindowInfo w;
            w.app_id = in.PickValueInArray({"code", "firefox", "sh", ""});
            w.app_name = w.app_id;
            w.title = in.ConsumeRandomLengthString(20);
            foreground->set(ForegroundWindow{w.title, in.ConsumeIntegral<uint8_t>(), 42}, w);
            // The window list gets the same window that was just put in front, so the two fakes
            // agree with each other.
            lister->set({w});
          }
          break;
        case 4: window = in.ConsumeBool() ? "main" : "focusbar"; break;
        case 5:
          // Prepares the answer for a file dialog that a later call may open: either no path at
          // all or one inside this run's folder, with the extension in varying case.
          if (in.ConsumeBool()) host.script_dialog(std::nullopt);
          else host.script_dialog((dir / in.PickValueInArray({"out.json", "out.JSON", ".json", "out.txt"})).string());
          break;
        default: {
          const auto& table = commands();
          // The range includes table.size() itself, one past the last entry, and that value stands
          // for a random command name.
          size_t pick = in.ConsumeIntegralInRange<size_t>(0, table.size());
          std::string name = pick < table.size() ? table[pick].name : in.ConsumeRandomLengthString(28);
          std::string args;
          // pick == table.size() forces raw arguments, which keeps the gen.args(table[pick]) below
          // from indexing past the end.
          const bool raw = in.ConsumeIntegralInRange<int>(0, 9) == 0 || pick == table.size();
          if (raw) {
            args = in.ConsumeRandomLengthString(200);
          } else {
            args = dump_json(gen.args(table[pick]));
          }
          // Sometimes as a page sends it: the message split by the desktop bridge's reader.
          if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            // Joined as text and not built as a JSON value, so that raw arguments reach the reader
            // exactly as drawn. Empty arguments leave the member out.
            std::string message = "{\"invoke\":" + dump_json(Json(name)) + (args.empty() ? "" : ",\"args\":" + args) + "}";
            std::string refusal;
            auto m = read_page_message(message, &refusal);
            if (!m) {
              if (!starts_with(refusal, "invalid message: ")) finding("a message refusal of no specified form", name, args, refusal);
              // Leaves the switch, not the loop: the call is skipped, but the pump and the event
              // check after the switch still run for this step.
              break;
            }
            // Raw text may end the arguments early and add members of its own; what was made here may not.
            // (A name that is not UTF-8 reaches the page's message with its bad bytes replaced.)
            const std::string sent_name = parse_json(dump_json(Json(name)), nullptr).value_or(Json("")).get<std::string>();
            // Generated arguments must come through unchanged, byte for byte. For raw ones just
            // the kind and the name are compared.
            if (m->kind != PageMessage::Kind::Invoke || m->name != sent_name || (!raw && m->args_json != args)) {
              finding("the message reader changed the call", name, args, m->args_json);
            }
            // From here on the call uses what the reader returned, so the answer is checked
            // against the name that was really sent.
            name = m->name;
            args = m->args_json;
          }
          host.take_events();
          auto answer = host.call(name, args, window);
          host.settle();
          check_answer(name, args, answer);
          // Ids come from successful answers, which is how a later step can update, start or
          // delete what an earlier one created.
          if (answer.ok) collect_ids(answer.value, ids);
          break;
        }
      }
      host.pump();
      // The payloads are written out and dropped: the point is that each event can be turned into
      // JSON without a crash or an exception.
      for (const auto& e : host.take_events()) (void)dump_json(e.payload);
      // A call may ask the app to quit; the steps end there and the ordinary shutdown below
      // follows.
      if (host.exit_requested()) break;
    }
    app.on_run_event(host, RunEvent::ExitRequested);
    app.on_run_event(host, RunEvent::Exit);
    host.pump();
  }
  // A finding aborts before this point, so the folder of a failing run stays on disk.
  fs::remove_all(dir);
}

}  // namespace

// An exception that escapes run() is not caught here, so it ends the process and counts as a
// failure. The run counter and the template database are the state that carries over from one
// input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run(data, size);
  return 0;
}
