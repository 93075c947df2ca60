#pragma once

namespace velkin {

// The window theme: light, dark, or follow the operating system.
enum class Theme { Light, Dark, System };

}  // namespace velkin
