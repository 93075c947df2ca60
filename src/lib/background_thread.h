#pragma once

namespace velkin {

// Marks the calling thread as background work. Woken by an answer of another program (a
// display server's, reply by reply), it waits until that program's time slice is over
// instead of taking the processor from it at once, so it reads the answers together.
// Threads and programs it starts inherit that; the tracker starts only readers of its own.
void mark_background_thread();

}  // namespace velkin
