/* When the pages' script heap is collected (page_events.c), apart from the engine, so the rule
 * can be tried on its own (tests/host_gtk/page_events_rule_test.cpp). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The least memory in use seen since the last collection; none right after one, since what it
 * freed is given back only as the engine sweeps, after it. */
typedef struct {
  uint64_t least;
  int seen;
} CollectionFloor;

/* At a due time, with `in_use` bytes in use now: whether to collect, once the memory has grown by
 * `growth` bytes or more above the least seen (0: always). */
static inline int collection_due(CollectionFloor* floor, uint64_t in_use, uint64_t growth) {
  if (growth == 0) return 1;
  if (!floor->seen || in_use < floor->least) {
    floor->least = in_use;
    floor->seen = 1;
  }
  if (in_use - floor->least < growth) return 0;
  floor->seen = 0;
  return 1;
}

#ifdef __cplusplus
}
#endif
