#include "platform/app_icons.h"

#include "lib/base64.h"

#ifdef _WIN32
#include <zlib.h>
#else
#include <png.h>
#endif

#include "launcher/launch.h"
#include "lib/case_map.h"

namespace velkin {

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
      if (a != 0 && a != 255) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * 255u + a / 2) / a);
      }
    }
  }
  return out;
}

#ifdef _WIN32

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<uint32_t>(crc));
}

}  // namespace

// No libpng for this build: the chunks are written here, the pixels deflated by zlib,
// every row unfiltered.
std::vector<uint8_t> encode_png(const IconImage& image) {
  if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t(image.width) * image.height * 4) return {};
  if (image.width > 0x7FFFFFFF || image.height > 0x7FFFFFFF) return {};
  const size_t row = size_t(image.width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
               image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packed_size);

  std::vector<uint8_t> header;
  put_u32(header, image.width);
  put_u32(header, image.height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

#else

std::vector<uint8_t> encode_png(const IconImage& image) {
  if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t(image.width) * image.height * 4) return {};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  out.resize(size);
  return out;
}


#endif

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
  if (!png) return std::move(png).error();
  std::optional<std::string> value;
  if (!png->empty()) value = png_data_address(*png);
  cache.store(key, value);
  return value;
}

}  // namespace velkin
