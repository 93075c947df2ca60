#include "commands/dispatch.h"
#include "commands/args.h"

#include <exception>
#include <memory>

namespace velkin {

CommandReply CommandReply::error(const AppError& e) { return {false, serialize_app_error(e), {}}; }

Json value_of_reply_text(bool& ok, std::string_view text) {
  std::string error;
  auto value = parse_json(text, &error);
  if (value) return std::move(*value);
  ok = false;
  return serialize_app_error(AppError::internal("reply text: " + error));
}

CommandReply reply_from(Result<Json> r) {
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(std::move(r).value());
}

CommandReply reply_from(Status r) {
  if (!r) return CommandReply::error(r.error());
  return CommandReply::success(nullptr);
}

const CommandSpec* find_command(std::string_view name) {
  for (const auto& c : command_table()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::string unknown_command_text(const std::string& name) { return "Command " + name + " not found"; }

namespace {

CommandReply run_command(Host& host, const CommandSpec& spec, const Call& call) {
  std::string error;
  std::optional<std::string> deep_key;
  auto parsed = parse_json_tracked(call.args_json.empty() ? std::string_view("{}") : std::string_view(call.args_json),
                                   &error, &deep_key);
  if (!parsed) {
    if (deep_key) {
      return CommandReply::refusal("invalid args `" + *deep_key + "` for command `" + call.name + "`: " + error);
    }
    return CommandReply::refusal("invalid args for command `" + call.name + "`: " + error);
  }
  if (parsed->value.is_null()) parsed->value = Json::object();
  if (!parsed->value.is_object()) {
    return CommandReply::refusal("invalid args for command `" + call.name + "`: " +
                                 type_mismatch_reason(parsed->value, "a map"));
  }
  CommandContext ctx{host, call.name, *parsed, call.window_label};
  return spec.handler(ctx);
}

// Nothing crosses the command boundary as an exception.
CommandReply guarded_run(Host& host, const CommandSpec& spec, const Call& call) {
  try {
    return run_command(host, spec, call);
  } catch (const std::exception& e) {
    return CommandReply::error(AppError::internal(std::string("task panicked: ") + e.what()));
  } catch (...) {
    return CommandReply::error(AppError::internal("task panicked"));
  }
}

// A reply written as text goes to a host that takes text as it stands, and is read back
// into a value for one that does not.
void answer(const Call& call, CommandReply r) {
  if (!r.text.empty()) {
    if (call.reply_text) {
      call.reply_text(r.ok, std::move(r.text));
      return;
    }
    r.value = value_of_reply_text(r.ok, r.text);
  }
  call.reply(r.ok, std::move(r.value));
}

}  // namespace

bool dispatch_command(Host& host, const Call& call) {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) return false;
  if (spec->mode == RunMode::Sync) {
    answer(call, guarded_run(host, *spec, call));
    return true;
  }
  host.spawn_blocking([&host, spec, call] {
    answer(call, guarded_run(host, *spec, call));
  });
  return true;
}

}  // namespace velkin
