#include <gtest/gtest.h>

#include "commands/page_message.h"

namespace velkin {
namespace {

// "invoke NAME ARGS", "shell NAME ARGS" or "refused TEXT".
std::string read(const std::string& text) {
  std::string refusal;
  auto m = read_page_message(text, &refusal);
  if (!m) return "refused " + refusal;
  std::string kind = m->kind == PageMessage::Kind::Invoke ? "invoke " : "shell ";
  return kind + m->name + " " + m->args_json + (m->kind == PageMessage::Kind::Shell ? " " + dump_json(m->shell_args) : "");
}

TEST(PageMessage, ArgumentsKeepTheTextThePageWrote) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string text;
    std::string read;
  } cases[] = {
      {R"({"invoke":"app_quit_dismiss","args":{"sessionId":"a", "sessionId":"b"}})",
       R"(invoke app_quit_dismiss {"sessionId":"a", "sessionId":"b"})"},
      {R"( {"args": [1] , "invoke" : "x"} )", "invoke x [1]"},
      {R"({"invoke":"settings_get"})", "invoke settings_get "},
      {R"({"invoke":"x","args":)" + deep + "}", "invoke x " + deep},
      {R"({"invoke":"x","args":{]})", "invoke x {]"},  // dispatch refuses it as it refuses any such text
      {R"({"shell":"dialog_open","args":{"directory":true}})", R"(shell dialog_open {"directory":true} {"directory":true})"},
      {R"({"shell":"start_dragging"})", "shell start_dragging  {}"},
      {R"({"invoke":5,"shell":"start_dragging"})", "shell start_dragging  {}"},
      {R"({"shell":"dialog_open","args":)" + deep + "}",
       "refused invalid args for dialog_open: nesting deeper than 256 levels"},
      {R"({"invoke":"a","invoke":"b"})", "refused invalid message: duplicate field `invoke`"},
      {R"({"invoke":"a","args":{},"args":{}})", "refused invalid message: duplicate field `args`"},
      {R"({"invoke":"a","junk":tru})", "refused invalid message: expected a JSON object"},
      {R"({"invoke":"a","junk":)" + deep + "}", "refused invalid message: expected a JSON object"},
      {R"({"nothing":1})", "refused invalid message: no command named"},
      {R"(["invoke","x"])", "refused invalid message: expected a JSON object"},
      {"", "refused invalid message: expected a JSON object"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.read) << c.text.substr(0, 80);
}

}  // namespace
}  // namespace velkin
