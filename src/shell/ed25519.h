#pragma once

// Ed25519 signature checks and the BLAKE2b-512 hash, for builds without libsodium (the
// Windows build). The Linux build uses libsodium; its tests hold these to it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace velkin {

// Writes the SHA-512 digest of the data; false when the hash could not be made.
using Sha512 = bool (*)(const uint8_t* data, size_t size, uint8_t digest[64]);

// Whether the 64-byte signature of the message was made with the key's private half.
// Refuses a signature whose S is not below the group order, a key or R that is not
// the canonical encoding of a point or is a point of small order, and any message
// whose hash fails.
bool ed25519_verify(const uint8_t signature[64], const uint8_t* message, size_t size, const uint8_t public_key[32],
                    Sha512 sha512);

// BLAKE2b with a 64-byte digest and no key.
std::array<uint8_t, 64> blake2b_512(const uint8_t* data, size_t size);

}  // namespace velkin
