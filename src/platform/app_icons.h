#pragma once

// Application icons for the page: PNG data addresses, kept for the life of the
// process, failures included.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "platform/platform.h"
#include "window_detect/path_rules.h"

namespace velkin {

// Answers by cache key: the data address, or none for a path without an icon.
class IconCache {
 public:
  // Some(value) when the key was asked before.
  std::optional<std::optional<std::string>> lookup(const std::string& key);
  void store(const std::string& key, std::optional<std::string> value);

 private:
  std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> entries_;
};

// The cache key of a path: lowered where paths ignore letter case, as given elsewhere.
std::string icon_cache_key(std::string_view path, PathStyle style = native_path_style());

// A 32-bit device-independent bitmap's pixels (blue, green, red, alpha) as straight
// RGBA: no alpha at all means opaque; colours never above their alpha are taken as
// premultiplied and divided back out.
std::vector<uint8_t> dib_pixels_to_rgba(const std::vector<uint8_t>& bgra);

// 8-bit RGBA, not interlaced. Empty when the image cannot be encoded.
std::vector<uint8_t> encode_png(const IconImage& image);
std::string png_data_address(const std::vector<uint8_t>& png);

// The icon of the file at the path as a data address, from the cache or extracted
// (and then cached). Fails only when the extraction itself breaks down.
Result<std::optional<std::string>> app_icon_value(AppCatalog& catalog, IconCache& cache, const std::string& path,
                                                  PathStyle style = native_path_style());

}  // namespace velkin
