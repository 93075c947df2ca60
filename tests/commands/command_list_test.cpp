#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "commands/dispatch.h"
#include "lib/json.h"

namespace velkin {
namespace {

// The build reads the command table's source to list each command's argument keys for the
// page's tests (cmake/command_list.cmake); the list must name exactly the commands of the
// table the program runs, so a row the reading missed cannot go unchecked.
TEST(CommandList, NamesEveryCommandOfTheTable) {
  std::ifstream in(VELKIN_BINARY_DIR "/commands.json");
  ASSERT_TRUE(in) << VELKIN_BINARY_DIR "/commands.json is missing; the build writes it";
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto list = parse_json(text.str(), &error);
  ASSERT_TRUE(list && list->is_object()) << error;

  std::set<std::string> listed;
  for (const auto& [name, keys] : list->items()) {
    listed.insert(name);
    EXPECT_TRUE(keys.is_array()) << name;
  }
  std::set<std::string> table;
  for (const auto& spec : command_table()) table.insert(std::string(spec.name));
  EXPECT_EQ(listed, table);
  EXPECT_EQ(table.size(), command_table().size()) << "a command is in the table twice";
}

}  // namespace
}  // namespace velkin
