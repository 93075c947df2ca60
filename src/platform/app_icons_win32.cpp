/*
 * Builds a PNG file in memory from its signature and three chunks: the header, one block of
 * deflated pixels and the end mark. The helpers append to the vector they are given, so the order
 * of calls is the order in the file.
 */
#include "platform/app_icons.h"

#include <zlib.h>

namespace velkin {

namespace {

// Most significant byte first, as PNG stores its integers.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data, so start is taken
// after the length is written.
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
  // PNG limits each dimension to 31 bits.
  if (image.width > 0x7FFFFFFF || image.height > 0x7FFFFFFF) return {};
  const size_t row = size_t(image.width) * 4;
  std::vector<uint8_t> raw;
  // Each row has one filter byte in front: a 2 by 2 image takes (8 + 1) * 2 = 18 bytes.
  raw.reserve((row + 1) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
               image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  // The worst-case size goes in; compress2 replaces it with the real one, to which the vector is
  // then cut.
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

}  // namespace velkin
