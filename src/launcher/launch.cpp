/*
 * Decides per workspace item whether to launch it, report it as open or hold it for the user.
 * launch_items checks each enabled entry against one desktop snapshot; the entries it holds come
 * back later through launch_chosen_items. Both send a launch through launch_one, so a refusal or
 * launcher error becomes a "failed" result and the rest of the list still runs.
 */
#include "launcher/launch.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "items/item_status.h"
#include "items/open_state.h"
#include "lib/white_space.h"
#include "window_detect/url.h"

namespace velkin {

namespace {

// IEEE 754 total order as a signed integer key.
int64_t total_order_key(double d) {
  auto bits = std::bit_cast<int64_t>(d);
  // For a negative number the shift yields all ones, then 0x7fff..., so the xor flips every bit
  // but the sign and larger magnitudes sort lower. -0.0 becomes -1 and +0.0 stays 0. A NaN also
  // gets a fixed place, which keeps the sort's comparison consistent where a plain < on doubles
  // would not.
  return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

LaunchResult launch_one(Launcher& launcher, const WorkspaceItem& w) {
  // Saving refuses script addresses; one stored some other way is still never opened.
  if (w.kind == "open" && w.target && (!w.app_path || w.target_kind == "url") && is_script_address(*w.target)) {
    return LaunchResult{w.id, w.name, "failed", "'" + trim_white_space(*w.target) + "' is not a web address"};
  }
  auto effect = launcher.launch_item(w);
  if (const auto* error = std::get_if<std::string>(&effect)) return LaunchResult{w.id, w.name, "failed", *error};
  bool started = std::get<LaunchEffect>(effect) == LaunchEffect::Started;
  return LaunchResult{w.id, w.name, started ? "launched" : "already_open", std::nullopt};
}

}  // namespace

LaunchOutcome launch_items(Launcher& launcher, WindowLister& lister, const std::vector<WorkspaceItem>& entries) {
  DetectionFlags flags;
  add_detection_flags(flags, entries);
  OpenContext context = snapshot_desktop(lister, launcher, flags);

  std::vector<const WorkspaceItem*> taken;
  for (const auto& e : entries) {
    if (e.enabled) taken.push_back(&e);
  }
  std::stable_sort(taken.begin(), taken.end(), [](const WorkspaceItem* a, const WorkspaceItem* b) {
    return total_order_key(a->sort_order) < total_order_key(b->sort_order);
  });

  LaunchOutcome out;
  for (const WorkspaceItem* e : taken) {
    switch (check_open(*e, context)) {
      case OpenState::Open: out.results.push_back(LaunchResult{e->id, e->name, "already_open", std::nullopt}); break;
      case OpenState::NotOpen: out.results.push_back(launch_one(launcher, *e)); break;
      // The whole item is copied, since a later launch of it needs more than the id and name.
      case OpenState::Unknown: out.pending.push_back(*e); break;
    }
  }
  return out;
}

LaunchRecord launch_chosen_items(LaunchRecord record, const std::vector<WorkspaceItem>& held,
                                 const std::vector<std::string>& chosen, Launcher& launcher) {
  // Results follow the held order, not the order of the chosen ids. A chosen id that matches no
  // held item is ignored here; take_pending_launch is where such ids are refused.
  for (const auto& w : held) {
    bool picked = std::find(chosen.begin(), chosen.end(), w.id) != chosen.end();
    record.results.push_back(picked ? launch_one(launcher, w)
                                    : LaunchResult{w.id, w.name, "already_open", std::nullopt});
  }
  record.pending.clear();
  return record;
}

}  // namespace velkin
