#include "lib/ulid.h"

#include <array>
#include <mutex>
#include <random>

namespace velkin {

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

struct Generator {
  std::mutex mutex;
  std::mt19937_64 rng{std::random_device{}()};
  uint64_t last_ms = 0;
  // 80 random bits: hi holds the top 16.
  uint16_t hi = 0;
  uint64_t lo = 0;
  bool has_last = false;
};

Generator& generator() {
  static Generator g;
  return g;
}

}  // namespace

void seed_ulid_generator(uint64_t seed) {
  auto& g = generator();
  std::lock_guard lock(g.mutex);
  g.rng.seed(seed);
  g.has_last = false;
}

std::string new_ulid(int64_t ms_signed) {
  auto& g = generator();
  std::lock_guard lock(g.mutex);
  uint64_t ms = ms_signed < 0 ? 0 : static_cast<uint64_t>(ms_signed) & ((uint64_t{1} << 48) - 1);
  if (g.has_last && ms <= g.last_ms) {
    // Monotonic: keep the earlier instant and count up the random part.
    ms = g.last_ms;
    if (++g.lo == 0) ++g.hi;
  } else {
    g.hi = static_cast<uint16_t>(g.rng());
    g.lo = g.rng();
    // Leave headroom so counting up never wraps in practice.
    g.hi &= 0x7fff;
  }
  g.last_ms = ms;
  g.has_last = true;

  std::array<uint8_t, 16> bytes{};
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(ms >> (8 * (5 - i)));
  bytes[6] = static_cast<uint8_t>(g.hi >> 8);
  bytes[7] = static_cast<uint8_t>(g.hi);
  for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<uint8_t>(g.lo >> (8 * (7 - i)));

  // 128 bits as 26 base-32 digits; the first digit carries the top 3 bits.
  std::string out(26, '0');
  unsigned __int128 v = 0;
  for (uint8_t b : bytes) v = (v << 8) | b;
  for (int i = 25; i >= 0; --i) {
    out[i] = kAlphabet[static_cast<unsigned>(v & 31)];
    v >>= 5;
  }
  return out;
}

bool is_ulid_text(const std::string& s) {
  if (s.size() != 26) return false;
  if (s[0] > '7') return false;
  for (char c : s) {
    bool found = false;
    for (const char* p = kAlphabet; *p; ++p) found |= (*p == c);
    if (!found) return false;
  }
  return true;
}

}  // namespace velkin
