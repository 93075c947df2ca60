#pragma once

#include <cstddef>
#include <cstdint>

namespace velkin {

// The program's icon (PNG), compiled in at build time.
const uint8_t* embedded_icon_png();
size_t embedded_icon_png_size();

}  // namespace velkin
