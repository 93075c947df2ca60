#pragma once

// Reads back an 8-bit RGBA PNG for the tests: libpng on Linux, zlib on Windows (where
// every chunk's CRC is checked too).

#include <cstdint>
#include <optional>
#include <vector>

namespace velkin::testing {

struct ReadPng {
  uint32_t width = 0;
  uint32_t height = 0;
  bool alpha = false;
  std::vector<uint8_t> rgba;
};

std::optional<ReadPng> read_png(const std::vector<uint8_t>& bytes);

}  // namespace velkin::testing
