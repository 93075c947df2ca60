#pragma once

// Days generated beyond a rule's generated_through. A window shown past the day after the
// bookmark generates only its own days; the days in between stay ungenerated until they
// are shown or become today, so the bookmark cannot move past them. These ranges remember
// which later days were generated, so that an occurrence the user deleted there is not
// made again. They live in one internal row of `setting`, which the schema already has;
// a build that does not know the row ignores it.

#include <map>
#include <string>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "lib/result.h"

namespace velkin {

struct DayRange {
  CivilDate first;
  CivilDate last;
  bool operator==(const DayRange&) const = default;
};

// Per rule id, ascending, neither overlapping nor touching.
using GeneratedAhead = std::map<std::string, std::vector<DayRange>>;

inline constexpr const char* kGeneratedAheadKey = "recurrence.generated_ahead";

// An unreadable entry is left out; the row is only ever written by write_generated_ahead.
Result<GeneratedAhead> read_generated_ahead(Connection& conn);
// Removes the row when nothing is left.
Status write_generated_ahead(Connection& conn, const GeneratedAhead& ahead, int64_t now_ms);

bool in_ranges(const std::vector<DayRange>& ranges, const CivilDate& day);
// Adds the range, merging it with those it overlaps or touches.
void add_range(std::vector<DayRange>& ranges, DayRange range);
// Removes the ranges that begin on or before the day after `through` and answers the
// bookmark extended over them.
CivilDate absorb_ranges(std::vector<DayRange>& ranges, CivilDate through);
// Removes the ranges that end before the day: no occurrence is made for a past day anyway.
void drop_ranges_before(std::vector<DayRange>& ranges, const CivilDate& day);

}  // namespace velkin
