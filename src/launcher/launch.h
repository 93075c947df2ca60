#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "items/workspace.h"
#include "launcher/launches.h"
#include "lib/result.h"
#include "platform/platform.h"

namespace velkin {

// Opens every enabled entry that is not open yet (in sort_order, ties in the given
// order), leaves open ones alone and holds the ones whose state cannot be told. One
// look at the desktop per call, with the detection all entries (disabled too) need.
// Blocks; runs on the blocking pool.
LaunchOutcome launch_items(Launcher& launcher, WindowLister& lister, const std::vector<WorkspaceItem>& entries);

// Launches the chosen held items, counts the others as already open, and appends
// their results after the record's earlier ones; the record holds nothing afterwards.
LaunchRecord launch_chosen_items(LaunchRecord record, const std::vector<WorkspaceItem>& held,
                                 const std::vector<std::string>& chosen, Launcher& launcher);

// Runs slow work that must not take the command down with it: a crash becomes
// Internal with its text.
template <class F>
auto run_blocking(F&& work) -> Result<std::invoke_result_t<F>> {
  try {
    return work();
  } catch (const std::exception& e) {
    return AppError::internal(std::string("blocking task panicked: ") + e.what());
  } catch (...) {
    return AppError::internal("blocking task panicked");
  }
}

}  // namespace velkin
