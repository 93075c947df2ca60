#include "commands/page_message.h"

#include <set>

namespace velkin {

namespace {

// The member's value when it is a JSON string.
std::optional<std::string> string_member(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  auto v = parse_json(*text, nullptr);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

}  // namespace

std::optional<PageMessage> read_page_message(std::string_view text, std::string* refusal) {
  auto fail = [&](std::string why) -> std::optional<PageMessage> {
    if (refusal) *refusal = std::move(why);
    return std::nullopt;
  };
  auto members = json_object_members(text);
  if (!members) return fail("invalid message: expected a JSON object");
  std::optional<std::string_view> invoke, shell, args;
  std::set<std::string> seen;
  for (const auto& m : *members) {
    if (!seen.insert(m.key).second) return fail("invalid message: duplicate field `" + m.key + "`");
    if (m.key == "args") {
      args = m.text;
      continue;
    }
    // Every other member is read here; the arguments only by the call that takes them.
    if (!parse_json(m.text, nullptr)) return fail("invalid message: expected a JSON object");
    if (m.key == "invoke") invoke = m.text;
    else if (m.key == "shell") shell = m.text;
  }
  PageMessage out;
  if (auto name = string_member(invoke)) {
    out.kind = PageMessage::Kind::Invoke;
    out.name = std::move(*name);
  } else if (auto service = string_member(shell)) {
    out.kind = PageMessage::Kind::Shell;
    out.name = std::move(*service);
  } else {
    return fail("invalid message: no command named");
  }
  if (args) out.args_json = std::string(*args);
  out.shell_args = Json::object();
  if (out.kind == PageMessage::Kind::Shell && args) {
    std::string error;
    auto parsed = parse_json(*args, &error);
    if (!parsed) return fail("invalid args for " + out.name + ": " + error);
    out.shell_args = std::move(*parsed);
  }
  return out;
}

}  // namespace velkin
