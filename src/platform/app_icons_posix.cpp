/*
 * Encodes icons with libpng's simplified API, writing to memory in two passes.
 */
#include "platform/app_icons.h"

#include <png.h>

namespace velkin {

std::vector<uint8_t> encode_png(const IconImage& image) {
  if (image.width == 0 || image.height == 0 || image.rgba.size() != size_t(image.width) * image.height * 4) return {};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Without a buffer this call only reports the size needed; the second one writes the bytes.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  // The second call sets size to the bytes actually written.
  out.resize(size);
  return out;
}

}  // namespace velkin
