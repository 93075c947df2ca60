#pragma once

#include "lib/theme.h"

namespace velkin::gtk {

// Sets what every page sees as prefers-color-scheme (GTK's settings are per display,
// so all windows change together). Main thread only.
void apply_theme(Theme theme);

}  // namespace velkin::gtk
