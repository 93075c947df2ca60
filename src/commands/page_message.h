#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

namespace velkin {

// One message of a page: a command of the table or a service of the shell. A command's
// arguments are kept as the text the page wrote, so that dispatch reads them by the same
// path as every other host's calls (a repeated or too deeply nested key is refused alike).
struct PageMessage {
  enum class Kind { Invoke, Shell };
  Kind kind = Kind::Invoke;
  std::string name;
  std::string args_json;  // empty when the message has no arguments
  Json shell_args;        // a shell service's arguments, read; {} when there are none
};

// None, with the page's answer in *refusal, when the text is not such a message.
std::optional<PageMessage> read_page_message(std::string_view text, std::string* refusal);

// Many messages carried as one, {"batch": [message, ...]}, so that a page asking for a
// thousand small answers crosses the bridge once each way. Each element's text, for the
// host to take as if it had come alone; none when the text is no such batch.
std::optional<std::vector<std::string_view>> read_page_batch(std::string_view text);

}  // namespace velkin
