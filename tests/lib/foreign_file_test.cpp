// Other programs' files are read without ever blocking the thread that reads them.

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "lib/foreign_file.h"
#include "support/temp_dir.h"

namespace velkin {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(ForeignFile, ReadsRegularFilesWithinTheLimitOnly) {
  testing::TempDir dir;
  write(dir.path() / "entry", "[Desktop Entry]\nName=A\n");
  write(dir.path() / "empty", "");
  const std::string ten(10, 'x');
  write(dir.path() / "ten", ten);
  fs::create_directory(dir.path() / "folder");
  struct Case {
    const char* name;
    size_t limit;
    std::optional<std::string> text;
  } cases[] = {
      {"entry", 1024, "[Desktop Entry]\nName=A\n"},
      {"empty", 1024, ""},
      {"ten", 10, ten},
      {"ten", 9, std::nullopt},
      {"folder", 1024, std::nullopt},
      {"missing", 1024, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_foreign_file(dir.path() / c.name, c.limit), c.text) << c.name << " " << c.limit;
    EXPECT_EQ(is_regular_foreign_file(dir.path() / c.name), c.name != std::string("folder") &&
                                                                 c.name != std::string("missing"))
        << c.name;
  }
}

#ifndef _WIN32
// A FIFO with no writer would hold a plain open for good; a device would read forever.
TEST(ForeignFile, NeitherAFifoNorADeviceIsRead) {
  testing::TempDir dir;
  fs::path fifo = dir.path() / "storage.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_foreign_file(fifo, 1u << 20), std::nullopt);
  EXPECT_FALSE(is_regular_foreign_file(fifo));
  EXPECT_EQ(read_foreign_file("/dev/zero", 1u << 20), std::nullopt);
  EXPECT_FALSE(is_regular_foreign_file("/dev/zero"));
  // The kernel's files tell no size, and are still read whole.
  auto status = read_foreign_file("/proc/self/status", 1u << 20);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
}
#endif

}  // namespace
}  // namespace velkin
