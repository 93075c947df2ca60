/*
 * Keeps the ranks a thread holds in a list of its own and aborts when a new lock does not rank
 * above them. Without VELKIN_LOCK_ORDER_CHECKS both hooks return at once.
 */
#include "lib/locks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velkin::lock_order {

namespace {
thread_local std::vector<int> held;
}

bool checks_enabled() {
#ifdef VELKIN_LOCK_ORDER_CHECKS
  return true;
#else
  return false;
#endif
}

void on_acquire(LockRank rank, const char* name) {
  if (!checks_enabled()) return;
  int r = static_cast<int>(rank);
  for (int h : held) {
    // An equal rank is refused too, so two locks of one rank, or one lock twice, cannot be held
    // together.
    if (h >= r) {
      std::fprintf(stderr, "lock order violated: taking %s (rank %d) while holding rank %d\n", name, r, h);
      std::abort();
    }
  }
  held.push_back(r);
}

void on_release(LockRank rank) {
  if (!checks_enabled()) return;
  auto it = std::find(held.rbegin(), held.rend(), static_cast<int>(rank));
  if (it != held.rend()) held.erase(std::next(it).base());
}

}  // namespace velkin::lock_order
