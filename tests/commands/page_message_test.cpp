/*
 * Checks the text a page sends and the text it gets back, with no app behind it. read_page_message
 * turns one message into an invoke or shell command, read_page_batch cuts a batch into its
 * elements, and page_batch_replies collects the answers into one list. Results are compared as
 * exact text, because arguments and replies have to pass through without being rewritten.
 */
#include <gtest/gtest.h>

#include <thread>

#include "commands/page_message.h"
#include "host/host.h"

namespace velkin {
namespace {

// "invoke NAME ARGS", "shell NAME ARGS" or "refused TEXT".
std::string read(const std::string& text) {
  std::string refusal;
  auto m = read_page_message(text, &refusal);
  if (!m) return "refused " + refusal;
  std::string kind = m->kind == PageMessage::Kind::Invoke ? "invoke " : "shell ";
  // A shell message prints its raw arguments and then the parsed ones. Without args the raw text
  // is empty and the parsed value is {}, hence the two spaces in "start_dragging  {}".
  return kind + m->name + " " + m->args_json + (m->kind == PageMessage::Kind::Shell ? " " + dump_json(m->shell_args) : "");
}

// Invoke arguments are passed on as raw text, so repeated keys, odd spacing, 100000 levels and
// even "{]" get through here. Shell arguments are parsed at this point, so the 256-level limit
// already applies to them. Everything outside args must be valid JSON, with no repeated invoke or
// args.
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
  // The text shown on failure is cut to 80 characters, since the deep cases run to more than
  // 200000.
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.read) << c.text.substr(0, 80);
}

TEST(PageMessage, ABatchIsItsElementsAsTheyStand) {
  // Elements are cut out but not judged, so 7 and "s" pass, and a "]" inside a string does not end
  // the array. A second key beside batch, a trailing comma or a missing end makes the whole text
  // no batch. An empty list is still a batch, unlike {"none"}.
  struct Case {
    std::string text;
    std::vector<std::string> elements;  // {"none"}: not a batch
  } cases[] = {
      {R"({"batch":[{"invoke":"a","args":{"x":[1,"]"]}}, {"invoke":"b"} ,7,"s"]})",
       {R"({"invoke":"a","args":{"x":[1,"]"]}})", R"({"invoke":"b"})", "7", R"("s")"}},
      {R"( { "batch" : [ ] } )", {}},
      {R"({"batch":[{"invoke":"a"}],"invoke":"b"})", {"none"}},
      {R"({"invoke":"a"})", {"none"}},
      {R"({"batch":{"invoke":"a"}})", {"none"}},
      {R"({"batch":[{"invoke":"a"},]})", {"none"}},
      {R"({"batch":[{"invoke":"a"})", {"none"}},
      {"[]", {"none"}},
  };
  for (const auto& c : cases) {
    auto got = read_page_batch(c.text);
    std::vector<std::string> texts;
    if (!got) texts.push_back("none");
    else
      for (auto e : *got) texts.emplace_back(e);
    EXPECT_EQ(texts, c.elements) << c.text;
  }
}

TEST(PageMessage, ABatchAnswersOnceWithEveryCallsEnvelopeInOrder) {
  // Outlives the inner block, because the callback writes to it when the replies are destroyed at
  // the block's end.
  std::vector<std::string> done;
  {
    auto replies = page_batch_replies(4, [&](std::string list) { done.push_back(std::move(list)); });
    ASSERT_EQ(replies.size(), 4u);
    // Answered out of order, one from another thread, one twice, one never.
    replies[2].reply_text(true, R"({"b":1,"a":2})");
    // Joined at once, so the thread has finished before done is read.
    std::thread([r = std::move(replies[0])] { r.reply(false, Json("Command nope not found")); }).join();
    // The first answer to a slot wins: the final list shows the object given before, not "late".
    replies[2].reply(true, Json("late"));
    EXPECT_TRUE(done.empty());
    replies[1].reply(true, nullptr);
    // Three of the four slots are answered. The list is sent only when the last reply goes away
    // unanswered and its slot gets the error text.
    EXPECT_TRUE(done.empty());
  }
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], R"([{"ok":false,"error":"Command nope not found"},{"ok":true,"value":null},)"
                     R"({"ok":true,"value":{"b":1,"a":2}},{"ok":false,"error":"the call ended without an answer"}])");
  std::string none;
  // With no calls there is no reply that could complete the list, so the callback runs during this
  // very call.
  EXPECT_TRUE(page_batch_replies(0, [&](std::string list) { none = list; }).empty());
  EXPECT_EQ(none, "[]");
}

}  // namespace
}  // namespace velkin
