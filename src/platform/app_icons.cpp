/*
 * Turns an application's icon into a PNG data address and remembers the answer by path. A request
 * goes to the cache first; on a miss the catalog extracts the image, encode_png packs it and the
 * result is stored, with or without an icon.
 */
#include "platform/app_icons.h"

#include "launcher/launch.h"
#include "lib/base64.h"
#include "lib/case_map.h"

namespace velkin {

// The outer optional tells whether the key is known, the inner one whether that path has an icon.
std::optional<std::optional<std::string>> IconCache::lookup(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void IconCache::store(const std::string& key, std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  entries_[key] = std::move(value);
}

std::string icon_cache_key(std::string_view path, PathStyle style) {
  return style == PathStyle::Windows ? unicode_lower(path) : std::string(path);
}

std::vector<uint8_t> dib_pixels_to_rgba(const std::vector<uint8_t>& bgra) {
  std::vector<uint8_t> out = bgra;
  const size_t n = out.size() / 4;
  bool any_alpha = false;
  bool straight = false;
  // The whole image is judged before a pixel changes: a single colour above its alpha marks all of
  // it as straight.
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &out[i * 4];
    if (p[3] != 0) any_alpha = true;
    if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) straight = true;
  }
  for (size_t i = 0; i < n; ++i) {
    uint8_t* p = &out[i * 4];
    std::swap(p[0], p[2]);
    if (!any_alpha) {
      p[3] = 255;
    } else if (!straight) {
      unsigned a = p[3];
      // Rounded division: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 would
      // divide by zero and 255 would change nothing.
      if (a != 0 && a != 255) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * 255u + a / 2) / a);
      }
    }
  }
  return out;
}

std::string png_data_address(const std::vector<uint8_t>& png) { return "data:image/png;base64," + base64_encode(png); }

Result<std::optional<std::string>> app_icon_value(AppCatalog& catalog, IconCache& cache, const std::string& path,
                                                  PathStyle style) {
  const std::string key = icon_cache_key(path, style);
  if (auto hit = cache.lookup(key)) return *hit;
  // The lock is not held while the icon is extracted; a racing request stores an equal value.
  auto png = run_blocking([&] {
    auto image = catalog.icon_image(path);
    return image ? encode_png(*image) : std::vector<uint8_t>();
  });
  // An error leaves before the store, so the next request for this path tries again.
  if (!png) return std::move(png).error();
  std::optional<std::string> value;
  if (!png->empty()) value = png_data_address(*png);
  cache.store(key, value);
  return value;
}

}  // namespace velkin
