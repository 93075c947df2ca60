#include "shell/ed25519.h"

#include <cstring>
#include <vector>

// Field and group arithmetic after TweetNaCl (public domain): elements of GF(2^255-19)
// as sixteen 16-bit limbs in 64-bit integers. The constants are derived at first use
// rather than written out.

namespace velkin {

namespace {

using Gf = int64_t[16];

void set(Gf o, const Gf a) { std::memcpy(o, a, sizeof(Gf)); }

void carry(Gf o) {
  for (int i = 0; i < 16; ++i) {
    o[i] += int64_t{1} << 16;
    int64_t c = o[i] >> 16;
    o[(i + 1) * (i < 15)] += c - 1 + 37 * (c - 1) * (i == 15);
    o[i] -= c * 65536;
  }
}

void select(Gf p, Gf q, int b) {
  const int64_t c = ~(int64_t{b} - 1);
  for (int i = 0; i < 16; ++i) {
    int64_t t = c & (p[i] ^ q[i]);
    p[i] ^= t;
    q[i] ^= t;
  }
}

void pack(uint8_t out[32], const Gf n) {
  Gf m, t;
  set(t, n);
  carry(t);
  carry(t);
  carry(t);
  for (int j = 0; j < 2; ++j) {
    m[0] = t[0] - 0xffed;
    for (int i = 1; i < 15; ++i) {
      m[i] = t[i] - 0xffff - ((m[i - 1] >> 16) & 1);
      m[i - 1] &= 0xffff;
    }
    m[15] = t[15] - 0x7fff - ((m[14] >> 16) & 1);
    int b = static_cast<int>((m[15] >> 16) & 1);
    m[14] &= 0xffff;
    select(t, m, 1 - b);
  }
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = static_cast<uint8_t>(t[i] & 0xff);
    out[2 * i + 1] = static_cast<uint8_t>((t[i] >> 8) & 0xff);
  }
}

void unpack(Gf o, const uint8_t n[32]) {
  for (int i = 0; i < 16; ++i) o[i] = n[2 * i] + (int64_t{n[2 * i + 1]} << 8);
  o[15] &= 0x7fff;
}

bool differ(const Gf a, const Gf b) {
  uint8_t c[32], d[32];
  pack(c, a);
  pack(d, b);
  return std::memcmp(c, d, 32) != 0;
}

int parity(const Gf a) {
  uint8_t d[32];
  pack(d, a);
  return d[0] & 1;
}

void add(Gf o, const Gf a, const Gf b) {
  for (int i = 0; i < 16; ++i) o[i] = a[i] + b[i];
}
void sub(Gf o, const Gf a, const Gf b) {
  for (int i = 0; i < 16; ++i) o[i] = a[i] - b[i];
}

void mul(Gf o, const Gf a, const Gf b) {
  int64_t t[31] = {};
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) t[i + j] += a[i] * b[j];
  for (int i = 0; i < 15; ++i) t[i] += 38 * t[i + 16];
  for (int i = 0; i < 16; ++i) o[i] = t[i];
  carry(o);
  carry(o);
}

void square(Gf o, const Gf a) { mul(o, a, a); }

// a^(p-2): the inverse.
void invert(Gf o, const Gf a) {
  Gf c;
  set(c, a);
  for (int i = 253; i >= 0; --i) {
    square(c, c);
    if (i != 2 && i != 4) mul(c, c, a);
  }
  set(o, c);
}

// a^((p-5)/8), for square roots.
void pow2523(Gf o, const Gf a) {
  Gf c;
  set(c, a);
  for (int i = 250; i >= 0; --i) {
    square(c, c);
    if (i != 1) mul(c, c, a);
  }
  set(o, c);
}

void small(Gf o, int64_t v) {
  std::memset(o, 0, sizeof(Gf));
  o[0] = v;
}

struct Constants {
  Gf zero{}, one{}, d{}, d2{}, sqrt_m1{}, bx{}, by{};
};

// A field element's square root when it has one (the one of even parity unless odd).
bool root(Gf out, const Gf num, const Gf den, const Constants& k, int odd);

const Constants& constants() {
  static const Constants k = [] {
    Constants c;
    small(c.one, 1);
    // d = -121665 / 121666
    Gf n, m, inv;
    small(n, 121665);
    sub(n, c.zero, n);
    small(m, 121666);
    invert(inv, m);
    mul(c.d, n, inv);
    add(c.d2, c.d, c.d);
    // sqrt(-1) = 2^((p-1)/4)
    Gf two, e;
    small(two, 2);
    // 2^((p-1)/4) = 2^(2^253 - 5): square-and-multiply by the exponent's bits.
    set(e, c.one);
    for (int i = 252; i >= 0; --i) {
      square(e, e);
      // the exponent 2^253 - 5 is 1...1011 in binary: every bit set but bit 2
      if (i != 2) mul(e, e, two);
    }
    set(c.sqrt_m1, e);
    // The base point: y = 4/5, x the even root.
    Gf four, five;
    small(four, 4);
    small(five, 5);
    invert(inv, five);
    mul(c.by, four, inv);
    Gf yy, num, den;
    square(yy, c.by);
    sub(num, yy, c.one);      // y^2 - 1
    mul(den, c.d, yy);
    add(den, den, c.one);     // d y^2 + 1
    root(c.bx, num, den, c, 0);
    return c;
  }();
  return k;
}

bool root(Gf out, const Gf num, const Gf den, const Constants& k, int odd) {
  // x = num * den^3 * (num * den^7)^((p-5)/8)
  Gf den2, den4, den6, t, chk;
  square(den2, den);
  square(den4, den2);
  mul(den6, den4, den2);
  mul(t, den6, num);
  mul(t, t, den);
  pow2523(t, t);
  mul(t, t, num);
  mul(t, t, den);
  mul(t, t, den);
  mul(out, t, den);
  square(chk, out);
  mul(chk, chk, den);
  if (differ(chk, num)) mul(out, out, k.sqrt_m1);
  square(chk, out);
  mul(chk, chk, den);
  if (differ(chk, num)) return false;
  if (parity(out) != odd) sub(out, k.zero, out);
  return true;
}

using Point = Gf[4];  // extended coordinates X, Y, Z, T

void point_add(Point p, Point q) {
  const Constants& k = constants();
  Gf a, b, c, d, t, e, f, g, h;
  sub(a, p[1], p[0]);
  sub(t, q[1], q[0]);
  mul(a, a, t);
  add(b, p[0], p[1]);
  add(t, q[0], q[1]);
  mul(b, b, t);
  mul(c, p[3], q[3]);
  mul(c, c, k.d2);
  mul(d, p[2], q[2]);
  add(d, d, d);
  sub(e, b, a);
  sub(f, d, c);
  add(g, d, c);
  add(h, b, a);
  mul(p[0], e, f);
  mul(p[1], h, g);
  mul(p[2], g, f);
  mul(p[3], e, h);
}

void point_swap(Point p, Point q, int b) {
  for (int i = 0; i < 4; ++i) select(p[i], q[i], b);
}

void point_pack(uint8_t r[32], Point p) {
  Gf tx, ty, zi;
  invert(zi, p[2]);
  mul(tx, p[0], zi);
  mul(ty, p[1], zi);
  pack(r, ty);
  r[31] ^= static_cast<uint8_t>(parity(tx) << 7);
}

void scalar_mult(Point p, Point q, const uint8_t s[32]) {
  const Constants& k = constants();
  set(p[0], k.zero);
  set(p[1], k.one);
  set(p[2], k.one);
  set(p[3], k.zero);
  for (int i = 255; i >= 0; --i) {
    int b = (s[i / 8] >> (i & 7)) & 1;
    point_swap(p, q, b);
    point_add(q, p);
    point_add(p, p);
    point_swap(p, q, b);
  }
}

void scalar_base(Point p, const uint8_t s[32]) {
  const Constants& k = constants();
  Point q;
  set(q[0], k.bx);
  set(q[1], k.by);
  set(q[2], k.one);
  mul(q[3], k.bx, k.by);
  scalar_mult(p, q, s);
}

// The group order L, little-endian.
const int64_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

void mod_order(uint8_t r[32], int64_t x[64]) {
  int64_t c;
  for (int i = 63; i >= 32; --i) {
    c = 0;
    int j;
    for (j = i - 32; j < i - 12; ++j) {
      x[j] += c - 16 * x[i] * kOrder[j - (i - 32)];
      c = (x[j] + 128) >> 8;
      x[j] -= c * 256;
    }
    x[j] += c;
    x[i] = 0;
  }
  c = 0;
  for (int j = 0; j < 32; ++j) {
    x[j] += c - (x[31] >> 4) * kOrder[j];
    c = x[j] >> 8;
    x[j] &= 255;
  }
  for (int j = 0; j < 32; ++j) x[j] -= c * kOrder[j];
  for (int i = 0; i < 32; ++i) {
    x[i + 1] += x[i] >> 8;
    r[i] = static_cast<uint8_t>(x[i] & 255);
  }
}

// S must be below L, so a signature has one form only.
bool below_order(const uint8_t s[32]) {
  for (int i = 31; i >= 0; --i) {
    if (s[i] < kOrder[i]) return true;
    if (s[i] > kOrder[i]) return false;
  }
  return false;  // equal
}

// -A from its encoding; false when it is not a point or not canonical.
bool unpack_negative(Point r, const uint8_t p[32]) {
  const Constants& k = constants();
  // y must be below p.
  Gf y;
  unpack(y, p);
  uint8_t again[32];
  pack(again, y);
  uint8_t plain[32];
  std::memcpy(plain, p, 32);
  plain[31] &= 0x7f;
  if (std::memcmp(again, plain, 32) != 0) return false;
  set(r[2], k.one);
  set(r[1], y);
  Gf num, den;
  square(num, r[1]);
  mul(den, num, k.d);
  sub(num, num, r[2]);
  add(den, r[2], den);
  // x with the opposite of the encoded sign: the negated point.
  if (!root(r[0], num, den, k, 1 - (p[31] >> 7))) return false;
  mul(r[3], r[0], r[1]);
  return true;
}

// Whether [8]P is the neutral point, that is P is one of the eight points of small order.
bool small_order(const Point p) {
  Point q;
  for (int i = 0; i < 4; ++i) set(q[i], p[i]);
  for (int i = 0; i < 3; ++i) point_add(q, q);
  // Within the prime-order subgroup only the neutral point has X = 0.
  return !differ(q[0], constants().zero);
}

uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

uint64_t load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

bool ed25519_verify(const uint8_t signature[64], const uint8_t* message, size_t size, const uint8_t public_key[32],
                    Sha512 sha512) {
  if (!below_order(signature + 32)) return false;
  Point p, q;
  if (!unpack_negative(q, public_key) || small_order(q)) return false;
  // R is compared as bytes below; a small-order R is refused first, as libsodium does.
  if (!unpack_negative(p, signature) || small_order(p)) return false;
  std::vector<uint8_t> buffer;
  buffer.reserve(64 + size);
  buffer.insert(buffer.end(), signature, signature + 32);
  buffer.insert(buffer.end(), public_key, public_key + 32);
  buffer.insert(buffer.end(), message, message + size);
  // A hash that failed must not be taken as some digest: with h = 0 any [S]B would pass.
  uint8_t h[64];
  if (!sha512(buffer.data(), buffer.size(), h)) return false;
  int64_t x[64];
  for (int i = 0; i < 64; ++i) x[i] = h[i];
  uint8_t k[32];
  mod_order(k, x);
  // [S]B - [k]A must be R.
  scalar_mult(p, q, k);
  scalar_base(q, signature + 32);
  point_add(p, q);
  uint8_t r[32];
  point_pack(r, p);
  return std::memcmp(r, signature, 32) == 0;
}

std::array<uint8_t, 64> blake2b_512(const uint8_t* data, size_t size) {
  static const uint64_t kIv[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                  0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                  0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};
  static const uint8_t kSigma[12][16] = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
      {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
      {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
      {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
      {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};
  uint64_t h[8];
  for (int i = 0; i < 8; ++i) h[i] = kIv[i];
  h[0] ^= 0x01010000ULL ^ 64;  // digest length 64, no key, fan-out and depth 1
  uint64_t counter = 0;
  auto compress = [&](const uint8_t block[128], bool last) {
    uint64_t m[16], v[16];
    for (int i = 0; i < 16; ++i) m[i] = load64(block + 8 * i);
    for (int i = 0; i < 8; ++i) {
      v[i] = h[i];
      v[i + 8] = kIv[i];
    }
    v[12] ^= counter;
    if (last) v[14] = ~v[14];
    auto g = [&](int a, int b, int c, int d, uint64_t x, uint64_t y) {
      v[a] = v[a] + v[b] + x;
      v[d] = rotr(v[d] ^ v[a], 32);
      v[c] = v[c] + v[d];
      v[b] = rotr(v[b] ^ v[c], 24);
      v[a] = v[a] + v[b] + y;
      v[d] = rotr(v[d] ^ v[a], 16);
      v[c] = v[c] + v[d];
      v[b] = rotr(v[b] ^ v[c], 63);
    };
    for (int r = 0; r < 12; ++r) {
      const uint8_t* s = kSigma[r];
      g(0, 4, 8, 12, m[s[0]], m[s[1]]);
      g(1, 5, 9, 13, m[s[2]], m[s[3]]);
      g(2, 6, 10, 14, m[s[4]], m[s[5]]);
      g(3, 7, 11, 15, m[s[6]], m[s[7]]);
      g(0, 5, 10, 15, m[s[8]], m[s[9]]);
      g(1, 6, 11, 12, m[s[10]], m[s[11]]);
      g(2, 7, 8, 13, m[s[12]], m[s[13]]);
      g(3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (int i = 0; i < 8; ++i) h[i] ^= v[i] ^ v[i + 8];
  };
  // Every full block but the last is compressed as it comes; the last (or an empty
  // message) is padded with zeros.
  size_t at = 0;
  while (size - at > 128) {
    counter += 128;
    compress(data + at, false);
    at += 128;
  }
  uint8_t last[128] = {};
  if (size > at) std::memcpy(last, data + at, size - at);
  counter += size - at;
  compress(last, true);
  std::array<uint8_t, 64> out{};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) out[8 * i + j] = static_cast<uint8_t>(h[i] >> (8 * j));
  return out;
}

}  // namespace velkin
