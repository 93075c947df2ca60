/*
 * Decodes PNG bytes to RGBA in one of two ways chosen at build time, and returns nothing when
 * decoding fails. On Windows the chunks are walked by hand, their IDAT data joined and inflated as
 * one stream, then the row filters undone; only 8-bit RGBA without interlacing passes. Elsewhere
 * libpng does the work and converts other formats.
 */
#include "support/png_read.h"

#ifdef _WIN32
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#else
#include <png.h>
#endif

namespace velkin::testing {

#ifdef _WIN32

namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. For 10, 20 and 15 the
// estimate is 15, so c wins.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::optional<ReadPng> read_png(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  ReadPng out;
  std::vector<uint8_t> packed;
  bool ended = false;
  // Twelve bytes frame each chunk's data: length, type and CRC, four each.
  for (size_t at = 8; at + 12 <= bytes.size() && !ended;) {
    const uint32_t length = be32(&bytes[at]);
    if (at + 12 + length > bytes.size()) return std::nullopt;
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const uint8_t* data = &bytes[at + 8];
    // The CRC covers the type and the data but not the length, hence length + 4.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), &bytes[at + 4], length + 4);
    if (crc != be32(data + length)) return std::nullopt;
    if (type == "IHDR") {
      if (length != 13 || data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;
      if (data[9] != 6) return std::nullopt;  // only RGBA here
      out.width = be32(data);
      out.height = be32(data + 4);
      out.alpha = true;
    } else if (type == "IDAT") {
      packed.insert(packed.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended || out.width == 0 || out.height == 0) return std::nullopt;
  const size_t row = size_t(out.width) * 4;
  // Each row carries a filter byte before its pixels: 9 bytes for a width of 2.
  std::vector<uint8_t> raw((row + 1) * out.height);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size()) {
    return std::nullopt;
  }
  out.rgba.resize(row * out.height);
  for (uint32_t y = 0; y < out.height; ++y) {
    const uint8_t filter = raw[y * (row + 1)];
    const uint8_t* in = &raw[y * (row + 1) + 1];
    uint8_t* line = &out.rgba[y * row];
    const uint8_t* up = y > 0 ? &out.rgba[(y - 1) * row] : nullptr;
    for (size_t x = 0; x < row; ++x) {
      // Neighbours come from rows already decoded, four bytes to a pixel, and count as 0 outside
      // the picture.
      int a = x >= 4 ? line[x - 4] : 0;
      int b = up ? up[x] : 0;
      int c = (up && x >= 4) ? up[x - 4] : 0;
      int v = in[x];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += paeth(a, b, c); break;
        default: return std::nullopt;
      }
      // Sums wrap at 256: 200 + 100 is stored as 44.
      line[x] = static_cast<uint8_t>(v);
    }
  }
  return out;
}

#else

std::optional<ReadPng> read_png(const std::vector<uint8_t>& bytes) {
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&read, bytes.data(), bytes.size())) return std::nullopt;
  ReadPng out;
  out.width = read.width;
  out.height = read.height;
  // Read before the format is overwritten below, or alpha would always be true.
  out.alpha = (read.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  read.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(read));
  if (!png_image_finish_read(&read, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

#endif

}  // namespace velkin::testing
