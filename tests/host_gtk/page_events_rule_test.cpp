// When the pages' script heap is collected: only once the memory in use has grown by the set
// amount above the least seen since the last collection.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/gtk/page_events/page_events_rule.h"

namespace {

struct Case {
  std::string name;
  uint64_t growth;
  std::vector<uint64_t> in_use;  // at each due time, in order
  std::vector<int> collected;    // what the rule answered at each
};

TEST(PageEventsCollection, CollectsOnceTheMemoryHasGrownAboveTheLeastSeen) {
  const std::vector<Case> cases = {
      {"no growth set: every due time", 0, {10, 10, 5}, {1, 1, 1}},
      {"the first look only notes the memory", 100, {1000}, {0}},
      {"steady memory: never", 100, {1000, 1000, 1050, 1099}, {0, 0, 0, 0}},
      {"grown by the set amount: collected", 100, {1000, 1050, 1100}, {0, 0, 1}},
      // What a collection frees comes back as the engine sweeps: the next look notes the
      // memory afresh, below or above what it was before.
      {"after a collection, measured again", 100, {1000, 1100, 1080, 1179, 1180}, {0, 1, 0, 0, 1}},
      {"after a collection that freed much", 100, {1000, 1200, 600, 650, 700}, {0, 1, 0, 0, 1}},
      // Measured from the lowest point, so memory given back and taken again counts.
      {"from the least seen, not the first", 100, {1000, 800, 850, 900}, {0, 0, 0, 1}},
      {"a large figure against a small floor", 1024, {UINT64_C(1) << 40, 1, UINT64_C(1) << 40}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    CollectionFloor floor = {0, 0};
    std::vector<int> got;
    for (uint64_t v : c.in_use) got.push_back(collection_due(&floor, v, c.growth));
    EXPECT_EQ(got, c.collected) << c.name;
  }
}

}  // namespace
