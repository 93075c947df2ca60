// The shell's file and folder picker as the page asks it, and the file drop events'
// pieces that do not need a real drag.

#include <gtest/gtest.h>

#include <fstream>

#include "host/gtk/file_drop.h"
#include "host/gtk/gtk_host.h"
#include "support/test_app.h"

using namespace velkin;
using namespace velkin::gtk;
using velkin::testing::TempDir;

// Checks the parts of the picker and of file drops that work on plain values, with no window
// opened. For the picker, the page's JSON arguments are read into an OpenDialogRequest, where
// nullopt means accepted and a string is the refusal sent back. For drops, the URIs of a drag are
// first reduced to local paths, and a type, those paths and a pointer position then become the
// JSON event for the page.
TEST(OpenDialogRequestTest, ReadsWhatThePageSendsAndRefusesWhatDoesNotFit) {
  OpenDialogRequest r;
  EXPECT_EQ(read_open_dialog_request(Json::object(), r), std::nullopt);
  EXPECT_FALSE(r.directory);
  EXPECT_FALSE(r.multiple);
  EXPECT_TRUE(r.filters.empty());

  // The filter sits in one more pair of braces than an object needs, which makes the value an
  // array of one object.
  Json full = {{"directory", false}, {"multiple", true}, {"filters", {{{"name", "Programs"}, {"extensions", {"exe", "bat"}}}}}};
  ASSERT_EQ(read_open_dialog_request(full, r), std::nullopt);
  EXPECT_TRUE(r.multiple);
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].name, "Programs");
  EXPECT_EQ(r.filters[0].extensions, (std::vector<std::string>{"exe", "bat"}));
  EXPECT_EQ(r.title, "");
  // A title alone is accepted: the other keys may be left out.
  ASSERT_EQ(read_open_dialog_request({{"title", "Choose an app"}}, r), std::nullopt);
  EXPECT_EQ(r.title, "Choose an app");

  const Json refused[] = {
      Json::array(),
      {{"directory", "yes"}},
      {{"filters", "exe"}},
      {{"filters", {{{"name", "All"}}}}},
      // An ending is a plain ending: no pattern of its own, no path.
      {{"filters", {{{"name", "All"}, {"extensions", {"*"}}}}}},
      {{"filters", {{{"name", "Up"}, {"extensions", {"../x"}}}}}},
      {{"filters", {{{"name", "Empty"}, {"extensions", {""}}}}}},
      {{"title", 3}},
  };
  for (const auto& args : refused) {
    auto refusal = read_open_dialog_request(args, r);
    ASSERT_TRUE(refusal.has_value()) << args.dump();
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(refusal->rfind("invalid args for dialog_open", 0), 0u) << *refusal;
  }
}

TEST(FileDropTest, KeepsTheLocalPathsOfTheDroppedUrisInOrder) {
  // Two of five survive: the web address, the file on another host and the plain text drop out,
  // and %20 is decoded to a space.
  EXPECT_EQ(dropped_paths({"file:///home/me/notes", "https://example.com/x", "file:///home/me/Q1%20figures.ods",
                           "file://otherhost/share/x", "not a uri"}),
            (std::vector<std::string>{"/home/me/notes", "/home/me/Q1 figures.ods"}));
  EXPECT_TRUE(dropped_paths({}).empty());
}

TEST(FileDropTest, WritesThePageEventWithPositionOrNull) {
  EXPECT_EQ(file_drop_payload("drop", {"/a"}, std::pair{12.0, 40.5}),
            Json({{"type", "drop"}, {"paths", {"/a"}}, {"position", {{"x", 12.0}, {"y", 40.5}}}}));
  // With no position the key stays and holds null. The empty list is spelled Json::array() because
  // empty braces would make a null.
  EXPECT_EQ(file_drop_payload("leave", {}, std::nullopt),
            Json({{"type", "leave"}, {"paths", Json::array()}, {"position", nullptr}}));
}
