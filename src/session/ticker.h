#pragma once

#include "lib/channel.h"

namespace velkin {

class Host;

// The session ticker thread's body: a pass a second until told to stop.
void ticker_loop(Host& host, StopChannel::Receiver stop);
void ticker_step(Host& host);

}  // namespace velkin
