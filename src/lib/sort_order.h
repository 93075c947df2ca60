#pragma once

namespace velkin {

// Lists keep their order in a floating sort key (tasks, projects, a day's tasks).
// Appended keys are this far apart.
inline constexpr double kOrderStep = 1024.0;
// Neighbours closer than this leave no room between them: the list is renumbered first.
inline constexpr double kMinOrderGap = 0.000001;

}  // namespace velkin
