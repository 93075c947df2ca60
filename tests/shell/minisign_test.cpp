/*
 * Checks minisign_verify against key and signature files held as base64 text, so the tests need no
 * disk. The signatures were made over the exact bytes that package() builds; the small helpers
 * unpack a file, swap one line or flip one payload bit, and pack it again. One test accepts the
 * files as they are, the other expects each altered input to be refused.
 */
#include "shell/minisign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkin {
namespace {

// Files as the minisign tool writes them, made once with two fixed keys that share the
// key id 87786 95A4B3C2D1E, over kPackage: a prehashed ("ED") and a legacy ("Ed") signature.
const char kKey[] =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODc3ODY5NUE0QjNDMkQxRQpSV1FlTFR4TFdtbDRoMC8wMGwrMmxNK2QyU0wvSGdO"
    "TGVEMk81THh1azlOM0FqZ3IwQmQrQkN0bwo=";
const char kOtherKeySameId[] =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODc3ODY5NUE0QjNDMkQxRQpSV1FlTFR4TFdtbDRoK2ptZXpiWXFqZ1F0aERydzZ5"
    "akoyVFcxYysxSTZyY1p3SjcrRzlMdUFoOAo=";
const char kPrehashed[] =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIG1pbmlzaWduIHNlY3JldCBrZXkKUlVRZUxUeExXbWw0aHlYa3I3ckV5OGIvbmpjcFZuRHpB"
    "TXlNZjNsTXJBRzVHNzRjeFJvZkVDM1I4eUl3SStrc01NaHBIV3pWQlNHZW5sd2t3Q1d6RTZxc2hUaTdVbHhwMFFRPQp0cnVzdGVkIGNvbW1lbnQ6IHRp"
    "bWVzdGFtcDoxNzY3MTM5MjAwCWZpbGU6dmVsa2luLTIuMC4wLmV4ZQpyUXR0R0FrcWgrTjYvVGpuRGh5eHVJamhTQ3RGMVB3cjZKTEtNTjFMZFUrcyti"
    "eEpDNTlqZmpQT0xCT1V5djNraTltT3ZOaU9KSkE1SUVCNms5TVNDUT09Cg==";
const char kLegacy[] =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIG1pbmlzaWduIHNlY3JldCBrZXkKUldRZUxUeExXbWw0aDRFclhER0V6V2huSHdHR3J1RDU2"
    "R2g2SWVTQ3U0SEpSWnU1T3NUU2dDZ2FYWmNuRjM4UGdtZTlhRno1a3Vod292dE9IV0tBR1IzeHp5REh1TnplS0FzPQp0cnVzdGVkIGNvbW1lbnQ6IHRp"
    "bWVzdGFtcDoxNzY3MTM5MjAwCWZpbGU6dmVsa2luLTIuMC4wLmV4ZQpUdGV4MUFicDhYSXRVK2VqcStnazhqV3dzVU0zUWJPSzFlSTF2ZzZ0STFUcXMx"
    "NG41SEs1ZnJWUXNrUXQ3Wm1MT2R2aUFRT2ZCNGNTNHFzNW1XZzVEdz09Cg==";

// Builds 20 bytes of text, the bytes 0, 1, 2 and two runs of 0 to 255, 535 bytes in all, so zero
// and line-end bytes are covered. The signatures above hold for these bytes only: any change here
// needs new ones.
std::vector<uint8_t> package() {
  const std::string head = "velkin 2.0.0 package";
  std::vector<uint8_t> out(head.begin(), head.end());
  for (uint8_t b : {0, 1, 2}) out.push_back(b);
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) out.push_back(static_cast<uint8_t>(b));
  return out;
}

std::string text_of(const char* b64) {
  auto bytes = base64_decode(b64);
  return std::string(bytes->begin(), bytes->end());
}
std::string b64_of(const std::string& text) { return base64_encode(std::vector<uint8_t>(text.begin(), text.end())); }

// The file with one line replaced.
std::string with_line(const char* b64, size_t index, const std::string& line) {
  std::string text = text_of(b64);
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  size_t end = text.find('\n', start);
  return b64_of(text.substr(0, start) + line + text.substr(end));
}
std::string line_of(const char* b64, size_t index) {
  std::string text = text_of(b64);
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}
// The base64 payload of a line with one byte changed.
std::string flipped(const std::string& b64_line, size_t at) {
  auto bytes = *base64_decode(b64_line);
  // The bit changes after decoding, so the result is still valid base64 of the same length and a
  // refusal has to come from the contents. The caller keeps at below the payload's length.
  bytes[at] ^= 0x01;
  return base64_encode(bytes);
}

TEST(MinisignFiles, AcceptsBothSignatureFormsOfThePackage) {
  EXPECT_TRUE(minisign_verify(kKey, kPrehashed, package()).ok());
  // The legacy form signs the package itself, the prehashed form its BLAKE2b-512 digest, so both
  // ways of checking are covered.
  EXPECT_TRUE(minisign_verify(kKey, kLegacy, package()).ok());
  // Lines ended by CR LF and a key with surrounding blanks read the same.
  std::string crlf;
  for (char c : text_of(kPrehashed)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(minisign_verify(std::string("  ") + kKey + "\n", b64_of(crlf), package()).ok());
}

TEST(MinisignFiles, RefusesEveryChange) {
  auto tampered = package();
  tampered[100] ^= 0x01;
  auto shorter = package();
  shorter.pop_back();
  const std::string sig_line = line_of(kPrehashed, 1), global_line = line_of(kPrehashed, 3);
  const std::string comment = line_of(kPrehashed, 2);
  struct Case {
    const char* what;
    std::string key, signature;
    std::vector<uint8_t> data;
  };
  // A signature payload is two algorithm bytes, eight of key id, then R and S of 32 bytes each, so
  // offset 3 falls in the key id, 12 in R and 50 in S. The trusted comment is covered by the
  // global signature alone. The other key shares the id, so only the signature arithmetic can tell
  // it apart.
  const Case cases[] = {
      {"a changed package", kKey, kPrehashed, tampered},
      {"a shorter package", kKey, kPrehashed, shorter},
      {"a changed package, legacy form", kKey, kLegacy, tampered},
      {"another key with the same id", kOtherKeySameId, kPrehashed, package()},
      {"a changed trusted comment", kKey, with_line(kPrehashed, 2, comment + "x"), package()},
      {"a changed global signature", kKey, with_line(kPrehashed, 3, flipped(global_line, 5)), package()},
      {"a changed R", kKey, with_line(kPrehashed, 1, flipped(sig_line, 12)), package()},
      {"a changed S", kKey, with_line(kPrehashed, 1, flipped(sig_line, 50)), package()},
      {"another key id", kKey, with_line(kPrehashed, 1, flipped(sig_line, 3)), package()},
      // "ED" read as "Ed": the digest's signature is no signature of the package.
      {"the algorithm changed", kKey, with_line(kPrehashed, 1, flipped(sig_line, 1)), package()},
      {"an unknown algorithm", kKey, with_line(kPrehashed, 1, flipped(sig_line, 0)), package()},
      {"no global signature", kKey, b64_of(text_of(kPrehashed).substr(0, text_of(kPrehashed).rfind(global_line))),
       package()},
      {"a key that is not base64", "not base64!", kPrehashed, package()},
      {"a key file without its key", b64_of("untrusted comment: minisign public key\n"), kPrehashed, package()},
      {"an empty signature", kKey, "", package()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto verified = minisign_verify(c.key, c.signature, c.data);
    ASSERT_FALSE(verified.ok());
    // rfind from position 0 tests for a prefix: each refusal has to start with the same words,
    // whatever the cause.
    EXPECT_EQ(verified.error().text().rfind("signature check failed: ", 0), 0u) << verified.error().text();
  }
}

}  // namespace
}  // namespace velkin
