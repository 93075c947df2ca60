#include "lib/background_thread.h"

#include <pthread.h>
#include <sched.h>

namespace velkin {

void mark_background_thread() {
#ifdef SCHED_BATCH
  // The same share of the processor as before, without preempting the thread that woke it:
  // with the display server on the same core, each of its replies to one batch of questions
  // had woken the tracker again, 6 to 8 wake-ups a second instead of 2 on a busy machine.
  sched_param param{};
  param.sched_priority = 0;
  (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
#endif
}

}  // namespace velkin
