/*
 * Checks how Args reads typed parameters out of a command's JSON arguments, and the wording it
 * leaves behind when one does not fit. A probe parses the JSON and supplies the command context,
 * an Args object is built on that context, and the test reads parameters from it. A failed read
 * does not throw: the refusal is recorded in Args and asked for afterwards. Once one is recorded,
 * later reads do not replace it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/configuration.h"
#include "commands/args.h"
#include "commands/dispatch.h"
#include "host/headless/headless_host.h"

namespace velkin {
namespace {

// Reads parameters the way a handler does, against arguments given as JSON text.
struct Probe {
  // The host is a headless one over the system's temporary folder. The default command name is the
  // one the expected refusal texts spell out, so changing it breaks them.
  explicit Probe(const std::string& json, const std::string& name = "probe_command")
      : host(build_app_context(), std::filesystem::temp_directory_path()), name_(name) {
    std::string error;
    // The tracked parse lets Args report a repeated key later on, so JSON such as
    // {"id":"a","id":"b"} has to get through here without an error.
    auto t = parse_json_tracked(json, &error);
    EXPECT_TRUE(t.has_value()) << error;
    tracked = *t;
  }
  // Built from the probe's own members, so keep the probe alive while the context or an Args made
  // from it is in use.
  CommandContext ctx() { return CommandContext{host, name_, tracked, window_}; }
  HeadlessHost host;
  TrackedJson tracked;
  std::string name_;
  std::string window_ = "main";
};

// Gives the refusal text, or an empty string when every read was accepted. The probe, context and
// Args are locals declared in the order they depend on each other, so they are destroyed in
// reverse.
std::string refusal_of(const std::string& json, const std::function<void(Args&)>& read) {
  Probe p(json);
  auto ctx = p.ctx();
  Args a(ctx);
  read(a);
  // The refusal is fetched only after this check, since an accepted read leaves none to take.
  if (!a.refused()) return "";
  return a.refusal().value.get<std::string>();
}

// The wording is compared in full, so it is part of the contract. A number's spelling decides its
// type: 1e3 is refused as floating point 1000.0 although it is whole. 9223372036854775808 is one
// above the largest signed 64-bit integer and is an invalid value, not an invalid type, while
// -9223372036854775808 is the smallest and passes. A repeated key inside an argument that is not
// read goes unnoticed.
TEST(Args, RefusalTexts) {
  struct Case {
    const char* json;
    // May read several parameters, to show which failure is named, and may check the returned
    // value itself.
    std::function<void(Args&)> read;
    const char* refusal;  // "" when accepted
  } cases[] = {
      {R"({})", [](Args& a) { a.text("id"); }, "invalid args `id` for command `probe_command`: command probe_command missing required key id"},
      {R"({"id":null})", [](Args& a) { a.text("id"); }, "invalid args `id` for command `probe_command`: invalid type: null, expected a string"},
      {R"({"id":5})", [](Args& a) { a.text("id"); }, "invalid args `id` for command `probe_command`: invalid type: integer `5`, expected a string"},
      {R"({"id":"x"})", [](Args& a) { a.text("id"); }, ""},
      // integers and floats stay apart
      {R"({"startMinute":540})", [](Args& a) { a.integer("startMinute"); }, ""},
      {R"({"startMinute":540.0})", [](Args& a) { a.integer("startMinute"); }, "invalid args `startMinute` for command `probe_command`: invalid type: floating point `540.0`, expected i64"},
      {R"({"startMinute":1e3})", [](Args& a) { a.integer("startMinute"); }, "invalid args `startMinute` for command `probe_command`: invalid type: floating point `1000.0`, expected i64"},
      {R"({"startMinute":"540"})", [](Args& a) { a.integer("startMinute"); }, "invalid args `startMinute` for command `probe_command`: invalid type: string \"540\", expected i64"},
      {R"({"startMinute":9223372036854775808})", [](Args& a) { a.integer("startMinute"); }, "invalid args `startMinute` for command `probe_command`: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"startMinute":-9223372036854775808})", [](Args& a) { a.integer("startMinute"); }, ""},
      // optional values: absent and null are both none
      {R"({})", [](Args& a) { EXPECT_FALSE(a.opt_text("beforeId")); }, ""},
      {R"({"beforeId":null})", [](Args& a) { EXPECT_FALSE(a.opt_text("beforeId")); }, ""},
      {R"({"before":12.5})", [](Args& a) { a.opt_integer("before"); }, "invalid args `before` for command `probe_command`: invalid type: floating point `12.5`, expected i64"},
      // a number accepts integers
      {R"({"height":96})", [](Args& a) { EXPECT_EQ(a.number("height"), 96.0); }, ""},
      {R"({"height":"96"})", [](Args& a) { a.number("height"); }, "invalid args `height` for command `probe_command`: invalid type: string \"96\", expected f64"},
      {R"({"done":1})", [](Args& a) { a.boolean("done"); }, "invalid args `done` for command `probe_command`: invalid type: integer `1`, expected a boolean"},
      {R"({"ids":["a",1]})", [](Args& a) { a.text_list("ids"); }, "invalid args `ids` for command `probe_command`: invalid type: integer `1`, expected a string"},
      {R"({"ids":"a"})", [](Args& a) { a.text_list("ids"); }, "invalid args `ids` for command `probe_command`: invalid type: string \"a\", expected a sequence"},
      {R"({"value":null})", [](Args& a) { EXPECT_TRUE(a.value("value").is_null()); }, ""},
      // choice texts match exactly
      {R"({"outcome":"Done"})", [](Args& a) { a.choice("outcome", {"done", "paused", "abandoned"}); }, "invalid args `outcome` for command `probe_command`: unknown variant `Done`, expected one of `done`, `paused`, `abandoned`"},
      {R"({"outcome":"done"})", [](Args& a) { EXPECT_EQ(a.choice("outcome", {"done", "paused"}), "done"); }, ""},
      // a repeated key refuses the argument that holds it
      {R"({"id":"a","id":"b"})", [](Args& a) { a.text("id"); }, "invalid args `id` for command `probe_command`: duplicate field `id`"},
      {R"({"input":{"title":"a","title":"b"}})", [](Args& a) { a.value("input"); }, "invalid args `input` for command `probe_command`: duplicate field `title`"},
      {R"({"junk":{"x":1,"x":2},"id":"a"})", [](Args& a) { a.text("id"); }, ""},
      // the first failing parameter is the one named
      {R"({"patch":5})", [](Args& a) { a.text("id"); a.value("patch"); }, "invalid args `id` for command `probe_command`: command probe_command missing required key id"},
  };
  // The JSON is printed on a mismatch because all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.json, c.read), c.refusal) << c.json;
}

// State lookups report through the same refusal as arguments do, with the parameter's name in the
// text.
TEST(Args, UnregisteredStateIsRefusedNamingTheParameter) {
  Probe p("{}");
  auto ctx = p.ctx();
  Args a(ctx);
  // Nothing of type int is registered, so the lookup returns null and records the refusal instead
  // of throwing.
  EXPECT_EQ(a.state<int>("db"), nullptr);
  // The arguments are empty, so this read would be refused for its missing key if it came first.
  a.text("id");  // later reads record nothing
  ASSERT_TRUE(a.refused());
  auto text = a.refusal().value.get<std::string>();
  // Looks for the two names alone, which leaves the rest of the wording free to change.
  EXPECT_NE(text.find("`db`"), std::string::npos);
  EXPECT_NE(text.find("probe_command"), std::string::npos);
}

}  // namespace
}  // namespace velkin
