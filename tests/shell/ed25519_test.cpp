/*
 * Checks Ed25519 signature verification and the BLAKE2b-512 hash against published vectors,
 * altered and specially encoded inputs, a hash that fails and, except on Windows, libsodium's
 * answers. The test inputs are mostly hex text, decoded by one helper and passed through a wrapper
 * that supplies SHA-512 as the hash function. Most checks are refusals: a verifier that accepted
 * too much would still pass the published vectors, so changed bits and unusual encodings carry the
 * weight.
 */
#include "shell/ed25519.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "shell/sha512.h"

#ifndef _WIN32
#include <sodium.h>
#endif

namespace velkin {
namespace {

// Two digits make one byte, so "af82" gives af, 82 and "" gives an empty vector. A last single
// digit is dropped by the loop condition, and std::stoi throws on a pair that does not start with
// a digit.
std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// ed25519_verify gets bare pointers for signature and key, so their fixed sizes of 64 and 32 bytes
// are checked here. EXPECT_EQ records a mismatch and goes on, so callers must pass full-size
// vectors.
bool verify(const std::vector<uint8_t>& sig, const std::vector<uint8_t>& msg, const std::vector<uint8_t>& pk) {
  EXPECT_EQ(sig.size(), 64u);
  EXPECT_EQ(pk.size(), 32u);
  return ed25519_verify(sig.data(), msg.data(), msg.size(), pk.data(), sha512);
}

#ifndef _WIN32
bool sodium_verify(const std::vector<uint8_t>& sig, const std::vector<uint8_t>& msg, const std::vector<uint8_t>& pk) {
  // sodium_init returns 0 the first time and 1 when it was already done, so calling it for each
  // check is fine; only a negative result is a failure.
  EXPECT_GE(sodium_init(), 0);
  return crypto_sign_verify_detached(sig.data(), msg.data(), msg.size(), pk.data()) == 0;
}
#endif

struct Vector {
  const char* seed;
  const char* public_key;
  const char* message;
  const char* signature;
};

// RFC 8032, section 7.1: tests 1, 2, 3 and SHA(abc).
const Vector kRfcVectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2465514"
     "1438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d2"
     "91612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027b"
     "eceea1ec40a"},
    {"833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac"
     "94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef"
     "1177331a704"},
};

// The bit loops step by 29 and 37, which share no factor with 8, so the changed position within
// the byte varies. The signature loop changes 18 bits from 3 to 496 and so reaches both halves, R
// below bit 256 and S above; the key loop changes 7.
TEST(Ed25519, AcceptsTheRfcVectorsAndNothingChangedInThem) {
  for (const auto& v : kRfcVectors) {
    SCOPED_TRACE(v.public_key);
    const auto pk = hex(v.public_key), msg = hex(v.message), sig = hex(v.signature);
    EXPECT_TRUE(verify(sig, msg, pk));

    // Any one bit changed in the signature, the key or the message is refused.
    for (size_t bit = 3; bit < 512; bit += 29) {
      auto s = sig;
      // Bit 61, for example, is bit 5 of byte 7.
      s[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      EXPECT_FALSE(verify(s, msg, pk)) << "signature bit " << bit;
    }
    for (size_t bit = 0; bit < 256; bit += 37) {
      auto k = pk;
      k[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      EXPECT_FALSE(verify(sig, msg, k)) << "key bit " << bit;
    }
    auto longer = msg;
    // Even a zero byte at the end makes a different message, as the length counts.
    longer.push_back(0);
    EXPECT_FALSE(verify(sig, longer, pk));
    // The empty message of the first vector has no last byte to change or remove.
    if (!msg.empty()) {
      auto m = msg;
      m.back() ^= 0x80;
      EXPECT_FALSE(verify(sig, m, pk));
      EXPECT_FALSE(verify(sig, std::vector<uint8_t>(msg.begin(), msg.end() - 1), pk));
    }
  }
  // Another key's signature.
  EXPECT_FALSE(verify(hex(kRfcVectors[0].signature), hex(kRfcVectors[0].message), hex(kRfcVectors[1].public_key)));
}

TEST(Ed25519, RefusesForgeriesThatOnlyTheEncodingChecksStop) {
  // Each case is checked with the empty message. The "neutral R" S value depends on that, because
  // k is the hash of R, key and message.
  const std::vector<uint8_t> empty;
  // The neutral point has y = 1, written as 32 little-endian bytes with the sign of x in the top
  // bit of the last one.
  const std::string identity = "0100000000000000000000000000000000000000000000000000000000000000";
  const std::string base_point = "5866666666666666666666666666666666666666666666666666666666666666";
  struct Case {
    const char* what;
    // S fills the last 32 bytes, little-endian, and must be below the group order L. Adding L
    // leaves [S]B unchanged, so only a range check tells the two forms apart. Test 1's S starts
    // with 5f and L with ed: 5f + ed = 14c, hence the 4c in the first case.
    std::string signature;
    // The prime p = 2^255 - 19 is ed ff ... 7f in this byte order. A key starting with ee is
    // therefore p + 1, which reduces to y = 1, while ec is p - 1, the point with y = -1 and order
    // 2.
    std::string public_key;
  };
  const Case cases[] = {
      // Test 1's signature with S + L: the same point equation, a second form.
      {"S above the order",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901554c8c7872aa064e049dbb3013fbf29380d25bf5f0595bbe24655"
       "141438e7a101b",
       kRfcVectors[0].public_key},
      {"S equal to the order",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
       "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010",
       kRfcVectors[0].public_key},
      {"S all ones",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155fffffffffffffffffffffffffffffffffffffffffffffffffff"
       "fffffffffffff",
       kRfcVectors[0].public_key},
      // The neutral point as the key: [1]B - [k]O = B for every message.
      {"neutral key", base_point + "01" + std::string(62, '0'), identity},
      // R the neutral point with S = k a mod L for test 1's key: the equation holds.
      {"neutral R",
       identity + "756cf9b1d6f0d7a979b9d2af3dc2bc1294ec7cb6daa20eaff534c024fc57920f", kRfcVectors[0].public_key},
      // Keys that are not canonical or not points.
      {"key y = p + 1 (the neutral point again)", base_point + "01" + std::string(62, '0'),
       "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"key y = p + 3", kRfcVectors[0].signature, "f0ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"key y = 2, not on the curve", kRfcVectors[0].signature,
       "0200000000000000000000000000000000000000000000000000000000000000"},
      {"key of order 2", kRfcVectors[0].signature, "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"key of order 4", kRfcVectors[0].signature, "0000000000000000000000000000000000000000000000000000000000000000"},
      {"key of order 8", kRfcVectors[0].signature, "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"},
      {"key x = 0 with the sign bit", kRfcVectors[0].signature,
       "0100000000000000000000000000000000000000000000000000000000000080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(verify(hex(c.signature), empty, hex(c.public_key)));
#ifndef _WIN32
    // libsodium refuses the same inputs, so the strictness asked for here is the same as its own.
    EXPECT_FALSE(sodium_verify(hex(c.signature), empty, hex(c.public_key)));
#endif
  }
}

// Fills in a digest and still reports failure, so a verifier that ignored the return value would
// carry on with k = 0 instead of stopping.
bool failing_hash(const uint8_t*, size_t, uint8_t digest[64]) {
  for (int i = 0; i < 64; ++i) digest[i] = 0;
  return false;
}

TEST(Ed25519, AHashThatFailsIsARefusal) {
  // With a zero digest R = [S]B would pass for any message; the failure must not.
  const std::vector<uint8_t> sig = hex(
      "5866666666666666666666666666666666666666666666666666666666666666"
      "0100000000000000000000000000000000000000000000000000000000000000");
  const auto pk = hex(kRfcVectors[0].public_key), v = hex(kRfcVectors[0].signature);
  // Here R is the base point B and S is 1, so with k = 0 the equation reads [1]B = B and holds for
  // any key.
  EXPECT_FALSE(ed25519_verify(sig.data(), nullptr, 0, pk.data(), failing_hash));
  // Test 1's real signature, accepted with SHA-512 above, so the refusal comes from the hash
  // alone.
  EXPECT_FALSE(ed25519_verify(v.data(), nullptr, 0, pk.data(), failing_hash));
}

TEST(Ed25519, Blake2b512) {
  const std::string abc = "abc";
  auto d = blake2b_512(reinterpret_cast<const uint8_t*>(abc.data()), abc.size());
  EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.end()),
            hex("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1"
                "925ab92386edd4009923"));
  // Empty input may come as a null pointer with length 0 and still has a defined digest.
  auto e = blake2b_512(nullptr, 0);
  EXPECT_EQ(std::vector<uint8_t>(e.begin(), e.end()),
            hex("786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb04b903a685b1448"
                "b755d56f701afe9be2ce"));
}

#ifndef _WIN32
// Against libsodium: every length across the block edges for the hash, and random keys,
// messages and changes for the signature check, with the same answer every time.
TEST(Ed25519, AgreesWithLibsodium) {
  ASSERT_GE(sodium_init(), 0);
  // The fixed seed repeats the same messages and changes on each run; the key pairs come from
  // libsodium's own random source and differ.
  std::mt19937 rng(20261231);
  std::vector<uint8_t> data(600);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // BLAKE2b works on blocks of 128 bytes, so lengths 0 to 600 cross the edges at 128, 256, 384 and
  // 512. Without a key and with 64 bytes of output, crypto_generichash gives the same function.
  for (size_t n = 0; n <= data.size(); ++n) {
    std::array<uint8_t, 64> expected{};
    crypto_generichash(expected.data(), 64, data.data(), n, nullptr, 0);
    ASSERT_EQ(blake2b_512(data.data(), n), expected) << n;
  }

  for (int round = 0; round < 30; ++round) {
    std::vector<uint8_t> pk(32), sk(64), sig(64), msg(rng() % 300);
    crypto_sign_keypair(pk.data(), sk.data());
    for (auto& b : msg) b = static_cast<uint8_t>(rng());
    crypto_sign_detached(sig.data(), nullptr, msg.data(), msg.size(), sk.data());
    ASSERT_TRUE(verify(sig, msg, pk));
    for (int change = 0; change < 3; ++change) {
      // Fresh copies for each change, so exactly one of the three differs from the valid set and
      // an earlier change can't be undone by a later one.
      auto s = sig, k = pk, m = msg;
      switch (rng() % 3) {
        case 0: s[rng() % 64] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: k[rng() % 32] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        default: m.push_back(static_cast<uint8_t>(rng())); break;
      }
      ASSERT_EQ(verify(s, m, k), sodium_verify(s, m, k));
      // Agreement alone would also hold if both accepted, so the refusal is asserted separately.
      ASSERT_FALSE(verify(s, m, k));
    }
  }
}
#endif

}  // namespace
}  // namespace velkin
