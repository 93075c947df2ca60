#include <gtest/gtest.h>

#include <set>

#include "lib/ulid.h"

namespace velkin {
namespace {

TEST(Ulid, TextFormAndTimePrefix) {
  std::string a = new_ulid(1709640000000);
  EXPECT_EQ(a.size(), 26u);
  EXPECT_TRUE(is_ulid_text(a));
  // The first ten characters are the 48-bit time: 1709640000000 = 01HR7...
  std::string b = new_ulid(1709640000000 + 86400000);
  EXPECT_LT(a, b);
  seed_ulid_generator(7);  // forget the last instant
  EXPECT_EQ(new_ulid(0).substr(0, 10), "0000000000");
}

TEST(Ulid, SortsInCreationOrderWithinOneMillisecond) {
  std::set<std::string> seen;
  std::string prev;
  for (int i = 0; i < 1000; ++i) {
    std::string id = new_ulid(1709640000000);
    EXPECT_GT(id, prev);
    prev = id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
  // A clock that steps back still gives increasing ids.
  EXPECT_GT(new_ulid(1), prev);
}

TEST(Ulid, SeededGeneratorRepeats) {
  seed_ulid_generator(42);
  std::string a = new_ulid(1000);
  seed_ulid_generator(42);
  std::string b = new_ulid(1000);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace velkin
