#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

// What a command answers: a result, an AppError object, or the shell's plain-text refusal.
struct CommandReply {
  bool ok = true;
  Json value;
  // Not empty: the result's compact JSON text, written by the command itself (long lists,
  // whose value would cost more to build and write than to read); value is then unused.
  std::string text;

  static CommandReply success(Json v) { return {true, std::move(v), {}}; }
  static CommandReply success_text(std::string text) { return {true, nullptr, std::move(text)}; }
  static CommandReply error(const AppError& e);
  static CommandReply refusal(std::string text) { return {false, Json(std::move(text)), {}}; }
};

// The value of an answer a command wrote as text, read back for a host that takes values;
// text that does not read back makes the answer an internal error (ok false).
Json value_of_reply_text(bool& ok, std::string_view text);

// A handler's Result as the page receives it.
CommandReply reply_from(Result<Json> r);
CommandReply reply_from(Status r);

struct CommandContext {
  Host& host;
  const std::string& name;
  const TrackedJson& args;
  const std::string& window_label;
};

enum class RunMode { Sync, Async };

using CommandHandler = CommandReply (*)(CommandContext&);

struct CommandSpec {
  std::string_view name;
  RunMode mode;
  CommandHandler handler;
};

// The one command table.
const std::vector<CommandSpec>& command_table();
const CommandSpec* find_command(std::string_view name);

// Hands the call to its command; false (and nothing sent) for an unknown name.
bool dispatch_command(Host& host, const Call& call);
// The shell's answer to a call that dispatch_command did not take.
std::string unknown_command_text(const std::string& name);

}  // namespace velkin
