#include "commands/page_message.h"

#include <set>

namespace velkin {

std::optional<PageMessage> read_page_message(std::string_view text, std::string* refusal) {
  auto fail = [&](std::string why) -> std::optional<PageMessage> {
    if (refusal) *refusal = std::move(why);
    return std::nullopt;
  };
  auto members = json_object_members(text);
  if (!members) return fail("invalid message: expected a JSON object");
  std::optional<std::string_view> args;
  std::optional<Json> invoke, shell;
  std::set<std::string> seen;
  for (const auto& m : *members) {
    if (!seen.insert(m.key).second) return fail("invalid message: duplicate field `" + m.key + "`");
    if (m.key == "args") {
      args = m.text;
      continue;
    }
    // Every other member is read here; the arguments only by the call that takes them.
    auto value = parse_json(m.text, nullptr);
    if (!value) return fail("invalid message: expected a JSON object");
    if (m.key == "invoke") invoke = std::move(value);
    else if (m.key == "shell") shell = std::move(value);
  }
  PageMessage out;
  if (invoke && invoke->is_string()) {
    out.kind = PageMessage::Kind::Invoke;
    out.name = invoke->get<std::string>();
  } else if (shell && shell->is_string()) {
    out.kind = PageMessage::Kind::Shell;
    out.name = shell->get<std::string>();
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

std::optional<std::vector<std::string_view>> read_page_batch(std::string_view text) {
  auto members = json_object_members(text);
  if (!members || members->size() != 1 || (*members)[0].key != "batch") return std::nullopt;
  return json_array_elements((*members)[0].text);
}

}  // namespace velkin
