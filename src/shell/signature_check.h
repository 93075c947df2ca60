#pragma once

// The system's cryptography under the minisign check: libsodium, or on Windows the
// system's SHA-512 under the portable Ed25519 and BLAKE2b (signature_check_posix.cpp,
// signature_check_win32.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velkin {

// Whether the primitives below work here.
bool crypto_ready();
// Whether sig64 is the public key pk's Ed25519 signature of the data.
bool signature_holds(const uint8_t* sig64, const uint8_t* data, size_t size, const uint8_t* pk);
// The BLAKE2b-512 digest a prehashed signature signs.
std::array<uint8_t, 64> prehash(const std::vector<uint8_t>& data);

}  // namespace velkin
