#pragma once

// The page's build output, compiled in: each file a Brotli stream under its absolute path.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velkin::gtk {

struct EmbeddedAsset {
  const char* key;  // "/index.html", "/assets/index-….js"
  const uint8_t* data;
  size_t size;
  size_t decoded_size;
};

// Generated at build time from ui/dist.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace velkin::gtk
