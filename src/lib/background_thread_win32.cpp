#include "lib/background_thread.h"

namespace velkin {

// Windows has no such class of thread; the thread keeps its priority.
void mark_background_thread() {}

}  // namespace velkin
